// The user's lines after 2050, kept from the old line.bas below each new
// loader, in memory: what is kept and how, what is refused (naming the
// line of line.bas and the fix), what is warned about. The files of real
// runs are in end_to_end_test.cpp.
#include "client_section.hpp"

#include "format.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The bundled example's M.OUT and the loader pokeloader makes of it.
const std::string EXAMPLE_M_OUT = read_file(fs::path(EXAMPLES_DIR) / "M.OUT");
const std::string EXAMPLE = read_file(fs::path(EXAMPLES_DIR) / "line.bas");

// Every CR LF of text as line_end.
std::string ended(std::string text, const std::string& line_end) {
  // Each pass copies the text before the first remaining CR LF, adds line_end, and erases through
  // that CR LF. Whatever follows the last one is kept as it stands. Lone CRs or LFs are not
  // touched, so ended("A\r\nB\n", "\r") gives "A\rB\n".
  std::string converted;
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos; text.erase(0, at + 2)) {
    converted += text.substr(0, at) + line_end;
  }
  return converted + text;
}

}  // namespace

TEST(ClientSection, TheUsersLinesGoBelowTheNewLoaderWithCrLf) {
  struct kept_case {
    const char* what;
    std::string old_line_bas;
    std::string kept;  // what follows the new loader
  };
  // The empty line between the two is kept as well, as the "lines and an empty one" case expects.
  const std::string client = "2060 EXEC 14252\r\n\r\n2070 PRINT \"DONE\"\r\n";
  const std::vector<kept_case> cases = {
      {"no line.bas", "", ""},
      {"the loader alone", EXAMPLE, ""},
      {"an older loader", OLD_LOADER, ""},
      {"one line", EXAMPLE + "2060 EXEC 14252\r\n", "2060 EXEC 14252\r\n"},
      {"lines and an empty one", EXAMPLE + client, client},
      {"LF ends", ended(EXAMPLE + client, "\n"), client},
      {"CR ends", ended(EXAMPLE + client, "\r"), client},
      {"CR CR LF ends", ended(EXAMPLE + client, "\r\r\n"), client},
      {"no end after the last line", EXAMPLE + "2060 EXEC 14252", "2060 EXEC 14252\r\n"},
      {"no empty line after 2050", EXAMPLE.substr(0, EXAMPLE.size() - 2) + "2060 EXEC 14252\r\n", "2060 EXEC 14252\r\n"},
      {"empty lines at the end", EXAMPLE + "2060 EXEC 14252\r\n\r\n   \r\n", "2060 EXEC 14252\r\n\r\n   \r\n"},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + EXAMPLE + "2060 EXEC 14252\r\n", "2060 EXEC 14252\r\n"},
      // The mark glued to the first line's text, as an editor saves a
      // loader whose empty first line was deleted: the line is NEW.
      {"a byte-order mark before NEW", "\xEF\xBB\xBF" + EXAMPLE.substr(2) + "2060 EXEC 14252\r\n",
       "2060 EXEC 14252\r\n"},
      {"2050 with trailing spaces", EXAMPLE.substr(0, EXAMPLE.size() - 4) + "  \r\n\r\n2060 X=1\r\n", "2060 X=1\r\n"},
      {"another program's loader above", convert_text(program_records({1, 2, 3})) + "2060 EXEC 14252\r\n",
       "2060 EXEC 14252\r\n"},
      {"every typable character", EXAMPLE + "2060 REM !#$%&'()*+,-./:;<=>?@[\\]^_`az\r\n",
       "2060 REM !#$%&'()*+,-./:;<=>?@[\\]^_`az\r\n"},
      {"a line of 249 characters", EXAMPLE + "2060 REM" + std::string(241, 'X') + "\r\n",
       "2060 REM" + std::string(241, 'X') + "\r\n"},
      {"63999", EXAMPLE + "63999 END\r\n", "63999 END\r\n"},
      {"the loader's own lines edited", "1 REM MINE\r\n1990 DATA 1\r\n2030 NEXT J\r\n" + EXAMPLE + "2060 END\r\n",
       "2060 END\r\n"},
      {"2051", EXAMPLE + "2051 END\r\n", "2051 END\r\n"},
      // The loader's DATA lines however typed: no space after the number,
      // a space before it.
      {"DATA lines typed otherwise", "10DATA 1\r\n 20 DATA 2\r\n" + EXAMPLE + "2060 END\r\n", "2060 END\r\n"},
  };
  for (const kept_case& c : cases) {
    std::string line_bas;
    // Expected empty for every kept case: no warning and no error for any of them.
    EXPECT_EQ(messages_of(EXAMPLE_M_OUT, &line_bas, c.old_line_bas), "") << c.what;
    EXPECT_EQ(line_bas, EXAMPLE + c.kept) << c.what;
    // A second run over its own line.bas changes nothing.
    std::string again;
    EXPECT_EQ(messages_of(EXAMPLE_M_OUT, &again, line_bas), "") << c.what;
    EXPECT_EQ(again, line_bas) << c.what;
  }
}

// Each refusal comes back as "error " plus the message and a newline, and the new line.bas comes
// back empty.
TEST(ClientSection, ALineThatWouldBeLostOrBrokenIsRefused) {
  struct refused_case {
    const char* what;
    std::string old_line_bas;
    std::string message;  // "line.bas <line>: ..."
  };
  const std::string after = EXAMPLE + "2060 EXEC 14252\r\n";  // lines added start on line 21
  const std::string not_typable = " cannot be typed on the CoCo's keyboard: replace or remove it";
  const std::string not_after =
      " is not after 2050: typed in, it would land in the loader or replace one of its lines; renumber it";
  const std::string move = " is above 2050, where each run writes the loader anew: move it after line 2050";
  // Columns count from 1: in "2070\tEND" the tab is the fifth byte, so column 5. Faults of the
  // whole file (UTF-16, $00 bytes) are placed at line.bas 0. A long command is quoted by its first
  // 13 characters and "...", as "PRINT \"A VERY..." shows.
  const std::vector<refused_case> cases = {
      {"line 2050", after + "2050 END\r\n", "line.bas 21: line 2050" + not_after},
      {"line 2040", after + "2040 END\r\n", "line.bas 21: line 2040" + not_after},
      {"line 0", after + "0 END\r\n", "line.bas 21: line 0" + not_after},
      {"line 1", after + " 1 REM\r\n", "line.bas 21: line 1" + not_after},
      {"the marker twice", after + "2050 REM BEGIN CLIENT SECTION\r\n", "line.bas 21: line 2050" + not_after},
      {"line 64000", after + "64000 END\r\n",
       "line.bas 21: its line number is past 63999, the largest BASIC takes (?SN ERROR): renumber it"},
      {"250 characters", after + "2070 REM" + std::string(242, 'X') + "\r\n",
       "line.bas 21: the line is 250 characters long, but BASIC takes 249 from the keyboard and drops the "
       "rest: split it"},
      {"a tab", after + "2070\tEND\r\n", "line.bas 21: column 5: a tab" + not_typable},
      {"{", after + "2070 REM {\r\n", "line.bas 21: column 10: '{'" + not_typable},
      {"~ in quotes", after + "2070 PRINT \"~\"\r\n", "line.bas 21: column 13: '~'" + not_typable},
      {"$1F", after + "2070 REM \x1F\r\n", "line.bas 21: column 10: byte \\x1F" + not_typable},
      {"$7F", after + "2070 REM \x7F\r\n", "line.bas 21: column 10: byte \\x7F" + not_typable},
      {"$80", after + "2070 REM \x80\r\n", "line.bas 21: column 10: byte \\x80" + not_typable},
      {"UTF-8", after + "2070 REM \xC3\xA9\r\n", "line.bas 21: column 10: byte \\xC3" + not_typable},
      {"a Ctrl-Z at the end", after + "\x1A", "line.bas 21: column 1: byte \\x1A" + not_typable},
      {"no line 2050", OLD_LOADER + std::string("2060 EXEC 14252\r\n"),
       "line.bas 6: line 2060 follows no \"2050 REM BEGIN CLIENT SECTION\": put that line back above it"},
      {"no line 2050, a line past 63999", "70000 END\r\n",
       "line.bas 1: line past 63999 follows no \"2050 REM BEGIN CLIENT SECTION\": put that line back above it"},
      // A line 2050 spelt otherwise is named, not the first line after it.
      {"line 2050 in lower case",
       EXAMPLE.substr(0, EXAMPLE.size() - 33) + "2050 rem begin client section\r\n\r\n2060 END\r\n",
       "line.bas 18: line 2050 must read exactly \"2050 REM BEGIN CLIENT SECTION\" to keep your lines after it: "
       "mend it"},
      {"line 2050 misspelt", EXAMPLE.substr(0, EXAMPLE.size() - 33) + "2050 REM BEGIN CLIENT SECTON\r\n2060 END\r\n",
       "line.bas 18: line 2050 must read exactly \"2050 REM BEGIN CLIENT SECTION\" to keep your lines after it: "
       "mend it"},
      {"line 2040 above 2050", "2040 X=1\r\n" + EXAMPLE, "line.bas 1: line 2040" + move},
      {"line 15 among the DATA lines", std::string(EXAMPLE).insert(EXAMPLE.find("20 DATA"), "15 X=1\r\n"),
       "line.bas 8: line 15" + move},
      {"line 10 that is no DATA line", "10 PRINT\r\n" + EXAMPLE, "line.bas 1: line 10" + move},
      {"a DATA line 2040", "2040 DATA 1\r\n" + EXAMPLE, "line.bas 1: line 2040" + move},
      {"a DATA line 15 among the loader's", std::string(EXAMPLE).insert(EXAMPLE.find("20 DATA"), "15 DATA 1\r\n"),
       "line.bas 8: line 15" + move},
      {"a DATA line 0", "0 DATA 1\r\n" + EXAMPLE, "line.bas 1: line 0" + move},
      {"line 2005 in the loop", "2005 X=1\r\n" + EXAMPLE, "line.bas 1: line 2005" + move},
      {"a command above 2050", "RUN\r\n" + EXAMPLE, "line.bas 1: \"RUN\"" + move},
      {"a long command above 2050", "PRINT \"A VERY LONG TEXT\"\r\n" + EXAMPLE,
       "line.bas 1: \"PRINT \"A VERY...\"" + move},
      {"UTF-16", std::string("\xFF\xFE\r\x00\n\x00", 6), "line.bas 0: saved as UTF-16 text: save it as plain text (ANSI or UTF-8)"},
      {"$00 bytes", EXAMPLE + std::string("\0\0", 2),
       "line.bas 0: it holds $00 bytes, so it is no BASIC text: move it away, or remove them"},
  };
  for (const refused_case& c : cases) {
    // Seeded with text, so that the check below proves the run empties it rather than leaving it
    // as it was.
    std::string line_bas = "untouched";
    EXPECT_EQ(messages_of(EXAMPLE_M_OUT, &line_bas, c.old_line_bas), "error " + c.message + "\n") << c.what;
    EXPECT_EQ(line_bas, "") << c.what;
  }
}

TEST(ClientSection, WhatBasicTakesOtherwiseThanTypedIsWarnedAbout) {
  struct warned_case {
    const char* what;
    std::string client;
    std::string messages;
  };
  const std::string no_number = " has no line number: the tape and disk leave it out";
  const std::string lower_case =
      "lower case outside quotes, REM and DATA: keywords and names need capitals";
  const std::vector<warned_case> cases = {
      {"a command", "2060 X=1\r\nRUN\r\n", "line.bas 21: \"RUN\"" + no_number + "\n"},
      {"three commands", "RUN\r\n\r\nCLS\r\nEXEC 14252\r\n", "line.bas 20: \"RUN\"" + no_number + " (2 more like it)\n"},
      {"lower case", "2060 print a\r\n", "line.bas 20: " + lower_case + "\n"},
      {"lower case in a command", "2060 END\r\nrun\r\n",
       "line.bas 21: \"run\"" + no_number + "\nline.bas 21: " + lower_case + "\n"},
      {"lower case twice, after a command",
       "RUN\r\n2060 a=1\r\n2070 b=1\r\n", "line.bas 20: \"RUN\"" + no_number + "\nline.bas 21: " + lower_case + " (1 more like it)\n"},
      {"lower case, then a command", "2060 a=1\r\nRUN\r\n",
       "line.bas 20: " + lower_case + "\nline.bas 21: \"RUN\"" + no_number + "\n"},
      {"lower case where BASIC keeps text", "2060 PRINT \"hi\";:REM hi\r\n2070 DATA hi:' hi\r\n", ""},
      // Spaces around a command are no part of it.
      {"a command among spaces", "2060 X=1\r\n  RUN  \r\n", "line.bas 21: \"RUN\"" + no_number + "\n"},
      // A number typed again: BASIC keeps the later line (or deletes both,
      // for a number alone).
      {"a number typed again", "2060 A=1\r\n2070 B=1\r\n2060 A=2\r\n",
       "line.bas 20: its number comes again below; BASIC keeps only the later line\n"},
      {"numbers typed again", "2060 A=1\r\n2060 A=2\r\n2070 B=1\r\n2060\r\n2070 B=2\r\n",
       "line.bas 20: its number comes again below; BASIC keeps only the later line (2 more like it)\n"},
      // The CoCo 3's keywords, which a CoCo 2 keeps as letters: the first
      // line and its keyword named; names that hold the letters are no
      // matter.
      {"the CoCo 3's keywords", "2060 XERR=1:CMPX=1\r\n2070 WIDTH 40\r\n2080 A=LPEEK(0)\r\n",
       "line.bas 21: WIDTH is the CoCo 3's (?SN ERROR on a CoCo 2): for a CoCo 3, run with --coco3 (1 more like "
       "it)\n"},
  };
  // Messages come in the order of the lines they name. Where both fall on one line, as in "lower
  // case in a command", the command comes before the lower case.
  for (const warned_case& c : cases) {
    std::string line_bas;
    EXPECT_EQ(messages_of(EXAMPLE_M_OUT, &line_bas, EXAMPLE + c.client), c.messages) << c.what;
    EXPECT_EQ(line_bas, EXAMPLE + c.client) << c.what;
  }
}

// Keywords of the CoCo 3 warn only when the lines are meant for another machine. client_section_of
// with no dialect also warns once here. WIDTH, PALETTE and BUTTON give one warning between them,
// the later ones folded into its count.
TEST(ClientSection, LinesForACoco3AreItsOwnAndNeedNoWarning) {
  const std::string lines = "2060 WIDTH 40:PALETTE 0,63\r\n2070 A=BUTTON(0)\r\n";
  EXPECT_EQ(client_section_of(EXAMPLE + lines, basic_dialect::coco3).warnings.size(), 0u);
  EXPECT_EQ(client_section_of(EXAMPLE + lines, basic_dialect::disk).warnings.size(), 1u);
  EXPECT_EQ(client_section_of(EXAMPLE + lines).warnings.size(), 1u);
}

TEST(ClientSection, ANameBasicReadsAsAKeywordIsWarnedAboutNamingTheLineAndTheName) {
  // The machine the lines are for reads it so when they are typed in: a
  // CoCo 2 FORT as FOR T, a CoCo 3 also CMPX as CMP X, which a CoCo 2 runs
  // as meant.
  const std::string lines = "2060 FORT=1\r\n2070 CMPX=1\r\n2080 TOTAL=2\r\n2090 HCOLOR=3\r\n";
  struct machine_case {
    basic_dialect lines_for;
    std::vector<std::string> messages;
  };
  // Each dialect yields one warning, the other names folded into the count on FORT's. Under Disk
  // BASIC that is one more; on a CoCo 3 it is three more, as HCOLOR and, per the comment above,
  // CMPX also read as keywords there.
  const machine_case cases[] = {
      {basic_dialect::disk, {"the name FORT reads as FOR T in BASIC: rename the variable (1 more like it)"}},
      {basic_dialect::coco3, {"the name FORT reads as FOR T in BASIC: rename the variable (3 more like it)"}},
  };
  for (const machine_case& c : cases) {
    client_section client = client_section_of(EXAMPLE + lines, c.lines_for);
    std::vector<std::string> messages;
    for (const conversion_warning& warning : client.warnings) messages.push_back(warning.message);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(client.warnings.front().place.line, 20) << "the first such line";
  }
  const std::string coco3_only = "2090 HCOLOR=3\r\n";
  client_section coco3 = client_section_of(EXAMPLE + coco3_only, basic_dialect::coco3);
  ASSERT_EQ(coco3.warnings.size(), 1u);
  // Alone, a warning carries no count. Its wording tells how the name reads: as a keyword of the
  // CoCo 3 here, and as KILL S under Disk BASIC below.
  EXPECT_EQ(coco3.warnings[0].message, "the name HCOLOR reads as the keyword HCOLOR on a CoCo 3: rename the variable");
  client_section disk = client_section_of(EXAMPLE + "2060 KILLS=0\r\n", basic_dialect::disk);
  ASSERT_EQ(disk.warnings.size(), 1u);
  EXPECT_EQ(disk.warnings[0].message, "the name KILLS reads as KILL S under Disk BASIC: rename the variable");
}
