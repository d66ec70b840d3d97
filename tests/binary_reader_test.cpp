// The CoCo's binary format is taken only when it parses to its very last
// byte: anything else that begins with $00 is refused, never taken for a
// program.
#include "binary_reader.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

std::string failure_of(const std::string& file) {
  std::string failure;
  convert_text(file, &failure);
  return failure;
}

}  // namespace

TEST(BinaryReader, TakesEverySegmentAndTheEntryPoint) {
  const std::string two_parts = binary_segment_of(0x37AC, {1, 2}) + binary_segment_of(0x37AE, {3});
  std::string loader;
  // An entry point of $0000 names none.
  EXPECT_EQ(messages_of(two_parts + binary_end(0), &loader), "");
  EXPECT_EQ(parse_loader(loader).values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(messages_of(two_parts + binary_end(0x37AE)),
            "byte 13: the program starts 2 bytes in, at $37AE: type EXEC 14252+2 to run it, not EXEC 14252\n");
  // Segments in any order, as records may come.
  EXPECT_EQ(messages_of(binary_segment_of(0x37AE, {3}) + binary_segment_of(0x37AC, {1, 2}) + binary_end(0x37AC),
                        &loader),
            "");
  EXPECT_EQ(parse_loader(loader).values, (std::vector<int>{1, 2, 3}));
  // A segment of $0A00 bytes starts "$00 $0A $00": NUL, LF, NUL, as
  // UTF-16 text would, but it is a program all the same.
  std::string program = binary_segment_of(0x37AC, bytes(0x0A00, 1)) + binary_end(0x37AC);
  ASSERT_EQ(program.substr(0, 4), std::string("\0\n\0\x37", 4));
  std::string failure;
  EXPECT_EQ(parse_loader(convert_text(program, &failure)).values.size(), 0x0A00u);
  EXPECT_EQ(failure, "");
}

TEST(BinaryReader, RefusesWhatDoesNotParseToTheEnd) {
  const std::string part = binary_segment_of(0x37AC, {0x39});  // 6 bytes
  const std::string end = binary_end(0x37AC);                  // 5 bytes
  struct damaged_case {
    const char* name;
    std::string file;
    std::string failure;
  };
  const std::vector<damaged_case> cases = {
      {"a segment running past the end of the file", part + binary_segment_of(0x37AD, {1, 2, 3}).substr(0, 7),
       "byte 6: the file ends inside this segment of 3 bytes: it was cut short; assemble again"},
      {"a header running past the end of the file", part + std::string("\0\0", 2),
       "byte 6: the file ends inside this segment's header: it was cut short; assemble again"},
      {"no end segment", part, "0: the file ends without its end segment ($FF): it was cut short; assemble again"},
      {"an end segment cut short", part + end.substr(0, 3),
       "byte 6: the file ends inside this segment's header: it was cut short; assemble again"},
      {"a byte after the end segment", part + end + std::string(1, '\0'),
       "byte 6: 1 byte follows the end segment: a damaged file, or two joined; assemble again"},
      {"a second program after the end", part + end + part + end,
       "byte 6: 11 bytes follow the end segment: a damaged file, or two joined; assemble again"},
      {"a length of 0", part + binary_segment_of(0x37AD, {}) + end,
       "byte 6: a segment of 0 bytes: the file is damaged; assemble again"},
      {"an address plus length past $FFFF", binary_segment_of(0xFFF0, bytes(17, 1)) + end,
       "byte 0: this segment of 17 bytes at $FFF0 runs past $FFFF, the top of memory: check the ORG"},
      {"neither a segment nor the end", part + "\x42" + end.substr(1),
       "byte 6: expected a segment ($00) or the end ($FF), found $42: the file is damaged; assemble again"},
      // Block types and addresses are shown at their full width, however
      // small.
      {"a block type of $01", part + "\x01" + end.substr(1),
       "byte 6: expected a segment ($00) or the end ($FF), found $01: the file is damaged; assemble again"},
      {"a block type of $0F", part + "\x0F" + end.substr(1),
       "byte 6: expected a segment ($00) or the end ($FF), found $0F: the file is damaged; assemble again"},
      {"a segment from $0100 past $FFFF", binary_segment_of(0x0100, bytes(0xFF01, 1)) + end,
       "byte 0: this segment of 65281 bytes at $0100 runs past $FFFF, the top of memory: check the ORG"},
      {"a segment from $000F past $FFFF", binary_segment_of(0x000F, bytes(0xFFF2, 1)) + end,
       "byte 0: this segment of 65522 bytes at $000F runs past $FFFF, the top of memory: check the ORG"},
      {"an end segment with a length", part + "\xFF" + std::string("\0\x01", 2) + "\x37\xAC",
       "byte 6: the end segment has length $0001, not $0000: the file is damaged; assemble again"},
      {"bytes placed twice", part + binary_segment_of(0x37AC, {1}) + end,
       "byte 6: byte $37AC is placed twice, here and at byte 0: move the ORG that goes back "
       "over them"},
      // Not starting with $00, it is no CoCo binary file at all.
      {"only the end", end,
       "0: a binary file, neither S-records nor a CoCo binary: assemble again to either (lwasm writes a CoCo "
       "binary by default)"},
  };
  for (const damaged_case& c : cases) {
    EXPECT_EQ(failure_of(c.file), c.failure) << c.name;
  }
  // A segment that fits up to $FFFF is fine; no segment at all is no program.
  EXPECT_EQ(failure_of(binary_segment_of(0xFFF0, bytes(16, 1)) + end), "");
}
