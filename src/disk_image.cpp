#include "disk_image.hpp"

#include "format.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::size_t offset_of(int track, int sector) {
  return static_cast<std::size_t>((track * SECTORS_PER_TRACK + sector - 1) * SECTOR_SIZE);
}

// Where sector `sector` (from 0) of granule `granule` lies on the disk.
std::size_t offset_in_granule(int granule, int sector) {
  int track = granule / 2 + (granule >= DIRECTORY_TRACK * 2 ? 1 : 0);
  int first = granule % 2 == 0 ? 1 : 1 + SECTORS_PER_GRANULE;
  return offset_of(track, first + sector);
}

void put_word(std::string& bytes, std::size_t at, std::size_t word) {
  bytes[at] = static_cast<char>((word >> 8) & 0xFF);
  bytes[at + 1] = static_cast<char>(word & 0xFF);
}

// The file's bytes as LOAD reads them: the mark, the program's length and
// the program.
std::string tokenized_file(std::string_view stored) {
  std::string file(3, static_cast<char>(TOKENIZED_FILE_MARK));
  put_word(file, 1, stored.size());
  file += stored;
  return file;
}

// The granules a file of `sectors` sectors takes on an empty disk, in the
// order SAVE takes them: from 32 up, then from 0.
std::vector<int> granules_for(int sectors) {
  std::vector<int> granules;
  for (int taken = 0; taken * SECTORS_PER_GRANULE < sectors; ++taken) {
    granules.push_back((FIRST_GRANULE_SAVED + taken) % GRANULES);
  }
  return granules;
}

// Each of the file's sectors where its granule puts it; the unused tail of
// the last one is 0.
void write_sectors(std::string& disk, const std::string& file, const std::vector<int>& granules, int sectors) {
  for (int sector = 0; sector < sectors; ++sector) {
    std::size_t from = static_cast<std::size_t>(sector) * SECTOR_SIZE;
    std::size_t count = std::min<std::size_t>(SECTOR_SIZE, file.size() - std::min(from, file.size()));
    std::size_t at = offset_in_granule(granules[static_cast<std::size_t>(sector / SECTORS_PER_GRANULE)],
                                       sector % SECTORS_PER_GRANULE);
    disk.replace(at, SECTOR_SIZE, SECTOR_SIZE, '\0');
    disk.replace(at, count, file, from, count);
  }
}

// Each granule names the next; the last, how many of its sectors are used.
void write_allocation_table(std::string& disk, const std::vector<int>& granules, int sectors) {
  std::size_t table = offset_of(DIRECTORY_TRACK, ALLOCATION_TABLE_SECTOR);
  disk.replace(table + GRANULES, SECTOR_SIZE - GRANULES, SECTOR_SIZE - GRANULES, '\0');
  for (std::size_t i = 0; i + 1 < granules.size(); ++i) {
    disk[table + static_cast<std::size_t>(granules[i])] = static_cast<char>(granules[i + 1]);
  }
  int in_last = sectors - (static_cast<int>(granules.size()) - 1) * SECTORS_PER_GRANULE;
  disk[table + static_cast<std::size_t>(granules.back())] = static_cast<char>(LAST_GRANULE + in_last);
}

void write_directory_entry(std::string& disk, int first_granule, std::size_t bytes_in_last_sector) {
  std::string entry(DIRECTORY_ENTRY_SIZE, '\0');
  entry.replace(0, 8, DISK_FILE_NAME);
  entry.replace(8, 3, DISK_FILE_EXTENSION);
  entry[11] = static_cast<char>(FILE_TYPE_BASIC);
  entry[12] = static_cast<char>(ASCII_FLAG_TOKENIZED);
  entry[13] = static_cast<char>(first_granule);
  put_word(entry, 14, bytes_in_last_sector);
  disk.replace(offset_of(DIRECTORY_TRACK, FIRST_DIRECTORY_SECTOR), entry.size(), entry);
}

}  // namespace

// A freshly formatted disk holds FORMATTED_BYTE everywhere, which marks
// every granule of its allocation table free: only the file's are written.
static_assert(FORMATTED_BYTE == FREE_GRANULE);

std::string disk_image(std::string_view stored) {
  std::string disk(offset_of(DISK_TRACKS, 1), static_cast<char>(FORMATTED_BYTE));
  const std::string file = tokenized_file(stored);
  // A file that fills its last sector takes one more, holding none of it.
  const int sectors = static_cast<int>(file.size() / SECTOR_SIZE) + 1;
  const std::vector<int> granules = granules_for(sectors);
  write_sectors(disk, file, granules, sectors);
  write_allocation_table(disk, granules, sectors);
  write_directory_entry(disk, granules.front(), file.size() % SECTOR_SIZE);
  return disk;
}
