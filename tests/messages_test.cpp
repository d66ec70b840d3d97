// What pokeloader says to a user who got something wrong, through the built
// binary, word for word: the command line, and a missing M.OUT for every
// usual reason. None of these runs may touch a file.
#include "console_width.hpp"
#include "test_support.hpp"
#include "tool_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The help of a build from source, not installed: it names its source
// folder, where the pages are (the packages' own help is tried by
// scripts/test-packages).
const std::string USAGE =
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
    "\n"
    "The paths are relative to the working folder: run pokeloader from the\n"
    "folder that holds c:, made there once with\n"
    "  mkdir -p c:/coco/as11\n"
    "Or make c:/coco/as11 lead to that folder itself (a loop of folders):\n"
    "  mkdir -p c:/coco && ln -s ../.. c:/coco/as11\n"
    "\n"
    "Exit status: 0  the new files are in place (warnings may follow on stderr)\n"
    "             1  nothing was changed; one line on stderr says why\n"
    "             2  an argument pokeloader does not take, or nothing to take back\n"
    "\n"
    "Every message, with its cause and fix: doc/messages.md beside README.md in\n"
    "  " POKELOADER_SOURCE_DIR "\n";

// A misspelt option gets the options; anything else, where the program goes.
std::string refusal(const std::string& shown) {
  bool option = shown.starts_with('-') || shown.starts_with('/');
  return "pokeloader: unexpected argument \"" + shown + "\": " +
         (option ? "options: --cas --wav --dsk --take-back --overwrite --coco3 --help --version"
                 : "put the program in c:/coco/as11/M.OUT; options: --help") +
         "\n";
}

const char RUN_WITHOUT_ARGUMENTS[] =
    "pokeloader: pokeloader always reads c:/coco/as11/M.OUT: run it without arguments\n";

// Every file in the folder, with its contents, to see that nothing changed;
// the run's own captured output aside.
std::string snapshot(const fs::path& folder) {
  std::string listing;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name == "out.txt" || name == "err.txt") continue;
    listing += entry.path().string() + "\n";
    if (entry.is_regular_file()) listing += read_file(entry.path()) + "\n";
  }
  return listing;
}

}  // namespace

TEST(Messages, CommandLineAnswersAndRefusalsTouchNoFile) {
  struct argument_case {
    std::string arguments;  // as typed into a shell
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<argument_case> cases = {
      {"--help", 0, USAGE, ""},
      {"-h", 0, USAGE, ""},
      {"--version", 0, "pokeloader " POKELOADER_VERSION "\n", ""},
      {"'/?'", 0, USAGE, ""},
      {"'-?'", 0, USAGE, ""},
      {"myprog.s19", 2, "", refusal("myprog.s19")},
      {"--verbose", 2, "", refusal("--verbose")},
      {"--help extra", 2, "", refusal("extra")},
      {"--cas --help", 0, USAGE, ""},
      {"--wav --version", 0, "pokeloader " POKELOADER_VERSION "\n", ""},
      {"--dsk --help", 0, USAGE, ""},
      {"--DSK", 2, "", refusal("--DSK")},
      {"--dsk=line.dsk", 2, "", refusal("--dsk=line.dsk")},
      {"--cas myprog.s19 --wav", 2, "", refusal("myprog.s19")},
      {"--cass", 2, "", refusal("--cass")},
      {"-cas", 2, "", refusal("-cas")},
      {"--CAS", 2, "", refusal("--CAS")},
      {"--wav=line.wav", 2, "", refusal("--wav=line.wav")},
      {"M.OUT --help", 2, "", refusal("M.OUT")},
      {"\"$(printf 'bad\\001')\"", 2, "", refusal("bad\\x01")},
      // Kept whole up to 40 characters as shown, then cut short from the
      // end, an escaped byte counting for the four characters it shows.
      {std::string(60, 'a'), 2, "", refusal(std::string(37, 'a') + "...")},
      {std::string(40, 'b'), 2, "", refusal(std::string(40, 'b'))},
      {"Begin-" + std::string(35, 'x') + "-End", 2, "", refusal("Begin-" + std::string(31, 'x') + "...")},
      {"\"$(printf 'a\\001%.0s' $(seq 20))\"", 2, "",
       refusal("a\\x01a\\x01a\\x01a\\x01a\\x01a\\x01a\\x01a...")},
      // M.OUT's own path, however it is written: nothing to copy anywhere.
      {"c:/coco/as11/M.OUT", 2, "", RUN_WITHOUT_ARGUMENTS},
      {"'C:\\coco\\as11\\m.out'", 2, "", RUN_WITHOUT_ARGUMENTS},
      {"./c:/coco/as11/M.OUT", 2, "", RUN_WITHOUT_ARGUMENTS},
      {"--version c:/coco/as11/M.OUT", 2, "", RUN_WITHOUT_ARGUMENTS},
      {"--cas c:/coco/as11/M.OUT", 2, "", RUN_WITHOUT_ARGUMENTS},
      // The two ways with a LINE.BAS saved on the CoCo exclude each other.
      {"--take-back --overwrite", 2, "",
       "pokeloader: --take-back and --overwrite contradict each other: give one of them\n"},
      {"--overwrite --dsk --take-back", 2, "",
       "pokeloader: --take-back and --overwrite contradict each other: give one of them\n"},
      {"--take-back --help", 0, USAGE, ""},
      {"--take-back --overwrite --version", 0, "pokeloader " POKELOADER_VERSION "\n", ""},
      {"--take-back=line.dsk", 2, "",
       "pokeloader: unexpected argument \"--take-back=line.dsk\": --take-back= names LINE.BAS, FAST.BAS, line.cas "
       "or line.wav\n"},
      {"/overwrite", 2, "", refusal("/overwrite")},
  };
  for (const argument_case& c : cases) {
    tool_folder folder;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
    write_file(folder.output, OLD_LOADER);
    std::string before = snapshot(folder.as11);
    run_result result = folder.run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_EQ(result.out, c.out) << c.arguments;
    EXPECT_EQ(result.err, c.err) << c.arguments;
    EXPECT_EQ(snapshot(folder.as11), before) << c.arguments;
    if (!c.err.empty()) expect_fits(c.err.substr(0, c.err.size() - 1), c.arguments);
  }
}

TEST(Messages, AMissingInputNamesTheFullPathAndTheLikelyFix) {
  // Each case arranges the temporary home (which holds c:/coco/as11 and an
  // empty folder "elsewhere") as the mistake leaves it, with the commands of
  // a shell run there; paths are relative to that home.
  struct missing_case {
    const char* mistake;
    const char* arrange;  // shell commands run in the home first
    const char* run_from;
    const char* tried;
    const char* fix;
    const char* environment = "";  // a command the run goes under: env -u PWD
  };
  const char* const NO_AS11 =
      "the folder c:/coco/as11 does not exist: create it and have the assembler write M.OUT there";
  const std::vector<missing_case> cases = {
      {"saved as m.out", "cp M.OUT c:/coco/as11/m.out", ".", "c:/coco/as11/M.OUT",
       "found c:/coco/as11/m.out instead: the name must be M.OUT"},
      {"saved as M.out", "cp M.OUT c:/coco/as11/M.out", ".", "c:/coco/as11/M.OUT",
       "found c:/coco/as11/M.out instead: the name must be M.OUT"},
      {"saved as M.OUT.txt", "cp M.OUT c:/coco/as11/M.OUT.txt", ".", "c:/coco/as11/M.OUT",
       "found c:/coco/as11/M.OUT.txt instead: the name must be M.OUT"},
      {"one folder too high", "cp M.OUT c:/coco/M.OUT", ".", "c:/coco/as11/M.OUT",
       "found c:/coco/M.OUT, one folder too high: it belongs in c:/coco/as11"},
      {"run from inside c:/coco/as11", "", "c:/coco/as11", "c:/coco/as11/c:/coco/as11/M.OUT",
       "you are in c:/coco/as11; cd ../../.. and run pokeloader there"},
      {"run from c:", "", "c:", "c:/c:/coco/as11/M.OUT", "you are in c:; cd .. and run pokeloader there"},
      {"run from c:/coco/as11 reached through a link to the project",
       "mkdir project && cp M.OUT project && rm -r c:/coco/as11 && ln -s ../../project c:/coco/as11",
       "c:/coco/as11", "c:/coco/as11/c:/coco/as11/M.OUT",
       "you are in c:/coco/as11; cd ../../.. and run pokeloader there"},
      {"run from the folder that holds M.OUT", "cp M.OUT elsewhere", "elsewhere",
       "elsewhere/c:/coco/as11/M.OUT",
       "M.OUT is here: make c:/coco/as11 lead here once: mkdir -p c:/coco && ln -s ../.. c:/coco/as11"},
      {"run from the folder that holds an .s19 file", "cp M.OUT elsewhere/prog.S19", "elsewhere",
       "elsewhere/c:/coco/as11/M.OUT",
       "prog.S19 is here: assemble to M.OUT, and link once: mkdir -p c:/coco && ln -s ../.. "
       "c:/coco/as11"},
      // Of several, the first in the alphabet, whatever order the folder
      // lists them in: made last to first.
      {"run from the folder of several .s19 files",
       "for f in zeta sigma mu kappa gamma beta alpha; do cp M.OUT elsewhere/$f.s19; done", "elsewhere",
       "elsewhere/c:/coco/as11/M.OUT",
       "alpha.s19 is here: assemble to M.OUT, and link once: mkdir -p c:/coco && ln -s ../.. c:/coco/as11"},
      {"run from the folder of an .s19 file with a long name",
       "cp M.OUT elsewhere/a-program-with-a-long-name.s19", "elsewhere", "elsewhere/c:/coco/as11/M.OUT",
       "a-program-with-a-long... is here: assemble to M.OUT, and link once: mkdir -p c:/coco && ln "
       "-s ../.. c:/coco/as11"},
      {"run from a folder without c:", "", "elsewhere", "elsewhere/c:/coco/as11/M.OUT",
       "this folder holds no c: folder: run pokeloader from the one that does, or make one here: "
       "mkdir -p c:/coco/as11"},
      {"a C: folder on Linux", "mkdir -p upper/C:", "upper", "upper/c:/coco/as11/M.OUT",
       "C: is here, but on Linux names differ in case: rename it c:"},
      {"a COCO folder", "mv c:/coco c:/COCO", ".", "c:/coco/as11/M.OUT",
       "c:/COCO is here, but on Linux names differ in case: rename it c:/coco"},
      {"an AS11 folder", "mv c:/coco/as11 c:/coco/AS11", ".", "c:/coco/as11/M.OUT",
       "c:/coco/AS11 is here, but on Linux names differ in case: rename it c:/coco/as11"},
      // Only a folder named in another case is the one meant: not a file
      // of that name, nor a folder of a longer one.
      {"a file named C:", "mkdir -p upper && touch upper/C:", "upper", "upper/c:/coco/as11/M.OUT",
       "this folder holds no c: folder: run pokeloader from the one that does, or make one here: "
       "mkdir -p c:/coco/as11"},
      {"a file named COCO", "rm -r c:/coco && touch c:/COCO", ".", "c:/coco/as11/M.OUT", NO_AS11},
      {"a file named AS11", "rmdir c:/coco/as11 && touch c:/coco/AS11", ".", "c:/coco/as11/M.OUT", NO_AS11},
      {"a folder coco.old", "mv c:/coco c:/coco.old", ".", "c:/coco/as11/M.OUT", NO_AS11},
      {"no coco folder in c:", "rm -r c:/coco", ".", "c:/coco/as11/M.OUT", NO_AS11},
      {"no as11 folder", "rmdir c:/coco/as11", ".", "c:/coco/as11/M.OUT", NO_AS11},
      {"c:/coco/as11 is a file", "rmdir c:/coco/as11 && touch c:/coco/as11", ".", "c:/coco/as11/M.OUT", NO_AS11},
      {"c:/coco is a file", "rm -r c:/coco && touch c:/coco", ".", "c:/coco/as11/M.OUT", NO_AS11},
      {"nothing in as11", "", ".", "c:/coco/as11/M.OUT",
       "have the assembler write the program (S-records or a CoCo binary) to c:/coco/as11/M.OUT"},
      // Without $PWD, or with one that names another folder, the working
      // folder is the system's own.
      {"no $PWD", "", ".", "c:/coco/as11/M.OUT",
       "have the assembler write the program (S-records or a CoCo binary) to c:/coco/as11/M.OUT", "env -u PWD"},
      {"a stale $PWD", "", ".", "c:/coco/as11/M.OUT",
       "have the assembler write the program (S-records or a CoCo binary) to c:/coco/as11/M.OUT", "env PWD=/elsewhere"},
  };
  for (const missing_case& c : cases) {
    tool_folder folder;
    const fs::path& home = folder.home.path;
    fs::create_directories(home / "elsewhere");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", home / "M.OUT");
    ASSERT_EQ(run_in(home, *c.arrange ? c.arrange : "true").status, 0) << c.mistake;
    fs::remove(home / "M.OUT");
    std::string before = snapshot(home);
    run_result result = run_in(home / c.run_from, std::string(c.environment) + " '" POKELOADER_BINARY "'");
    EXPECT_EQ(result.status, 1) << c.mistake;
    std::string shown_home = *c.environment ? fs::canonical(home).string() : home.string();
    EXPECT_EQ(result.err, "pokeloader: " + shown_home + "/" + c.tried + ": not found: " + c.fix + "\n")
        << c.mistake;
    EXPECT_EQ(snapshot(home), before) << c.mistake;
    // Counted as the path pokeloader was given, c:/coco/as11/M.OUT.
    expect_fits("pokeloader: c:/coco/as11/M.OUT: not found: " + std::string(c.fix), c.mistake);
  }
}
