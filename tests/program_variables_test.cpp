// The variables the user's lines make, counted from the lines as BASIC
// stores them, held to what the ROM itself laid out (ARYEND - VARTAB after
// RUN, tests/data/basic/README.md, section 5), and to the room the checks
// then leave below 14252, on each side of the edge.
#include "program_variables.hpp"

#include "coco_checks.hpp"
#include "format.hpp"
#include "run.hpp"
#include "stored_program.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

long long variables_of(const std::string& lines, basic_dialect basic = basic_dialect::disk) {
  return variables_size(stored_program(lines, basic, 0));
}

}  // namespace

TEST(ProgramVariables, LinesWhereEveryNameIsGivenAValueMakeWhatTheRomMade) {
  // Each the ROM's figure, less the loader's own I and K (14 bytes) where it
  // was measured with the loader.
  struct rom_case {
    const char* lines;
    long long bytes;
  };
  const rom_case cases[] = {
      {"2060 A=1:B$=\"X\":C=2\r\n", 21},
      {"2060 DIM A(10)\r\n", 62},
      {"2060 X(3)=1\r\n", 62},
      {"2060 DIM A$(5,2)\r\n", 99},
      {"2060 DEF FNA(X)=X*2:Y=FNA(3)\r\n", 21},
      {"2060 COUNT=1:CO=2:COUNTER=3\r\n", 35 - 14 - 14},
      {"2060 DEF FNA(X)=X*2:A=FNA(3):X=1\r\n", 35 - 14},
      {"2060 E=1E5+&H3F:F=1.5E-3:G=&HFF\r\n", 35 - 14},
      {"2060 A1=1:A12=2:A2B=3\r\n", 28 - 14},
      {"2060 Y(2,3)=4\r\n", 628 - 14},
      {"2060 PRINT X(3)\r\n", 76 - 14},
      // The loader's own I and K, used again, make nothing new.
      {"2060 FOR I=1 TO 2:NEXT I:K=5\r\n", 0},
  };
  for (const rom_case& c : cases) EXPECT_EQ(variables_of(c.lines), c.bytes) << c.lines;
}

TEST(ProgramVariables, EveryNameIsCountedAsOneMadeOnTheSafeSide) {
  struct counted_case {
    const char* lines;
    long long bytes;
  };
  const counted_case cases[] = {
      // The ROM makes fewer: 34, 0 and 7 bytes. A bound that is no plain
      // number counts as 10; a name only read counts as one made.
      {"2060 N=3:DIM B(N)\r\n", 7 + 62},
      {"2060 PRINT Q;R$\r\n", 14},
      {"2060 IF Q=0 THEN R=1\r\n", 14},
      // FOR, INPUT and READ variables; names split by keywords glued to them.
      {"2060 FOR J=1 TO 9:INPUT A$,B:READ C\r\n", 28},
      {"2060 IFA=BTHEN100\r\n", 14},
      // Bounds as DIM gives them: decimal, &H, several arrays at once, an
      // array of the same name as a simple variable, a use after DIM.
      {"2060 DIM A(&H0A)\r\n", 62},
      {"2060 DIM A(5),B$(2,3)\r\n", 37 + 69},
      {"2060 A=1:A(2)=1\r\n", 7 + 62},
      {"2060 DIM A(5):A(2)=1\r\n", 37},
      {"2060 DIM A(5)\r\n2070 DIM A(1,7)\r\n", 5 + 4 + 5 * 6 * 8},
      {"2060 DIM A( 5 ),B(X+1)\r\n", 37 + 62 + 7},
      // Names inside subscripts, and an array used with more dimensions.
      {"2060 A(N)=B(M,2)\r\n", 62 + 614 + 14},
      {"2060 A(1)=0:A(1,1)=0\r\n", 614},
      // FNA and A are two; a DEF FN parameter is a simple variable.
      {"2060 DEF FNA(Z)=Z:A=FNA(1)\r\n", 21},
      // Nothing is a name in quotes, remarks or DATA, nor a number, nor
      // lower case (a line BASIC cannot run as typed).
      {"2060 PRINT \"A B C\";:REM X Y Z\r\n", 0},
      {"2060 A=1 'B C\r\n2070 DATA X,Y:Z=1\r\n", 14},
      {"2060 PRINT 1.5E+10;&HFF;.5\r\n", 0},
      {"2060 a=1\r\n", 0},
      // Lines are what typing them in leaves: a line typed again replaces it.
      {"2060 A=1\r\n2070 A=2\r\n2060 B=1\r\n", 14},
  };
  for (const counted_case& c : cases) EXPECT_EQ(variables_of(c.lines), c.bytes) << c.lines;
}

TEST(ProgramVariables, SubscriptsAreReadWholeForTheirBoundsAndTheirNames) {
  // An array's bound at 5 + 2 a dimension + 5 an element; a bound that is
  // empty or no plain number is 10, and names inside a subscript are
  // arrays and variables of their own.
  struct subscript_case {
    const char* lines;
    long long bytes;
  };
  const subscript_case cases[] = {
      {"2060 DIM A()\r\n", 62},
      {"2060 DIM A(1,)\r\n", 5 + 4 + 5 * 2 * 11},
      {"2060 DIM A(&H1F)\r\n", 5 + 2 + 5 * 32},
      {"2060 DIM A(B(1)+C(2))\r\n", 62 + 62 + 62},
      {"2060 DIM A(LEN(\"\"),3)\r\n", 5 + 4 + 5 * 11 * 4},
      {"2060 DIM A(LEN(\")\"),3)\r\n", 5 + 4 + 5 * 11 * 4},
      {"2060 DIM A(1E):B(3)=1\r\n", 62 + 62},
      {"2060 DIM A(1E),B(3)\r\n", 62 + 5 + 2 + 5 * 4},
  };
  for (const subscript_case& c : cases) EXPECT_EQ(variables_of(c.lines), c.bytes) << c.lines;
}

TEST(ProgramVariables, EachBasicCountsTheNamesItsOwnKeywordsLeave) {
  // PCLEAR is Extended BASIC's: Color BASIC keeps its letters, a name PC.
  const std::string lines = "2060 PCLEAR 1:X=1\r\n";
  EXPECT_EQ(variables_of(lines, basic_dialect::disk), 7);
  EXPECT_EQ(variables_of(lines, basic_dialect::extended), 7);
  EXPECT_EQ(variables_of(lines, basic_dialect::color), 14);
  const stored_sizes sizes = sizes_of("", lines);
  EXPECT_EQ(sizes.variables, (std::array<long long, BASIC_DIALECTS>{14, 7, 7, 0}));
}

TEST(ProgramVariables, TheRoomBelow14252CountsTheVariablesAndTheByteBasicMovesPastThem) {
  // From 9729 (Disk BASIC): text + I and K + variables + 1 <= 4523 bytes.
  struct edge_case {
    stored_sizes sizes;
    bool silent;
  };
  const edge_case cases[] = {
      {{4000, {509, 509, 509}, {0, 0, 0}}, true},
      {{4000, {510, 510, 510}, {0, 0, 0}}, false},
      {{4000, {501, 501, 501}, {7, 7, 7}}, true},
      {{4000, {502, 502, 502}, {7, 7, 7}}, false},
      // The variables of the BASIC told about: Color BASIC's more names do
      // not count under Disk BASIC.
      {{4000, {501, 501, 501}, {1000, 7, 7}}, true},
  };
  for (const edge_case& c : cases) {
    EXPECT_EQ(memory_warning(c.sizes).has_value(), !c.silent) << c.sizes.client[0] << ", " << c.sizes.variables[0];
  }
  EXPECT_EQ(memory_warning({4000, {502, 502, 502}, {7, 7, 7}}).value_or(""),
            "the BASIC program (4502 bytes) needs PCLEAR 1 under Disk BASIC, leaving 4607 bytes to spare");
}

TEST(ProgramVariables, LinesWhoseVariablesWouldReachTheProgramAreToldAbout) {
  // The loader of 1000 values of 200 with lines after 2050, padded with a
  // REM to leave exactly 0 bytes under Disk BASIC, then 1 byte less: the
  // variables their lines make are counted, with the byte past them.
  const std::string m_out = repeated_byte_program(200, 1000);
  const std::string loader = convert_text(m_out);
  const std::string lines = "2060 INPUT A:DIM B(3)\r\n2070 PRINT A*B(1)\r\n2080 REM";
  const stored_sizes unpadded = sizes_of(loader, lines + "\r\n");
  EXPECT_EQ(unpadded.variables[static_cast<std::size_t>(basic_dialect::disk)], 7 + 27);
  const long long room = 14252 - 9729 - unpadded.needed(basic_dialect::disk);
  ASSERT_GT(room, 0);
  const std::string fits = lines + std::string(static_cast<std::size_t>(room), 'X') + "\r\n";
  EXPECT_EQ(messages_of(m_out, nullptr, loader + fits), "");
  const std::string over = lines + std::string(static_cast<std::size_t>(room) + 1, 'X') + "\r\n";
  const long long size = sizes_of(loader, over).whole(basic_dialect::disk);
  EXPECT_EQ(messages_of(m_out, nullptr, loader + over),
            "0: the BASIC program (" + std::to_string(size) +
                " bytes) needs PCLEAR 1 under Disk BASIC, leaving 4607 bytes to spare\n");
}

namespace {

// What the run prints over old, writing line.dsk as disk says.
std::string messages_with_disk(const std::string& m_out, const std::string& old, disk_use disk) {
  std::istringstream input(m_out);
  std::string line_bas;
  try {
    std::string printed;
    for (const conversion_warning& warning : make_loader(input, old, line_bas, {}, loader_targets{disk, std::nullopt, basic_dialect::disk})) {
      printed += warning_line(warning) + "\n";
    }
    return printed;
  } catch (const conversion_error& error) {
    return "error " + error_line(path_of(error.about), error.place, error.message) + "\n";
  }
}

}  // namespace

TEST(ProgramVariables, ADiskIsOnlyForAProgramDiskBasicCanRun) {
  // 2128 values of 200: a loader Disk BASIC holds after PCLEAR 1 with a
  // few bytes to spare, which a line after 2050 then fills.
  const std::string m_out = repeated_byte_program(200, 2128);
  const std::string loader = convert_text(m_out);
  const long long loader_size = sizes_of(loader, "").loader;
  const long long spare = 9117 - loader_size;
  ASSERT_GT(spare, 30);
  ASSERT_LT(spare, 240);
  // One variable (7 bytes and the one past it) in a line of 10 bytes and
  // the X's: exactly full. (The program is past 16K too: the second line.)
  const std::string full = "2060 A=1:REM" + std::string(static_cast<std::size_t>(spare - 18), 'X') + "\r\n";
  for (disk_use disk : {disk_use::asked, disk_use::already_there}) {
    std::string printed = messages_with_disk(m_out, loader + full, disk);
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1),
              "pokeloader: warning: the BASIC program (" + std::to_string(loader_size + spare - 8) +
                  " bytes) needs PCLEAR 1 under Disk and Extended BASIC, leaving 0 or 2048 bytes to spare; RUN "
                  "\"FAST\" needs none\n");
  }
  const std::string over = "2060 A=1:REM" + std::string(static_cast<std::size_t>(spare - 17), 'X') + "\r\n";
  const std::string taken = std::to_string(9118);
  EXPECT_EQ(messages_with_disk(m_out, loader + over, disk_use::asked),
            "error pokeloader: c:/coco/as11/line.dsk: program and variables take " + taken +
                " bytes; Disk BASIC holds 9117 after PCLEAR 1: shorten the program or your lines\n");
  EXPECT_EQ(messages_with_disk(m_out, loader + over, disk_use::already_there),
            "error pokeloader: c:/coco/as11/line.dsk: program and variables take " + taken +
                " bytes; Disk BASIC holds 9117 after PCLEAR 1: shorten it, or move line.dsk away for tape\n");
  // An empty string hides none of the names after it: three variables
  // of 7 bytes and the one past them, with a line of 20 bytes and the X's.
  const std::string strings = "2600 A$=\"\":B=1:C=2:REM" + std::string(static_cast<std::size_t>(spare - 42), 'X');
  EXPECT_EQ(messages_with_disk(m_out, loader + strings + "\r\n", disk_use::asked).rfind("pokeloader: warning: ", 0), 0u);
  EXPECT_EQ(messages_with_disk(m_out, loader + strings + "X\r\n", disk_use::asked),
            "error pokeloader: c:/coco/as11/line.dsk: program and variables take " + taken +
                " bytes; Disk BASIC holds 9117 after PCLEAR 1: shorten the program or your lines\n");
  // Without a disk the tapes still take it, under Extended BASIC.
  EXPECT_NE(messages_with_disk(m_out, loader + over, disk_use::none).find("is too large for Disk BASIC"),
            std::string::npos);
  // A loader too large for every BASIC names Disk BASIC's room when the
  // disk is written, Color BASIC's when not.
  const std::string too_large = program_records(loader_one_byte_too_large());
  EXPECT_EQ(messages_with_disk(too_large, "", disk_use::asked),
            "error pokeloader: c:/coco/as11/line.dsk: program and variables take 12702 bytes; Disk BASIC holds "
            "9117 after PCLEAR 1: shorten the program or your lines\n");
  EXPECT_EQ(messages_with_disk(too_large, "", disk_use::none),
            "error pokeloader: c:/coco/as11/M.OUT: program of 3000 bytes makes a loader of 12702 bytes, but at most "
            "12701 fit below 14252: make it smaller\n");
}

TEST(ProgramVariables, FastBasIsCountedWheneverTheDiskIsWritten) {
  // The example with twenty lines of 230 X's: the loader needs PCLEAR 1,
  // and FAST.BAS, which holds the same lines from 9729, needs it too,
  // whether line.dsk was asked for or is only there.
  const std::string m_out = read_file(std::filesystem::path(EXAMPLES_DIR) / "M.OUT");
  std::string lines = read_file(std::filesystem::path(EXAMPLES_DIR) / "line.bas");
  for (int i = 0; i < 20; ++i) lines += std::to_string(2060 + 10 * i) + " REM" + std::string(230, 'X') + "\r\n";
  for (disk_use disk : {disk_use::asked, disk_use::already_there}) {
    EXPECT_EQ(messages_with_disk(m_out, lines, disk),
              "pokeloader: warning: the BASIC program (4992 bytes) needs PCLEAR 1 under Disk BASIC, leaving 4125 "
              "bytes to spare; RUN \"FAST\" too\n");
  }
}
