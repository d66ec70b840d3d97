// Programs as BASIC stores them once typed in, held to what the ROMs
// themselves stored (tests/data/cassette/README.md, tests/data/basic/README.md):
// the loaders pokeloader writes, every keyword alone, and the 96 typed lines
// measured under Disk, Extended and Color BASIC.
#include "stored_program.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string test_data(const std::string& folder, const std::string& name) {
  return read_file(fs::path(TEST_DATA_DIR) / folder / name);
}

constexpr basic_dialect EVERY_BASIC[] = {basic_dialect::disk, basic_dialect::extended, basic_dialect::color};

std::string hex_of(const std::string& bytes, const char* between = "") {
  std::string hex;
  for (unsigned char byte : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    hex += (hex.empty() ? "" : between) + std::string(pair);
  }
  return hex;
}

// The rows of a tab-separated fixture, its heading row left out.
std::vector<std::vector<std::string>> rows_of(const std::string& tsv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(tsv);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// A stored program's lines as the fixture writes them: "10: 41 | 20: 42",
// or "(none)".
std::string lines_of(const std::string& stored) {
  std::string lines;
  for (std::size_t at = 0; at + 4 <= stored.size() && (stored[at] != 0 || stored[at + 1] != 0);) {
    std::size_t end = stored.find('\0', at + 4);
    unsigned number = static_cast<unsigned char>(stored[at + 2]) * 256u + static_cast<unsigned char>(stored[at + 3]);
    lines += (lines.empty() ? "" : " | ") + std::to_string(number) + ": " + hex_of(stored.substr(at + 4, end - at - 4));
    at = end + 1;
  }
  return lines.empty() ? "(none)" : lines;
}

// What the keys of the fixture's "typed" column leave as text for BASIC:
// each line ENTER ends, with CR LF. The editing keys do what the ROM did
// with them; the arrows the line keeps become their characters.
std::string text_typed(const std::string& keys) {
  std::string text;
  std::string line;
  for (std::size_t at = 0; at < keys.size();) {
    std::size_t close = keys[at] == '{' ? keys.find('}', at) : std::string::npos;
    if (close == std::string::npos) {
      line += keys[at++];
      continue;
    }
    std::string key = keys.substr(at + 1, close - at - 1);
    at = close + 1;
    if (key == "ENTER") {
      text += line + "\r\n";
      line.clear();
    } else if (key == "LEFT") {
      if (!line.empty()) line.pop_back();
    } else if (key == "SHIFT+LEFT" || key == "CLEAR" || key == "BREAK") {
      line.clear();
    } else if (key == "UP" || key == "SHIFT+UP" || key == "SHIFT+DOWN" || key == "SHIFT+RIGHT" || key == "SHIFT+CLEAR") {
      line += key == "UP" ? '^' : key == "SHIFT+UP" ? '_' : key == "SHIFT+DOWN" ? '[' : key == "SHIFT+RIGHT" ? ']' : '\\';
    } else if (key != "RIGHT" && key != "DOWN" && key != "SHIFT+0") {
      ADD_FAILURE() << "a key the test does not know: " << key;
    }
  }
  return text;  // a line without ENTER never reaches BASIC
}

}  // namespace

TEST(StoredProgram, BothLoadersAreStoredAsBasicStoredThem) {
  struct stored_case {
    std::string loader;
    int start;
    std::string stored;  // BASIC's memory from the start to the end of the program
  };
  const stored_case cases[] = {
      {read_file(fs::path(EXAMPLES_DIR) / "line.bas"), 7681, test_data("cassette", "example-stored-from-7681.bin")},
      {test_data("cassette", "random-2000-line.bas"), 1537, test_data("cassette", "random-2000-stored-from-1537.bin")},
  };
  // The loader's keywords are Color BASIC's: every BASIC stores it alike.
  for (const stored_case& c : cases) {
    for (basic_dialect basic : EVERY_BASIC) {
      EXPECT_EQ(stored_program(c.loader, basic, c.start), c.stored) << c.start;
    }
  }
}

TEST(StoredProgram, TheTapeCarriesTheLoaderPokeloaderWrites) {
  // The 2000-byte fixture program converts to the loader that was typed in,
  // so what goes on tape is what BASIC stored.
  const std::string loader = convert_text(test_data("cassette", "random-2000.s19"));
  EXPECT_EQ(loader, test_data("cassette", "random-2000-line.bas"));
  EXPECT_EQ(stored_program(loader, basic_dialect::color, 1537), test_data("cassette", "random-2000-stored-from-1537.bin"));
}

TEST(StoredProgram, EveryKeywordTypedAloneIsStoredAsEachBasicStoredIt) {
  const auto rows = rows_of(test_data("basic", "tokens.tsv"));
  ASSERT_EQ(rows.size(), 138u);
  for (const auto& row : rows) {
    // Columns 5, 6 and 7: stored under Disk, Extended and Color BASIC.
    for (int column = 5; column <= 7; ++column) {
      basic_dialect basic = EVERY_BASIC[column - 5];
      std::string stored = stored_program("10 " + row[0] + "\r\n", basic, 9729);
      std::string expected = row[column];
      expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
      EXPECT_EQ(hex_of(stored.substr(4, stored.size() - 7)), expected) << row[0] << " in column " << column;
    }
  }
}

TEST(StoredProgram, EveryMeasuredTypedLineIsCrunchedAsTheRomCrunchedIt) {
  const auto rows = rows_of(test_data("basic", "crunch-cases.tsv"));
  ASSERT_EQ(rows.size(), 96u);
  for (const auto& row : rows) {
    // id, typed, stored_lines, message, program_from_9729, same_under_extended, same_under_color
    const std::string text = text_typed(row[1]);
    const std::string disk = stored_program(text, basic_dialect::disk, 9729);
    EXPECT_EQ(hex_of(disk), row[4]) << row[0];
    EXPECT_EQ(lines_of(disk), row[2]) << row[0];
    for (int column = 5; column <= 6; ++column) {
      basic_dialect basic = column == 5 ? basic_dialect::extended : basic_dialect::color;
      const std::string stored = stored_program(text, basic, 9729);
      if (row[column] == "yes") {
        EXPECT_EQ(stored, disk) << row[0] << " in column " << column;
      } else {
        EXPECT_EQ("no: " + lines_of(stored), row[column]) << row[0] << " in column " << column;
      }
    }
  }
}

TEST(StoredProgram, ALineSaysWhatBasicDoesWithIt) {
  struct line_case {
    const char* keys;
    bool numbered;
    bool too_large;
    unsigned number;
    bool lower_case;
  };
  const line_case cases[] = {
      {"", false, false, 0, false},
      {"   ", false, false, 0, false},
      {"RUN", false, false, 0, false},
      {"  run", false, false, 0, true},
      {"2060 EXEC 14252", true, false, 2060, false},
      {" 2 0 6 0 ?", true, false, 2060, false},
      {"63999 A=1", true, false, 63999, false},
      {"64000 A=1", true, true, 0, false},
      {"6400000000000000000000 A=1", true, true, 0, false},
      {"2060 PRINT \"lower\";a$", true, false, 2060, true},
      {"2060 PRINT \"lower\":REM rest", true, false, 2060, false},
      {"2060 DATA abc:PRINT 1", true, false, 2060, false},
      {"2060 DATA abc:print 1", true, false, 2060, true},
      {"2060 'comment", true, false, 2060, false},
      {"2060 Ab=1", true, false, 2060, true},
  };
  for (const line_case& c : cases) {
    typed_line line = typed_line_of(c.keys, basic_dialect::disk);
    EXPECT_EQ(line.numbered, c.numbered) << c.keys;
    EXPECT_EQ(line.number_too_large, c.too_large) << c.keys;
    if (!c.too_large) {
      EXPECT_EQ(line.number, c.number) << c.keys;
    }
    EXPECT_EQ(line.lower_case_outside_text, c.lower_case) << c.keys;
  }
}

TEST(StoredProgram, KeysTheLineEditorDropsNeverReachTheLine) {
  // As the ROM's LOAD of an ASCII file types them: bytes past 127 kept to
  // 7 bits, codes it drops left out, and nothing past the 249th key.
  EXPECT_EQ(lines_of(stored_program("30 REM \xE9\x80\xFF{|}~X\r\n", basic_dialect::disk, 9729)), "30: 82206958");
  EXPECT_EQ(lines_of(stored_program("20 A=1\t:B=2\r\n", basic_dialect::disk, 9729)), "20: 41B3313A42B332");
  std::string ys;
  for (int i = 0; i < 242; ++i) ys += "59";
  const std::string long_line = "40 A$=\"" + std::string(290, 'Y') + "\"\r\n";
  EXPECT_EQ(lines_of(stored_program(long_line, basic_dialect::disk, 9729)), "40: 4124B322" + ys);
}

namespace {

std::string bytes_of_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  return bytes;
}

// Every line of a stored program spelt out as LIST spells it and typed in
// again under Disk BASIC: the lines whose bytes then differ.
std::vector<std::string> lines_stored_otherwise(const std::string& stored) {
  std::vector<std::string> otherwise;
  for (const program_line& line : lines_of_program(stored)) {
    std::string listed = listed_line(line);
    typed_line typed = typed_line_of(listed, basic_dialect::disk);
    if (!typed.numbered || typed.number != line.number || typed.body != line.body) otherwise.push_back(listed);
  }
  return otherwise;
}

}  // namespace

TEST(StoredProgram, EveryLineTheRomStoredListsAsTextThatTypesInTheSame) {
  // Every measured line the ROM stored, spelt out and crunched again: the
  // same bytes, but for the one line the ROM itself does not give back as
  // it stored it (10 A?B, stored 41 87 42, lists as 10 APRINTB).
  std::vector<std::string> otherwise;
  for (const auto& row : rows_of(test_data("basic", "crunch-cases.tsv"))) {
    for (const std::string& listed : lines_stored_otherwise(bytes_of_hex(row[4]))) otherwise.push_back(row[0] + ": " + listed);
  }
  EXPECT_EQ(otherwise, std::vector<std::string>{"question-glued: 10 APRINTB"});
  // Both loaders, as the ROM stored them.
  EXPECT_TRUE(lines_stored_otherwise(test_data("cassette", "example-stored-from-7681.bin")).empty());
  EXPECT_TRUE(lines_stored_otherwise(test_data("cassette", "random-2000-stored-from-1537.bin")).empty());
}

TEST(StoredProgram, ListSpellsAStoredLineAsTheRomsListDoes) {
  struct list_case {
    unsigned number;
    std::string body;
    std::string listed;
  };
  const std::string ys(247, 'Y');
  const list_case cases[] = {
      {10, "\x80\x49\xB3\x31\xA5\x39", "10 FORI=1TO9"},
      // ELSE and ' are stored after a colon LIST leaves out; a typed colon
      // before them stays.
      {10, "\x85 A \xA7 10 :\x84 20", "10 IF A THEN 10 ELSE 20"},
      {10, "A\xB3\x31:::\x83X", "10 A=1::'X"},
      // Functions after $FF, Disk BASIC's last among them.
      {10, "\xFF\x81(\xFF\x93)\xFF\xA7", "10 INT(MEM)AS"},
      // Tokens no BASIC has print as '!', a function's too.
      {10, "\xE2\xFE\xFF\xA8\xFF\x10", "10 !!!!"},
      // A colon at the end, or before anything else, is printed.
      {10, "A:", "10 A:"},
      {63999, "\x87", "63999 PRINT"},
      {0, "", "0 "},
      // At 249 characters the space after the number is left out, as typed.
      {1, ":\x83" + ys, "1'" + ys},
      {1, ":\x83" + ys.substr(1), "1 '" + ys.substr(1)},
  };
  for (const list_case& c : cases) EXPECT_EQ(listed_line({c.number, c.body}), c.listed) << c.listed;
}

TEST(StoredProgram, AStoredProgramsLinesAreFoundAsLoadLinksThem) {
  // The links themselves are not followed: a link of 0 ends the program,
  // and a program cut short ends where its bytes do.
  const std::string stored = stored_program("10 PRINT\r\n20 END\r\n", basic_dialect::disk, 9729);
  std::string relinked = stored;
  relinked[0] = '\x01';
  relinked[1] = '\x01';
  for (const std::string& program : {stored, relinked}) {
    std::vector<program_line> lines = lines_of_program(program);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].number, 10u);
    EXPECT_EQ(lines[0].body, "\x87");
    EXPECT_EQ(lines[1].number, 20u);
    EXPECT_EQ(lines[1].body, "\x8A");
  }
  EXPECT_EQ(lines_of_program(stored.substr(0, stored.size() - 3)).size(), 2u);
  EXPECT_EQ(lines_of_program(stored.substr(0, 8)).size(), 1u);
  EXPECT_EQ(lines_of_program(stored.substr(0, 3)).size(), 0u);
  EXPECT_EQ(lines_of_program(std::string(2, '\0') + stored).size(), 0u);
}

namespace {

// The 48 lines typed on the CoCo 3 (tests/data/basic/README.md, section 6)
// and the bodies it stored: its 28 keywords each typed alone, and 20 lines
// with them among names, in DATA, REM, ' and quotes.
struct coco3_line {
  std::string typed;
  std::string body;
};
std::vector<coco3_line> coco3_lines() {
  std::vector<coco3_line> lines;
  for (const auto& row : rows_of(test_data("basic", "coco3-tokens.tsv"))) lines.push_back({row[3], row[4]});
  for (const auto& row : rows_of(test_data("basic", "coco3-lines.tsv"))) lines.push_back({row[0], row[1]});
  return lines;
}

}  // namespace

TEST(StoredProgram, EveryLineTypedOnTheCoco3IsCrunchedAsItsRomCrunchedIt) {
  const std::vector<coco3_line> lines = coco3_lines();
  ASSERT_EQ(lines.size(), 48u);
  for (const coco3_line& line : lines) {
    typed_line typed = typed_line_of(line.typed, basic_dialect::coco3);
    EXPECT_EQ(hex_of(typed.body, " "), line.body) << line.typed;
    // Spelt out as LIST does on the CoCo 3 and typed in again: the same.
    const std::string listed = listed_line({typed.number, typed.body}, basic_dialect::coco3);
    EXPECT_EQ(typed_line_of(listed, basic_dialect::coco3).body, typed.body) << listed;
    // A CoCo 2 knows none of those keywords: it stores their letters.
    const std::string on_a_coco2 = typed_line_of(line.typed, basic_dialect::disk).body;
    EXPECT_EQ(listed_line({typed.number, on_a_coco2}, basic_dialect::coco3),
              listed_line({typed.number, on_a_coco2}, basic_dialect::disk))
        << line.typed;
  }
  // LOCATE, a command, is found before Disk BASIC's function LOC, which a
  // CoCo 2 finds in it.
  EXPECT_EQ(hex_of(typed_line_of("30 LOCATE1,2", basic_dialect::disk).body, " "), "FF A4 41 54 45 31 2C 32");
}

TEST(StoredProgram, ACoco3ProgramIsStoredUnderItsBasicAlone) {
  // The lines for a CoCo 3 are counted as it stores them; those for a
  // CoCo 2 under each of its BASICs, with none of the CoCo 3's keywords.
  const std::string text = "2060 WIDTH 40:PCLEAR 1\r\n";
  const auto for_a_coco2 = stored_programs_by_basic(text, 0);
  const auto for_a_coco3 = stored_programs_by_basic(text, 0, basic_dialect::coco3);
  EXPECT_EQ(for_a_coco2[static_cast<std::size_t>(basic_dialect::coco3)], "");
  EXPECT_EQ(for_a_coco2[static_cast<std::size_t>(basic_dialect::disk)], stored_program(text, basic_dialect::disk, 0));
  EXPECT_EQ(for_a_coco3[static_cast<std::size_t>(basic_dialect::coco3)], stored_program(text, basic_dialect::coco3, 0));
  EXPECT_EQ(for_a_coco3[static_cast<std::size_t>(basic_dialect::disk)], stored_program(text, basic_dialect::disk, 0));
  EXPECT_EQ(for_a_coco3[static_cast<std::size_t>(basic_dialect::color)], stored_program(text, basic_dialect::color, 0));
}

TEST(StoredProgram, ALineOnlyACoco3RunsIsToldByTheKeywordItNeeds) {
  struct need_case {
    const char* typed;
    const char* keyword;  // empty where a CoCo 2 runs the line as meant
  };
  const need_case cases[] = {
      // A statement that starts with one of its commands, after : THEN and
      // ELSE too, or ON ERR and ON BRK.
      {"2060 WIDTH 40:PALETTE 0,63", "WIDTH"},
      {"2060 CLS:LOCATE 5,5", "LOCATE"},
      {"2060 LOCATE1,2:HPRINTX", "LOCATE"},
      {"2060 HSET(1,1)", "HSET"},
      {"2060 IF A=1 THEN HCLS", "HCLS"},
      {"2060 IF A=1 THEN 100 ELSE WIDTH 32", "WIDTH"},
      {"2060 ON ERR GOTO 2100", "ERR"},
      {"2060 ON BRK GOTO 10", "BRK"},
      {"2060 RGB", "RGB"},
      // One of its functions called in an expression.
      {"2060 A=LPEEK(&H70000)", "LPEEK"},
      {"2060 IF BUTTON(0) THEN 10", "BUTTON"},
      {"2060 PRINT ERNO;ERLIN", "ERNO"},
      {"2060 ERR=HPOINT(1,1)", "HPOINT"},
      // Names that merely hold the letters, and statements a CoCo 2 takes
      // as giving a variable its value: run there as meant.
      {"2060 XERR=1", ""},
      {"2060 CMPX=1:RGBA=2", ""},
      {"2060 ERR=1:ERNO=2", ""},
      {"2060 CMP(3)=1", ""},
      // Quotes inside the subscripts hold a ':' that ends no statement.
      {"2060 CMP(ASC(\":\"))=1", ""},
      {"2060 WIDTH$(INSTR(A$,\":\"))=\"X\"", ""},
      {"2060 WIDTH$ = \"40\"", ""},
      {"2060 LOCATION=2", ""},
      {"2060 AT=1:PAINT(1,1),2,3", ""},
      // Text: quotes, DATA, REM and '.
      {"2060 PRINT \"WIDTH 40\"", ""},
      {"2060 DATA WIDTH,LOCATE:X=1", ""},
      {"2060 REM WIDTH 40", ""},
      {"2060 A=1 'WIDTH 40", ""},
      {"2060 DATA \"A:B\",WIDTH:WIDTH 40", "WIDTH"},
      {"2060 PRINT \"X\";:WIDTH 40", "WIDTH"},
      {"2060 print width", ""},
  };
  for (const need_case& c : cases) {
    EXPECT_EQ(std::string(coco3_keyword_in(c.typed).value_or("")), c.keyword) << c.typed;
  }
}

TEST(StoredProgram, ALineThatNeedsDiskBasicIsToldByTheKeywordItNeeds) {
  // What a tape crunched for BASIC without the disk cartridge would keep as
  // letters: Disk BASIC's statements and functions, not names that merely
  // hold them. On a CoCo 3 the same, beside its own keywords.
  struct need_case {
    const char* typed;
    const char* keyword;
  };
  const need_case cases[] = {
      {"2060 WRITE #1,A", "WRITE"},
      {"2060 OPEN \"O\",#1,\"X\":WRITE #1,A:CLOSE #1", "WRITE"},
      {"2060 IF A=1 THEN KILL \"X.DAT\"", "KILL"},
      {"2060 A=FREE(0)", "FREE"},
      {"2060 PRINT LOF(1)", "LOF"},
      {"2060 DIR", "DIR"},
      {"2060 KILLS=0", ""},
      {"2060 SAVED=1:LOADER$=\"X\"", ""},
      {"2060 PRINT \"SAVE\"", ""},
      {"2060 REM WRITE", ""},
      {"2060 A=ASC(B$)", ""},
  };
  for (const need_case& c : cases) {
    for (basic_dialect with : {basic_dialect::disk, basic_dialect::coco3}) {
      EXPECT_EQ(std::string(disk_keyword_in(c.typed, with).value_or("")), c.keyword) << c.typed;
    }
  }
  // A CoCo 3 keyword is no Disk BASIC's, and LOCATE no LOC.
  EXPECT_EQ(disk_keyword_in("2060 LOCATE 1,2:WIDTH 40", basic_dialect::coco3), std::nullopt);
  EXPECT_EQ(std::string(disk_keyword_in("2060 LOCATE 1,2", basic_dialect::disk).value_or("")), "LOC");
}

TEST(StoredProgram, ANameBasicReadsAsAKeywordIsToldByItsLettersAndTheKeyword) {
  struct name_case {
    const char* typed;
    basic_dialect basic;
    const char* name;     // empty where BASIC reads the line as meant
    const char* keyword;
  };
  const basic_dialect disk = basic_dialect::disk;
  const basic_dialect coco3 = basic_dialect::coco3;
  const name_case cases[] = {
      {"2060 FORT=1", disk, "FORT", "FOR"},
      {"2060 TOTAL=TOTAL+1", disk, "TOTAL", "TO"},
      {"2060 A=1:FORM$=\"X\"", disk, "FORM$", "FOR"},
      {"2060 IF A THEN ONE=1", disk, "ONE", "ON"},
      {"2060 KILLS=0", disk, "KILLS", "KILL"},
      {"2060 KILLS=0", basic_dialect::extended, "", ""},
      {"2060 CMPX=1", coco3, "CMPX", "CMP"},
      {"2060 HCOLOR=3", coco3, "HCOLOR", "HCOLOR"},
      {"2060 ERNO=2", coco3, "ERNO", "ERNO"},
      {"2060 CMPX=1:HCOLOR=3", disk, "", ""},
      {"2060 CMP(ASC(\":\"))=1", coco3, "CMP", "CMP"},
      // Keywords that stand right before a name and = as meant.
      {"2060 FORI=1TO9:NEXT", disk, "", ""},
      {"2060 LETTER=1", disk, "", ""},
      {"2060 IFA=1THEN100", disk, "", ""},
      {"2060 IFA=1GOTO100", disk, "", ""},
      {"2060 PRINTA=1", disk, "", ""},
      {"2060 ?A=1", disk, "", ""},
      {"2060 DEFFNA(X)=X*2", disk, "", ""},
      {"2060 MID$(A$,2)=\"X\"", disk, "", ""},
      {"2060 TIMER=0", disk, "", ""},
      {"2060 IF A=1 THEN 10 ELSEA=2", disk, "", ""},
      {"2060 ONX=1GOTO10,20", disk, "", ""},
      // A space after the keyword, text, and plain names.
      {"2060 FOR T=1", disk, "", ""},
      {"2060 PRINT \"FORT=1\"", disk, "", ""},
      {"2060 REM FORT=1", disk, "", ""},
      {"2060 A=FORT", disk, "", ""},
      {"2060 XFOR=1:LAND=2", disk, "", ""},
  };
  for (const name_case& c : cases) {
    std::optional<keyword_in_name> found = keyword_in_name_of(c.typed, c.basic);
    EXPECT_EQ(found ? found->name : "", c.name) << c.typed;
    EXPECT_EQ(found ? std::string(found->keyword) : "", c.keyword) << c.typed;
  }
}
