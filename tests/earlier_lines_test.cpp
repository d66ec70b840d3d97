// Where a run's lines after 2050 come from, in memory: line.bas while it
// holds its line 2050; otherwise the only copy left, LINE.BAS on line.dsk
// (pokeloader's or the CoCo's) or pokeloader's tape, taken back and said
// so; a line.bas that is no loader kept aside. The runs of the built tool
// are in end_to_end_test.cpp.
#include "earlier_lines.hpp"

#include "cassette_tape.hpp"
#include "disk_image.hpp"
#include "disk_save.hpp"
#include "format.hpp"
#include "run.hpp"
#include "stored_program.hpp"
#include "test_support.hpp"
#include "user_disk.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string EXAMPLE_M_OUT = read_file(fs::path(EXAMPLES_DIR) / "M.OUT");
const std::string EXAMPLE_LINE_BAS = read_file(fs::path(EXAMPLES_DIR) / "line.bas");
const std::string USER_LINES = "2060 EXEC 14252\r\n2070 PRINT \"DONE\"\r\n";
const std::string WITH_LINES = EXAMPLE_LINE_BAS + USER_LINES;

// Where an earlier run left the user's lines.
const std::string OUR_DISK = disk_with_program(std::nullopt, stored_program(WITH_LINES, basic_dialect::disk, 9729));
const std::string COCOS_DISK = coco_saved(WITH_LINES);
std::string tape_of_text(const std::string& text) {
  return cas_image(tape_of(stored_program(text, basic_dialect::extended, TAPE_PROGRAM_START)));
}
const std::string OUR_TAPE = tape_of_text(WITH_LINES);

const char TAKEN_FROM_DISK[] =
    "pokeloader: warning: c:/coco/as11/line.dsk: line.bas had none of your lines after 2050, so LINE.BAS's "
    "(2060-2070) were taken back into it";
const char TAKEN_FROM_TAPE[] =
    "pokeloader: warning: c:/coco/as11/line.cas: line.bas had none of your lines after 2050, so the tape's "
    "(2060-2070) were taken back into it";
const char NO_LOADER_KEPT[] =
    "pokeloader: warning: c:/coco/as11/line.bas: it had no line \"2050 REM BEGIN CLIENT SECTION\" and was no loader: "
    "it is kept as line.bas.bak";

planned run_over(const std::string& line_bas, const std::optional<std::string>& disk,
                 const std::optional<std::string>& tape = std::nullopt, const output_choice& choice = {}) {
  return plan_over(EXAMPLE_M_OUT, {line_bas, disk, tape, std::nullopt}, choice);
}

std::string contents_or_none(const run_plan& plan, const std::string& path) {
  const new_file* file = file_named(plan, path);
  return file ? file->contents : "(none)";
}

}  // namespace

TEST(EarlierLines, WhereLineBasHoldsNoneTheLinesOnTheDiskAreTakenBack) {
  // A new folder with the user's disk, a deleted or emptied line.bas, one
  // cut short, or another text under its name: the disk holds the only
  // copy of the lines, pokeloader's LINE.BAS or the CoCo's.
  struct old_line_bas {
    const char* what;
    std::string text;
    bool kept;  // as line.bas.bak
  };
  const old_line_bas line_bases[] = {
      {"no line.bas", "", false},
      {"an empty one", "\r\n  \r\n", false},
      {"a loader cut short", OLD_LOADER, false},
      {"no loader", "10 PRINT \"MY PROGRAM\"\r\n20 GOTO 10\r\n", true},
  };
  output_choice take_back;
  take_back.take_back = true;
  output_choice dsk;
  dsk.dsk = true;
  for (const old_line_bas& old : line_bases) {
    for (const std::string* disk : {&OUR_DISK, &COCOS_DISK}) {
      for (const output_choice& choice : {output_choice{}, dsk, take_back}) {
        std::string what = std::string(old.what) + (disk == &OUR_DISK ? ", our disk" : ", the CoCo's disk") +
                           (choice.take_back ? ", --take-back" : "");
        planned run = run_over(old.text, *disk, std::nullopt, choice);
        ASSERT_EQ(run.status, 0) << what << ": " << run.printed.front();
        EXPECT_EQ(contents_or_none(run.plan, OUTPUT_PATH), WITH_LINES) << what;
        // Asked for, it goes without saying.
        std::vector<std::string> printed;
        if (!choice.take_back) printed.push_back(TAKEN_FROM_DISK);
        if (old.kept) printed.push_back(NO_LOADER_KEPT);
        EXPECT_EQ(run.printed, printed) << what;
        EXPECT_EQ(contents_or_none(run.plan, BACKUP_PATH), old.kept ? old.text : "(none)") << what;
        // The CoCo's loader is the one M.OUT makes: nothing more to keep.
        EXPECT_EQ(contents_or_none(run.plan, "c:/coco/as11/LINE.BAS.txt"), "(none)") << what;
        user_disk written = user_disk_of(contents_or_none(run.plan, DSK_PATH), WITH_LINES, basic_dialect::disk);
        EXPECT_TRUE(written.line_bas && written.line_bas->ours) << what;
      }
    }
  }
}

TEST(EarlierLines, LineBasWithItsLine2050StaysTheTruth) {
  // Lines deleted after 2050 on the PC stay deleted; lines edited there win
  // over pokeloader's LINE.BAS and tape, silently.
  for (const std::string& line_bas : {EXAMPLE_LINE_BAS, EXAMPLE_LINE_BAS + "2060 END\r\n"}) {
    planned run = run_over(line_bas, OUR_DISK, OUR_TAPE);
    ASSERT_EQ(run.status, 0) << run.printed.front();
    EXPECT_EQ(contents_or_none(run.plan, OUTPUT_PATH), line_bas);
    EXPECT_TRUE(run.printed.empty()) << run.printed.front();
    EXPECT_EQ(file_named(run.plan, BACKUP_PATH), nullptr);
  }
}

TEST(EarlierLines, WithNoLineBasOnTheDiskTheTapesLinesAreTakenBack) {
  struct tape_case {
    const char* what;
    std::optional<std::string> disk;
    std::string tape;
    std::string line_bas;
    std::vector<std::string> printed;
  };
  // A tape of 1.2.0, whose leaders were 128 bytes: read all the same.
  std::string short_leaders = OUR_TAPE;
  short_leaders.erase(0, 128);
  short_leaders.erase(short_leaders.find(std::string(255, '\x55'), 100), 128);
  const std::vector<tape_case> cases = {
      {"no disk", std::nullopt, OUR_TAPE, WITH_LINES, {TAKEN_FROM_TAPE}},
      {"a disk without LINE.BAS", read_file(fs::path(TEST_DATA_DIR) / "basic" / "blank.dsk"), OUR_TAPE, WITH_LINES,
       {TAKEN_FROM_TAPE}},
      {"a tape of 1.2.0", std::nullopt, short_leaders, WITH_LINES, {TAKEN_FROM_TAPE}},
      {"no lines after 2050", std::nullopt, tape_of_text(EXAMPLE_LINE_BAS), EXAMPLE_LINE_BAS, {}},
      // The lines taken back get every check, named by their line there.
      {"lower case", std::nullopt, tape_of_text(EXAMPLE_LINE_BAS + "2060 print\r\n"),
       EXAMPLE_LINE_BAS + "2060 print\r\n",
       {"pokeloader: warning: c:/coco/as11/line.cas: program line 2060: lower case outside quotes, REM and DATA: "
        "keywords and names need capitals",
        "pokeloader: warning: c:/coco/as11/line.cas: line.bas had none of your lines after 2050, so the tape's (2060) "
        "were taken back into it"}},
  };
  for (const tape_case& c : cases) {
    planned run = run_over("", c.disk, c.tape);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.printed.front();
    EXPECT_EQ(contents_or_none(run.plan, OUTPUT_PATH), c.line_bas) << c.what;
    EXPECT_EQ(run.printed, c.printed) << c.what;
  }
  // Another file under its name: never read as lines, never written over
  // unasked.
  planned other = run_over("", std::nullopt, "old tape\n");
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.printed, std::vector<std::string>{"pokeloader: c:/coco/as11/line.cas: it is no tape: it does not start "
                                                    "with a leader ($55): --overwrite replaces it, kept as line.cas.bak"});
  // A token no BASIC has, as only another tool stores it: never taken back.
  std::string stored = stored_program(EXAMPLE_LINE_BAS, basic_dialect::extended, TAPE_PROGRAM_START);
  stored.resize(stored.size() - 2);
  stored += std::string("\x01\x01\x08\x16\x87\xF9", 6) + std::string(3, '\0');
  planned refused = run_over("", std::nullopt, cas_image(tape_of(stored)));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: c:/coco/as11/line.cas: program line 2070: $F9 is "
                                                      "no keyword this BASIC has (LIST shows it as !): mend it on the "
                                                      "CoCo, or use --overwrite"});
}

TEST(EarlierLines, WithoutAnOldLoaderTheCocosLinesUpTo2050AreHeldAgainstTheNewOne) {
  // No "line 1 differs": with no loader in line.bas, the CoCo's lines up to
  // 2050 are held against the loader M.OUT makes; the CoCo's program is
  // kept where they differ (an older program, or a patch).
  std::string older = WITH_LINES;
  older.replace(older.find("10 DATA 142"), 11, "10 DATA 143");
  planned same = run_over("", COCOS_DISK);
  EXPECT_EQ(same.printed, std::vector<std::string>{TAKEN_FROM_DISK});
  EXPECT_EQ(contents_or_none(same.plan, "c:/coco/as11/LINE.BAS.txt"), "(none)");
  planned differs = run_over("", coco_saved(older));
  EXPECT_EQ(differs.printed,
            (std::vector<std::string>{"pokeloader: warning: c:/coco/as11/line.dsk: LINE.BAS line 10: differs from "
                                      "line.bas's loader (older, or patched): LINE.BAS is kept as LINE.BAS.txt",
                                      TAKEN_FROM_DISK}));
  EXPECT_EQ(contents_or_none(differs.plan, OUTPUT_PATH), WITH_LINES);
  EXPECT_EQ(contents_or_none(differs.plan, "c:/coco/as11/LINE.BAS.txt"),
            listing_of(stored_program(older, basic_dialect::disk, 9729), basic_dialect::disk));
  // pokeloader's own, of an older program: nothing of the user's in it up
  // to 2050.
  planned ours = run_over("", disk_with_program(std::nullopt, stored_program(older, basic_dialect::disk, 9729)));
  EXPECT_EQ(ours.printed, std::vector<std::string>{TAKEN_FROM_DISK});
  // A CoCo's LINE.BAS with no line 2050 cannot be told apart: refused.
  planned refused = run_over("", coco_saved("10 PRINT\r\n2060 END\r\n"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: c:/coco/as11/line.dsk: LINE.BAS is not the one "
                                                      "pokeloader saved: --take-back puts its lines after 2050 in "
                                                      "line.bas, --overwrite replaces it"});
}

TEST(EarlierLines, ALineBasThatIsNoLoaderIsKeptAside) {
  // Whatever it held is the user's to copy back; a loader cut short holds
  // nothing of the user's and goes without a word.
  struct no_loader_case {
    const char* what;
    std::string text;
    bool kept;
  };
  const no_loader_case cases[] = {
      {"a program of the user's", "10 PRINT \"MY PROGRAM\"\r\n20 GOTO 10\r\n", true},
      {"any text", "notes for the loader", true},
      {"line 2050 misspelt, nothing after it", EXAMPLE_LINE_BAS.substr(0, EXAMPLE_LINE_BAS.find("2050")) +
                                                   "2050 rem begin client section\r\n",
       true},
      {"a loader cut short", OLD_LOADER, false},
      {"the loader without line 2050", EXAMPLE_LINE_BAS.substr(0, EXAMPLE_LINE_BAS.find("2050")), false},
  };
  for (const no_loader_case& c : cases) {
    planned run = run_over(c.text, std::nullopt);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.printed.front();
    EXPECT_EQ(contents_or_none(run.plan, OUTPUT_PATH), EXAMPLE_LINE_BAS) << c.what;
    EXPECT_EQ(contents_or_none(run.plan, BACKUP_PATH), c.kept ? c.text : "(none)") << c.what;
    EXPECT_EQ(run.printed, c.kept ? std::vector<std::string>{NO_LOADER_KEPT} : std::vector<std::string>{}) << c.what;
  }
  // Lines numbered after 2050 with no line 2050 are still refused: the
  // line to mend is named.
  planned refused = run_over(OLD_LOADER + USER_LINES, std::nullopt);
  EXPECT_EQ(refused.status, 1);
}

TEST(EarlierLines, ATakeBackOverALineBasEndingWithoutALineEndKeepsItsLines) {
  // The loader cut short without its last line end: the taken lines start
  // on a line of their own after a line 2050 of their own.
  const std::string cut = std::string(OLD_LOADER).substr(0, std::string(OLD_LOADER).size() - 4);
  ASSERT_FALSE(cut.ends_with('\n'));
  output_choice take_back;
  take_back.take_back = true;
  planned run = run_over(cut, COCOS_DISK, std::nullopt, take_back);
  ASSERT_EQ(run.status, 0) << run.printed.front();
  EXPECT_EQ(contents_or_none(run.plan, OUTPUT_PATH), WITH_LINES);
}

namespace {

// What stands beside line.bas before a run: names and their contents.
kept_name_check folder_holding(std::map<std::string, std::string> files) {
  return [files](const std::string& path, std::string_view contents) {
    auto found = files.find(path);
    if (found == files.end()) return name_use::free;
    return found->second == contents ? name_use::same_contents : name_use::taken;
  };
}

}  // namespace

TEST(EarlierLines, AKeptCopyNeverReplacesAnotherAndSaysWhereItWent) {
  // Lines taken back from the CoCo's LINE.BAS over a line.bas with other
  // lines: the old line.bas is kept, under the first name free.
  output_choice take_back;
  take_back.take_back = true;
  const std::string old_line_bas = EXAMPLE_LINE_BAS + "2060 PRINT \"EDITED ON THE PC\"\r\n";
  const std::string kept = "pokeloader: warning: c:/coco/as11/line.bas: your lines after 2050 there differed from "
                           "LINE.BAS's: the old line.bas is kept as ";
  struct name_case {
    const char* what;
    std::map<std::string, std::string> there;
    std::string name;
    bool written;
  };
  const std::string bak = "c:/coco/as11/line.bas.bak";
  const name_case cases[] = {
      {"nothing there", {}, "line.bas.bak", true},
      {"an earlier copy", {{bak, "another text\r\n"}}, "line.bas.1.bak", true},
      {"two earlier copies", {{bak, "another\r\n"}, {"c:/coco/as11/line.bas.1.bak", "one more\r\n"}}, "line.bas.2.bak",
       true},
      // The same text already kept: left as it is.
      {"the same text", {{bak, old_line_bas}}, "line.bas.bak", false},
      {"the same text, second", {{bak, "another\r\n"}, {"c:/coco/as11/line.bas.1.bak", old_line_bas}},
       "line.bas.1.bak", false},
  };
  for (const name_case& c : cases) {
    old_files old{old_line_bas, COCOS_DISK, std::nullopt, std::nullopt, folder_holding(c.there)};
    planned run = plan_over(EXAMPLE_M_OUT, old, take_back);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.printed.front();
    EXPECT_EQ(run.printed, std::vector<std::string>{kept + c.name}) << c.what;
    EXPECT_EQ(contents_or_none(run.plan, "c:/coco/as11/" + c.name), c.written ? old_line_bas : "(none)") << c.what;
    const new_file* copy = file_named(run.plan, "c:/coco/as11/" + c.name);
    EXPECT_TRUE(copy == nullptr || copy->kept_copy) << c.what;
    // Nothing that was there is written over.
    for (const auto& [path, text] : c.there) EXPECT_EQ(file_named(run.plan, path), nullptr) << c.what << path;
  }
  // The CoCo's files kept with --overwrite: LINE.BAS.txt and LINE.BIN
  // each under a new name where an earlier copy holds other contents.
  const std::string disk = coco_saved(EXAMPLE_LINE_BAS + "2060 CLS\r\n");
  output_choice overwrite;
  overwrite.overwrite = true;
  planned over = plan_over(EXAMPLE_M_OUT,
                           {WITH_LINES, disk, std::nullopt, std::nullopt,
                            folder_holding({{"c:/coco/as11/LINE.BAS.txt", "an earlier listing\r\n"}})},
                           overwrite);
  ASSERT_EQ(over.status, 0) << over.printed.front();
  EXPECT_EQ(over.printed, std::vector<std::string>{"pokeloader: warning: c:/coco/as11/line.dsk: --overwrite wrote over "
                                                   "what the CoCo saved; it is kept as LINE.BAS.1.txt"});
  EXPECT_NE(file_named(over.plan, "c:/coco/as11/LINE.BAS.1.txt"), nullptr);
  // Kept copies go in first: before anything they keep is written over.
  EXPECT_EQ(over.plan.files.front().path, "c:/coco/as11/LINE.BAS.1.txt");
  // Every name taken: refused, nothing written.
  std::map<std::string, std::string> full{{bak, "x"}};
  for (int i = 1; i <= 999; ++i) full.emplace("c:/coco/as11/line.bas." + std::to_string(i) + ".bak", "x");
  planned refused = plan_over(EXAMPLE_M_OUT, {old_line_bas, COCOS_DISK, std::nullopt, std::nullopt, folder_holding(full)}, take_back);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: no name is left to keep a copy under: line.bas.bak "
                                                      "to line.bas.999.bak are taken; move some away"});
  // The last name there is holds a copy too.
  full.erase("c:/coco/as11/line.bas.999.bak");
  planned last = plan_over(EXAMPLE_M_OUT, {old_line_bas, COCOS_DISK, std::nullopt, std::nullopt, folder_holding(full)}, take_back);
  ASSERT_EQ(last.status, 0) << last.printed.front();
  EXPECT_NE(file_named(last.plan, "c:/coco/as11/line.bas.999.bak"), nullptr);
}

TEST(EarlierLines, MessagesNameWhereTheLinesTheySpeakOfCameFrom) {
  // A warning about M.OUT on the line a taken line lands on in line.bas
  // stays M.OUT's.
  const std::string m_out = s_record('1', 0x37AC, {1, 2}) + "\r\n" + s_record('1', 0x37AE, {3}) + "\r\n" +
                            s_record('9', 0x37AE, {}) + "\r\n";
  planned entry = plan_over(m_out, {"", std::nullopt, OUR_TAPE, std::nullopt});
  ASSERT_EQ(entry.status, 0) << entry.printed.front();
  EXPECT_EQ(entry.printed, (std::vector<std::string>{TAKEN_FROM_TAPE,
                                                     "pokeloader: warning: c:/coco/as11/M.OUT:3: the program starts 2 "
                                                     "bytes in, at $37AE: type EXEC 14252+2 to run it, not EXEC 14252"}));
  // A refusal of the taken lines as a whole names the tape, and no line of
  // it.
  std::string lines = EXAMPLE_LINE_BAS;
  for (int i = 0; i < 64; ++i) lines += std::to_string(2060 + 10 * i) + " REM" + std::string(200, 'X') + "\r\n";
  planned refused = run_over("", std::nullopt, tape_of_text(lines));
  EXPECT_EQ(refused.status, 1);
  ASSERT_EQ(refused.printed.size(), 1u);
  EXPECT_EQ(refused.printed[0].rfind("pokeloader: c:/coco/as11/line.cas: the loader (272 bytes) and your lines and "
                                     "variables (", 0),
            0u)
      << refused.printed[0];
}
