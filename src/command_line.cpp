#include "command_line.hpp"

#include "diagnostic.hpp"
#include "format.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr char USAGE_HEAD[] =
    "Usage: pokeloader [--help | /? | --version]\n"
    "\n"
    "Turns the S-record file of a 6809 program into a CoCo 2 BASIC loader:\n"
    "  reads  c:/coco/as11/M.OUT     the assembler's Motorola S-records (S19)\n"
    "  writes c:/coco/as11/line.bas  a BASIC loader that POKEs them from 14252\n"
    "It takes no other arguments and no configuration.\n"
    "\n";

constexpr char USAGE_EXIT_STATUS[] =
    "Exit status: 0  line.bas holds the new loader (warnings may follow on stderr)\n"
    "             1  nothing was changed; one line on stderr says why\n"
    "             2  an argument pokeloader does not take\n"
    "\n";

// Where the paths lead, and where the user finds every message with its
// cause and fix: beside the program in the Windows zip, in the installed
// documentation elsewhere.
#ifdef _WIN32
constexpr char USAGE_PATHS[] = "";
constexpr char USAGE_MESSAGES[] =
    "Every message, with its cause and fix: README.md, beside pokeloader.exe in\n"
    "the zip it came in.\n";
#else
constexpr char USAGE_PATHS[] =
    "The paths are relative to the working folder: run pokeloader from the\n"
    "folder that holds c:. Or, once, in the folder where M.OUT is, make\n"
    "c:/coco/as11 lead to that folder itself:\n"
    "  mkdir -p c:/coco && ln -s ../.. c:/coco/as11\n"
    "\n";
constexpr char USAGE_MESSAGES[] =
    "Every message, with its cause and fix: man pokeloader, and README.md in\n"
    "/usr/share/doc/pokeloader (share/doc/pokeloader in the .tar.gz).\n";
#endif

bool is_help(std::string_view argument) {
  return argument == "-h" || argument == "--help" || argument == "/?";
}
bool is_version(std::string_view argument) { return argument == "--version"; }

// A path as Windows compares it: any case, either slash.
std::string folded(std::string_view path) {
  std::string text;
  for (char c : path) text += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The argument names the file pokeloader reads anyway: as its path is
// written, or as the same file reached another way.
bool names_the_input(std::string_view argument) {
  std::error_code error;
  return folded(argument) == folded(INPUT_PATH) ||
         std::filesystem::equivalent(std::string(argument), INPUT_PATH, error);
}

// An argument as the console shows it, cut short so the refusal stays
// within two console lines.
std::string shown_argument(std::string_view argument) {
  constexpr std::size_t LONGEST = 40;
  if (argument.size() <= LONGEST) return printable(argument);
  return printable(argument.substr(0, LONGEST - 3)) + "...";
}

}  // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv) {
  if (argc <= 1) return std::nullopt;
  std::string_view first = argv[1];
  if (argc == 2 && is_help(first)) {
    std::fputs((std::string(USAGE_HEAD) + USAGE_PATHS + USAGE_EXIT_STATUS + USAGE_MESSAGES).c_str(), stdout);
    return EXIT_SUCCESS;
  }
  if (argc == 2 && is_version(first)) {
    std::fputs("pokeloader " POKELOADER_VERSION "\n", stdout);
    return EXIT_SUCCESS;
  }
  std::string_view unexpected = is_help(first) || is_version(first) ? argv[2] : argv[1];
  std::string message =
      names_the_input(unexpected)
          ? std::string("pokeloader always reads ") + INPUT_PATH + ": run it without arguments"
          : "unexpected argument \"" + shown_argument(unexpected) + "\": pokeloader reads only " +
                INPUT_PATH + "; assemble or copy your program there";
  std::fputs(("pokeloader: " + message + "\n").c_str(), stderr);
  return EXIT_BAD_ARGUMENTS;
}
