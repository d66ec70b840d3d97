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
    "Usage: pokeloader [--cas] [--wav] [--dsk] [--take-back[=NAME] | --overwrite]\n"
    "                  [--coco3]\n"
    "       pokeloader --help | /? | --version\n"
    "\n"
    "Turns an assembled 6809 program into a CoCo 2 (or CoCo 3) BASIC loader:\n"
    "  reads  c:/coco/as11/M.OUT     the assembler's S-records or CoCo binary\n"
    "  writes c:/coco/as11/line.bas  a BASIC loader that POKEs it from 14252,\n"
    "                                your own lines after 2050 kept below it\n"
    "  --cas  also c:/coco/as11/line.cas, a cassette image: CLOAD, then RUN\n"
    "  --wav  also c:/coco/as11/line.wav, the same tape as sound\n"
    "  --dsk  also c:/coco/as11/line.dsk, a Disk BASIC disk: RUN \"FAST\" loads\n"
    "         FAST.BAS, the program and your lines, in seconds\n"
    "Whichever of these three is already there is written again too. They are\n"
    "yours: the CoCo saves there too (SAVE \"FAST\", CSAVE \"LINE\"). On line.dsk\n"
    "only LINE.BAS, LINE.BIN and FAST.BAS change, as SAVE would change them,\n"
    "and what the CoCo saved is never written over unasked:\n"
    "  --take-back  its lines after 2050 go into line.bas (the old one is kept\n"
    "               as line.bas.bak); --take-back=FAST.BAS (or LINE.BAS,\n"
    "               line.cas, line.wav) picks one where they differ\n"
    "  --overwrite  it is written over all the same, kept beside line.bas first\n"
    "  --coco3      the program is for a CoCo 3: your lines are stored, and taken\n"
    "               back, with its BASIC's keywords (WIDTH, PALETTE, LOCATE, ...)\n"
    "With no line.bas, your lines come back from the disk or the tape. A file\n"
    "you made read-only, or one an emulator holds or was started on, is left\n"
    "as it is, and so is every other. No other arguments, no configuration.\n"
    "\n";

constexpr char USAGE_EXIT_STATUS[] =
    "Exit status: 0  the new files are in place (warnings may follow on stderr)\n"
    "             1  nothing was changed; one line on stderr says why\n"
    "             2  an argument pokeloader does not take, or nothing to take back\n"
    "\n";

// Where the paths lead, and where the user finds every message with its
// cause and fix: beside the program in the Windows zip, in the installed
// documentation elsewhere.
#ifdef _WIN32
constexpr char USAGE_PATHS[] = "";
std::string usage_messages() {
  return "Every message, with its cause and fix: doc/messages.md, beside README.md\n"
         "and pokeloader.exe in the zip it came in.\n";
}
#else
constexpr char USAGE_PATHS[] =
    "The paths are relative to the working folder: run pokeloader from the\n"
    "folder that holds c:, made there once with\n"
    "  mkdir -p c:/coco/as11\n"
    "Or make c:/coco/as11 lead to that folder itself (a loop of folders):\n"
    "  mkdir -p c:/coco && ln -s ../.. c:/coco/as11\n"
    "\n";
// Where the packages put the documentation, and where this build installs
// it (POKELOADER_DOC_DIR, from the install prefix). A build from source
// that is not installed names its own source folder, where the pages are.
constexpr char PACKAGE_DOC_DIR[] = "/usr/share/doc/pokeloader";
std::string usage_messages() {
  const std::string_view installed = POKELOADER_DOC_DIR;
  if (installed == PACKAGE_DOC_DIR) {
    return std::string("Every message, with its cause and fix: man pokeloader, and doc/messages.md\n"
                       "beside README.md in\n  ") +
           PACKAGE_DOC_DIR + " (share/doc/pokeloader in the .tar.gz).\n";
  }
  std::error_code error;
  for (const char* folder : {POKELOADER_DOC_DIR, POKELOADER_SOURCE_DIR}) {
    if (std::filesystem::is_regular_file(std::string(folder) + "/doc/messages.md", error)) {
      return std::string("Every message, with its cause and fix: doc/messages.md beside README.md in\n  ") +
             folder + "\n";
    }
  }
  return "Every message, with its cause and fix: doc/messages.md beside pokeloader's README.md.\n";
}
#endif

// /? and -? as Windows programs take them.
bool is_help(std::string_view argument) {
  return argument == "-h" || argument == "--help" || argument == "/?" || argument == "-?";
}
bool is_version(std::string_view argument) { return argument == "--version"; }
bool is_cas(std::string_view argument) { return argument == "--cas"; }
bool is_wav(std::string_view argument) { return argument == "--wav"; }
bool is_dsk(std::string_view argument) { return argument == "--dsk"; }
bool names_a_program(std::string_view argument) { return argument.starts_with("--take-back="); }
bool is_take_back(std::string_view argument) { return argument == "--take-back" || names_a_program(argument); }
bool is_overwrite(std::string_view argument) { return argument == "--overwrite"; }
bool is_coco3(std::string_view argument) { return argument == "--coco3"; }
bool is_known(std::string_view argument) {
  return is_help(argument) || is_version(argument) || is_cas(argument) || is_wav(argument) || is_dsk(argument) ||
         is_take_back(argument) || is_overwrite(argument) || is_coco3(argument);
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

// The programs --take-back=NAME may name, as the user knows them: on the
// disk in the CoCo's capitals, the tapes as the PC's files.
constexpr const char* TAKE_BACK_NAMES[] = {"LINE.BAS", "FAST.BAS", "line.cas", "line.wav"};

// The program --take-back=NAME names, in any case; empty for none of them.
std::string take_back_name(std::string_view argument) {
  std::string name = folded(argument.substr(argument.find('=') + 1));
  for (const char* known : TAKE_BACK_NAMES) {
    if (folded(known) == name) return known;
  }
  return "";
}

// An argument as the console shows it, cut short so the refusal stays
// within two console lines.
std::string shown_argument(std::string_view argument) { return printable_within(argument, 40); }

// An option misspelt gets the list of options; anything else, most likely
// the program's own file, where the program goes.
std::string refusal_fix(std::string_view argument) {
  if (argument.starts_with('-') || argument.starts_with('/')) {
    return "options: --cas --wav --dsk --take-back --overwrite --coco3 --help --version";
  }
  return std::string("put the program in ") + INPUT_PATH + "; options: --help";
}

// The refusal of an argument pokeloader does not take: exit status 2.
int refuse(std::string_view unexpected) {
  std::string message =
      names_the_input(unexpected)
          ? std::string("pokeloader always reads ") + INPUT_PATH + ": run it without arguments"
          : "unexpected argument \"" + shown_argument(unexpected) + "\": " + refusal_fix(unexpected);
  std::fputs(("pokeloader: " + message + "\n").c_str(), stderr);
  return EXIT_BAD_ARGUMENTS;
}

int refuse_take_back_name(std::string_view argument) {
  std::fputs(("pokeloader: unexpected argument \"" + shown_argument(argument) +
              "\": --take-back= names LINE.BAS, FAST.BAS, line.cas or line.wav\n")
                 .c_str(),
             stderr);
  return EXIT_BAD_ARGUMENTS;
}

int refuse_both_ways() {
  std::fputs("pokeloader: --take-back and --overwrite contradict each other: give one of them\n", stderr);
  return EXIT_BAD_ARGUMENTS;
}

}  // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv, output_choice& outputs) {
  for (int i = 1; i < argc; ++i) {
    if (!is_known(argv[i])) return refuse(argv[i]);
    if (names_a_program(argv[i]) && take_back_name(argv[i]).empty()) {
      return refuse_take_back_name(argv[i]);
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (is_help(argv[i])) {
      std::fputs((std::string(USAGE_HEAD) + USAGE_PATHS + USAGE_EXIT_STATUS + usage_messages()).c_str(), stdout);
      return EXIT_SUCCESS;
    }
    if (is_version(argv[i])) {
      std::fputs("pokeloader " POKELOADER_VERSION "\n", stdout);
      return EXIT_SUCCESS;
    }
    outputs.cas = outputs.cas || is_cas(argv[i]);
    outputs.wav = outputs.wav || is_wav(argv[i]);
    outputs.dsk = outputs.dsk || is_dsk(argv[i]);
    outputs.take_back = outputs.take_back || is_take_back(argv[i]);
    if (names_a_program(argv[i])) outputs.take_from = take_back_name(argv[i]);
    outputs.overwrite = outputs.overwrite || is_overwrite(argv[i]);
    outputs.coco3 = outputs.coco3 || is_coco3(argv[i]);
  }
  if (outputs.take_back && outputs.overwrite) return refuse_both_ways();
  return std::nullopt;
}
