/*
 * Checks the S-record reader by wrapping text in an istringstream and record_input, then calling
 * read_record until it returns false, with each call filling one srecord. read_all reduces the
 * line number, type, address and data of every record to one summary string, so each table row
 * compares against a single expected text. failure_of catches the conversion_error the reader
 * throws and renders its place and message the way a user would see them. The cases cover every
 * kind of line end, blank and padded lines, Ctrl-Z, records straddling read blocks, malformed
 * input and the stored checksum.
 */
#include "record_reader.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "<line>:S<type>@<address>:<data>" for each record, space separated.
std::string read_all(const std::string& text) {
  std::istringstream stream(text);
  record_input input{stream};
  // One srecord is reused for every call. The S5 case after an S0 with data expects an empty data
  // field, so each successful read replaces the previous record's bytes.
  srecord record;
  std::string summary;
  while (read_record(input, record)) {
    // There is room for a line number and an eight-digit address. %04X pads short addresses to
    // four digits but prints more when needed, so S2 address 0x0137AC shows as 137AC.
    char head[32];
    std::snprintf(head, sizeof head, "%lld:S%c@%04X:", record.line, record.type,
                  static_cast<unsigned>(record.address));
    // Only records after the first get a leading space, so empty text, or text with only blank
    // lines, yields an empty summary.
    if (!summary.empty()) summary += ' ';
    summary += head;
    for (std::uint8_t byte : record.data) {
      char pair[3];
      // Each byte becomes two upper-case hex digits plus the terminating null. A record without
      // data adds nothing after its colon, as in 2:S5@0001:.
      std::snprintf(pair, sizeof pair, "%02X", byte);
      summary += pair;
    }
  }
  return summary;
}

// Returns the first failure as place label and message, or "no failure" when every record reads.
// Exceptions of other types propagate and fail the test.
std::string failure_of(const std::string& text) {
  try {
    read_all(text);
  } catch (const conversion_error& error) {
    return place_label(error.place) + ": " + error.message;
  }
  return "no failure";
}

// Joins times copies of piece; zero or a negative count gives an empty string.
std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// One table row: name is printed when the row fails, text is fed to the reader, and expected is
// the read_all summary or the failure_of text.
struct reader_case {
  const char* name;
  std::string text;
  std::string expected;
};

// B's address follows A's two data bytes, so together the two records cover three consecutive
// bytes from $37AC.
const std::string A = s_record('1', 0x37AC, {0x8E, 0x04});  // S10537AC8E04..
const std::string B = s_record('1', 0x37AE, {0x00});

}  // namespace

TEST(RecordReader, ReadsEachRecordByItsOwnFields) {
  const std::vector<reader_case> cases = {
      {"CR LF line ends", A + "\r\n" + B + "\r\n", "1:S1@37AC:8E04 2:S1@37AE:00"},
      {"LF line ends", A + "\n" + B + "\n", "1:S1@37AC:8E04 2:S1@37AE:00"},
      {"CR line ends", A + "\r" + B + "\r", "1:S1@37AC:8E04 2:S1@37AE:00"},
      {"no line end at the end", A + "\r\n" + B, "1:S1@37AC:8E04 2:S1@37AE:00"},
      {"blank lines, spaces and tabs before and between",
       "\r\n \t\n\r" + A + "\r\n\r\n\t  \r\n" + B, "4:S1@37AC:8E04 7:S1@37AE:00"},
      {"spaces and tabs after the checksum", A + " \t \r\n" + B + "  ",
       "1:S1@37AC:8E04 2:S1@37AE:00"},
      {"lower case hex", "S10537ac8e04f5\n", "1:S1@37AC:8E04"},
      {"a wrong checksum is read, not judged", "S10537AC8E0400\n", "1:S1@37AC:8E04"},
      {"24 and 32 bit addresses", s_record('2', 0x0137AC, {1}) + "\n" +
                                      s_record('3', 0x800137AC, {2, 3}),
       "1:S2@137AC:01 2:S3@800137AC:0203"},
      {"records without program bytes are read as records",
       s_record('0', 0, {'H', 'D', 'R'}) + "\n" + s_record('5', 1, {}) + "\n" +
           s_record('9', 0x37AC, {}),
       "1:S0@0000:484452 2:S5@0001: 3:S9@37AC:"},
      {"a record with no data bytes", s_record('1', 0x37AC, {}), "1:S1@37AC:"},
      {"the largest record", s_record('1', 0, std::vector<std::uint8_t>(252, 0xAB)),
       "1:S1@0000:" + repeated("AB", 252)},
      {"records that end at the top of the address space",
       s_record('1', 0xFFF0, std::vector<std::uint8_t>(16, 1)) + "\n" + s_record('3', 0xFFFFFFFF, {2}),
       "1:S1@FFF0:" + repeated("01", 16) + " 2:S3@FFFFFFFF:02"},
      {"Ctrl-Z ends the text", A + "\r\n\x1A" + "garbage", "1:S1@37AC:8E04"},
      {"Ctrl-Z right after a checksum, more than a read block after it",
       A + "\x1A" + std::string(5000, '\xFF') + "\r\n" + B, "1:S1@37AC:8E04"},
      {"vertical tab and form feed between records", A + "\v\f\r\n\f" + B + "\v",
       "1:S1@37AC:8E04 2:S1@37AE:00"},
      {"a CR LF split across two read blocks",
       std::string(4095 - A.size(), ' ') + A + "\r\n" + B, "1:S1@37AC:8E04 2:S1@37AE:00"},
      // Text converted to CR LF twice: CR CR LF is one line end.
      {"CR CR LF line ends", A + "\r\r\n" + B + "\r\r\n" + A, "1:S1@37AC:8E04 2:S1@37AE:00 3:S1@37AC:8E04"},
      {"CR CR LF split after its first CR", std::string(4095 - A.size(), ' ') + A + "\r\r\n" + B,
       "1:S1@37AC:8E04 2:S1@37AE:00"},
      {"CR CR LF split after its second CR", std::string(4094 - A.size(), ' ') + A + "\r\r\n" + B,
       "1:S1@37AC:8E04 2:S1@37AE:00"},
      {"CR CR without LF: a blank line between", A + "\r\r" + B, "1:S1@37AC:8E04 3:S1@37AE:00"},
      {"CR CR at the very end", A + "\r\r", "1:S1@37AC:8E04"},
      {"an S6 record", s_record('6', 0x010203, {}) + "\n", "1:S6@10203:"},
      {"empty text", "", ""},
      {"only blank lines", "\r\n\r\n \n", ""},
  };
  // The split cases pad A with 4095 - A.size() spaces, so A's CR is the last byte of the first
  // 4096-byte block and its LF the first byte of the next. After a Ctrl-Z nothing more is read, so
  // neither the 5000 0xFF bytes nor B reach the reader's checks.
  for (const reader_case& c : cases) {
    EXPECT_EQ(read_all(c.text), c.expected) << c.name;
  }
}

TEST(RecordReader, RejectsMalformedRecordsNamingLineAndWhatWasFound) {
  const std::vector<reader_case> cases = {
      {"Intel HEX", ":0300300002337A1E\r\n",
       "1: a line of Intel HEX, not a Motorola S-record: set the assembler to write S-records (S19)"},
      {"Intel HEX after S-records", A + "\r\n:00000001FF\r\n",
       "2: a line of Intel HEX, not a Motorola S-record: set the assembler to write S-records (S19)"},
      {"a listing", "37AC 8E 04 00\n", "1: expected a record starting with 'S', found '3': remove the line, or assemble again"},
      {"text in parentheses", "(C) 2026\n", "1: expected a record starting with 'S', found '(': remove the line, or "
                                            "assemble again"},
      {"after lines ending in CR CR LF", A + "\r\r\n" + B + "\r\r\n" + "S10537AC8E\r\r\n",
       "3: record is shorter than its byte count $05 says: the line was cut; assemble again, or mend it"},
      {"lower case start", "s10537AC8E04F5\n", "1: expected a record starting with 'S', found 's': remove the line, or assemble again"},
      {"control character", A + "\r\n\r\n\x01", "3: expected a record starting with 'S', found '\\x01': remove the line, or assemble again"},
      {"unknown type", A + "\n" + "S4030000FC\n", "2: unknown record type \"S4\": check the assembler's output format, and assemble again"},
      {"space after S", "S 0537AC8E04F5\n", "1: unknown record type \"S \": check the assembler's output format, and assemble again"},
      {"line ends after S", "\r\rS\r\n", "3: record ends after 'S': the line was cut; assemble again"},
      {"line ends in the byte count", "S1\n", "1: record ends before its byte count: the line was cut; assemble again"},
      {"byte count below address and checksum", "S1020000\n",
       "1: byte count $02 is too small for an S1 record, which needs at least $03: the file is damaged; assemble again"},
      {"byte count of nothing", "S100FF\n",
       "1: byte count $00 is too small for an S1 record, which needs at least $03: the file is damaged; assemble again"},
      {"32-bit byte count too small", "S3040000000000\n",
       "1: byte count $04 is too small for an S3 record, which needs at least $05: the file is damaged; assemble again"},
      {"non-hex data", "S10537AC8G04F5\n", "1: expected two hex digits for the data, found \"8G\": assemble again, or mend the line"},
      {"sign", "S10537AC-104F5\n", "1: expected two hex digits for the data, found \"-1\": assemble again, or mend the line"},
      {"0x prefix", "S10537AC0x04F5\n", "1: expected two hex digits for the data, found \"0x\": assemble again, or mend the line"},
      {"space inside the address", "S105 7AC8E04F5\n",
       "1: expected two hex digits for the address, found \" 7\": assemble again, or mend the line"},
      {"bad byte count", "S1Z537AC8E04F5\n",
       "1: expected two hex digits for the byte count, found \"Z5\": assemble again, or mend the line"},
      {"bad checksum digits", "S10537AC8E04G5\n",
       "1: expected two hex digits for the checksum, found \"G5\": assemble again, or mend the line"},
      {"truncated line", A + "\r\n" + "S10537AC8E\r\n", "2: record is shorter than its byte count $05 says: the line was cut; assemble again, or mend it"},
      {"cut short before an LF, a line after it", "S10537AC8E\n" + B + "\n",
       "1: record is shorter than its byte count $05 says: the line was cut; assemble again, or mend it"},
      {"cut short before a CR, a line after it", "S10537AC8E\r" + B + "\r",
       "1: record is shorter than its byte count $05 says: the line was cut; assemble again, or mend it"},
      {"half a pair", "S10537AC8E0\r\n", "1: record is shorter than its byte count $05 says: the line was cut; assemble again, or mend it"},
      {"truncated at the end of the text", "S10537AC8E04", "1: record is shorter than its byte count $05 says: the line was cut; assemble again, or mend it"},
      {"longer than its byte count", "S10537AC8E04F5F5\n", "1: record is longer than its byte count $05 says: lines were joined; assemble again, or mend it"},
      {"junk after the checksum", "S10537AC8E04F5;\n", "1: unexpected ';' after the checksum: remove it"},
      {"two records on one line", A + B + "\n", "1: unexpected 'S' after the checksum: remove it"},
      // Bytes of 0x80 and above must never pass for the end of the text.
      {"0xFF between records", A + "\r\n\xFF" + B, "2: expected a record starting with 'S', found '\\xFF': remove the line, or assemble again"},
      {"0x80 between records", A + "\r\n\x80", "2: expected a record starting with 'S', found '\\x80': remove the line, or assemble again"},
      {"DEL between records", A + "\r\n\x7F", "2: expected a record starting with 'S', found '\\x7F': remove the line, or assemble again"},
      {"DEL inside a record", "S10537AC8E\x7F" "4F5\n",
       "1: expected two hex digits for the data, found \"\\x7F4\": assemble again, or mend the line"},
      {"0xFF inside a record", "S10537AC\xFF" "E04F5\n",
       "1: expected two hex digits for the data, found \"\\xFFE\": assemble again, or mend the line"},
      {"S1 record past $FFFF", s_record('1', 0xFFF0, std::vector<std::uint8_t>(32, 1)),
       "1: record at $FFF0 with 32 bytes runs past $FFFF, the top of its address space: check the ORG"},
      {"S2 record past $FFFFFF", s_record('2', 0xFFFFFF, {1, 2}),
       "1: record at $FFFFFF with 2 bytes runs past $FFFFFF, the top of its address space: check the ORG"},
      {"S3 record past $FFFFFFFF", s_record('3', 0xFFFFFFF0, std::vector<std::uint8_t>(17, 1)),
       "1: record at $FFFFFFF0 with 17 bytes runs past $FFFFFFFF, the top of its address space: check the ORG"},
  };
  // EXPECT_EQ rather than ASSERT_EQ, so every malformed case is reported in one run.
  for (const reader_case& c : cases) {
    EXPECT_EQ(failure_of(c.text), c.expected) << c.name;
  }
}

TEST(RecordReader, KeepsTheChecksumAndKnowsWhatItShouldBe) {
  // Lines objcopy wrote, with 16, 24 and 32-bit addresses: every byte of the
  // byte count, address and data counts, the checksum itself does not.
  const char* const right[] = {
      "S00800004D2E4F555484",           "S107380CC5D07D7032",
      "S20C0137AC4142434445464748EB",   "S30D000137AC4142434445464748EA",
      "S8040137AC17",                   "S705000137AC16",
      "S90337AC19",
  };
  // The stored checksum of each well-formed line must equal what expected_checksum computes from
  // its fields, across all three address widths and the header and start-address records.
  for (const char* line : right) {
    std::istringstream stream(line);
    record_input input{stream};
    srecord record;
    ASSERT_TRUE(read_record(input, record)) << line;
    EXPECT_EQ(record.checksum, expected_checksum(record)) << line;
  }
  // This line's last byte is one above the right checksum. It is still read and keeps $EC as
  // given, while expected_checksum reports the $EB its fields call for.
  std::istringstream stream("S20C0137AC4142434445464748EC");
  record_input input{stream};
  srecord record;
  ASSERT_TRUE(read_record(input, record));
  EXPECT_EQ(record.checksum, 0xEC);
  EXPECT_EQ(expected_checksum(record), 0xEB);
}

TEST(RecordReader, RecordsAcrossReadBlocksKeepTheirLines) {
  // Lines of 16 bytes, so records and line ends fall on each side of every
  // 4 KB block boundary, with a CR LF split across one of them.
  std::string text;
  std::string expected;
  // A is written 1000 times: every third line ends in a bare LF and the rest in CR LF, so line
  // starts drift against the block boundaries instead of repeating at one offset.
  for (int line = 1; line <= 1000; ++line) {
    text += A;
    text += line % 3 == 0 ? "\n" : "\r\n";
    if (line == 500) text += ' ';
    if (line > 1) expected += ' ';
    expected += std::to_string(line);
    expected += ":S1@37AC:8E04";
  }
  EXPECT_EQ(read_all(text), expected);
}
