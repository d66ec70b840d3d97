// The cassette image read back block by block, as CLOAD reads a tape, by
// the tests' own reader (tape_reading.hpp).
#include "cassette_tape.hpp"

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
// no addresses.
const std::string LINE_NAMEFILE("LINE    \x00\x00\x00\x00\x00\x00\x00", 15);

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
    EXPECT_EQ(tape.namefile, LINE_NAMEFILE) << c.name;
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
    EXPECT_TRUE(!tape.problem.empty() || tape.program != stored || tape.namefile != LINE_NAMEFILE) << at;
  }
}

TEST(CassetteTape, ATapeOfPokeloadersIsReadBackForTheLinesOnIt) {
  // What the tape holds, as CLOAD reads it, from pokeloader's own tapes:
  // any program, behind leaders of any length.
  const std::string example =
      stored_program(read_file(fs::path(EXAMPLES_DIR) / "line.bas"), basic_dialect::extended, TAPE_PROGRAM_START);
  for (const std::string& stored : {example, std::string(510, '\x7F'), std::string("\x01")}) {
    EXPECT_EQ(program_on_tape(cas_image(tape_of(stored))), stored);
  }
  const std::string cas = cas_image(tape_of(example));
  std::string one_byte_leaders = cas;
  one_byte_leaders.erase(0, 255);
  one_byte_leaders.erase(one_byte_leaders.find(std::string(255, '\x55')), 255);
  EXPECT_EQ(program_on_tape(one_byte_leaders), example);
  // The $55 after the end-of-file block is no part of it: a tape without
  // it is read the same.
  EXPECT_EQ(program_on_tape(cas.substr(0, cas.size() - 1)), example);
  // Any one byte flipped, anything more or less, or another kind of file:
  // nothing is read from it.
  for (std::size_t at = 0; at < cas.size(); ++at) {
    std::string damaged = cas;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    EXPECT_EQ(program_on_tape(damaged), std::nullopt) << at;
  }
  std::string ascii = cas;
  ascii[255 + 4 + 9] = '\xFF';  // the namefile's ASCII flag
  ascii[255 + 4 + 15] = static_cast<char>(ascii[255 + 4 + 15] + 0xFF);  // its checksum
  for (const std::string& other : {cas + "\x3C", cas.substr(0, cas.size() - 3), cas.substr(256), ascii,
                                   std::string(), std::string(300, '\x55')}) {
    EXPECT_EQ(program_on_tape(other), std::nullopt) << other.size();
  }
}
