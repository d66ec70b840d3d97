// The Disk BASIC disk read back as LOAD reads it, by a reader of the tests'
// own written from the disk facts (tests/data/basic/README.md), and held to
// the disks the ROM's own SAVE "LINE" wrote: on a fresh disk, and over a
// disk that holds other files, where nothing but what SAVE changes may
// change. A disk Disk BASIC could not use is refused, naming what is wrong.
#include "disk_image.hpp"

#include "disk_save.hpp"
#include "format.hpp"
#include "stored_program.hpp"
#include "test_support.hpp"
#include "user_disk.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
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

const std::size_t TABLE = sector_at(17, 2);
std::size_t entry_at(int index) { return sector_at(17, 3) + static_cast<std::size_t>(index) * 32; }

std::string fixture(const std::string& name) { return read_file(fs::path(TEST_DATA_DIR) / "basic" / name); }

struct read_disk {
  int entry = -1;                   // the file's directory entry
  std::string file;                 // the file's bytes, as LOAD reads them
  std::vector<unsigned> granules;   // in the order the allocation table chains them
  std::size_t last_sector = 0;      // where the file's last sector is
  std::size_t bytes_in_last = 0;
  std::string problem;
};

// The file named (11 characters, padded) as Disk BASIC finds it: the
// directory searched from its first entry, killed ones passed over, up to
// the first never used; its granules followed through the allocation table
// (T17 S2) to the one marked last.
read_disk read_named(const std::string& disk, const std::string& name = "LINE    BAS") {
  read_disk read;
  if (disk.size() != 161280) return {-1, "", {}, 0, 0, "not 161280 bytes"};
  for (int index = 0; index < 72 && disk[entry_at(index)] != '\xFF'; ++index) {
    if (disk.compare(entry_at(index), 11, name) == 0) read.entry = index;
    if (read.entry >= 0) break;
  }
  if (read.entry < 0) return {-1, "", {}, 0, 0, "no " + name};
  const std::string entry = disk.substr(entry_at(read.entry), 32);
  read.bytes_in_last = byte_at(entry, 14) * 256 + byte_at(entry, 15);
  for (unsigned granule = byte_at(entry, 13);; granule = byte_at(disk, TABLE + granule)) {
    if (granule >= 68 || read.granules.size() > 68) return {-1, "", {}, 0, 0, "a broken granule chain"};
    read.granules.push_back(granule);
    unsigned next = byte_at(disk, TABLE + granule);
    if (next < 0xC0) {
      read.file += disk.substr(granule_at(granule), 9 * 256);
      continue;
    }
    unsigned sectors = next - 0xC0;
    if (sectors < 1 || sectors > 9 || read.bytes_in_last > 255) return {-1, "", {}, 0, 0, "a bad last granule"};
    read.file += disk.substr(granule_at(granule), (sectors - 1) * 256 + read.bytes_in_last);
    read.last_sector = granule_at(granule) + (sectors - 1) * 256;
    break;
  }
  for (std::size_t at = TABLE + 68; at < TABLE + 256; ++at) {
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

// ours holds LINE.BAS where the ROM saved it on saved, byte for byte but
// where the disks may differ: the unused tail of the file's last sector,
// left over from the ROM's buffer, which pokeloader writes as 0, and
// bytes 16-31 of its directory entry, where pokeloader's mark is.
void expect_same_disk(const std::string& ours, const std::string& saved, const std::string& context) {
  read_disk read = read_named(ours);
  ASSERT_EQ(read.problem, "") << context;
  ASSERT_EQ(ours.size(), saved.size()) << context;
  const std::size_t mark = entry_at(read.entry) + 16;
  EXPECT_EQ(ours.substr(mark, 8), "POKELOAD") << context;
  for (std::size_t at = 0; at < ours.size(); ++at) {
    bool tail = at >= read.last_sector + read.bytes_in_last && at < read.last_sector + 256;
    if (tail) {
      EXPECT_EQ(ours[at], '\0') << context << " at " << at;
    } else if (ours[at] != saved[at] && !(at >= mark && at < mark + 16)) {
      ADD_FAILURE() << context << ": byte " << at << " is " << byte_at(ours, at) << ", SAVE wrote "
                    << byte_at(saved, at);
      return;
    }
  }
}

// What SAVE "LINE" left on the disk: the stored program, links and all.
std::string saved_program(const std::string& disk) { return program_in(read_named(disk).file); }

}  // namespace

TEST(DiskImage, ANewDiskIsTheOneTheRomsSaveWroteOnAFreshDisk) {
  // The example with 2060 EXEC 14252: 287 bytes in one granule.
  expect_same_disk(disk_with_program(std::nullopt, stored_program(EXAMPLE_PROGRAM, basic_dialect::disk, 9729)),
                   fixture("example-line.dsk"), "example-line.dsk");
  // The 2000-byte loader, typed after PCLEAR 1: 7638 bytes in four.
  const std::string typed = read_file(fs::path(TEST_DATA_DIR) / "cassette" / "random-2000-line.bas");
  expect_same_disk(disk_with_program(std::nullopt, stored_program(typed, basic_dialect::disk, 5121)),
                   fixture("example-random-2000.dsk"), "example-random-2000.dsk");
}

TEST(DiskImage, SavedOverAUsersDiskOnlyWhatTheRomsSaveChangesChanges) {
  // LINE.BAS grows from granule 32 into 34, 35 and 36 round DONE.BAS on 33,
  // and shrinks from 32-35 to 32 beside DONE.BAS on 30, 31, 28, 29: freed
  // granules keep their bytes, DONE.BAS and its entry stay as they were.
  for (const char* pair : {"user-disk", "user-disk-shrink"}) {
    const std::string after = fixture(std::string(pair) + "-after.dsk");
    const std::string ours = saved_into(fixture(std::string(pair) + "-before.dsk"), saved_program(after));
    expect_same_disk(ours, after, pair);
  }
  EXPECT_EQ(read_named(fixture("user-disk-after.dsk")).granules, (std::vector<unsigned>{32, 34, 35, 36}));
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
    const std::string disk = disk_with_program(std::nullopt, c.stored);
    read_disk read = read_named(disk);
    EXPECT_EQ(read.problem, "") << c.name;
    EXPECT_EQ(read.granules, c.granules) << c.name;
    EXPECT_EQ(read.bytes_in_last, c.bytes_in_last) << c.name;
    EXPECT_EQ(program_in(read.file), c.stored) << c.name;
    // The library's own reader finds the same file.
    std::vector<disk_entry> files = files_on(disk);
    ASSERT_EQ(files.size(), 1u) << c.name;
    EXPECT_EQ(contents_of(disk, files[0]), read.file) << c.name;
  }
}

TEST(DiskImage, AllButTheFileIsAsFormatted) {
  // Every byte the file, its allocation table and its directory entry do
  // not take is as DSKINI left it.
  const std::string disk = disk_with_program(std::nullopt, std::string(3000, '\x01'));
  const std::string blank = fixture("blank.dsk");
  std::vector<std::pair<std::size_t, std::size_t>> used = {
      {granule_at(32), 9 * 256}, {granule_at(33), 3 * 256}, {TABLE, 256}, {entry_at(0), 32}};
  for (std::size_t at = 0; at < disk.size(); ++at) {
    bool in_use = false;
    for (auto [from, size] : used) in_use = in_use || (at >= from && at < from + size);
    if (!in_use && disk[at] != blank[at]) {
      ADD_FAILURE() << "byte " << at << " changed";
      return;
    }
  }
}

namespace {

// user-disk-before.dsk (LINE.BAS on 32 in entry 0, DONE.BAS on 33 in entry
// 1) with its bytes changed: (offset, byte) pairs.
std::string user_disk_with(const std::vector<std::pair<std::size_t, unsigned>>& changes) {
  std::string disk = fixture("user-disk-before.dsk");
  for (auto [at, byte] : changes) disk[at] = static_cast<char>(byte);
  return disk;
}

}  // namespace

TEST(DiskImage, ARunsDiskIsSaveLineSavemLineAndSaveFastOnABlankDisk) {
  // As the ROM's SAVE "LINE", SAVEM "LINE" and SAVE "FAST" leave a blank
  // disk, in that order: granules 32, 33 and 34, as its search gives them.
  std::string rom = fixture("blank.dsk");
  const std::string stored = stored_program(EXAMPLE_PROGRAM, basic_dialect::disk, DISK_PROGRAM_START);
  // FAST.BAS by hand: 1 LOADM"LINE" at 9729 ($2601), linked to 2060 EXEC
  // 14252 at 9742 ($260E), linked to the end at 9754 ($261A).
  const std::string fast("\x26\x0E\x00\x01\xD3M\"LINE\"\x00\x26\x1A\x08\x0C\xA2 14252\x00\x00\x00", 27);
  ASSERT_EQ(save_file(rom, {"LINE    ", "BAS", 0, 0, tokenized_file(stored)}), 0);
  ASSERT_EQ(save_file(rom, {"LINE    ", "BIN", 2, 0, line_bin_of(EXAMPLE_PROGRAM)}), 0);
  ASSERT_EQ(save_file(rom, {"FAST    ", "BAS", 0, 0, tokenized_file(fast)}), 0);
  const std::string run = disk_of_run(std::nullopt, EXAMPLE_PROGRAM);
  EXPECT_TRUE(run == rom);
  EXPECT_EQ(read_named(run).granules, std::vector<unsigned>{32});
  EXPECT_EQ(read_named(run, "LINE    BIN").granules, std::vector<unsigned>{33});
  EXPECT_EQ(read_named(run, "FAST    BAS").granules, std::vector<unsigned>{34});
  EXPECT_EQ(program_in(read_named(run, "FAST    BAS").file), fast);
}

TEST(DiskImage, TheNewLineBasTakesTheOldOnesEntryOrTheFirstFreeOne) {
  const std::string program = stored_program(EXAMPLE_PROGRAM, basic_dialect::disk, DISK_PROGRAM_START);
  struct entry_case {
    const char* what;
    std::string before;
    int entry;                       // LINE.BAS's entry afterwards
    std::vector<unsigned> granules;  // its granules
  };
  const std::vector<entry_case> cases = {
      // Entry 0 killed (LINE.BAS gone, granule 32 free): the first killed.
      {"no LINE.BAS, entry 0 killed", user_disk_with({{entry_at(0), 0x00}, {TABLE + 32, 0xFF}}), 0, {32}},
      // LINE.BAS in entry 1 on granule 33, behind a killed file: its own.
      {"LINE.BAS behind a killed entry",
       user_disk_with({{entry_at(0), 0x00}, {TABLE + 32, 0xFF}, {entry_at(1), 'L'}, {entry_at(1) + 1, 'I'},
                       {entry_at(1) + 2, 'N'}, {entry_at(1) + 3, 'E'}}),
       1, {32}},
      // No LINE.BAS, DONE.BAS alone: the first entry never used.
      {"no LINE.BAS, a never used entry", user_disk_with({{entry_at(0), 'X'}}), 2, {34}},
  };
  for (const entry_case& c : cases) {
    const std::string disk = saved_into(c.before, program);
    read_disk read = read_named(disk);
    EXPECT_EQ(read.entry, c.entry) << c.what;
    EXPECT_EQ(read.granules, c.granules) << c.what;
    EXPECT_EQ(program_in(read.file), program) << c.what;
    // Every other entry is as it was, a killed one too.
    for (int index = 0; index < 72; ++index) {
      if (index == c.entry) continue;
      EXPECT_EQ(disk.substr(entry_at(index), 32), c.before.substr(entry_at(index), 32)) << c.what << ": entry " << index;
    }
  }
}

TEST(DiskImage, TheGranuleSearchTurnsBackAtEitherEdgeOfTheDisk) {
  // BIG.DAT holds every granule but 2 and 66: a file of two granules takes
  // 2 first (the search from 32 reaches track 1 before track 33), then,
  // searching from 2, turns at the disk's lower edge and climbs to 66.
  std::string disk = blank_disk();
  std::vector<unsigned> taken;
  for (unsigned granule = 0; granule < 68; ++granule) {
    if (granule != 2 && granule != 66) taken.push_back(granule);
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    disk[TABLE + taken[i]] = static_cast<char>(i + 1 < taken.size() ? taken[i + 1] : 0xC9);
  }
  disk.replace(entry_at(0), 16, std::string("BIG     DAT\x01\x00\x00\x00\x80", 16));
  disk.replace(entry_at(0) + 16, 16, 16, '\0');
  ASSERT_EQ(save_file(disk, {"LINE    ", "BAS", 0, 0, std::string(3000, '\x01')}), 0);
  EXPECT_EQ(read_named(disk).granules, (std::vector<unsigned>{2, 66}));
  EXPECT_EQ(read_named(disk, "BIG     DAT").granules, taken);
}

TEST(DiskImage, TheMarkHoldsTheCrc32OfTheFileAsZipComputesIt) {
  // The check value of CRC-32 (as zip and PNG compute it) of "123456789"
  // is $CBF43926: every disk pokeloader saved carries it, so it must never
  // change.
  std::string disk = blank_disk();
  ASSERT_EQ(save_file(disk, {"LINE    ", "BAS", 0, 0, "123456789"}), 0);
  EXPECT_EQ(disk.substr(entry_at(0) + 16, 16), std::string("POKELOAD\xCB\xF4\x39\x26\x00\x00\x00\x09", 16));
}

TEST(DiskImage, AnotherFilesUnusedEntryBytesAreNeverTouched) {
  // Bytes 16-31 of DONE.BAS's entry, which the ROM keeps, hold $A0-$AF;
  // LINE.BAS is saved over, then killed.
  std::vector<std::pair<std::size_t, unsigned>> marks;
  for (unsigned i = 0; i < 16; ++i) marks.push_back({entry_at(1) + 16 + i, 0xA0 + i});
  std::string disk = saved_into(user_disk_with(marks), std::string(5000, '\x01'));
  kill_file(disk, "LINE    ", "BAS");
  for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(byte_at(disk, entry_at(1) + 16 + i), 0xA0 + i);
  // Killed as KILL does: the first byte of its entry, and its granules freed.
  EXPECT_EQ(byte_at(disk, entry_at(0)), 0x00u);
  for (unsigned granule : {32u, 34u, 35u}) EXPECT_EQ(byte_at(disk, TABLE + granule), 0xFFu) << granule;
  EXPECT_EQ(byte_at(disk, TABLE + 33), 0xC2u);
}

TEST(DiskImage, TheMarkTellsAFileAsPokeloaderSavedItFromAnyOther) {
  std::string disk = disk_with_program(std::nullopt, std::string(700, '\x01'));
  auto marked = [](const std::string& image) {
    std::vector<disk_entry> files = files_on(image);
    return carries_own_mark(image, *find_file(files, "LINE    ", "BAS"));
  };
  EXPECT_TRUE(marked(disk));
  // A byte of the file changed, even in its last sector.
  std::string changed = disk;
  changed[granule_at(32) + 3 + 650] = '\x02';
  EXPECT_FALSE(marked(changed));
  // The bytes a SAVE on the CoCo clears.
  std::string saved = disk;
  saved.replace(entry_at(0) + 16, 16, 16, '\0');
  EXPECT_FALSE(marked(saved));
  // The unused tail of the last sector is no part of the file.
  std::string tail = disk;
  tail[granule_at(32) + 2 * 256 + 255] = '\x55';
  EXPECT_TRUE(marked(tail));
}

TEST(DiskImage, ADiskDiskBasicCouldNotUseIsRefusedNamingWhatIsWrong) {
  const std::string damaged = ": move line.dsk away, or mend it on the CoCo";
  struct damaged_case {
    const char* what;
    std::string disk;
    std::string message;
  };
  const std::vector<damaged_case> cases = {
      {"40 tracks", std::string(184320, '\xFF'),
       "it is 184320 bytes, a 40-track disk, not the 35-track one-sided disk Disk BASIC formats (161280 bytes): "
       "move it away"},
      {"80 tracks", std::string(368640, '\xFF'),
       "it is 368640 bytes, an 80-track or double-sided disk, not the 35-track one-sided disk Disk BASIC formats "
       "(161280 bytes): move it away"},
      {"80 tracks, both sides", std::string(737280, '\xFF'),
       "it is 737280 bytes, an 80-track double-sided disk, not the 35-track one-sided disk Disk BASIC formats "
       "(161280 bytes): move it away"},
      {"one byte short", std::string(161279, '\xFF'),
       "it is 161279 bytes, not the 35-track one-sided disk Disk BASIC formats (161280 bytes): move it away"},
      {"empty", "", "it is 0 bytes, not the 35-track one-sided disk Disk BASIC formats (161280 bytes): move it away"},
      {"a granule's value past 67", user_disk_with({{TABLE + 40, 0x44}}),
       "granule 40 is $44 in the allocation table, which Disk BASIC cannot use" + damaged},
      {"a last granule of 10 sectors", user_disk_with({{TABLE + 33, 0xCA}}),
       "granule 33 is $CA in the allocation table, which Disk BASIC cannot use" + damaged},
      {"a value between", user_disk_with({{TABLE + 0, 0xBF}}),
       "granule 0 is $BF in the allocation table, which Disk BASIC cannot use" + damaged},
      {"a chain into itself", user_disk_with({{TABLE + 33, 33}}),
       "DONE.BAS's granules run in a loop back to granule 33" + damaged},
      {"a longer loop", user_disk_with({{TABLE + 33, 40}, {TABLE + 40, 41}, {TABLE + 41, 33}}),
       "DONE.BAS's granules run in a loop back to granule 33" + damaged},
      {"a chain into a free granule", user_disk_with({{TABLE + 33, 40}}),
       "DONE.BAS's granules lead on to granule 40, which is free" + damaged},
      {"a first granule free", user_disk_with({{entry_at(1) + 13, 50}}),
       "DONE.BAS starts at granule 50, which is free" + damaged},
      {"a first granule past 67", user_disk_with({{entry_at(1) + 13, 68}}),
       "DONE.BAS starts at granule 68, which no disk has" + damaged},
      {"two files in one granule", user_disk_with({{entry_at(1) + 13, 32}}),
       "DONE.BAS and LINE.BAS both hold granule 32" + damaged},
      {"a chain into another file's", user_disk_with({{TABLE + 32, 33}}),
       "DONE.BAS and LINE.BAS both hold granule 33" + damaged},
      // A name of all 8 characters, shown whole.
      {"a loop in a file of a long name",
       user_disk_with({{entry_at(1) + 4, 'L'}, {entry_at(1) + 5, 'O'}, {entry_at(1) + 6, 'N'}, {entry_at(1) + 7, 'G'},
                       {TABLE + 33, 33}}),
       "DONELONG.BAS's granules run in a loop back to granule 33" + damaged},
  };
  for (const damaged_case& c : cases) {
    try {
      check_disk(c.disk);
      ADD_FAILURE() << c.what << ": not refused";
    } catch (const conversion_error& error) {
      EXPECT_EQ(error.message, c.message) << c.what;
      EXPECT_EQ(error.about, message_about::line_dsk) << c.what;
    }
  }
  // What Disk BASIC does not read is no matter: a killed file's entry, and
  // entries past the first never used.
  for (const std::string& fine :
       {user_disk_with({{entry_at(1), 0x00}, {entry_at(1) + 13, 70}}),
        user_disk_with({{entry_at(2) + 1, 'X'}, {entry_at(3), 'B'}, {entry_at(3) + 13, 90}})}) {
    EXPECT_NO_THROW(check_disk(fine));
  }
}

TEST(DiskImage, ADiskWithoutRoomIsRefusedAndSaysHowMuchIsMissing) {
  // DONE.BAS takes every granule but LINE.BAS's 32: freed, it leaves room
  // for a 1-granule LINE.BAS, not for a 4-granule one.
  std::vector<std::pair<std::size_t, unsigned>> full;
  std::vector<unsigned> chain;
  for (unsigned granule = 0; granule < 68; ++granule) {
    if (granule != 32) chain.push_back(granule);
  }
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) full.push_back({TABLE + chain[i], chain[i + 1]});
  full.push_back({TABLE + chain.back(), 0xC1});
  full.push_back({entry_at(1) + 13, chain.front()});
  const std::string before = user_disk_with(full);
  EXPECT_NO_THROW(saved_into(before, std::string(2000, '\x01')));
  struct room_case {
    std::size_t size;
    const char* message;
  };
  const room_case cases[] = {
      {2301, "no room for LINE.BAS (?DF ERROR): it needs 1 more granule (2304 bytes each) than are free; "
             "KILL \"NAME.EXT\" a file on the CoCo"},
      {3 * 2304 + 100, "no room for LINE.BAS (?DF ERROR): it needs 3 more granules (2304 bytes each) than are "
                       "free; KILL \"NAME.EXT\" a file on the CoCo"},
  };
  for (const room_case& c : cases) {
    try {
      saved_into(before, std::string(c.size, '\x01'));
      ADD_FAILURE() << c.size << ": not refused";
    } catch (const conversion_error& error) {
      EXPECT_EQ(error.message, c.message);
      EXPECT_EQ(error.about, message_about::line_dsk);
    }
  }
}

TEST(DiskImage, LineBinIsWhatTheRomsSavemWrote) {
  // savem-2000.dsk: LINE.BAS (the 2000-byte program's loader with 2060
  // PRINT "DONE"), LINE.BIN, and ROMSAVE.BIN, the same bytes SAVEM
  // "ROMSAVE",14252,16251,14252 wrote on the ROM. Saved in that order on a
  // blank disk, the files, their entries, granules and allocation table are
  // the ROM's.
  const std::string rom = fixture("savem-2000.dsk");
  const std::string loader = read_file(fs::path(TEST_DATA_DIR) / "cassette" / "random-2000-line.bas");
  const std::string binary = line_bin_of(loader);
  EXPECT_EQ(program_in(read_named(rom, "ROMSAVE BIN").file), "(not a tokenized file)");
  EXPECT_EQ(read_named(rom, "ROMSAVE BIN").file, binary);
  EXPECT_EQ(read_named(rom, "LINE    BIN").file, binary);
  EXPECT_EQ(binary.size(), 2010u);
  EXPECT_EQ(binary.substr(0, 5), std::string("\x00\x07\xD0\x37\xAC", 5));
  EXPECT_EQ(binary.substr(2005), std::string("\xFF\x00\x00\x37\xAC", 5));

  std::string ours = blank_disk();
  save_file(ours, {"LINE    ", "BAS", 0, 0, read_named(rom, "LINE    BAS").file});
  save_file(ours, {"LINE    ", "BIN", 2, 0, binary});
  save_file(ours, {"ROMSAVE ", "BIN", 2, 0, binary});
  for (int index : {1, 2}) EXPECT_EQ(ours.substr(entry_at(index), 16), rom.substr(entry_at(index), 16)) << index;
  // Byte for byte but the unused tails of the files' last sectors and the
  // marks, file by file.
  for (const char* name : {"LINE    BAS", "LINE    BIN", "ROMSAVE BIN"}) {
    read_disk read = read_named(ours, name);
    EXPECT_EQ(read.granules, read_named(rom, name).granules) << name;
    for (std::size_t at = 0; at < 78592; ++at) {
      bool tail = at >= read.last_sector + read.bytes_in_last && at < read.last_sector + 256;
      bool in_file = false;
      for (unsigned granule : read.granules) in_file = in_file || (at >= granule_at(granule) && at < granule_at(granule) + 2304);
      if (in_file && !tail && ours[at] != rom[at]) {
        ADD_FAILURE() << name << ": byte " << at;
        break;
      }
    }
  }
  EXPECT_EQ(ours.substr(TABLE, 256), rom.substr(TABLE, 256));
}
