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
    "Usage: pokeloader [--cas] [--wav]\n"
    "       pokeloader --help | /? | --version\n"
    "\n"
    "Turns an assembled 6809 program into a CoCo 2 BASIC loader:\n"
    "  reads  c:/coco/as11/M.OUT     the assembler's S-records or CoCo binary\n"
    "  writes c:/coco/as11/line.bas  a BASIC loader that POKEs it from 14252\n"
    "  --cas  also c:/coco/as11/line.cas, the loader on a cassette image\n"
    "  --wav  also c:/coco/as11/line.wav, the same tape as sound\n"
    "CLOAD reads either tape in a minute; typing line.bas in takes far longer.\n"
    "It takes no other arguments and no configuration.\n"
    "\n";

constexpr char USAGE_EXIT_STATUS[] =
    "Exit status: 0  the new files are in place (warnings may follow on stderr)\n"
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
    "folder that holds c:, made there once with\n"
    "  mkdir -p c:/coco/as11\n"
    "Or make c:/coco/as11 lead to that folder itself (a loop of folders):\n"
    "  mkdir -p c:/coco && ln -s ../.. c:/coco/as11\n"
    "\n";
constexpr char USAGE_MESSAGES[] =
    "Every message, with its cause and fix: man pokeloader, and README.md in\n"
    "/usr/share/doc/pokeloader (share/doc/pokeloader in the .tar.gz).\n";
#endif

// /? and -? as Windows programs take them.
bool is_help(std::string_view argument) {
  return argument == "-h" || argument == "--help" || argument == "/?" || argument == "-?";
}
bool is_version(std::string_view argument) { return argument == "--version"; }
bool is_cas(std::string_view argument) { return argument == "--cas"; }
bool is_wav(std::string_view argument) { return argument == "--wav"; }
bool is_known(std::string_view argument) {
  return is_help(argument) || is_version(argument) || is_cas(argument) || is_wav(argument);
}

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
std::string shown_argument(std::string_view argument) { return printable_within(argument, 40); }

// The refusal of an argument pokeloader does not take: exit status 2.
int refuse(std::string_view unexpected) {
  std::string message =
      names_the_input(unexpected)
          ? std::string("pokeloader always reads ") + INPUT_PATH + ": run it without arguments"
          : "unexpected argument \"" + shown_argument(unexpected) +
                "\": options are --cas, --wav, --help, --version; put the program in " + INPUT_PATH;
  std::fputs(("pokeloader: " + message + "\n").c_str(), stderr);
  return EXIT_BAD_ARGUMENTS;
}

}  // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv, output_choice& outputs) {
  for (int i = 1; i < argc; ++i) {
    if (!is_known(argv[i])) return refuse(argv[i]);
  }
  for (int i = 1; i < argc; ++i) {
    if (is_help(argv[i])) {
      std::fputs((std::string(USAGE_HEAD) + USAGE_PATHS + USAGE_EXIT_STATUS + USAGE_MESSAGES).c_str(), stdout);
      return EXIT_SUCCESS;
    }
    if (is_version(argv[i])) {
      std::fputs("pokeloader " POKELOADER_VERSION "\n", stdout);
      return EXIT_SUCCESS;
    }
    outputs.cas = outputs.cas || is_cas(argv[i]);
    outputs.wav = outputs.wav || is_wav(argv[i]);
  }
  return std::nullopt;
}
