// line.cas and line.wav as the user's tape, in memory: pokeloader's own
// written over silently, line.bas edited on the PC or not; a tape the CoCo
// saved (CSAVE into an emulator, or a recording of a real CoCo) refused
// unasked, its lines taken back with --take-back, kept aside with
// --overwrite; a tape pokeloader cannot read never read as lines nor
// written over unasked. The runs of the built tool are in
// end_to_end_test.cpp.
#include "user_tape.hpp"

#include "cassette_sound.hpp"
#include "cassette_tape.hpp"
#include "run.hpp"
#include "stored_program.hpp"
#include "tape_program.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The example M.OUT is the program every planned run is made from; line.bas is its starting text,
// and the tests add lines after 2050 to it.
const std::string EXAMPLE_M_OUT = read_file(fs::path(EXAMPLES_DIR) / "M.OUT");
const std::string EXAMPLE_LINE_BAS = read_file(fs::path(EXAMPLES_DIR) / "line.bas");
// Fixtures of what the CoCo's CSAVE saved, both as a .cas image and as recorded sound, read from
// the test data tree.
const std::string SAVED = std::string(TEST_DATA_DIR) + "/cassette/coco-saved/";
// What the CoCo's CSAVE saved in the fixtures, and the example it was
// edited from.
const std::string COCO_LINES = "2060 READ A:PRINT \"READ\";A\r\n"
                               "2070 PRINT PEEK(14252);PEEK(14427)\r\n"
                               "2075 PRINT \"EDITED ON THE COCO\"\r\n"
                               "2080 DATA 42\r\n";
// The same lines as COCO_LINES but without 2075, so a tape holding COCO_LINES never matches a
// line.bas edited on the PC.
const std::string PC_LINES = "2060 READ A:PRINT \"READ\";A\r\n2070 PRINT PEEK(14252);PEEK(14427)\r\n2080 DATA 42\r\n";

// The user's line.cas and line.wav as they lie in the output folder; an empty optional means that
// file is absent.
struct tapes {
  std::optional<std::string> cas;
  std::optional<std::string> wav;
};

planned run_over(const std::string& line_bas, const tapes& there, const output_choice& choice = {},
                 const std::optional<std::string>& disk = std::nullopt) {
  // A tape of either kind that is already there also switches on that output, so the run has to
  // decide whether it may write over it.
  output_choice with = choice;
  with.cas = with.cas || there.cas;
  with.wav = with.wav || there.wav;
  // The old files are given in the order line.bas, disk LINE.BAS, line.cas, line.wav; the name-use
  // check that AKeptTapeNeverReplacesAnEarlierOne passes is left at its default here.
  return plan_over(EXAMPLE_M_OUT, {line_bas, disk, there.cas, there.wav}, with);
}

// An empty source name leaves the choice open, which is enough when only one CoCo-saved source is
// there.
output_choice taking_back(const std::string& from = "") {
  output_choice choice;
  choice.take_back = true;
  choice.take_from = from;
  return choice;
}

output_choice overwriting() {
  output_choice choice;
  choice.overwrite = true;
  return choice;
}

// Gives a readable value in failure messages when the plan writes no file at that path.
std::string contents_or_none(const run_plan& plan, const std::string& path) {
  const new_file* file = file_named(plan, path);
  return file ? file->contents : "(none)";
}

// pokeloader's tapes for line_bas, as a run writes them.
tapes our_tapes(const std::string& line_bas) {
  // Both tapes come from one cassette_tape, so the .cas and the .wav hold the same program and the
  // same mark.
  const cassette_tape tape = tape_of(tape_program_of(line_bas));
  return {cas_image(tape), wav_sound(tape)};
}

}  // namespace

TEST(UserTape, PokeloadersOwnTapesAreWrittenOverSilently) {
  // Marked, with line.bas edited on the PC since; 1.4.0's loader tape
  // without the mark, its leaders as it wrote them, line.bas edited since
  // too; and a tape that holds what line.bas gives.
  const std::string line_bas = EXAMPLE_LINE_BAS + PC_LINES;
  const tapes marked = our_tapes(EXAMPLE_LINE_BAS + "2060 PRINT \"BEFORE\"\r\n");
  // Built through stored_program rather than tape_program_of, and from a line.bas edited since, so
  // only the way pokeloader lays out its tapes shows that the tape is its own.
  const std::string loader_tape = with_mark_bytes(
      cas_image(tape_of(stored_program(EXAMPLE_LINE_BAS + "2060 PRINT\r\n", basic_dialect::extended, 7681))), 0);
  struct own_case {
    const char* what;
    tapes there;
  };
  const own_case cases[] = {
      {"marked .cas and .wav", marked},
      {"1.4.0's loader tape", {loader_tape, std::nullopt}},
      {"CSAVE of it unchanged", {csave_image(tape_program_of(line_bas)), std::nullopt}},
  };
  // Each of these is recognised as pokeloader's own: no message, line.bas left as it is, and the
  // tape rewritten from line.bas.
  for (const own_case& c : cases) {
    planned run = run_over(line_bas, c.there);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.printed.front();
    EXPECT_TRUE(run.printed.empty()) << c.what << ": " << run.printed.front();
    EXPECT_EQ(contents_or_none(run.plan, OUTPUT_PATH), line_bas) << c.what;
    EXPECT_EQ(program_on_tape(contents_or_none(run.plan, CAS_PATH)), tape_program_of(line_bas)) << c.what;
  }
}

TEST(UserTape, ATapeTheCocoSavedIsNeverWrittenOverUnasked) {
  // A tape of pokeloader's whose program another tool changed since: its
  // mark no longer its program's, its leaders pokeloader's all the same.
  const std::string changed = with_mark_bytes(*our_tapes(EXAMPLE_LINE_BAS + COCO_LINES).cas,
                                              tape_mark_of(tape_program_of(EXAMPLE_LINE_BAS + PC_LINES)));
  EXPECT_EQ(run_over(EXAMPLE_LINE_BAS + PC_LINES, {changed, std::nullopt}).status, 1);
  // The ROM's CSAVE, as an emulator's image and as sound.
  const tapes saved[] = {{read_file(SAVED + "coco-csave.cas"), std::nullopt},
                         {std::nullopt, read_file(SAVED + "coco-csave.wav")}};
  for (const tapes& there : saved) {
    const std::string name = there.cas ? "line.cas" : "line.wav";
    // Every expected message names files in c:/coco/as11/, the folder plan_over writes to.
    const std::string path = "c:/coco/as11/" + name;
    // Without a flag, the run stops with status 1 and says which flag does what.
    planned refused = run_over(EXAMPLE_LINE_BAS + PC_LINES, there);
    EXPECT_EQ(refused.status, 1) << name;
    EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: " + path + ": " + name +
                                                        " is not the one pokeloader saved: --take-back puts its lines "
                                                        "after 2050 in line.bas, --overwrite replaces it"});
    // --take-back, with no disk: its lines in line.bas, the old one kept;
    // every output written anew from them.
    planned taken = run_over(EXAMPLE_LINE_BAS + PC_LINES, there, taking_back());
    ASSERT_EQ(taken.status, 0) << name << ": " << taken.printed.front();
    const std::string line_bas = EXAMPLE_LINE_BAS + COCO_LINES;
    EXPECT_EQ(contents_or_none(taken.plan, OUTPUT_PATH), line_bas) << name;
    // The replaced line.bas is still in the plan, as the backup that the warning names.
    EXPECT_EQ(contents_or_none(taken.plan, BACKUP_PATH), EXAMPLE_LINE_BAS + PC_LINES) << name;
    EXPECT_EQ(taken.printed, std::vector<std::string>{"pokeloader: warning: c:/coco/as11/line.bas: your lines after "
                                                      "2050 there differed from the tape's: the old line.bas is kept "
                                                      "as line.bas.bak"})
        << name;
    // A wav-only run is not checked on a .cas; the built image stands in for that check, and the
    // written .wav is compared byte for byte below.
    const std::string written = there.cas ? contents_or_none(taken.plan, CAS_PATH)
                                          : cas_image(tape_of(tape_program_of(line_bas)));
    EXPECT_EQ(program_on_tape(written), tape_program_of(line_bas)) << name;
    if (there.wav) {
      EXPECT_EQ(contents_or_none(taken.plan, WAV_PATH), wav_sound(tape_of(tape_program_of(line_bas))));
    }
    // --overwrite keeps the tape as it was beside line.bas first.
    planned over = run_over(EXAMPLE_LINE_BAS + PC_LINES, there, overwriting());
    ASSERT_EQ(over.status, 0) << name;
    // The kept copy's name is taken from line and csave and keeps the tape's own extension.
    const std::string kept = there.cas ? "line-csave.cas" : "line-csave.wav";
    EXPECT_TRUE(contents_or_none(over.plan, "c:/coco/as11/" + kept) == (there.cas ? *there.cas : *there.wav)) << name;
    EXPECT_EQ(over.printed, std::vector<std::string>{"pokeloader: warning: " + path + ": --overwrite wrote over what "
                                                     "the CoCo saved; it is kept as " + kept});
    // With no line.bas, the tape holds the only copy of the lines.
    planned last_home = run_over("", there);
    ASSERT_EQ(last_home.status, 0) << name;
    EXPECT_EQ(contents_or_none(last_home.plan, OUTPUT_PATH), EXAMPLE_LINE_BAS + COCO_LINES) << name;
  }
}

TEST(UserTape, EveryRecordingOfTheRomsCsaveGivesItsFourLines) {
  // A clean recording, a noisy 44k one and an inverted one must all decode to the same four lines.
  for (const char* name : {"coco-csave.wav", "coco-csave-44k-noisy.wav", "coco-csave-44k-noisy-inverted.wav"}) {
    planned taken = run_over("", {std::nullopt, read_file(SAVED + name)}, taking_back());
    ASSERT_EQ(taken.status, 0) << name << ": " << taken.printed.front();
    EXPECT_EQ(contents_or_none(taken.plan, OUTPUT_PATH), EXAMPLE_LINE_BAS + COCO_LINES) << name;
  }
}

TEST(UserTape, TwoSavedOnTheCocoWithDifferentLinesAreNeverPickedSilently) {
  const std::string cas = read_file(SAVED + "coco-csave.cas");
  // The same CSAVE as image and sound: the same lines, taken.
  planned same = run_over(EXAMPLE_LINE_BAS, {cas, read_file(SAVED + "coco-csave.wav")}, taking_back());
  ASSERT_EQ(same.status, 0) << same.printed.front();
  EXPECT_EQ(contents_or_none(same.plan, OUTPUT_PATH), EXAMPLE_LINE_BAS + COCO_LINES);
  // A tape and the disk's LINE.BAS, both the CoCo's, with other lines.
  const std::string disk = coco_saved(EXAMPLE_LINE_BAS + "2060 PRINT \"ON THE DISK\"\r\n");
  planned refused = run_over(EXAMPLE_LINE_BAS, {cas, std::nullopt}, taking_back(), disk);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: LINE.BAS and line.cas, saved on the CoCo, hold "
                                                      "different lines: choose with --take-back=LINE.BAS or "
                                                      "--take-back=line.cas"});
  // Naming the tape settles it; the disk's LINE.BAS is then kept beside the outputs as
  // LINE.BAS.txt.
  planned picked = run_over(EXAMPLE_LINE_BAS, {cas, std::nullopt}, taking_back("line.cas"), disk);
  ASSERT_EQ(picked.status, 0) << picked.printed.front();
  EXPECT_EQ(contents_or_none(picked.plan, OUTPUT_PATH), EXAMPLE_LINE_BAS + COCO_LINES);
  EXPECT_NE(file_named(picked.plan, "c:/coco/as11/LINE.BAS.txt"), nullptr);
  // Naming the disk instead keeps the tape, unchanged, as line-csave.cas.
  planned other = run_over(EXAMPLE_LINE_BAS, {cas, std::nullopt}, taking_back("LINE.BAS"), disk);
  ASSERT_EQ(other.status, 0) << other.printed.front();
  EXPECT_EQ(contents_or_none(other.plan, "c:/coco/as11/line-csave.cas"), cas);
  EXPECT_EQ(other.printed.front(), "pokeloader: warning: c:/coco/as11/line.cas: line.cas holds other lines than "
                                   "LINE.BAS: it is kept beside line.bas as line-csave.cas");
}

TEST(UserTape, ATapePokeloaderCannotReadIsNeverReadAsLinesNorWrittenOverUnasked) {
  // The damage starts from a tape pokeloader wrote, so only the change made below keeps it from
  // being read.
  const std::string cas = *our_tapes(EXAMPLE_LINE_BAS).cas;
  std::string flipped = cas;
  // One bit flipped inside block 2 makes that block's checksum fail.
  flipped[255 + 256 + 4 + 40] ^= 0x04;
  std::string machine_code = cas;
  // The file type is set to machine code, and the second byte is raised by the same amount; the
  // only fault the test expects to be reported is the file type.
  machine_code[255 + 4 + 8] = FILE_TYPE_MACHINE_CODE;
  machine_code[255 + 4 + 15] = static_cast<char>(machine_code[255 + 4 + 15] + FILE_TYPE_MACHINE_CODE);
  struct damaged_case {
    tapes there;
    std::string message;
  };
  const std::string fix = ": --overwrite replaces it, kept as ";
  const damaged_case cases[] = {
      {{flipped, std::nullopt}, "line.cas: block 2 (at byte 531) has a wrong checksum" + fix + "line.cas.bak"},
      {{cas.substr(0, 560), std::nullopt}, "line.cas: it ends inside block 2 (at byte 531)" + fix + "line.cas.bak"},
      {{machine_code, std::nullopt}, "line.cas: it holds a machine-code file, not a BASIC program" + fix +
                                         "line.cas.bak"},
      {{std::nullopt, std::string("RIFF$\0\0\0WAVEjunk", 16)}, "line.wav: it is no PCM sound of 8 or 16 bits, mono "
                                                               "or stereo" + fix + "line.wav.bak"},
  };
  for (const damaged_case& c : cases) {
    // Refused with the same message with no flag and with --take-back alike, so a damaged tape is
    // never taken as lines.
    for (const output_choice& choice : {output_choice{}, taking_back()}) {
      planned refused = run_over("", c.there, choice);
      EXPECT_EQ(refused.status, 1) << c.message;
      EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: c:/coco/as11/" + c.message});
    }
    // With line.bas present, --overwrite goes ahead and keeps the damaged tape as a .bak; the
    // warning checked is the last message printed.
    planned over = run_over(EXAMPLE_LINE_BAS, c.there, overwriting());
    ASSERT_EQ(over.status, 0) << c.message;
    const std::string kept = c.there.cas ? "line.cas.bak" : "line.wav.bak";
    EXPECT_TRUE(contents_or_none(over.plan, "c:/coco/as11/" + kept) == (c.there.cas ? *c.there.cas : *c.there.wav));
    EXPECT_EQ(over.printed.back(), "pokeloader: warning: c:/coco/as11/" + std::string(c.there.cas ? "line.cas" : "line.wav") +
                                       ": --overwrite wrote over it; it is kept as " + kept);
  }
}

TEST(UserTape, AKeptTapeNeverReplacesAnEarlierOne) {
  const std::string cas = read_file(SAVED + "coco-csave.cas");
  // Files already in the folder, by path; line-csave.cas is taken by other contents.
  std::map<std::string, std::string> there{{"c:/coco/as11/line-csave.cas", "an earlier tape"}};
  old_files old{EXAMPLE_LINE_BAS, std::nullopt, cas, std::nullopt,
                [&](const std::string& path, std::string_view contents) {
                  auto found = there.find(path);
                  // The callback tells plan_over whether a name is free, holds the same contents,
                  // or is taken by something else.
                  return found == there.end() ? name_use::free
                         : found->second == contents ? name_use::same_contents
                                                     : name_use::taken;
                }};
  output_choice choice = overwriting();
  // plan_over is called directly here, so the .cas output run_over would switch on has to be asked
  // for.
  choice.cas = true;
  planned over = plan_over(EXAMPLE_M_OUT, old, choice);
  ASSERT_EQ(over.status, 0) << over.printed.front();
  // The kept copy moves on to a numbered name, line-csave.1.cas, because line-csave.cas holds
  // different contents.
  EXPECT_EQ(contents_or_none(over.plan, "c:/coco/as11/line-csave.1.cas"), cas);
  // Nothing is planned for the taken name, so the earlier tape stays as it was.
  EXPECT_EQ(file_named(over.plan, "c:/coco/as11/line-csave.cas"), nullptr);
  EXPECT_EQ(over.printed, std::vector<std::string>{"pokeloader: warning: c:/coco/as11/line.cas: --overwrite wrote over "
                                                   "what the CoCo saved; it is kept as line-csave.1.cas"});
}
