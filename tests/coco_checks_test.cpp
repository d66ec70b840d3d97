#include "coco_checks.hpp"

#include "console_width.hpp"
#include "format.hpp"
#include "stored_program.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

TEST(CocoChecks, StoredLineSizesCountedByHand) {
  struct line_case {
    const char* line;
    int size;  // link 2 + number 2 + tokenized text + 0 byte
  };
  const line_case cases[] = {
      {"", 0},
      {"NEW", 0},
      // REM=1, then " COCO2 BASIC ... MODE" as typed: 57
      {"1 REM COCO2 BASIC OUTPUT ENSURE CAPS LOCK OFF PC KEYBOARD MODE", 5 + 1 + 57},
      // DATA=1, " 1,22,255" = 9
      {"10 DATA 1,22,255", 5 + 1 + 9},
      // FOR=1 " I"=2 "="=1 "0 "=2 TO=1 " 31"=3
      {"2000 FOR I=0 TO 31", 5 + 10},
      {"2000 FOR I=0 TO -1", 5 + 10},
      // READ=1 " K"=2
      {"2010 READ K", 5 + 3},
      // POKE=1 " 14252"=6 "+"=1 "I,K"=3
      {"2020 POKE 14252+I,K", 5 + 11},
      // NEXT=1 " I"=2
      {"2030 NEXT I", 5 + 3},
      // REM=1 " BEGIN CLIENT SECTION"=21
      {"2050 REM BEGIN CLIENT SECTION", 5 + 22},
  };
  for (const line_case& c : cases) {
    EXPECT_EQ(stored_program_size(c.line + std::string("\r\n")) - STORED_PROGRAM_END, c.size) << c.line;
  }
}

TEST(CocoChecks, BundledExampleLoaderSize) {
  std::string loader = read_file(std::filesystem::path(EXAMPLES_DIR) / "line.bas");
  // REM 63, DATA 10: 5+1+104, DATA 20: 5+1+17, FOR ... TO 37: 15,
  // READ 8, POKE 16, NEXT 8, REM 27, end of program 2.
  EXPECT_EQ(stored_program_size(loader), 63 + 110 + 23 + 15 + 8 + 16 + 8 + 27 + 2);
}

namespace {

std::vector<std::uint8_t> bytes_of(std::size_t count, std::uint8_t value) {
  return std::vector<std::uint8_t>(count, value);
}

// The program's bytes as an S1 record at address, with an S9 end record
// that names entry.
std::string assembled_at(std::uint32_t address, std::uint32_t entry, std::size_t count = 4) {
  return s_record('1', address, bytes_of(count, 0x12)) + "\r\n" + s_record('9', entry, {}) + "\r\n";
}

}  // namespace

// A loader fits from a start while start + stored size + 14 <= 14252: up to
// 4509 stored bytes from 9729 (Disk BASIC), 9117 from 5121 (Disk BASIC after
// PCLEAR 1), 6557 from 7681 (Extended), 11165 from 3073 (Extended after
// PCLEAR 1) and 12701 from 1537 (Color BASIC).
TEST(CocoChecks, SizeWarningOnEachSideOfEveryProgramStart) {
  struct size_case {
    long long stored_size;
    const char* warning;  // nullptr: silent
  };
  const size_case cases[] = {
      {272, nullptr},
      {4509, nullptr},
      {4510,
       "the loader (4510 bytes) needs PCLEAR 1 under Disk BASIC, leaving 4607 bytes after line "
       "2050"},
      {6557,
       "the loader (6557 bytes) needs PCLEAR 1 under Disk BASIC, leaving 2560 bytes after line "
       "2050"},
      {6558,
       "the loader (6558 bytes) needs PCLEAR 1 under Disk and Extended BASIC, leaving 2559 "
       "(Disk) or 4607 (Extended) bytes after line 2050"},
      {9117,
       "the loader (9117 bytes) needs PCLEAR 1 under Disk and Extended BASIC, leaving 0 (Disk) "
       "or 2048 (Extended) bytes after line 2050"},
      {9118,
       "the loader (9118 bytes) is too large for Disk BASIC, and needs PCLEAR 1 under Extended "
       "BASIC, leaving 2047 bytes after line 2050"},
      {11165,
       "the loader (11165 bytes) is too large for Disk BASIC, and needs PCLEAR 1 under Extended "
       "BASIC, leaving 0 bytes after line 2050"},
      {11166,
       "the loader (11166 bytes) runs only under Color BASIC without Extended, leaving 1535 "
       "bytes after line 2050"},
      {12701,
       "the loader (12701 bytes) runs only under Color BASIC without Extended, leaving 0 bytes "
       "after line 2050"},
  };
  for (const size_case& c : cases) {
    std::optional<std::string> warning = memory_warning({c.stored_size});
    if (c.warning == nullptr) {
      EXPECT_FALSE(warning) << c.stored_size << ": " << *warning;
    } else {
      EXPECT_EQ(warning.value_or("(silent)"), c.warning) << c.stored_size;
    }
  }
}

TEST(CocoChecks, ProgramsEitherSideOfTheDiskBasicLimit) {
  // Fixed part: REM 63, FOR ... TO dddd 17, READ 8, POKE 16, NEXT 8, REM 27,
  // end 2 = 141. A full DATA line of 32 three-digit values: 5+1+1+127 = 134;
  // one of n values: 7 + 4n - 1.
  const long long just_under = 141 + 32 * 134 + (6 + 4 * 18);  // 1042 bytes: 4507
  const long long just_over = 141 + 32 * 134 + (6 + 4 * 19);   // 1043 bytes: 4511
  EXPECT_EQ(stored_program_size(convert_text(repeated_byte_program(200, 1042))), just_under);
  EXPECT_EQ(stored_program_size(convert_text(repeated_byte_program(200, 1043))), just_over);
  EXPECT_EQ(messages_of(repeated_byte_program(200, 1042)), "");
  EXPECT_EQ(messages_of(repeated_byte_program(200, 1043)),
            "0: the loader (4511 bytes) needs PCLEAR 1 under Disk BASIC, leaving 4606 bytes "
            "after line 2050\n");
}

TEST(CocoChecks, ALoaderThatFitsUnderNoBasicIsRefused) {
  // 2999 three-digit values make 141 + 93 * 134 + (6 + 4 * 23) = 12701
  // stored bytes, the most that fit from 1537.
  std::vector<std::uint8_t> largest = bytes_of(2999, 200);
  std::vector<std::uint8_t> too_large = loader_one_byte_too_large();
  EXPECT_EQ(stored_program_size(convert_text(program_records(largest))), 12701);
  EXPECT_EQ(stored_program_size(convert_text(program_records(too_large))), 12702);

  std::string loader;
  EXPECT_NE(messages_of(program_records(largest), &loader).find("leaving 0 bytes"), std::string::npos);
  EXPECT_EQ(parse_loader(loader).values.size(), 2999u);
  EXPECT_EQ(messages_of(program_records(too_large)),
            "error 0: program of 3000 bytes makes a loader of 12702 bytes, but at most 12701 fit "
            "below 14252: make it smaller\n");
  // Where gaps are part of the block, the error says how much: 1500 bytes,
  // 4 of gap, 1498 bytes.
  std::string with_gap;
  for (std::uint32_t at = 0; at < 1500; at += 20) {
    with_gap += s_record('1', 0x37AC + at, bytes_of(20, 200)) + "\r\n";
  }
  for (std::uint32_t at = 1504; at < 3002; at += 214) {
    with_gap += s_record('1', 0x37AC + at, bytes_of(214, 200)) + "\r\n";
  }
  EXPECT_EQ(messages_of(with_gap),
            "error 0: program of 3002 bytes (4 of them gaps) makes a loader of 12705 bytes, but "
            "at most 12701 fit below 14252: make it smaller\n");
  // Past 199 DATA lines that limit is what the user hears about.
  EXPECT_EQ(messages_of(full_records(MAX_DATA_LINES + 1)),
            "error 0: program of 6400 bytes needs 200 DATA lines; only 199 fit (6368 bytes): "
            "make it smaller\n");
}

TEST(CocoChecks, ProgramsPastTheSixteenKStackWarn) {
  // 1870 bytes end at 16121, the last byte BASIC's stack leaves alone on a
  // 16K CoCo 2.
  EXPECT_EQ(messages_of(program_records(bytes_of(1870, 1))), "");
  EXPECT_EQ(messages_of(program_records(bytes_of(1871, 1))),
            "0: on a 16K CoCo 2 BASIC's stack may overwrite the last bytes (to 16122, $3EFA) or "
            "crash the loader: the program needs 32K or 64K\n");

  // Through the stack and the strings above it (16183) one warning; from
  // 16384, where a 16K machine has no RAM, the other.
  struct reach_case {
    long long bytes;
    const char* warning;
  };
  const reach_case cases[] = {
      {1931,
       "on a 16K CoCo 2 BASIC's stack may overwrite the last bytes (to 16182, $3F36) or crash "
       "the loader: the program needs 32K or 64K"},
      {1932,
       "on a 16K CoCo 2 BASIC's stack may overwrite the last bytes (to 16183, $3F37) or crash "
       "the loader: the program needs 32K or 64K"},
      {2132,
       "on a 16K CoCo 2 BASIC's stack may overwrite the last bytes (to 16383, $3FFF) or crash "
       "the loader: the program needs 32K or 64K"},
      {2133,
       "on a 16K CoCo 2 the program (to 16384, $4000) runs past the end of RAM at 16383: it "
       "needs 32K or 64K"},
  };
  for (const reach_case& c : cases) {
    program_summary program;
    program.byte_count = c.bytes;
    program.start = {1, '1', LOAD_ADDRESS};
    std::vector<conversion_warning> warnings = coco_warnings(program, {272});
    ASSERT_EQ(warnings.size(), 1u) << c.bytes;
    EXPECT_EQ(warnings[0].message, c.warning);
    EXPECT_EQ(warnings[0].about, message_about::coco);
  }
}

TEST(CocoChecks, ProgramAssembledForAnotherAddress) {
  const std::string s2_program = s_record('2', 0x0137AC, bytes_of(4, 1)) + "\r\n" + "S9030000FC\r\n";
  const std::string s2_at_load_address = s_record('2', 0x0037AC, bytes_of(4, 1)) + "\r\nS9030000FC\r\n";
  EXPECT_EQ(messages_of(assembled_at(0x37AC, 0x37AC)), "");
  EXPECT_EQ(messages_of(s2_at_load_address), "");
  EXPECT_EQ(messages_of(assembled_at(0x37AD, 0)),
            "1: assembled for $37AD, but loaded at $37AC: use ORG $37AC unless the code is "
            "position-independent\n");
  EXPECT_EQ(messages_of("S0030000FC\r\n" + s2_program),
            "2: assembled for $0137AC, but loaded at $37AC: use ORG $37AC unless the code is "
            "position-independent\n");
}

TEST(CocoChecks, EntryPointOtherThanTheFirstByte) {
  EXPECT_EQ(messages_of(assembled_at(0x37AC, 0)), "");
  EXPECT_EQ(messages_of(assembled_at(0x37AC, 0x37AC)), "");
  EXPECT_EQ(messages_of(assembled_at(0x37AC, 0x37AD)),
            "2: the program starts 1 byte in, at $37AD: type EXEC 14252+1 to run it, not EXEC "
            "14252\n");
  EXPECT_EQ(messages_of(assembled_at(0x37AC, 0x37AE)),
            "2: the program starts 2 bytes in, at $37AE: type EXEC 14252+2 to run it, not EXEC "
            "14252\n");
  EXPECT_EQ(messages_of(assembled_at(0x37AC, 0x37AF)),
            "2: the program starts 3 bytes in, at $37AF: type EXEC 14252+3 to run it, not EXEC "
            "14252\n");
  EXPECT_EQ(messages_of(assembled_at(0x37AC, 0x37B0)),
            "2: the entry point $37B0 is outside $37AC-$37AF: check the address after END\n");
  // One byte below the start is outside too.
  EXPECT_EQ(messages_of(std::string(EXAMPLE_RECORD) + "\r\nS90337AB1A\r\n"),
            "2: the entry point $37AB is outside $37AC-$37CB: check the address after END\n");
  // Counted from the address it was assembled for, so EXEC is right even there.
  EXPECT_EQ(messages_of(assembled_at(0x4000, 0x4010, 32)),
            "1: assembled for $4000, but loaded at $37AC: use ORG $37AC unless the code is "
            "position-independent\n"
            "2: the program starts 16 bytes in, at $4010: type EXEC 14252+16 to run it, not EXEC "
            "14252\n");
}

TEST(CocoChecks, TheUsersLinesCountAsEachBasicStoresThem) {
  // 1042 three-digit values: a loader of 4507 bytes, silent alone.
  const std::string m_out = repeated_byte_program(200, 1042);
  const std::string loader = convert_text(m_out);
  // PCLEAR is Extended BASIC's and LOAD Disk BASIC's: each BASIC that lacks
  // one keeps its letters.
  const std::string client = "2060 PCLEAR 1:LOAD\"X\"\r\n2070 REM\r\n";
  stored_sizes sizes = sizes_of(loader, client);
  EXPECT_EQ(sizes.loader, 4507);
  for (basic_dialect basic : {basic_dialect::color, basic_dialect::extended, basic_dialect::disk}) {
    // What BASIC holds once all of line.bas is typed in: VARTAB - TXTTAB.
    EXPECT_EQ(sizes.whole(basic), stored_program_size(loader + client, basic)) << static_cast<int>(basic);
  }
  // C0 20 31 3A D3 22 58 22, PCLEAR 1: then LOAD in letters, then all 16
  // characters as typed; each with its link, number and end (5), then REM.
  EXPECT_EQ(sizes.whole(basic_dialect::disk), 4507 + 13 + 6);
  EXPECT_EQ(sizes.whole(basic_dialect::extended), 4507 + 16 + 6);
  EXPECT_EQ(sizes.whole(basic_dialect::color), 4507 + 21 + 6);

  struct fit_case {
    const char* client;
    const char* messages;
  };
  const fit_case cases[] = {
      {"", ""},
      {"RUN\r\n", "line.bas 82: \"RUN\" has no line number: the tape and disk leave it out\n"},
      {"2060 EXEC\r\n",
       "0: the BASIC program (4513 bytes) needs PCLEAR 1 under Disk BASIC, leaving 4604 bytes to spare\n"},
      // As Disk BASIC stores it, which PCLEAR 1 is for.
      {"2060 PCLEAR 1:LOAD\"X\"\r\n",
       "0: the BASIC program (4520 bytes) needs PCLEAR 1 under Disk BASIC, leaving 4597 bytes to spare\n"},
  };
  for (const fit_case& c : cases) {
    EXPECT_EQ(messages_of(m_out, nullptr, loader + c.client), c.messages) << c.client;
  }
}

TEST(CocoChecks, EachBasicIsToldWhatItsOwnStoredSizeLeaves) {
  struct size_case {
    stored_sizes sizes;
    const char* warning;  // nullptr: silent
  };
  const size_case cases[] = {
      {{4000, {0, 0, 509}}, nullptr},
      {{4000, {2558, 2557, 510}},
       "the BASIC program (4510 bytes) needs PCLEAR 1 under Disk BASIC, leaving 4607 bytes to spare"},
      // Where Disk BASIC crunches far more of the lines than the others,
      // they are Disk BASIC's lines: told as it stores them.
      {{4000, {3000, 2700, 400}}, nullptr},
      {{9000, {500, 400, 200}},
       "the BASIC program (9400 bytes) is too large for Disk BASIC, and needs PCLEAR 1 under Extended BASIC, "
       "leaving 1765 bytes to spare"},
      {{9000, {4000, 0, 0}},
       "the BASIC program (9000 bytes) needs PCLEAR 1 under Disk and Extended BASIC, leaving 117 (Disk) or "
       "2165 (Extended) bytes to spare"},
      {{9000, {3000, 2000, 200}},
       "the BASIC program (11000 bytes) is too large for Disk BASIC, and needs PCLEAR 1 under Extended BASIC, "
       "leaving 165 bytes to spare"},
      {{4500, {7000, 1000, 200}},
       "the BASIC program (4700 bytes) needs PCLEAR 1 under Disk BASIC, leaving 4417 bytes to spare"},
      {{9000, {1000, 10, 500}},
       "the BASIC program (9010 bytes) is too large for Disk BASIC, and needs PCLEAR 1 under Extended BASIC, "
       "leaving 2155 bytes to spare"},
      // Sizes no real lines give (Disk BASIC never stores more than
      // Extended), worded all the same.
      {{6000, {0, 0, 3200}},
       "the BASIC program (6000 bytes) is too large for Disk BASIC; under Extended BASIC it leaves 557 bytes to "
       "spare"},
  };
  for (const size_case& c : cases) {
    std::optional<std::string> warning = memory_warning(c.sizes);
    if (c.warning == nullptr) {
      EXPECT_FALSE(warning) << *warning;
    } else {
      EXPECT_EQ(warning.value_or("(silent)"), c.warning);
    }
  }
}

TEST(CocoChecks, LinesThatTipTheLoaderOverEveryBasicAreRefused) {
  // 2999 three-digit values: a loader of 12701 bytes, the most that fit.
  const std::string largest = repeated_byte_program(200, 2999);
  const std::string loader = convert_text(largest);
  EXPECT_EQ(messages_of(largest, nullptr, loader + "2060 END\r\n"),
            "error line.bas 0: the loader (12701 bytes) and your lines and variables (6) exceed the 12701 that fit "
            "below 14252: shorten one of them\n");
  // Lines of Extended BASIC keywords, which Color BASIC keeps as letters,
  // are counted for the BASIC with the most room, here Extended BASIC after
  // PCLEAR 1: 11165 bytes fit from 3073. X takes 7 bytes, and BASIC moves
  // one more past it.
  const std::string smaller = repeated_byte_program(200, 1850);
  std::string lines;
  for (int line = 0; line < 20; ++line) {
    lines += std::to_string(2060 + line) + " X=0";
    for (int term = 0; term < 20; ++term) lines += "+PPOINT(1,2)";
    lines += "\r\n";
  }
  stored_sizes sizes = sizes_of(convert_text(smaller), lines);
  EXPECT_EQ(messages_of(smaller, nullptr, convert_text(smaller) + lines),
            "error line.bas 0: the loader (" + std::to_string(sizes.loader) + " bytes) and your lines and variables (" +
                std::to_string(sizes.client[static_cast<std::size_t>(basic_dialect::extended)] + 8) +
                ") exceed the 11165 that fit below 14252: shorten one of them\n");
  // A loader too large alone is still M.OUT's.
  EXPECT_EQ(messages_of(program_records(loader_one_byte_too_large()), nullptr, loader + "2060 END\r\n"),
            "error 0: program of 3000 bytes makes a loader of 12702 bytes, but at most 12701 fit below 14252: "
            "make it smaller\n");
}

TEST(CocoChecks, RunFastNeedsNoPclearWhereFastBasAndItsVariablesEndBelow14252) {
  // RUN "FAST" puts FAST.BAS at 9729 and the machine code at 14252: its
  // text and variables (with the byte past them) must end by 14252. The
  // PCLEAR 1 warning says whether RUN "FAST" needs it too.
  struct fast_case {
    long long fast;
    long long variables;
    const char* note;
  };
  const fast_case cases[] = {
      {4523, 0, "; RUN \"FAST\" needs none"},
      {4524, 0, "; RUN \"FAST\" too"},
      {4516, 6, "; RUN \"FAST\" needs none"},
      {4517, 6, "; RUN \"FAST\" too"},
  };
  for (const fast_case& c : cases) {
    stored_sizes sizes{200, {4400, 4400, 4400}};
    sizes.fast = c.fast;
    sizes.variables = {c.variables, c.variables, c.variables};
    sizes.fast_variables = c.variables;
    const std::string base = memory_warning(sizes).value_or("");
    EXPECT_EQ(base.substr(0, 59), "the BASIC program (4600 bytes) needs PCLEAR 1 under Disk BA");
    EXPECT_EQ(memory_warning(sizes, disk_use::asked).value_or(""), base + c.note) << c.fast;
    EXPECT_EQ(memory_warning(sizes, disk_use::already_there).value_or(""), base + c.note) << c.fast;
  }
  // Where RUN "LINE" needs no PCLEAR either, nothing is said.
  stored_sizes small{200, {100, 100, 100}};
  small.fast = 115;
  EXPECT_EQ(memory_warning(small, disk_use::asked), std::nullopt);
  // Two BASICs named: their rooms in that order, without their names.
  stored_sizes two{8101, {0, 0, 0}};
  two.fast = 15;
  EXPECT_EQ(memory_warning(two, disk_use::asked).value_or(""),
            "the loader (8101 bytes) needs PCLEAR 1 under Disk and Extended BASIC, leaving 1016 or 3064 bytes after "
            "line 2050; RUN \"FAST\" needs none");
}

TEST(CocoChecks, FastBasIsCountedFromItsFirstLineAndTheLinesVariables) {
  // 1 LOADM"LINE" takes 13 bytes, the program's end 2; the lines' I and K
  // are made by them, with no loader run before.
  stored_sizes sizes = sizes_of("", "2060 FOR I=1 TO 2:NEXT I:K=5\r\n");
  count_fast_program(sizes, stored_program("2060 FOR I=1 TO 2:NEXT I:K=5\r\n", basic_dialect::disk, 0));
  EXPECT_EQ(sizes.variables[static_cast<std::size_t>(basic_dialect::disk)], 0);
  EXPECT_EQ(sizes.fast_variables, 14);
  EXPECT_EQ(sizes.fast, 13 + 2 + sizes.client[static_cast<std::size_t>(basic_dialect::disk)]);
  EXPECT_EQ(sizes.fast_needed(), sizes.fast + 14 + 1);
}

TEST(CocoChecks, ACoco3HasTheSameStartsAndNoColorBasicAloneNor16K) {
  // Measured on its ROM: 9729 and 5121 with the Disk BASIC cartridge, 7681
  // and 3073 without; Super Extended BASIC always there; 128K or 512K.
  struct coco3_case {
    long long loader;
    std::string warning;
  };
  const coco3_case cases[] = {
      {4509, ""},
      {4510, "the loader (4510 bytes) needs PCLEAR 1 under Disk BASIC, leaving 4607 bytes after line 2050"},
      {6558, "the loader (6558 bytes) needs PCLEAR 1 under Disk and Super Extended BASIC, leaving 2559 (Disk) or 4607 "
             "(no disk) bytes after line 2050"},
      {9118, "the loader (9118 bytes) is too large for Disk BASIC, and needs PCLEAR 1 under Super Extended BASIC, "
             "leaving 2047 bytes after line 2050"},
      {11165, "the loader (11165 bytes) is too large for Disk BASIC, and needs PCLEAR 1 under Super Extended BASIC, "
              "leaving 0 bytes after line 2050"},
  };
  for (const coco3_case& c : cases) {
    stored_sizes sizes{c.loader};
    sizes.lines_for = basic_dialect::coco3;
    EXPECT_EQ(memory_warning(sizes).value_or(""), c.warning) << c.loader;
    if (!c.warning.empty()) expect_fits("pokeloader: warning: " + c.warning, "a CoCo 3's");
  }
  // Without the disk cartridge Disk BASIC's keywords are letters: WRITE
  // takes its 5 bytes there, and W and R make a variable.
  stored_sizes write = sizes_of("", "2060 WRITE #1,A\r\n", basic_dialect::coco3);
  const auto with_disk = static_cast<std::size_t>(basic_dialect::coco3);
  const auto without = static_cast<std::size_t>(basic_dialect::super_extended);
  EXPECT_EQ(write.client[without], write.client[with_disk] + 4);
  EXPECT_EQ(write.variables[without], write.variables[with_disk] + 7);
  // Past 11165 bytes no BASIC of a CoCo 3 holds it; a program past 16121
  // is no matter to a CoCo 3.
  program_summary program;
  program.byte_count = 3000;
  program.start = {1, '1', 14252};
  stored_sizes too_large{11166};
  too_large.lines_for = basic_dialect::coco3;
  try {
    check_program_fits(program, too_large);
    ADD_FAILURE() << "not refused";
  } catch (const conversion_error& error) {
    EXPECT_EQ(error.message, "program of 3000 bytes makes a loader of 11166 bytes, but at most 11165 fit below 14252: "
                             "make it smaller");
  }
  stored_sizes fits{2000};
  fits.lines_for = basic_dialect::coco3;
  EXPECT_TRUE(coco_warnings(program, fits).empty());
  fits.lines_for = basic_dialect::disk;
  EXPECT_EQ(coco_warnings(program, fits).size(), 1u);
}

TEST(CocoChecks, CloadNeedsNoPclearWhereTheTapesProgramAndVariablesEndBelow14252) {
  // The tape's program at 9729, Disk BASIC's start and the highest of the
  // BASICs that run it, as FAST.BAS is counted.
  struct tape_case {
    long long tape;
    long long variables;
    long long fast;  // 0: no disk
    const char* note;
  };
  const tape_case cases[] = {
      {4523, 0, 0, "; CLOAD needs none"},
      {4524, 0, 0, "; CLOAD too"},
      {4516, 6, 0, "; CLOAD needs none"},
      {4517, 6, 0, "; CLOAD too"},
      {100, 0, 100, "; RUN \"FAST\" and CLOAD need none"},
      {100, 0, 4524, "; CLOAD needs none, RUN \"FAST\" too"},
      {4524, 0, 100, "; RUN \"FAST\" needs none, CLOAD too"},
      {4524, 0, 4524, "; RUN \"FAST\" and CLOAD too"},
  };
  for (const tape_case& c : cases) {
    stored_sizes sizes{200, {4400, 4400, 4400}};
    sizes.tape = c.tape;
    sizes.tape_variables = c.variables;
    sizes.tape_roomiest = &BASIC_FAMILIES[1];
    sizes.fast = c.fast;
    const disk_use disk = c.fast ? disk_use::asked : disk_use::none;
    const std::string warning = memory_warning(sizes, disk).value_or("");
    EXPECT_EQ(warning.substr(warning.find(';')), c.note) << c.tape << " " << c.fast;
    expect_fits("pokeloader: warning: " + warning, "the PCLEAR 1 warning");
  }
}

TEST(CocoChecks, WhereTheLoaderNeedsAnotherBasicTheTapesOwnNeedIsSaidWhole) {
  // The loader too large for Disk BASIC, or for all but Color BASIC: no
  // PCLEAR 1 named for it, so the tape's need is said in full.
  struct whole_case {
    long long loader;
    long long tape;
    std::string warning;
  };
  const whole_case cases[] = {
      {10000, 4523, "the loader (10000 bytes) is too large for Disk BASIC, and needs PCLEAR 1 under Extended BASIC, "
                    "leaving 1165 bytes after line 2050"},
      {12000, 4523, "the loader (12000 bytes) runs only under Color BASIC without Extended, leaving 701 bytes after "
                    "line 2050; CLOAD needs no PCLEAR 1"},
      {12000, 4524, "the loader (12000 bytes) runs only under Color BASIC without Extended, leaving 701 bytes after "
                    "line 2050; CLOAD needs PCLEAR 1"},
  };
  for (const whole_case& c : cases) {
    stored_sizes sizes{c.loader};
    sizes.tape = c.tape;
    sizes.tape_roomiest = &BASIC_FAMILIES[1];
    EXPECT_EQ(memory_warning(sizes).value_or(""), c.warning);
    expect_fits("pokeloader: warning: " + c.warning, "the tape's need");
  }
  // Where PCLEAR 1 is named with another BASIC, the tape's need is a
  // warning of its own, for the width.
  for (long long tape : {4523, 4524}) {
    stored_sizes sizes{10000};
    sizes.tape = tape;
    sizes.tape_roomiest = &BASIC_FAMILIES[1];
    EXPECT_EQ(tape_warning(sizes).value_or(""),
              tape == 4523 ? "CLOAD needs no PCLEAR 1: the tape carries the machine code, not its DATA lines"
                           : "CLOAD needs PCLEAR 1 too: the tape's program and variables take 4524 bytes");
    sizes.loader = 12000;
    EXPECT_EQ(tape_warning(sizes), std::nullopt) << "said in the loader's warning";
  }
}

TEST(CocoChecks, ATapeNoBasicThatRunsItHoldsIsRefusedNamingItsSize) {
  struct fit_case {
    basic_dialect crunched_for;
    bool color_only;
    basic_dialect lines_for;
    long long most;  // what fits from the lowest start of the roomiest BASIC that runs it
    const char* basic;
    const char* after;
  };
  const fit_case cases[] = {
      {basic_dialect::extended, true, basic_dialect::disk, 12715, "Color", ""},
      {basic_dialect::extended, false, basic_dialect::disk, 11179, "Extended", " after PCLEAR 1"},
      {basic_dialect::disk, false, basic_dialect::disk, 9131, "Disk", " after PCLEAR 1"},
      {basic_dialect::super_extended, false, basic_dialect::coco3, 11179, "Super Extended", " after PCLEAR 1"},
      {basic_dialect::coco3, false, basic_dialect::coco3, 9131, "Disk", " after PCLEAR 1"},
  };
  for (const fit_case& c : cases) {
    stored_sizes sizes;
    sizes.lines_for = c.lines_for;
    count_tape_program(sizes, "", c.crunched_for, c.color_only);
    for (long long tape : {c.most, c.most + 1}) {
      sizes.tape = tape;
      try {
        check_tape_fits(sizes, message_about::line_wav);
        EXPECT_EQ(tape, c.most) << c.basic;
      } catch (const conversion_error& error) {
        EXPECT_EQ(tape, c.most + 1) << c.basic;
        EXPECT_EQ(error.about, message_about::line_wav);
        EXPECT_EQ(error.message, "tape program and variables: " + std::to_string(tape) + " bytes; " + c.basic +
                                     " BASIC holds " + std::to_string(c.most) + c.after +
                                     ": shorten the program or your lines");
        expect_fits("pokeloader: c:/coco/as11/line.wav: " + error.message, c.basic);
      }
    }
  }
}
