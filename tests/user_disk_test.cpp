// line.dsk as the user's disk, in memory: telling the LINE.BAS pokeloader
// saved there from one saved on the CoCo, refusing to write over the
// CoCo's unasked, taking its lines back as LIST spells them (and saying
// what is not taken back), the old line.bas kept aside. The runs of the
// built tool are in end_to_end_test.cpp.
#include "user_disk.hpp"

#include "cassette_tape.hpp"
#include "disk_image.hpp"
#include "disk_save.hpp"
#include "format.hpp"
#include "run.hpp"
#include "stored_program.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string EXAMPLE_M_OUT = read_file(fs::path(EXAMPLES_DIR) / "M.OUT");
const std::string EXAMPLE_LINE_BAS = read_file(fs::path(EXAMPLES_DIR) / "line.bas");
// The example program of the disk fixtures.
const std::string EXAMPLE_PROGRAM = EXAMPLE_LINE_BAS + "2060 EXEC 14252\r\n";
// The lines coco-edited.dsk holds after 2050, as the ROM's LIST printed them.
const std::string COCO_LINES =
    "2060 CLS\r\n"
    "2070 PRINT \"HELLO, \";A$:IF A>1 THEN PRINT \"BIG\" ELSE PRINT \"SMALL\" ' NOTE\r\n"
    "2080 DATA 1,2,\"PRINT\"\r\n";

std::string fixture(const std::string& name) { return read_file(fs::path(TEST_DATA_DIR) / "basic" / name); }

// What LIST prints of a loader's text: its numbered lines, each in CR LF.
std::string numbered_lines(const std::string& text) {
  std::istringstream lines(text);
  std::string listed;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') listed += line.substr(0, line.find('\r')) + "\r\n";
  }
  return listed;
}

// The CoCo's LINE.BAS of coco-edited.dsk as LIST prints it.
const std::string COCO_LISTING = numbered_lines(EXAMPLE_LINE_BAS) + COCO_LINES;
const std::string KEPT_LINE_BAS = "c:/coco/as11/LINE.BAS.txt";

planned plan_of(const std::string& m_out, const std::string& old_line_bas, const std::optional<std::string>& disk,
                const output_choice& choice) {
  return plan_over(m_out, {old_line_bas, disk, std::nullopt, std::nullopt}, choice);
}

// The same over the bundled example's M.OUT.
planned plan_for(const std::string& old_line_bas, const std::optional<std::string>& disk,
                 const output_choice& choice = {}) {
  return plan_of(EXAMPLE_M_OUT, old_line_bas, disk, choice);
}

output_choice taking_back() {
  output_choice choice;
  choice.take_back = true;
  return choice;
}

}  // namespace

namespace {

// What the LINE.BAS of a disk is to a run over old_line_bas.
std::string line_bas_on(const std::string& disk, const std::string& old_line_bas) {
  user_disk found = user_disk_of(disk, old_line_bas, basic_dialect::disk);
  return !found.line_bas ? "none" : found.line_bas->ours ? "ours" : "the CoCo's";
}

}  // namespace

TEST(UserDisk, TellsTheLineBasPokeloaderSavedFromOneSavedOnTheCoco) {
  struct disk_case {
    const char* what;
    std::string disk;
    std::string old_line_bas;
    std::string expected;
  };
  const std::string ours = disk_with_program(std::nullopt, stored_program(EXAMPLE_PROGRAM, basic_dialect::disk, 9729));
  std::string machine_code = ours;
  machine_code[directory_entry_offset(0) + ENTRY_TYPE] = 0x02;
  const std::vector<disk_case> cases = {
      {"a blank disk", fixture("blank.dsk"), EXAMPLE_PROGRAM, "none"},
      {"pokeloader's, line.bas edited since", ours, EXAMPLE_PROGRAM + "2070 END\r\n", "ours"},
      {"pokeloader's, no line.bas", ours, "", "ours"},
      // Disks of 1.2.0 carry no mark: the program tells.
      {"1.2.0's, line.bas as it was", fixture("example-line.dsk"), EXAMPLE_PROGRAM, "ours"},
      {"1.2.0's, line.bas edited since", fixture("example-line.dsk"), EXAMPLE_PROGRAM + "2070 END\r\n",
       "the CoCo's"},
      // Saved again on the CoCo unchanged, even after PCLEAR 1 (links for
      // 5121), or as ASCII.
      {"saved on the CoCo unchanged", coco_saved(EXAMPLE_PROGRAM, 5121), EXAMPLE_PROGRAM, "ours"},
      {"saved on the CoCo as ASCII, unchanged", fixture("example-line-ascii.dsk"), EXAMPLE_PROGRAM,
       "ours"},
      {"edited on the CoCo", fixture("coco-edited.dsk"), EXAMPLE_PROGRAM, "the CoCo's"},
      {"edited on the CoCo, ASCII", fixture("coco-edited-ascii.dsk"), EXAMPLE_PROGRAM, "the CoCo's"},
      {"pokeloader's, a byte changed since", [&] {
         std::string changed = ours;
         changed[granule_sector_offset(32, 0) + 100] ^= 1;
         return changed;
       }(), EXAMPLE_PROGRAM, "the CoCo's"},
      {"a machine-language LINE.BAS", [&] {
         machine_code.replace(directory_entry_offset(0) + ENTRY_UNUSED, 16, 16, '\0');
         return machine_code;
       }(), EXAMPLE_PROGRAM, "the CoCo's"},
  };
  for (const disk_case& c : cases) EXPECT_EQ(line_bas_on(c.disk, c.old_line_bas), c.expected) << c.what;
}

TEST(UserDisk, ALineBasSavedOnTheCocoIsNeverWrittenOverUnasked) {
  const std::string disk = fixture("coco-edited.dsk");
  planned refused = plan_for(EXAMPLE_PROGRAM, disk);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.printed, std::vector<std::string>{
                                 "pokeloader: c:/coco/as11/line.dsk: LINE.BAS is not the one pokeloader saved: "
                                 "--take-back puts its lines after 2050 in line.bas, --overwrite replaces it"});
  // --overwrite: line.bas's program all the same, the disk's other bytes
  // kept.
  output_choice overwrite;
  overwrite.overwrite = true;
  planned written = plan_for(EXAMPLE_PROGRAM, disk, overwrite);
  ASSERT_EQ(written.status, 0) << written.printed.front();
  EXPECT_EQ(file_named(written.plan, OUTPUT_PATH)->contents, EXAMPLE_PROGRAM);
  EXPECT_TRUE(file_named(written.plan, DSK_PATH)->contents == disk_of_run(disk, EXAMPLE_PROGRAM));
  EXPECT_EQ(file_named(written.plan, BACKUP_PATH), nullptr);
  // What the CoCo saved is kept beside line.bas, as LIST prints it, first.
  EXPECT_EQ(written.printed, std::vector<std::string>{"pokeloader: warning: c:/coco/as11/line.dsk: --overwrite wrote "
                                                      "over what the CoCo saved; it is kept as LINE.BAS.txt"});
  ASSERT_NE(file_named(written.plan, KEPT_LINE_BAS), nullptr);
  EXPECT_EQ(file_named(written.plan, KEPT_LINE_BAS)->contents, COCO_LISTING);
  // ASCII, as SAVE "LINE",A wrote it: the same text.
  planned ascii = plan_for(EXAMPLE_PROGRAM, fixture("coco-edited-ascii.dsk"), overwrite);
  ASSERT_NE(file_named(ascii.plan, KEPT_LINE_BAS), nullptr);
  EXPECT_EQ(file_named(ascii.plan, KEPT_LINE_BAS)->contents, COCO_LISTING);
  // A LINE.BAS of another kind: its bytes, never under the name LINE.BAS,
  // which is line.bas itself where case does not count.
  std::string machine_code = disk;
  machine_code[directory_entry_offset(0) + ENTRY_TYPE] = FILE_TYPE_MACHINE_CODE;
  planned other = plan_for(EXAMPLE_PROGRAM, machine_code, overwrite);
  ASSERT_EQ(other.status, 0) << other.printed.front();
  std::vector<disk_entry> files = files_on(disk);
  EXPECT_EQ(file_named(other.plan, "c:/coco/as11/LINE.BAS.bin")->contents, contents_of(disk, files[0]));
  EXPECT_EQ(other.printed.back(), "pokeloader: warning: c:/coco/as11/line.dsk: --overwrite wrote over what the CoCo "
                                  "saved; it is kept as LINE.BAS.bin");
}

TEST(UserDisk, TheCocosLinesComeBackAsListSpellsThem) {
  // Tokenized, and as ASCII: the three lines typed on the CoCo, in place of
  // line.bas's own; the old line.bas kept aside.
  for (const char* name : {"coco-edited.dsk", "coco-edited-ascii.dsk"}) {
    const std::string disk = fixture(name);
    planned run = plan_for(EXAMPLE_PROGRAM, disk, taking_back());
    ASSERT_EQ(run.status, 0) << name << ": " << run.printed.front();
    const std::string line_bas = EXAMPLE_LINE_BAS + COCO_LINES;
    EXPECT_EQ(file_named(run.plan, OUTPUT_PATH)->contents, line_bas) << name;
    ASSERT_NE(file_named(run.plan, BACKUP_PATH), nullptr) << name;
    EXPECT_EQ(file_named(run.plan, BACKUP_PATH)->contents, EXAMPLE_PROGRAM) << name;
    EXPECT_EQ(run.printed, std::vector<std::string>{
                               "pokeloader: warning: c:/coco/as11/line.bas: your lines after 2050 there differed "
                               "from LINE.BAS's: the old line.bas is kept as line.bas.bak"})
        << name;
    // The disk now holds line.bas's program as pokeloader's own: a second
    // run goes on without a word.
    const std::string new_disk = file_named(run.plan, DSK_PATH)->contents;
    EXPECT_TRUE(new_disk == disk_of_run(disk, line_bas)) << name;
    planned again = plan_for(line_bas, new_disk);
    EXPECT_EQ(again.status, 0) << name;
    EXPECT_TRUE(again.printed.empty()) << name;
  }
  // Lines the same as line.bas's own: no copy aside.
  planned same = plan_for(EXAMPLE_LINE_BAS + COCO_LINES, fixture("coco-edited.dsk"), taking_back());
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(file_named(same.plan, BACKUP_PATH), nullptr);
  EXPECT_TRUE(same.printed.empty());
}

TEST(UserDisk, TakingBackSaysWhatIsNotTakenBackAndKeepsIt) {
  struct taken_case {
    const char* what;
    std::string typed_on_the_coco;
    std::vector<std::string> printed;
    int status = 0;
    std::string kept;  // the CoCo's LINE.BAS beside line.bas, as LIST prints it; none when empty
  };
  std::string patched = EXAMPLE_PROGRAM;
  patched.replace(patched.find("10 DATA 142"), 11, "10 DATA 143");
  const std::string listed = numbered_lines(EXAMPLE_PROGRAM);
  std::string with_2040 = listed;
  with_2040.insert(with_2040.find("2050 REM"), "2040 X=1\r\n");
  std::string without_2030 = listed;
  without_2030.erase(without_2030.find("2030 NEXT I\r\n"), 13);
  const std::string at = "pokeloader: warning: c:/coco/as11/line.dsk: LINE.BAS line ";
  const std::string kept = "pokeloader: warning: c:/coco/as11/line.bas: your lines after 2050 there differed from "
                           "LINE.BAS's: the old line.bas is kept as line.bas.bak";
  const std::string not_taken =
      ": differs from line.bas's loader (older, or patched): LINE.BAS is kept as LINE.BAS.txt";
  const std::vector<taken_case> cases = {
      {"a DATA value patched", patched, {at + "10" + not_taken}, 0, numbered_lines(patched)},
      {"a line added above 2050", EXAMPLE_PROGRAM + "2040 X=1\r\n", {at + "2040" + not_taken}, 0, with_2040},
      {"a loader line deleted", EXAMPLE_PROGRAM + "2030\r\n", {at + "2030" + not_taken}, 0, without_2030},
      {"a line LIST spells otherwise", EXAMPLE_LINE_BAS + "2060 A?B\r\n",
       {at + "2060: LIST spells it \"2060 APRINTB\", which types in otherwise: mend it in line.bas", kept}, 0, ""},
      // Shown within 20 characters, "..." included.
      {"a longer line LIST spells otherwise", EXAMPLE_LINE_BAS + "2060 A?BCDEFGHIJKLMNOPQRSTUVWXYZ\r\n",
       {at + "2060: LIST spells it \"2060 APRINTBCDEFG...\", which types in otherwise: mend it in line.bas", kept}, 0,
       ""},
      {"no line 2050", "10 PRINT\r\n2060 END\r\n",
       {"pokeloader: c:/coco/as11/line.dsk: LINE.BAS has no line 2050 to tell your lines from the loader's: add it "
        "on the CoCo, or use --overwrite"},
       1, ""},
      // The lines taken back go through every check of the user's lines,
      // each named by its line of LINE.BAS.
      {"lower case", EXAMPLE_LINE_BAS + "2060 CLS\r\n2070 print a\r\n",
       {at + "2070: lower case outside quotes, REM and DATA: keywords and names need capitals", kept}, 0, ""},
  };
  for (const taken_case& c : cases) {
    planned run = plan_for(EXAMPLE_PROGRAM, coco_saved(c.typed_on_the_coco), taking_back());
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.printed, c.printed) << c.what;
    const new_file* copy = file_named(run.plan, KEPT_LINE_BAS);
    EXPECT_EQ(copy ? copy->contents : "", c.kept) << c.what;
  }
}

TEST(UserDisk, ATokenListWouldSpellAsAnExclamationMarkIsNeverTakenBack) {
  // A token of another BASIC, or none, as another tool may store them:
  // refused, naming the line, rather than written into line.bas as '!'.
  const std::string loader = stored_program(EXAMPLE_LINE_BAS, basic_dialect::disk, DISK_PROGRAM_START);
  const std::string at = "pokeloader: c:/coco/as11/line.dsk: LINE.BAS line 2070: ";
  struct token_case {
    std::string body;
    std::string message;
  };
  const token_case cases[] = {
      {"\x87 \xF9", "$F9 is no keyword this BASIC has (LIST shows it as !): mend it on the CoCo, or use --overwrite"},
      {"A=\xFF\xA8(1)", "$FF $A8 is no keyword this BASIC has (LIST shows it as !): mend it on the CoCo, or use "
                        "--overwrite"},
      {"A=\xFF\x41", "$FF $41 is no keyword this BASIC has (LIST shows it as !): mend it on the CoCo, or use "
                     "--overwrite"},
  };
  for (const token_case& c : cases) {
    std::string stored = loader.substr(0, loader.size() - 2);
    stored += std::string("\x01\x01\x08\x16", 4) + c.body + std::string(3, '\0');
    planned run = plan_for(EXAMPLE_PROGRAM, coco_saved_stored(stored), taking_back());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.printed, std::vector<std::string>{at + c.message});
  }
  // A line ending in a lone $FF, a function's first byte without its
  // second: refused, and with --overwrite kept as LIST spells it.
  std::string stored = loader.substr(0, loader.size() - 2);
  stored += std::string("\x01\x01\x08\x16\x87 \xFF", 7) + std::string(3, '\0');
  planned refused = plan_for(EXAMPLE_PROGRAM, coco_saved_stored(stored), taking_back());
  EXPECT_EQ(refused.printed, std::vector<std::string>{at + "$FF is no keyword this BASIC has (LIST shows it as !): "
                                                           "mend it on the CoCo, or use --overwrite"});
  output_choice overwrite;
  overwrite.overwrite = true;
  planned kept = plan_for(EXAMPLE_PROGRAM, coco_saved_stored(stored), overwrite);
  ASSERT_EQ(kept.status, 0);
  EXPECT_EQ(file_named(kept.plan, KEPT_LINE_BAS)->contents, numbered_lines(EXAMPLE_LINE_BAS) + "2070 PRINT !\r\n");
}

TEST(UserDisk, ALineTakenBackThatBasicCannotTakeIsRefusedNamingItsLineOnTheDisk) {
  // Hand-built, as another tool may write them: a line past what the
  // keyboard takes, and a byte no key makes.
  const std::string loader = stored_program(EXAMPLE_LINE_BAS, basic_dialect::disk, DISK_PROGRAM_START);
  auto with_line = [&](unsigned number, const std::string& body) {
    std::string stored = loader.substr(0, loader.size() - 2);
    stored += std::string("\x01\x01", 2) + static_cast<char>(number >> 8) + static_cast<char>(number & 0xFF);
    return coco_saved_stored(stored + body + std::string(3, '\0'));
  };
  const std::string at = "pokeloader: c:/coco/as11/line.dsk: LINE.BAS line 2070: ";
  struct refused_case {
    std::string disk;
    std::string message;
  };
  const refused_case cases[] = {
      // Spelt "2070REM" and 300 X: past 249 characters, without the space.
      {with_line(2070, "\x82" + std::string(300, 'X')),
       at + "the line is 307 characters long, but BASIC takes 249 from the keyboard and drops the rest: split it"},
      {with_line(2070, "\x87\x01"), at + "column 11: byte \\x01 cannot be typed on the CoCo's keyboard: replace or remove it"},
      // A line end inside a line (found by the fuzzer): one line, refused,
      // not two lines of line.bas, the second named as another.
      {with_line(2070, "\x87\r2030 END"),
       at + "column 11: byte \\x0D cannot be typed on the CoCo's keyboard: replace or remove it"},
      {with_line(2070, "X\n"), at + "column 7: byte \\x0A cannot be typed on the CoCo's keyboard: replace or remove it"},
  };
  for (const refused_case& c : cases) {
    planned run = plan_for(EXAMPLE_PROGRAM, c.disk, taking_back());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.printed, std::vector<std::string>{c.message});
  }
}

TEST(UserDisk, TakeBackWithNothingToTakeBack) {
  // No disk, or nothing on it to take from: exit status 2, nothing
  // written.
  const std::vector<std::string> nothing{"pokeloader: --take-back found nothing to take your lines from: no LINE.BAS "
                                         "or FAST.BAS on line.dsk, no line.cas or line.wav"};
  EXPECT_EQ(plan_for(EXAMPLE_PROGRAM, std::nullopt, taking_back()).printed, nothing);
  planned blank = plan_for(EXAMPLE_PROGRAM, fixture("blank.dsk"), taking_back());
  EXPECT_EQ(blank.status, 2);
  EXPECT_EQ(blank.printed, nothing);
  // pokeloader's own LINE.BAS: the run goes on as without the option.
  const std::string ours = disk_with_program(std::nullopt, stored_program(EXAMPLE_PROGRAM, basic_dialect::disk, 9729));
  planned own = plan_for(EXAMPLE_PROGRAM + "2070 END\r\n", ours, taking_back());
  EXPECT_EQ(own.status, 0);
  EXPECT_EQ(file_named(own.plan, OUTPUT_PATH)->contents, EXAMPLE_PROGRAM + "2070 END\r\n");
  EXPECT_EQ(file_named(own.plan, BACKUP_PATH), nullptr);
}

namespace {

// A file on the plan's line.dsk, by the library's own reader; "(none)"
// when the disk has no such file.
std::string file_on(const run_plan& plan, const std::string& name, const char* extension) {
  const std::string& disk = file_named(plan, DSK_PATH)->contents;
  std::vector<disk_entry> files = files_on(disk);
  const disk_entry* file = find_file(files, (name + "    ").substr(0, 8), extension);
  return file ? contents_of(disk, *file) : "(none)";
}

output_choice with_dsk() {
  output_choice choice;
  choice.dsk = true;
  return choice;
}

}  // namespace

TEST(UserDisk, LineBinHoldsTheBytesTheLoaderPokesStartedWhereTheProgramStarts) {
  struct binary_case {
    const char* what;
    std::string m_out;
    std::string file;  // LINE.BIN
  };
  const std::string s9 = s_record('9', 0x37AC, {}) + "\r\n";
  const std::vector<binary_case> cases = {
      {"a plain program", s_record('1', 0x37AC, {0x86, 0x41, 0x39}) + "\r\n" + s9,
       std::string("\x00\x00\x03\x37\xAC\x86\x41\x39\xFF\x00\x00\x37\xAC", 13)},
      // A gap filled with 0, as the loader POKEs it.
      {"a program with a gap",
       s_record('1', 0x37AC, {1, 2}) + "\r\n" + s_record('1', 0x37B0, {3}) + "\r\n" + s9,
       std::string("\x00\x00\x05\x37\xAC\x01\x02\x00\x00\x03\xFF\x00\x00\x37\xAC", 15)},
      // The entry point 2 bytes in: the exec address EXEC 14252+2 names.
      {"an entry point inside", s_record('1', 0x37AC, {1, 2, 3}) + "\r\n" + s_record('9', 0x37AE, {}) + "\r\n",
       std::string("\x00\x00\x03\x37\xAC\x01\x02\x03\xFF\x00\x00\x37\xAE", 13)},
      // One outside the program, or none: from the first byte.
      {"an entry point outside", s_record('1', 0x37AC, {1}) + "\r\n" + s_record('9', 0x4000, {}) + "\r\n",
       std::string("\x00\x00\x01\x37\xAC\x01\xFF\x00\x00\x37\xAC", 11)},
      {"no end record", s_record('1', 0x37AC, {1}) + "\r\n", std::string("\x00\x00\x01\x37\xAC\x01\xFF\x00\x00\x37\xAC", 11)},
      // Assembled elsewhere: loaded where the loader POKEs it all the same.
      {"assembled for $4000", s_record('1', 0x4000, {7}) + "\r\n" + s_record('9', 0x4000, {}) + "\r\n",
       std::string("\x00\x00\x01\x37\xAC\x07\xFF\x00\x00\x37\xAC", 11)},
  };
  for (const binary_case& c : cases) {
    planned run = plan_of(c.m_out, "", std::nullopt, with_dsk());
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.printed.front();
    EXPECT_EQ(file_on(run.plan, "LINE", "BIN"), c.file) << c.what;
  }
}

namespace {

// FAST.BAS's first line as Disk BASIC stores 1 LOADM"LINE": LOAD, then the
// letter M (LOAD reads it as LOADM), then the name in quotes.
const std::string LOADM_LINE = "\xD3M\"LINE\"";

// Whether each link of a stored program is the address, from start, of the
// line after it, and two 0 bytes end it.
bool linked_from(const std::string& program, unsigned start) {
  std::size_t at = 0;
  while (at + 4 <= program.size() && (program[at] != '\0' || program[at + 1] != '\0')) {
    std::size_t next = program.find('\0', at + 4) + 1;
    unsigned link = static_cast<unsigned char>(program[at]) * 256u + static_cast<unsigned char>(program[at + 1]);
    if (link != start + next) return false;
    at = next;
  }
  return at + 2 == program.size();
}

}  // namespace

TEST(UserDisk, FastBasIsLoadmThenTheLinesAfter2050AsLineBasStoresThem) {
  // RUN "FAST" loads the machine code with line 1, then runs the lines:
  // the same bodies LINE.BAS holds, linked for 9729 as SAVE leaves them.
  const char* const clients[] = {
      "",
      "2060 READ A:PRINT A\r\n2070 DATA 42\r\n",
      "2060 REM FOR:PRINT \"X\r\n2070 PRINT \"A:B\";'C\r\n2080 EXEC 14252\r\n",
      // Typed in, a line of a number again replaces the first; a command
      // is run, not stored.
      "2060 A=1\r\nCLS\r\n2060 A=2\r\n",
  };
  for (const char* client : clients) {
    planned run = plan_for(EXAMPLE_LINE_BAS + client, std::nullopt, with_dsk());
    ASSERT_EQ(run.status, 0) << client << ": " << run.printed.front();
    const std::string line_bas = file_on(run.plan, "LINE", "BAS").substr(3);
    const std::string fast = file_on(run.plan, "FAST", "BAS");
    ASSERT_EQ(fast.substr(0, 3), std::string("\xFF", 1) + static_cast<char>((fast.size() - 3) >> 8) +
                                     static_cast<char>((fast.size() - 3) & 0xFF))
        << client;
    const std::string program = fast.substr(3);
    EXPECT_TRUE(linked_from(program, 9729)) << client;
    std::vector<program_line> lines = lines_of_program(program);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].number, 1u);
    EXPECT_EQ(lines[0].body, LOADM_LINE);
    std::vector<std::string> after_2050;
    for (const program_line& line : lines_of_program(line_bas)) {
      if (line.number > 2050) after_2050.push_back(std::to_string(line.number) + ":" + std::string(line.body));
    }
    std::vector<std::string> in_fast;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      in_fast.push_back(std::to_string(lines[i].number) + ":" + std::string(lines[i].body));
    }
    EXPECT_EQ(in_fast, after_2050) << client;
  }
}

TEST(UserDisk, LineBinEvenWhereTheLinesAfter2050Read) {
  // RUN "FAST" holds no loader DATA: lines that READ take their own.
  const std::string reads = EXAMPLE_PROGRAM + "2070 READ A:PRINT A\r\n2080 DATA 42\r\n";
  planned fresh = plan_for(reads, std::nullopt, with_dsk());
  ASSERT_EQ(fresh.status, 0);
  EXPECT_TRUE(fresh.printed.empty());
  EXPECT_EQ(file_on(fresh.plan, "LINE", "BIN"), line_bin_of(EXAMPLE_PROGRAM));
  // Over a disk of 1.3.0, which left it off for such lines: saved there.
  std::string without = disk_of_run(std::nullopt, reads);
  kill_file(without, "LINE    ", "BIN");
  kill_file(without, "FAST    ", "BAS");
  planned again = plan_for(reads, without, {});
  ASSERT_EQ(again.status, 0) << again.printed.front();
  EXPECT_EQ(file_on(again.plan, "LINE", "BIN"), line_bin_of(EXAMPLE_PROGRAM));
}

TEST(UserDisk, LineBinAndFastBasAreSavedByTheRulesOfLineBas) {
  // On a user's disk: after LINE.BAS, DONE.BAS kept.
  planned user = plan_for(EXAMPLE_PROGRAM, fixture("user-disk-before.dsk"), {});
  ASSERT_EQ(user.status, 0) << user.printed.front();
  std::vector<disk_entry> files = files_on(file_named(user.plan, DSK_PATH)->contents);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(shown_name(files[0]) + shown_name(files[1]) + shown_name(files[2]) + shown_name(files[3]),
            "LINE.BASDONE.BASLINE.BINFAST.BAS");
  EXPECT_EQ(files[2].granules, std::vector<int>{34});
  EXPECT_EQ(files[2].type, FILE_TYPE_MACHINE_CODE);
  EXPECT_EQ(files[3].granules, std::vector<int>{35});
  EXPECT_EQ(files[3].type, FILE_TYPE_BASIC);
  // One the CoCo saved is never written over unasked: refused, or with
  // --overwrite written over and kept beside line.bas first.
  const std::string ours = file_named(user.plan, DSK_PATH)->contents;
  struct cocos_case {
    std::size_t file;
    std::string kept_as;
    std::string kept;
    std::string refusal;  // after "<name> is not the one pokeloader saved: "
  };
  // Neither names a way on that loses what the CoCo saved: FAST.BAS's lines
  // can come home, and what --overwrite writes over is kept first.
  const cocos_case cases[] = {
      {2, "LINE.BIN", contents_of(ours, files[2]), "--overwrite keeps it beside line.bas, then replaces it"},
      {3, "FAST.BAS.txt", "1 LOADM\"LINE\"\r\n2060 EXEC 14X52\r\n",
       "--take-back puts its lines after 2050 in line.bas, --overwrite replaces it"},
  };
  for (const cocos_case& c : cases) {
    std::string cocos = ours;
    cocos.replace(directory_entry_offset(files[c.file].index) + ENTRY_UNUSED, 16, 16, '\0');
    // The CoCo's FAST.BAS, saved unchanged there, is as good as pokeloader's.
    if (c.file == 3) {
      planned unchanged = plan_for(EXAMPLE_PROGRAM, cocos, {});
      EXPECT_EQ(unchanged.status, 0);
      EXPECT_TRUE(unchanged.printed.empty());
      cocos[granule_sector_offset(35, 0) + 24] = 'X';  // 2060 EXEC 14252 made 2060 EXEC 14X52
    }
    const std::string name = shown_name(files[c.file]);
    planned refused = plan_for(EXAMPLE_PROGRAM, cocos, {});
    EXPECT_EQ(refused.status, 1) << name;
    EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: c:/coco/as11/line.dsk: " + name +
                                                        " is not the one pokeloader saved: " + c.refusal});
    output_choice overwrite;
    overwrite.overwrite = true;
    planned written = plan_for(EXAMPLE_PROGRAM, cocos, overwrite);
    EXPECT_EQ(written.status, 0) << name;
    EXPECT_TRUE(file_named(written.plan, DSK_PATH)->contents == ours) << name;
    const new_file* kept = file_named(written.plan, "c:/coco/as11/" + c.kept_as);
    ASSERT_NE(kept, nullptr) << name;
    EXPECT_EQ(kept->contents, c.kept);
    EXPECT_EQ(written.printed, std::vector<std::string>{"pokeloader: warning: c:/coco/as11/line.dsk: --overwrite "
                                                        "wrote over what the CoCo saved; it is kept as " + c.kept_as});
  }
}

TEST(UserDisk, ADiskWithoutRoomForOneOfTheFilesIsRefusedNamingIt) {
  // BIG.DAT takes all granules but those the files before one of them
  // need and that one's, less one: that one is refused; with one more,
  // all are saved.
  const std::string m_out = repeated_byte_program(1, 1000);
  const std::string line_bas = convert_text(m_out) + "2060 REM" + std::string(2300, 'X').substr(0, 230) + "\r\n";
  const std::string stored = stored_program(line_bas, basic_dialect::disk, 9729);
  const int granules[] = {granules_for(tokenized_file(stored).size()), granules_for(line_bin_of(line_bas).size()),
                          granules_for(tokenized_file(fast_program(stored, basic_dialect::disk)).size())};
  const char* const names[] = {"LINE.BAS", "LINE.BIN", "FAST.BAS"};
  int before = 0;
  for (int file = 0; file < 3; ++file) {
    for (int free : {before + granules[file] - 1, before + granules[file]}) {
      std::string disk = blank_disk();
      save_file(disk, {"BIG     ", "DAT", 1, 0, std::string(static_cast<std::size_t>((68 - free) * 2304 - 1), 'A')});
      planned run = plan_of(m_out, line_bas, disk, {});
      if (free == before + granules[file] && file == 2) {
        EXPECT_EQ(run.status, 0) << run.printed.front();
      } else if (free < before + granules[file]) {
        EXPECT_EQ(run.status, 1) << names[file];
        EXPECT_EQ(run.printed, std::vector<std::string>{std::string("pokeloader: c:/coco/as11/line.dsk: no room for ") +
                                                        names[file] + " (?DF ERROR): it needs 1 more granule (2304 "
                                                        "bytes each) than are free; KILL \"NAME.EXT\" a file on the "
                                                        "CoCo"});
      }
    }
    before += granules[file];
  }
}

namespace {

// The five lines typed on the CoCo 3 into coco3-edited.dsk, as typed.
std::string coco3_typed_lines() {
  std::string lines;
  std::istringstream rows(read_file(fs::path(TEST_DATA_DIR) / "basic" / "coco3-lines.tsv"));
  std::string row;
  std::getline(rows, row);
  for (int i = 0; i < 5 && std::getline(rows, row); ++i) lines += row.substr(0, row.find('\t')) + "\r\n";
  return lines;
}

}  // namespace

TEST(UserDisk, ACoco3sLinesComeBackWithCoco3AndAreNeverLostWithout) {
  const std::string disk = fixture("coco3-edited.dsk");
  output_choice coco3 = taking_back();
  coco3.coco3 = true;
  planned taken = plan_for(EXAMPLE_PROGRAM, disk, coco3);
  ASSERT_EQ(taken.status, 0) << taken.printed.front();
  const std::string line_bas = EXAMPLE_LINE_BAS + coco3_typed_lines();
  EXPECT_EQ(file_named(taken.plan, OUTPUT_PATH)->contents, line_bas);
  // The disk holds them as the CoCo 3 stored them: LINE.BAS the same lines.
  std::vector<disk_entry> files = files_on(file_named(taken.plan, DSK_PATH)->contents);
  const disk_entry* saved = find_file(files, DISK_FILE_NAME, DISK_FILE_EXTENSION);
  ASSERT_NE(saved, nullptr);
  std::vector<disk_entry> old_files = files_on(disk);
  const std::string coco3_program = contents_of(disk, *find_file(old_files, DISK_FILE_NAME, "BAS")).substr(3);
  const std::string written = contents_of(file_named(taken.plan, DSK_PATH)->contents, *saved).substr(3);
  std::vector<program_line> theirs = lines_of_program(coco3_program);
  std::vector<program_line> ours = lines_of_program(written);
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].number, theirs[i].number);
    EXPECT_EQ(ours[i].body, theirs[i].body) << ours[i].number;
  }
  // Without --coco3 its tokens would come back as '!': refused, naming
  // the line and the option.
  planned refused = plan_for(EXAMPLE_PROGRAM, disk, taking_back());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: c:/coco/as11/line.dsk: LINE.BAS line 2060: $E2 is "
                                                      "the CoCo 3's WIDTH: for a CoCo 3, take the lines back with "
                                                      "--coco3"});
  // Written over with --overwrite, it is kept as the CoCo 3 lists it.
  output_choice overwrite;
  overwrite.overwrite = true;
  planned written_over = plan_for(EXAMPLE_PROGRAM, disk, overwrite);
  ASSERT_EQ(written_over.status, 0);
  EXPECT_EQ(file_named(written_over.plan, KEPT_LINE_BAS)->contents, numbered_lines(line_bas));
}

TEST(UserDisk, WithCoco3TheDiskAndTheTapeHoldTheLinesAsTheCoco3StoresThem) {
  const std::string line_bas = EXAMPLE_LINE_BAS + "2060 WIDTH 40:LOCATE 5,5:PRINT \"HI\"\r\n";
  output_choice choice;
  choice.dsk = true;
  choice.cas = true;
  choice.coco3 = true;
  planned run = plan_for(line_bas, std::nullopt, choice);
  ASSERT_EQ(run.status, 0) << run.printed.front();
  EXPECT_TRUE(run.printed.empty());
  EXPECT_EQ(file_on(run.plan, "LINE", "BAS").substr(3), stored_program(line_bas, basic_dialect::coco3, 9729));
  EXPECT_EQ(file_on(run.plan, "FAST", "BAS").substr(3),
            fast_program(stored_program(line_bas, basic_dialect::coco3, 9729), basic_dialect::coco3));
  EXPECT_EQ(program_on_tape(file_named(run.plan, CAS_PATH)->contents),
            tape_program_of(line_bas, basic_dialect::super_extended));
  // The same for a CoCo 2: letters, and a warning.
  choice.coco3 = false;
  planned coco2 = plan_for(line_bas, std::nullopt, choice);
  EXPECT_EQ(file_on(coco2.plan, "LINE", "BAS").substr(3), stored_program(line_bas, basic_dialect::disk, 9729));
  EXPECT_EQ(coco2.printed, std::vector<std::string>{"pokeloader: warning: c:/coco/as11/line.bas:20: WIDTH is the "
                                                    "CoCo 3's (?SN ERROR on a CoCo 2): for a CoCo 3, run with "
                                                    "--coco3"});
}

namespace {

// FAST.BAS's program with these lines after 2050, as the disk's BASIC
// stores it: RUN "FAST", lines typed at the OK prompt, SAVE "FAST".
std::string fast_of(const std::string& lines, basic_dialect basic = basic_dialect::disk) {
  return fast_program(stored_program(EXAMPLE_LINE_BAS + lines, basic, DISK_PROGRAM_START), basic);
}

const std::string FAST_EDIT = "2060 EXEC 14252\r\n2065 PRINT \"EDITED AFTER RUN \"\"FAST\"\"\"\r\n";
const std::string OTHER_EDIT = "2060 EXEC 14252\r\n2066 PRINT \"ANOTHER EDIT\"\r\n";

}  // namespace

TEST(UserDisk, AFastBasTheCocoSavedComesHomeAsLineBasDoes) {
  const std::string ours = disk_of_run(std::nullopt, EXAMPLE_PROGRAM);
  const std::string cocos = with_cocos_file(ours, DISK_FAST_NAME, fast_of(FAST_EDIT));
  // A plain run names --take-back first, and no step that loses the edit.
  planned refused = plan_for(EXAMPLE_PROGRAM, cocos);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: c:/coco/as11/line.dsk: FAST.BAS is not the one "
                                                      "pokeloader saved: --take-back puts its lines after 2050 in "
                                                      "line.bas, --overwrite replaces it"});
  // --take-back: its lines in line.bas, the old one kept; then the disk
  // holds them as pokeloader's, and a second run says nothing.
  planned taken = plan_for(EXAMPLE_PROGRAM, cocos, taking_back());
  ASSERT_EQ(taken.status, 0) << taken.printed.front();
  const std::string line_bas = EXAMPLE_LINE_BAS + FAST_EDIT;
  EXPECT_EQ(file_named(taken.plan, OUTPUT_PATH)->contents, line_bas);
  EXPECT_EQ(file_named(taken.plan, BACKUP_PATH)->contents, EXAMPLE_PROGRAM);
  EXPECT_EQ(taken.printed, std::vector<std::string>{"pokeloader: warning: c:/coco/as11/line.bas: your lines after 2050 "
                                                    "there differed from FAST.BAS's: the old line.bas is kept as "
                                                    "line.bas.bak"});
  EXPECT_TRUE(file_named(taken.plan, DSK_PATH)->contents == disk_of_run(cocos, line_bas));
  planned again = plan_for(line_bas, file_named(taken.plan, DSK_PATH)->contents);
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(again.printed.empty());
  // With no line.bas, its lines are the only copy: taken back unasked.
  planned last_home = plan_for("", cocos);
  ASSERT_EQ(last_home.status, 0) << last_home.printed.front();
  EXPECT_EQ(file_named(last_home.plan, OUTPUT_PATH)->contents, line_bas);
  EXPECT_EQ(last_home.printed, std::vector<std::string>{"pokeloader: warning: c:/coco/as11/line.dsk: line.bas had none "
                                                        "of your lines after 2050, so FAST.BAS's (2060-2065) were "
                                                        "taken back into it"});
  // --overwrite keeps it as LIST spells it.
  output_choice overwrite;
  overwrite.overwrite = true;
  planned written = plan_for(EXAMPLE_PROGRAM, cocos, overwrite);
  ASSERT_EQ(written.status, 0);
  EXPECT_EQ(file_named(written.plan, "c:/coco/as11/FAST.BAS.txt")->contents,
            "1 LOADM\"LINE\"\r\n" + FAST_EDIT);
}

TEST(UserDisk, WhereLineBasAndFastBasWereBothSavedOnTheCocoNoneIsPickedSilently) {
  const std::string ours = disk_of_run(std::nullopt, EXAMPLE_PROGRAM);
  // SAVE "LINE" after RUN "FAST": LINE.BAS holds FAST's program, no line
  // 2050, and is taken back as FAST.BAS is, with no word of line 1.
  const std::string line_bas = EXAMPLE_LINE_BAS + FAST_EDIT;
  const std::string fast_as_line = with_cocos_file(ours, DISK_FILE_NAME, fast_of(FAST_EDIT));
  planned taken = plan_for(EXAMPLE_PROGRAM, fast_as_line, taking_back());
  ASSERT_EQ(taken.status, 0) << taken.printed.front();
  EXPECT_EQ(file_named(taken.plan, OUTPUT_PATH)->contents, line_bas);
  EXPECT_EQ(file_named(taken.plan, KEPT_LINE_BAS), nullptr);
  EXPECT_EQ(taken.printed.size(), 1u);  // line.bas kept, nothing more
  // The same with nothing changed on the CoCo: it holds only line.bas's
  // lines, and is written over silently.
  planned unchanged = plan_for(EXAMPLE_PROGRAM, with_cocos_file(ours, DISK_FILE_NAME, fast_of("2060 EXEC 14252\r\n")));
  EXPECT_EQ(unchanged.status, 0);
  EXPECT_TRUE(unchanged.printed.empty()) << unchanged.printed.front();
  // Both saved with the same lines: taken.
  const std::string same = with_cocos_file(fast_as_line, DISK_FAST_NAME, fast_of(FAST_EDIT));
  planned both = plan_for(EXAMPLE_PROGRAM, same, taking_back());
  ASSERT_EQ(both.status, 0) << both.printed.front();
  EXPECT_EQ(file_named(both.plan, OUTPUT_PATH)->contents, line_bas);
  // With different lines: refused, every file kept, and the way to choose
  // named; --take-back=NAME takes that one and keeps the other aside.
  const std::string differ = with_cocos_file(fast_as_line, DISK_FAST_NAME, fast_of(OTHER_EDIT));
  planned refused = plan_for(EXAMPLE_PROGRAM, differ, taking_back());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: c:/coco/as11/line.dsk: LINE.BAS and FAST.BAS, saved "
                                                      "on the CoCo, hold different lines: choose with "
                                                      "--take-back=LINE.BAS or --take-back=FAST.BAS"});
  EXPECT_EQ(plan_for("", differ).printed, refused.printed);
  for (const char* pick : {"LINE.BAS", "FAST.BAS"}) {
    output_choice choice = taking_back();
    choice.take_from = pick;
    planned picked = plan_for(EXAMPLE_PROGRAM, differ, choice);
    ASSERT_EQ(picked.status, 0) << pick << ": " << picked.printed.front();
    const bool line = std::string(pick) == "LINE.BAS";
    EXPECT_EQ(file_named(picked.plan, OUTPUT_PATH)->contents, EXAMPLE_LINE_BAS + (line ? FAST_EDIT : OTHER_EDIT))
        << pick;
    const std::string other = line ? "FAST.BAS" : "LINE.BAS";
    const new_file* kept = file_named(picked.plan, "c:/coco/as11/" + other + ".txt");
    ASSERT_NE(kept, nullptr) << pick;
    EXPECT_EQ(kept->contents, "1 LOADM\"LINE\"\r\n" + (line ? OTHER_EDIT : FAST_EDIT)) << pick;
    EXPECT_EQ(picked.printed.front(), "pokeloader: warning: c:/coco/as11/line.dsk: " + other +
                                          " holds other lines than " + pick + ": it is kept beside line.bas as " +
                                          other + ".txt")
        << pick;
  }
  // A name with nothing there to take from: exit status 2.
  output_choice absent = taking_back();
  absent.take_from = "FAST.BAS";
  planned none = plan_for(EXAMPLE_PROGRAM, fixture("coco-edited.dsk"), absent);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.printed, std::vector<std::string>{"pokeloader: --take-back=FAST.BAS: line.dsk holds no FAST.BAS"});
}

TEST(UserDisk, AProgramWhoseLinesCannotBeToldFromTheRestIsRefusedNamingTheLineToMend) {
  const std::string ours = disk_of_run(std::nullopt, EXAMPLE_PROGRAM);
  const std::string at = "pokeloader: c:/coco/as11/line.dsk: ";
  // RENUM on the CoCo numbers FAST.BAS from 10: its lines cannot follow
  // 2050.
  const std::string fast = fast_of(FAST_EDIT);
  std::vector<program_line> renumbered = lines_of_program(fast);
  for (std::size_t i = 0; i < renumbered.size(); ++i) renumbered[i].number = static_cast<unsigned>(10 * (i + 1));
  // And a LINE.BAS renumbered whole: its line 2050 is line 80 now.
  const std::string stored = stored_program(EXAMPLE_PROGRAM, basic_dialect::disk, 9729);
  std::vector<program_line> loader = lines_of_program(stored);
  for (std::size_t i = 0; i < loader.size(); ++i) loader[i].number = static_cast<unsigned>(10 * (i + 1));
  struct mend_case {
    const char* what;
    std::string disk;
    std::string message;
  };
  const mend_case cases[] = {
      {"FAST.BAS renumbered", with_cocos_file(ours, DISK_FAST_NAME, linked_program(renumbered, 9729)),
       at + "FAST.BAS line 20: is not after 2050 (renumbered?): type RENUM 2060,20 on the CoCo, then save again"},
      {"LINE.BAS renumbered", with_cocos_file(ours, DISK_FILE_NAME, linked_program(loader, 9729)),
       at + "LINE.BAS line 80: holds REM BEGIN CLIENT SECTION, renumbered: type RENUM 2050,80 on the CoCo, then "
            "save again"},
      {"FAST.BAS's first line changed",
       with_cocos_file(ours, DISK_FAST_NAME,
                       stored_program("1 LOADM\"LINE\":CLS\r\n" + FAST_EDIT, basic_dialect::disk, 9729)),
       at + "FAST.BAS line 1: is no longer 1 LOADM\"LINE\", which tells your lines from it: put it back on the CoCo, "
            "or use --overwrite"},
  };
  for (const mend_case& c : cases) {
    planned run = plan_for(EXAMPLE_PROGRAM, c.disk, taking_back());
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.printed, std::vector<std::string>{c.message}) << c.what;
  }
}

TEST(UserDisk, ACoco3sFastBasComesHomeWithCoco3) {
  const std::string lines = "2060 WIDTH 40:LOCATE 5,5:PRINT \"HI\"\r\n";
  output_choice coco3 = taking_back();
  coco3.coco3 = true;
  const std::string cocos = with_cocos_file(disk_of_run(std::nullopt, EXAMPLE_PROGRAM), DISK_FAST_NAME,
                                            fast_of(lines, basic_dialect::coco3));
  planned taken = plan_for(EXAMPLE_PROGRAM, cocos, coco3);
  ASSERT_EQ(taken.status, 0) << taken.printed.front();
  EXPECT_EQ(file_named(taken.plan, OUTPUT_PATH)->contents, EXAMPLE_LINE_BAS + lines);
  planned refused = plan_for(EXAMPLE_PROGRAM, cocos, taking_back());
  EXPECT_EQ(refused.printed, std::vector<std::string>{"pokeloader: c:/coco/as11/line.dsk: FAST.BAS line 2060: $E2 is "
                                                      "the CoCo 3's WIDTH: for a CoCo 3, take the lines back with "
                                                      "--coco3"});
}
