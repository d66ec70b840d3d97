// The tape's one program as the CoCo runs it: the routine its first line
// carries, run in the tests' own 6809 interpretation (mc6809.hpp) from
// wherever BASIC puts the program, puts the machine code at 14252 byte
// for byte; and nothing in that line is what RENUM rewrites.
#include "tape_program.hpp"

#include "cassette_tape.hpp"
#include "format.hpp"
#include "mc6809.hpp"
#include "stored_program.hpp"
#include "run.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<std::uint8_t>;

bytes random_bytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  bytes code(count);
  for (std::uint8_t& byte : code) byte = static_cast<std::uint8_t>(random());
  return code;
}

// What a program does once CLOADed at start and RUN: its line 2, EXEC of
// PEEK(25)*256+PEEK(26)+n, called with TXTTAB (25, 26) holding start.
struct ran {
  bool returned = false;
  std::string fault;
  bytes at_14252;           // as many bytes as the code has, from 14252
  bool elsewhere_untouched = true;  // every other byte as it was but the JSR's return address
};

ran run_from(const std::string& program, int start, std::size_t code_size) {
  mc6809 cpu;
  const std::string placed = linked_program(lines_of_program(program), start);
  std::copy(placed.begin(), placed.end(), cpu.memory.begin() + start);
  cpu.memory[TXTTAB_ADDRESS] = static_cast<std::uint8_t>(start >> 8);
  cpu.memory[TXTTAB_ADDRESS + 1] = static_cast<std::uint8_t>(start & 0xFF);
  // Line 2 as LIST spells it: EXEC PEEK(25)*256+PEEK(26)+n.
  const std::string exec = listed_line(lines_of_program(program).at(1));
  int high = 0;
  int low = 0;
  int offset = 0;
  ran result;
  if (std::sscanf(exec.c_str(), "%*u EXEC PEEK(%d)*256+PEEK(%d)+%d", &high, &low, &offset) != 3) {
    result.fault = "no EXEC line: " + exec;
    return result;
  }
  const auto address = static_cast<std::uint16_t>(cpu.memory[high] * 256 + cpu.memory[low] + offset);
  const auto before = cpu.memory;
  result.returned = cpu.call(address, 20 * static_cast<long>(code_size) + 100);
  result.fault = cpu.fault;
  result.at_14252.assign(cpu.memory.begin() + LOAD_ADDRESS, cpu.memory.begin() + LOAD_ADDRESS + code_size);
  for (std::size_t at = 0; at < cpu.memory.size(); ++at) {
    bool copied = at >= LOAD_ADDRESS && at < LOAD_ADDRESS + code_size;
    bool return_address = at == cpu.s - 2u || at == cpu.s - 1u;
    if (!copied && !return_address && cpu.memory[at] != before[at]) result.elsewhere_untouched = false;
  }
  return result;
}

// Where BASIC puts a program: Color, Extended and Disk BASIC, the last two
// after PCLEAR 1 too.
constexpr int STARTS[] = {1537, 3073, 5121, 7681, 9729};

// What RENUM rewrites in a line, as the ROM's listing does it: the digits
// after THEN, ELSE, or GO then TO or SUB (spaces between), packed; then
// every byte 1, 2 or 3 read as a packed number and spelled again ($FF
// makes it pass over the byte after).
bool renum_rewrites(std::string_view body) {
  for (std::size_t at = 0; at < body.size(); ++at) {
    auto byte = static_cast<unsigned char>(body[at]);
    if (byte == FUNCTION_TOKEN_PREFIX) {
      ++at;
      continue;
    }
    if (byte >= 1 && byte <= 3) return true;
    std::size_t next = at + 1;
    if (byte == TOKEN_GO) {
      if (next >= body.size() || (static_cast<unsigned char>(body[next]) != TOKEN_TO &&
                                  static_cast<unsigned char>(body[next]) != TOKEN_SUB)) {
        continue;
      }
      ++next;
    } else if (byte != TOKEN_THEN && byte != TOKEN_ELSE) {
      continue;
    }
    while (next < body.size() && body[next] == ' ') ++next;
    if (next < body.size() && body[next] >= '0' && body[next] <= '9') return true;
  }
  return false;
}

// Programs that try every corner of the escaping.
std::vector<bytes> codes_to_try() {
  std::vector<bytes> codes = {{}, {0x42}, bytes(300, 0x00), bytes(7, 0x01), {0x81, 0x84, 0xA7, 0x00, 0x02, 0x03}};
  bytes every;
  for (unsigned value = 0; value < 256; ++value) every.push_back(static_cast<std::uint8_t>(value));
  codes.push_back(every);
  bytes doubled;
  for (unsigned value = 0; value < 256; ++value) doubled.insert(doubled.end(), 2, static_cast<std::uint8_t>(value));
  codes.push_back(doubled);
  codes.push_back(random_bytes(2001, 1));  // an odd length
  codes.push_back(random_bytes(MAX_PROGRAM_BYTES, 2));  // fits from 3073 and 5121
  codes.push_back(bytes(6000, 0x00));                  // fits from 1537 only
  return codes;
}

}  // namespace

TEST(TapeProgram, TheCarrierPutsTheMachineCodeAt14252ByteForByte) {
  for (const bytes& code : codes_to_try()) {
    const std::string program = tape_program(code, "", basic_dialect::extended);
    for (int start : STARTS) {
      // A program that reaches 14252 from there does not fit: the copy
      // would overwrite it (the checks refuse or warn of that).
      if (start + static_cast<long long>(program.size()) > LOAD_ADDRESS) continue;
      ran run = run_from(program, start, code.size());
      EXPECT_TRUE(run.returned) << code.size() << " bytes from " << start << ": " << run.fault;
      EXPECT_TRUE(run.at_14252 == code) << code.size() << " bytes from " << start;
      EXPECT_TRUE(run.elsewhere_untouched) << code.size() << " bytes from " << start;
    }
    EXPECT_EQ(carried_code(lines_of_program(program)[0].body), code) << code.size();
  }
  // Runs of the escape byte, whichever it is: the least used one here.
  bytes escapes = random_bytes(256, 3);
  const std::string body = carrier_body(escapes);
  const auto escape = static_cast<std::uint8_t>(body[1 + sizeof CARRIER_WORD - 1 + CARRIER_ESCAPE_AT]);
  escapes.insert(escapes.begin() + 100, 40, escape);
  ran run = run_from(tape_program(escapes, "", basic_dialect::extended), 7681, escapes.size());
  EXPECT_TRUE(run.returned) << run.fault;
  EXPECT_TRUE(run.at_14252 == escapes);
}

TEST(TapeProgram, TheMeasuredOneFileTapeRunsAsTheRomRanIt) {
  // The tape measured on the ROM, with a routine of its own: this 6809
  // interpretation puts its program.bin at 14252 as the CoCo did, so that
  // the test above holds for the CoCo too.
  const fs::path saved = fs::path(TEST_DATA_DIR) / "cassette" / "coco-saved";
  const std::optional<std::string> program = program_on_tape(read_file(saved / "one-file-tape.cas"));
  ASSERT_TRUE(program);
  const std::string expected = read_file(saved / "program.bin");
  EXPECT_TRUE(starts_with_carrier(lines_of_program(*program)));
  for (int start : STARTS) {
    ran run = run_from(*program, start, expected.size());
    EXPECT_TRUE(run.returned) << start << ": " << run.fault;
    EXPECT_EQ(std::string(run.at_14252.begin(), run.at_14252.end()), expected) << start;
  }
}

TEST(TapeProgram, NothingInTheCarrierIsWhatRenumRewrites) {
  // Its first two lines, whatever the code: no byte 0 (which would end the
  // line), nothing RENUM rewrites.
  for (const bytes& code : codes_to_try()) {
    const std::string program = tape_program(code, "", basic_dialect::extended);
    const std::vector<program_line> lines = lines_of_program(program);
    ASSERT_EQ(lines.size(), 2u);
    for (const program_line& line : lines) {
      EXPECT_FALSE(renum_rewrites(line.body)) << code.size() << " bytes, line " << line.number;
      for (std::uint8_t value : CARRIER_ESCAPED) {
        EXPECT_EQ(line.body.find(static_cast<char>(value)), std::string_view::npos) << code.size();
      }
    }
  }
  // The model of RENUM sees what it rewrites.
  EXPECT_TRUE(renum_rewrites("\xA7 100"));
  EXPECT_TRUE(renum_rewrites("\x81\xA5\x31"));
  EXPECT_TRUE(renum_rewrites("X\x02Y"));
  EXPECT_FALSE(renum_rewrites("\xFF\x02"));
  EXPECT_FALSE(renum_rewrites("\x81\x65\x31"));
}

TEST(TapeProgram, TheProgramIsTheCarrierTheExecLineAndTheLinesAfter2050) {
  const bytes code = {0x8E, 0x04, 0x00, 0x39};
  const std::string client = "2060 PRINT \"HELLO\"\r\n2070 READ A:PRINT A\r\n2080 DATA 42\r\n";
  const std::string program = tape_program(code, client, basic_dialect::extended);
  const std::vector<program_line> lines = lines_of_program(program);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].number, 1u);
  EXPECT_EQ(listed_line(lines[0]).substr(0, 17), "1 REM POKELOADER ");
  EXPECT_EQ(listed_line(lines[1]), "2 EXEC PEEK(25)*256+PEEK(26)+17");
  EXPECT_TRUE(starts_with_carrier(lines));
  const std::string stored = stored_program(client, basic_dialect::extended, 0);
  const std::vector<program_line> after = lines_of_program(stored);
  EXPECT_TRUE(std::equal(lines.begin() + 2, lines.end(), after.begin(), after.end()));
  // Linked for 7681, as every tape of pokeloader's is; CLOAD links it again.
  EXPECT_EQ(program, linked_program(lines, TAPE_PROGRAM_START));
  // A loader, or FAST.BAS's program, is no tape's.
  EXPECT_FALSE(starts_with_carrier(lines_of_program(stored_program(read_file(fs::path(EXAMPLES_DIR) / "line.bas"),
                                                                   basic_dialect::extended, 7681))));
}

namespace {

const std::string EXAMPLE_M_OUT = read_file(fs::path(EXAMPLES_DIR) / "M.OUT");
const std::string EXAMPLE_LINE_BAS = read_file(fs::path(EXAMPLES_DIR) / "line.bas");

planned tape_run(const std::string& line_bas, bool coco3 = false) {
  output_choice choice;
  choice.cas = true;
  choice.coco3 = coco3;
  return plan_over(EXAMPLE_M_OUT, {line_bas, std::nullopt, std::nullopt, std::nullopt}, choice);
}

}  // namespace

TEST(TapeProgram, TheLinesAreCrunchedForTheBasicTheyNeed) {
  // Extended BASIC's tables, which a CoCo 2 without the disk cartridge
  // has, unless a line uses one of Disk BASIC's keywords: then Disk
  // BASIC's, said once. The CoCo 3 the same, with and without the
  // cartridge.
  struct crunch_case {
    const char* lines;
    bool coco3;
    basic_dialect crunched_for;
    std::vector<std::string> printed;
  };
  const std::string at = "pokeloader: warning: c:/coco/as11/line.bas:";
  const crunch_case cases[] = {
      {"2060 PRINT \"HI\"\r\n", false, basic_dialect::extended, {}},
      {"2060 KILLS=0:PRINT KILLS\r\n", false, basic_dialect::extended,
       {at + "20: the name KILLS reads as KILL S under Disk BASIC: rename the variable"}},
      {"2060 PRINT 1\r\n2070 OPEN \"O\",#1,\"X\":WRITE #1,1:CLOSE #1\r\n2080 KILL \"X\"\r\n", false,
       basic_dialect::disk, {at + "21: WRITE is Disk BASIC's: the tape needs Disk BASIC to run"}},
      {"2060 WIDTH 40:KILLS=0\r\n", true, basic_dialect::super_extended,
       {at + "20: the name KILLS reads as KILL S under Disk BASIC: rename the variable"}},
      {"2060 WIDTH 40:WRITE #1,1\r\n", true, basic_dialect::coco3,
       {at + "20: WRITE is Disk BASIC's: the tape needs the Disk BASIC cartridge to run"}},
  };
  for (const crunch_case& c : cases) {
    const std::string line_bas = EXAMPLE_LINE_BAS + c.lines;
    planned run = tape_run(line_bas, c.coco3);
    ASSERT_EQ(run.status, 0) << c.lines << run.printed.front();
    EXPECT_EQ(run.printed, c.printed) << c.lines;
    EXPECT_EQ(program_on_tape(file_named(run.plan, CAS_PATH)->contents), tape_program_of(line_bas, c.crunched_for))
        << c.lines;
  }
  // The disk's LINE.BAS is Disk BASIC's whatever the tape holds; without
  // the tape nothing is said of it.
  output_choice disk;
  disk.dsk = true;
  planned no_tape = plan_over(EXAMPLE_M_OUT, {EXAMPLE_LINE_BAS + "2060 WRITE #1,1\r\n", std::nullopt, std::nullopt, std::nullopt}, disk);
  EXPECT_TRUE(no_tape.printed.empty());
}

TEST(TapeProgram, ATapeOfPokeloadersGivesItsLinesBack) {
  // Written, then read back as the lines' last home: line 1 and 2 are
  // pokeloader's, the rest the user's, as LIST spells them.
  const std::string lines = "2060 PRINT \"HI\":WRITE #1,A\r\n2070 READ A:PRINT A\r\n2080 DATA 42\r\n";
  planned written = tape_run(EXAMPLE_LINE_BAS + lines);
  ASSERT_EQ(written.status, 0);
  const std::string cas = file_named(written.plan, CAS_PATH)->contents;
  EXPECT_EQ(program_on_tape(cas), tape_program_of(EXAMPLE_LINE_BAS + lines, basic_dialect::disk));
  planned taken = plan_over(EXAMPLE_M_OUT, {"", std::nullopt, cas, std::nullopt});
  ASSERT_EQ(taken.status, 0) << taken.printed.front();
  EXPECT_EQ(file_named(taken.plan, OUTPUT_PATH)->contents, EXAMPLE_LINE_BAS + lines);
  EXPECT_EQ(taken.printed.back(), "pokeloader: warning: c:/coco/as11/line.cas: line.bas had none of your lines after "
                                  "2050, so the tape's (2060-2080) were taken back into it");
}
