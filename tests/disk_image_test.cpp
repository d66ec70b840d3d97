// The Disk BASIC disk read back as LOAD reads it, by a reader of the tests'
// own written from the disk facts (tests/data/basic/README.md), and held to
// the disks the ROM's own SAVE "LINE" wrote.
#include "disk_image.hpp"

#include "format.hpp"
#include "stored_program.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

unsigned byte_at(const std::string& bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

std::size_t sector_at(int track, int sector) { return static_cast<std::size_t>((track * 18 + sector - 1) * 256); }

// Granule g: track g / 2, one further from 34 on; sectors 1-9 or 10-18.
std::size_t granule_at(unsigned granule) {
  return sector_at(static_cast<int>(granule / 2 + (granule >= 34 ? 1 : 0)), granule % 2 == 0 ? 1 : 10);
}

struct read_disk {
  std::string file;                 // the file's bytes, as LOAD reads them
  std::vector<unsigned> granules;   // in the order the allocation table chains them
  std::size_t last_sector = 0;      // where the file's last sector is
  std::size_t bytes_in_last = 0;
  std::string problem;
};

// LINE.BAS from the directory's first entry, its granules followed through
// the allocation table (T17 S2) to the one marked last.
read_disk read_line_bas(const std::string& disk) {
  read_disk read;
  if (disk.size() != 161280) return {"", {}, 0, 0, "not 161280 bytes"};
  const std::size_t table = sector_at(17, 2);
  const std::string entry = disk.substr(sector_at(17, 3), 32);
  if (entry.substr(0, 11) != "LINE    BAS" || entry[11] != 0 || entry[12] != 0 ||
      entry.substr(16) != std::string(16, '\0')) {
    return {"", {}, 0, 0, "the first directory entry is not LINE.BAS, BASIC, tokenized"};
  }
  read.bytes_in_last = byte_at(entry, 14) * 256 + byte_at(entry, 15);
  for (unsigned granule = byte_at(entry, 13);; granule = byte_at(disk, table + granule)) {
    if (granule >= 68 || read.granules.size() > 68) return {"", {}, 0, 0, "a broken granule chain"};
    read.granules.push_back(granule);
    unsigned next = byte_at(disk, table + granule);
    if (next < 0xC0) {
      read.file += disk.substr(granule_at(granule), 9 * 256);
      continue;
    }
    unsigned sectors = next - 0xC0;
    if (sectors < 1 || sectors > 9 || read.bytes_in_last > 255) return {"", {}, 0, 0, "a bad last granule"};
    read.file += disk.substr(granule_at(granule), (sectors - 1) * 256 + read.bytes_in_last);
    read.last_sector = granule_at(granule) + (sectors - 1) * 256;
    break;
  }
  for (std::size_t at = table + 68; at < table + 256; ++at) {
    if (disk[at] != 0) read.problem = "the allocation table is not 0 past its 68 granules";
  }
  return read;
}

// The program the file holds: after $FF and its length, exactly that many
// bytes.
std::string program_in(const std::string& file) {
  if (file.size() < 3 || byte_at(file, 0) != 0xFF) return "(not a tokenized file)";
  std::size_t length = byte_at(file, 1) * 256 + byte_at(file, 2);
  return file.size() == length + 3 ? file.substr(3) : "(length " + std::to_string(length) + " is not the file's)";
}

const std::string EXAMPLE_PROGRAM = read_file(fs::path(EXAMPLES_DIR) / "line.bas") + "2060 EXEC 14252\r\n";

// The disk SAVE "LINE" wrote of text typed in from start, where this disk
// is not the ROM's: the unused tail of the file's last sector, left over
// from the ROM's buffer, which pokeloader writes as 0.
void expect_saved_disk(const std::string& text, int start, const std::string& fixture) {
  const std::string disk = disk_image(stored_program(text, basic_dialect::disk, start));
  const std::string saved = read_file(fs::path(TEST_DATA_DIR) / "basic" / fixture);
  read_disk read = read_line_bas(disk);
  ASSERT_EQ(read.problem, "") << fixture;
  ASSERT_EQ(disk.size(), saved.size()) << fixture;
  for (std::size_t at = 0; at < disk.size(); ++at) {
    bool tail = at >= read.last_sector + read.bytes_in_last && at < read.last_sector + 256;
    if (tail) {
      EXPECT_EQ(disk[at], '\0') << fixture << " at " << at;
    } else if (disk[at] != saved[at]) {
      ADD_FAILURE() << fixture << ": byte " << at << " is " << byte_at(disk, at) << ", SAVE wrote " << byte_at(saved, at);
      return;
    }
  }
}

}  // namespace

TEST(DiskImage, EqualsTheDisksTheRomsSaveWrote) {
  // The example with 2060 EXEC 14252: 287 bytes in one granule.
  expect_saved_disk(EXAMPLE_PROGRAM, DISK_PROGRAM_START, "example-line.dsk");
  // The 2000-byte loader, typed after PCLEAR 1: 7638 bytes in four.
  expect_saved_disk(read_file(fs::path(TEST_DATA_DIR) / "cassette" / "random-2000-line.bas"), 5121,
                    "example-random-2000.dsk");
}

TEST(DiskImage, ReadsBackAsTheStoredProgramWhateverItsLength) {
  struct disk_case {
    const char* name;
    std::string stored;
    std::vector<unsigned> granules;
    std::size_t bytes_in_last;
  };
  const std::vector<disk_case> cases = {
      {"the example", stored_program(EXAMPLE_PROGRAM, basic_dialect::disk, DISK_PROGRAM_START), {32}, 31},
      // A file that fills its sectors takes one more, empty: 512 bytes take
      // 3 sectors, one granule's 2304 bytes 2 granules.
      {"two sectors exactly", std::string(509, '\x01'), {32}, 0},
      {"one granule exactly", std::string(2301, '\x02'), {32, 33}, 0},
      {"one byte less", std::string(2300, '\x03'), {32}, 255},
      {"over three granules", std::string(3 * 2304 + 100, '\x80'), {32, 33, 34, 35}, 103},
      // The largest program LOAD takes, after PCLEAR 1.
      {"twelve granules", std::string(27383, '\x7F'), {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}, 250},
  };
  for (const disk_case& c : cases) {
    read_disk read = read_line_bas(disk_image(c.stored));
    EXPECT_EQ(read.problem, "") << c.name;
    EXPECT_EQ(read.granules, c.granules) << c.name;
    EXPECT_EQ(read.bytes_in_last, c.bytes_in_last) << c.name;
    EXPECT_EQ(program_in(read.file), c.stored) << c.name;
  }
}

TEST(DiskImage, AllButTheFileIsAsFormatted) {
  // Every byte the file, its allocation table and its directory entry do
  // not take is as DSKINI left it.
  const std::string disk = disk_image(std::string(3000, '\x01'));
  const std::string blank = read_file(fs::path(TEST_DATA_DIR) / "basic" / "blank.dsk");
  std::vector<std::pair<std::size_t, std::size_t>> used = {
      {granule_at(32), 9 * 256}, {granule_at(33), 3 * 256}, {sector_at(17, 2), 256}, {sector_at(17, 3), 32}};
  for (std::size_t at = 0; at < disk.size(); ++at) {
    bool in_use = false;
    for (auto [from, size] : used) in_use = in_use || (at >= from && at < from + size);
    if (!in_use && disk[at] != blank[at]) {
      ADD_FAILURE() << "byte " << at << " changed";
      return;
    }
  }
}
