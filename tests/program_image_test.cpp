/*
 * Tests how S-record data records become one program image. `place_record` adds each record's
 * bytes to an `image_builder` in any order. `finish_image` then joins them into a single block
 * that starts at the lowest address, fills space no record covers with zeros and lists it as gaps.
 * It throws `conversion_error` when bytes are placed twice or when the block needs more DATA lines
 * than fit. The helpers build records, place them in the order given, and turn a thrown error into
 * "line: message" text.
 */
#include "program_image.hpp"

#include "diagnostic.hpp"
#include "format.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// The cast wraps each value at 256: counting(250, 8) ends 254, 255, 0, 1.
bytes counting(std::uint8_t first, std::size_t count) {
  bytes data(count);
  for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<std::uint8_t>(first + i);
  return data;
}

// The type defaults to '1', as in S1 records; the tests pass '2' and '3' for 24-bit and 32-bit
// addresses.
srecord data_record(long long line, std::uint32_t address, bytes data, char type = '1') {
  srecord record;
  record.type = type;
  record.line = line;
  record.address = address;
  record.data = std::move(data);
  return record;
}

// The records placed in the order given.
image_builder placed(const std::vector<srecord>& records) {
  image_builder builder;
  for (const srecord& record : records) place_record(builder, mark_of(record), record.data);
  return builder;
}

// The finished image is discarded; only a thrown error's place and message matter, and "no
// failure" when nothing is thrown.
std::string failure_of(const std::vector<srecord>& records) {
  try {
    finish_image(placed(records));
  } catch (const conversion_error& error) {
    return place_label(error.place) + ": " + error.message;
  }
  return "no failure";
}

bytes concatenated(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

TEST(ProgramImage, RecordsInAnyOrderMakeTheSameBlock) {
  // lwasm's layout: 4 bytes up to the first 16-byte boundary, then 16s.
  const std::vector<srecord> in_order = {
      data_record(2, 0x37AC, counting(0, 4)), data_record(3, 0x37B0, counting(4, 16)),
      data_record(4, 0x37C0, counting(20, 16)), data_record(5, 0x37D0, counting(36, 3))};
  // Three orders: as given, reversed, and with the first and third records swapped.
  std::vector<std::vector<srecord>> orders = {in_order, in_order, in_order};
  std::reverse(orders[1].begin(), orders[1].end());
  std::swap(orders[2][0], orders[2][2]);
  for (const std::vector<srecord>& order : orders) {
    program_image image = finish_image(placed(order));
    EXPECT_EQ(image.bytes, counting(0, 39));
    EXPECT_EQ(image.first.address, 0x37ACu);
    EXPECT_EQ(image.first.place.line, 2) << "the record at the lowest address, wherever it stands";
    EXPECT_TRUE(image.gaps.empty());
  }
}

TEST(ProgramImage, SpaceNoRecordFillsBecomesZerosAndIsNamed) {
  // lwasm's RMB 20 after 6 bytes, then a second gap of 3 further up; the
  // records come out of order, and records without bytes take no space.
  const std::vector<srecord> records = {
      data_record(2, 0x37AC, {1, 2, 3, 4}), data_record(3, 0x0000, {}),
      data_record(4, 0x37C6, {7, 7}), data_record(5, 0x37B0, {5, 6}),
      data_record(6, 0x37CB, {9}), data_record(7, 0xFFFF, {})};
  program_image image = finish_image(placed(records));
  // The first gap runs from $37AC+6 = $37B2 up to $37C6 (20 bytes), the second from $37C6+2 =
  // $37C8 up to $37CB (3 bytes); the empty records at $0000 and $FFFF do not widen the block.
  EXPECT_EQ(image.bytes, concatenated({{1, 2, 3, 4, 5, 6}, bytes(20, 0), {7, 7}, bytes(3, 0), {9}}));
  ASSERT_EQ(image.gaps.size(), 2u);
  EXPECT_EQ(image.gaps[0].address, 0x37B2u);
  EXPECT_EQ(image.gaps[0].size, 20u);
  EXPECT_EQ(image.gaps[0].next.place.line, 4);
  EXPECT_EQ(image.gaps[1].address, 0x37C8u);
  EXPECT_EQ(image.gaps[1].size, 3u);
  EXPECT_EQ(image.gaps[1].next.place.line, 6);
  EXPECT_EQ(gap_bytes(image.gaps), 23u);
}

TEST(ProgramImage, BytesPlacedTwiceAreRefusedByTheRecordThatPlacesThemAgain) {
  const srecord first = data_record(1, 0x37AC, counting(0, 32));  // $37AC-$37CB
  struct overlap_case {
    const char* name;
    std::vector<srecord> records;
    const char* message;
  };
  // The later record is blamed, and the overlapping range is given. For example, $37A0 plus 14
  // bytes ends at $37AD, so only $37AC-$37AD clash. Addresses wider than 16 bits print as six hex
  // digits.
  const std::vector<overlap_case> cases = {
      {"the same record twice", {first, data_record(2, 0x37AC, counting(0, 32))},
       "2: bytes $37AC-$37CB are placed twice, here and on line 1: move the ORG that goes back "
       "over them"},
      {"the last byte again", {first, data_record(2, 0x37CB, {1, 2})},
       "2: byte $37CB is placed twice, here and on line 1: move the ORG that goes back over them"},
      {"running into a record above",
       {first, data_record(2, 0x3800, {1}), data_record(3, 0x37F0, counting(0, 32))},
       "3: byte $3800 is placed twice, here and on line 2: move the ORG that goes back over them"},
      {"below, running into the first", {first, data_record(2, 0x37A0, counting(0, 14))},
       "2: bytes $37AC-$37AD are placed twice, here and on line 1: move the ORG that goes back "
       "over them"},
      {"24-bit addresses", {data_record(1, 0x0137AC, {1, 2}, '2'), data_record(2, 0x0137AD, {3}, '2')},
       "2: byte $0137AD is placed twice, here and on line 1: move the ORG that goes back over "
       "them"},
  };
  for (const overlap_case& c : cases) EXPECT_EQ(failure_of(c.records), c.message) << c.name;
  // Records that only touch are one block.
  EXPECT_EQ(failure_of({first, data_record(2, 0x37CC, {1}), data_record(3, 0x37AB, {2})}), "no failure");
}

TEST(ProgramImage, ABlockPastTheDataLineLimitIsRefusedSayingHowMuchIsGap) {
  const std::uint32_t start = LOAD_ADDRESS;
  auto program = [&](std::size_t size) { return data_record(1, start, bytes(size, 1)); };
  EXPECT_EQ(finish_image(placed({program(MAX_PROGRAM_BYTES)})).bytes.size(), 6368u);
  EXPECT_EQ(failure_of({program(MAX_PROGRAM_BYTES + 1)}),
            "0: program of 6369 bytes needs 200 DATA lines; only 199 fit (6368 bytes): make it "
            "smaller");
  // The last byte of 6368 lands exactly on the limit, gap and all.
  EXPECT_EQ(failure_of({program(10), data_record(2, start + MAX_PROGRAM_BYTES - 1, {2})}), "no failure");
  // The block spans 6369 bytes but holds only 11, so 6358 are gap, and the advice changes to
  // closing the gaps.
  EXPECT_EQ(failure_of({program(10), data_record(2, start + MAX_PROGRAM_BYTES, {2})}),
            "0: program of 6369 bytes (6358 of them gaps) needs 200 DATA lines; only 199 fit "
            "(6368 bytes): close the gaps");
  // A second ORG far up, and S3 addresses as far apart as they go.
  EXPECT_EQ(failure_of({program(100), data_record(2, 0xC000, {0x39})}),
            "0: program of 34901 bytes (34800 of them gaps) needs 1091 DATA lines; only 199 fit "
            "(6368 bytes): close the gaps");
  // The span of $00000000-$FFFFFFFF is 2^32 bytes, or 134217728 lines of 32, so the size is
  // counted past the 32-bit range.
  EXPECT_EQ(failure_of({data_record(1, 0, {1}, '3'), data_record(2, 0xFFFFFFFF, {2}, '3')}),
            "0: program of 4294967296 bytes (4294967294 of them gaps) needs 134217728 DATA "
            "lines; only 199 fit (6368 bytes): close the gaps");
}

TEST(ProgramImage, BytesPastTheLimitAreCountedButNotHeld) {
  image_builder builder;
  // Ten times the limit in contiguous 32-byte records. The held bytes and pieces must never pass
  // the limit, while `bytes_read` still counts every byte.
  for (std::uint32_t i = 0; i < 10 * MAX_DATA_LINES; ++i) {
    srecord record = data_record(i + 1, LOAD_ADDRESS + 32 * i, bytes(32, 1));
    place_record(builder, mark_of(record), record.data);
    ASSERT_LE(builder.held.size(), static_cast<std::size_t>(MAX_PROGRAM_BYTES)) << "record " << i;
    ASSERT_LE(builder.pieces.size(), static_cast<std::size_t>(MAX_DATA_LINES)) << "record " << i;
  }
  EXPECT_FALSE(builder.holding);
  EXPECT_EQ(builder.bytes_read, 10u * MAX_PROGRAM_BYTES);
}
