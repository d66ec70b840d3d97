// The cassette image read back block by block, as CLOAD reads a tape, by
// the tests' own reader (tape_reading.hpp).
#include "cassette_tape.hpp"

#include "crc32.hpp"

#include "format.hpp"
#include "stored_program.hpp"
#include "tape_reading.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The namefile of a tokenized BASIC program named LINE, continuous, with
// pokeloader's mark where a machine-code file's addresses go: the CRC-32
// of the program, high byte first.
std::string line_namefile(const std::string& stored) {
  std::string namefile("LINE    \x00\x00\x00", 11);
  const std::uint32_t crc = crc32_of(stored);
  for (int shift = 24; shift >= 0; shift -= 8) namefile += static_cast<char>((crc >> shift) & 0xFF);
  return namefile;
}

}  // namespace

TEST(CassetteTape, ReadsBackAsTheStoredProgramNamedLine) {
  struct tape_case {
    const char* name;
    std::string stored;
    std::vector<std::size_t> block_sizes;
  };
  const std::string example = read_file(fs::path(EXAMPLES_DIR) / "line.bas");
  const std::string random_2000 = read_file(fs::path(TEST_DATA_DIR) / "cassette" / "random-2000-line.bas");
  std::vector<std::size_t> blocks_2000(29, 255);  // 7635 bytes
  blocks_2000.push_back(7635 - 29 * 255);
  const std::vector<tape_case> cases = {
      {"the example", stored_program(example, basic_dialect::extended, TAPE_PROGRAM_START), {255, 17}},
      {"the 2000-byte loader", stored_program(random_2000, basic_dialect::extended, TAPE_PROGRAM_START),
       blocks_2000},
      {"one byte", "\x01", {1}},
      {"one full block", std::string(255, '\xFF'), {255}},
      {"one byte more", std::string(256, '\x80'), {255, 1}},
      {"two full blocks", std::string(510, '\x7F'), {255, 255}},
  };
  for (const tape_case& c : cases) {
    read_tape tape = read_cas(cas_image(tape_of(c.stored)));
    EXPECT_EQ(tape.problem, "") << c.name;
    EXPECT_EQ(tape.namefile, line_namefile(c.stored)) << c.name;
    EXPECT_EQ(tape.program, c.stored) << c.name;
    EXPECT_EQ(tape.block_sizes, c.block_sizes) << c.name;
  }
}

TEST(CassetteTape, TheReaderFindsAnyOneByteChanged) {
  // So that the test above has teeth: a tape with any one byte flipped
  // reads back wrong or not at all.
  const std::string stored =
      stored_program(read_file(fs::path(EXAMPLES_DIR) / "line.bas"), basic_dialect::extended, TAPE_PROGRAM_START);
  const std::string cas = cas_image(tape_of(stored));
  for (std::size_t at = 0; at < cas.size(); ++at) {
    std::string damaged = cas;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    read_tape tape = read_cas(damaged);
    EXPECT_TRUE(!tape.problem.empty() || tape.program != stored || tape.namefile != line_namefile(stored)) << at;
  }
}

TEST(CassetteTape, ATapeIsReadBackAsCloadReadsIt) {
  // From pokeloader's own tapes: any program, behind leaders of any
  // length, marked as its own.
  const std::string example =
      stored_program(read_file(fs::path(EXAMPLES_DIR) / "line.bas"), basic_dialect::extended, TAPE_PROGRAM_START);
  for (const std::string& stored : {example, std::string(510, '\x7F'), std::string("\x01")}) {
    tape_contents contents = contents_of_tape(blocks_of_cas(cas_image(tape_of(stored))), basic_dialect::disk);
    EXPECT_EQ(contents.problem, "");
    EXPECT_EQ(contents.program, stored);
    EXPECT_TRUE(contents.marked);
    EXPECT_FALSE(contents.long_leaders);  // told by the mark, not the leaders
    EXPECT_TRUE(contents_of_tape(blocks_of_cas(with_mark_bytes(cas_image(tape_of(stored)), 0)), basic_dialect::disk)
                    .long_leaders);
  }
  const std::string cas = cas_image(tape_of(example));
  std::string one_byte_leaders = cas;
  one_byte_leaders.erase(0, 255);
  one_byte_leaders.erase(one_byte_leaders.find(std::string(255, '\x55')), 255);
  tape_contents short_leaders = contents_of_tape(blocks_of_cas(one_byte_leaders), basic_dialect::disk);
  EXPECT_EQ(short_leaders.program, example);
  EXPECT_FALSE(short_leaders.long_leaders);
  // What follows the end-of-file block is no part of the tape: an
  // emulator's notes, or the $55 after it left out.
  for (const std::string& ended : {cas.substr(0, cas.size() - 1), cas + "U[CUE junk CUE]", cas + "\x3C"}) {
    EXPECT_EQ(program_on_tape(ended), example) << ended.size();
  }
  // The address bytes as CSAVE writes them, 0: no mark.
  tape_contents csaved = contents_of_tape(blocks_of_cas(with_mark_bytes(cas, 0)), basic_dialect::disk);
  EXPECT_EQ(csaved.problem, "");
  EXPECT_FALSE(csaved.marked);
}

TEST(CassetteTape, ATapeThatCannotBeReadSaysWhereAndIsNeverReadAsLines) {
  const std::string example =
      stored_program(read_file(fs::path(EXAMPLES_DIR) / "line.bas"), basic_dialect::extended, TAPE_PROGRAM_START);
  const std::string cas = cas_image(tape_of(example));
  // Any one byte flipped up to the end-of-file block's last: nothing read.
  for (std::size_t at = 0; at + 1 < cas.size(); ++at) {
    std::string damaged = cas;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    EXPECT_EQ(program_on_tape(damaged), std::nullopt) << at;
  }
  struct damage_case {
    std::string tape;
    std::string problem;
  };
  std::string flipped = cas;
  flipped[255 + 256 + 4 + 100] ^= 0x10;  // in the first data block
  std::string machine_code = cas;
  machine_code[255 + 4 + 8] = FILE_TYPE_MACHINE_CODE;
  machine_code[255 + 4 + 15] = static_cast<char>(machine_code[255 + 4 + 15] + FILE_TYPE_MACHINE_CODE);
  const damage_case cases[] = {
      {"old tape\n", "it is no tape: it does not start with a leader ($55)"},
      {"", "it is no tape: it does not start with a leader ($55)"},
      {std::string(300, '\x55'), "it ends before its end-of-file block"},
      {flipped, "block 2 (at byte 531) has a wrong checksum"},
      {cas.substr(0, 600), "it ends inside block 2 (at byte 531)"},
      {cas.substr(0, cas.size() - 3), "it ends inside block 4 (at byte 815)"},
      {cas.substr(0, 255 + 20), "it ends before its end-of-file block"},
      {machine_code, "it holds a machine-code file, not a BASIC program"},
      {cas.substr(0, 255) + "\x55\x3C\x01\x01\x41\x43\x55" + cas.substr(255),
       "it is no tape of a file: its first block names none"},
  };
  for (const damage_case& c : cases) {
    tape_contents contents = contents_of_tape(blocks_of_cas(c.tape), basic_dialect::disk);
    EXPECT_EQ(contents.problem, c.problem) << c.tape.size();
    EXPECT_EQ(contents.program, std::nullopt) << c.tape.size();
  }
}

TEST(CassetteTape, TheTapeTheCocoSavedGivesTheLinesTypedThere) {
  // CSAVE "LINE" on the ROM, in an emulator that keeps notes after the
  // tape: read as CLOAD reads it, no mark, its lines as LIST printed them.
  const fs::path saved = fs::path(TEST_DATA_DIR) / "cassette" / "coco-saved";
  tape_contents contents = contents_of_tape(blocks_of_cas(read_file(saved / "coco-csave.cas")), basic_dialect::disk);
  ASSERT_EQ(contents.problem, "");
  EXPECT_FALSE(contents.marked);
  EXPECT_FALSE(contents.long_leaders);
  std::vector<program_line> lines = lines_of_program(*contents.program);
  ASSERT_EQ(lines.size(), 6u);
  std::string listed;
  for (std::size_t i = 2; i < lines.size(); ++i) listed += listed_line(lines[i]) + "\n";
  EXPECT_EQ(listed, "2060 READ A:PRINT \"READ\";A\n"
                    "2070 PRINT PEEK(14252);PEEK(14427)\n"
                    "2075 PRINT \"EDITED ON THE COCO\"\n"
                    "2080 DATA 42\n");
  // An ASCII tape (CSAVE "LINE",A) is typed in, as CLOAD does.
  std::string ascii_tape;
  {
    cassette_tape tape = tape_of("");
    std::string text = "\r2060 PRINT \"ASCII\"\r";
    std::string name("LINE    \x00\xFF\xFF\x00\x00\x00\x00", 15);
    auto block = [](std::uint8_t type, const std::string& data) {
      unsigned sum = type + static_cast<unsigned>(data.size());
      for (char c : data) sum += static_cast<unsigned char>(c);
      return std::string(128, '\x55') + "\x3C" + static_cast<char>(type) + static_cast<char>(data.size()) + data +
             static_cast<char>(sum & 0xFF) + "\x55";
    };
    ascii_tape = block(0, name) + block(1, text) + block(0xFF, "");
  }
  tape_contents ascii = contents_of_tape(blocks_of_cas(ascii_tape), basic_dialect::disk);
  ASSERT_EQ(ascii.problem, "");
  EXPECT_EQ(listing_of(*ascii.program, basic_dialect::disk), "2060 PRINT \"ASCII\"\r\n");
}
