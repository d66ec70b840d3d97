#include "disk_save.hpp"

#include "crc32.hpp"
#include "format.hpp"

#include <array>
#include <cstring>
#include <vector>

namespace {

using allocation_table = std::array<std::uint8_t, GRANULES>;

allocation_table table_of(std::string_view disk) {
  allocation_table table;
  std::memcpy(table.data(), disk.data() + allocation_table_offset(), table.size());
  return table;
}

// As the ROM writes it: the granules, then the rest of the sector 0.
void write_table(std::string& disk, const allocation_table& table) {
  std::size_t at = allocation_table_offset();
  disk.replace(at, table.size(), reinterpret_cast<const char*>(table.data()), table.size());
  disk.replace(at + table.size(), SECTOR_SIZE - table.size(), SECTOR_SIZE - table.size(), '\0');
}

void put_word(std::string& bytes, std::size_t at, std::size_t word, int size = 2) {
  for (int i = size - 1; i >= 0; --i, word >>= 8) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(word & 0xFF);
}

// The ROM's search for a free granule from start: start's track first, then
// the tracks one up, one down, two up, two down, ..., turning back at
// either edge. -1 when every granule is taken.
int free_granule_from(const allocation_table& table, int start) {
  int granule = start & ~1;
  bool up = false;
  for (int checked = 0;;) {
    if (table[static_cast<std::size_t>(granule)] == FREE_GRANULE) return granule;
    if (++checked == GRANULES) return -1;
    if (++granule % 2 == 1) continue;
    int track = granule - 2;
    up = !up;
    granule = up ? track + checked : track - checked;
    if (granule >= GRANULES) {
      granule = track - 2;
      up = !up;
    } else if (granule < 0) {
      granule = track + 2;
      up = !up;
    }
  }
}

int free_granules(const allocation_table& table) {
  int free = 0;
  for (std::uint8_t value : table) free += value == FREE_GRANULE;
  return free;
}

void free_chain(allocation_table& table, const disk_entry& file) {
  for (int granule : file.granules) table[static_cast<std::size_t>(granule)] = FREE_GRANULE;
}

// The entry a new file takes: the old one's, or the first killed or never
// used.
int entry_for(std::string_view disk, const disk_entry* old) {
  if (old != nullptr) return old->index;
  for (int index = 0;; ++index) {
    auto first = static_cast<unsigned char>(disk[directory_entry_offset(index)]);
    if (first == KILLED_ENTRY || first == NEVER_USED_ENTRY) return index;
  }
}

// Granules for count from the table, each taken as it is found and
// searched for from the one before, as the ROM takes them.
std::vector<int> take_granules(allocation_table& table, int count) {
  std::vector<int> granules;
  int from = FIRST_GRANULE_SAVED;
  for (int i = 0; i < count; ++i) {
    int granule = free_granule_from(table, from);
    table[static_cast<std::size_t>(granule)] = LAST_GRANULE;
    if (!granules.empty()) table[static_cast<std::size_t>(granules.back())] = static_cast<std::uint8_t>(granule);
    granules.push_back(granule);
    from = granule;
  }
  return granules;
}

// Each of the file's sectors where its granule puts it; the unused tail of
// the last one 0. The rest of the last granule is left as it was.
void write_sectors(std::string& disk, const std::string& contents, const std::vector<int>& granules) {
  const auto sectors = contents.size() / SECTOR_SIZE + 1;
  for (std::size_t sector = 0; sector < sectors; ++sector) {
    std::size_t from = sector * SECTOR_SIZE;
    std::size_t count = std::min<std::size_t>(SECTOR_SIZE, contents.size() - from);
    std::size_t at = granule_sector_offset(granules[sector / SECTORS_PER_GRANULE],
                                           static_cast<int>(sector % SECTORS_PER_GRANULE));
    disk.replace(at, SECTOR_SIZE, SECTOR_SIZE, '\0');
    disk.replace(at, count, contents, from, count);
  }
}

// The entry's bytes from 16 on: pokeloader's tag, the contents' CRC-32
// and length.
std::string mark_for(std::string_view contents) {
  std::string mark(DIRECTORY_ENTRY_SIZE - ENTRY_UNUSED, '\0');
  mark.replace(0, sizeof DISK_MARK_TAG - 1, DISK_MARK_TAG);
  put_word(mark, DISK_MARK_CRC - ENTRY_UNUSED, crc32_of(contents), 4);
  put_word(mark, DISK_MARK_LENGTH - ENTRY_UNUSED, contents.size(), 4);
  return mark;
}

void write_entry(std::string& disk, int index, const disk_file& file, int first_granule) {
  std::string entry(DIRECTORY_ENTRY_SIZE, '\0');
  entry.replace(ENTRY_NAME, ENTRY_NAME_SIZE, file.name);
  entry.replace(ENTRY_EXTENSION, ENTRY_EXTENSION_SIZE, file.extension);
  entry[ENTRY_TYPE] = static_cast<char>(file.type);
  entry[ENTRY_ASCII_FLAG] = static_cast<char>(file.ascii_flag);
  entry[ENTRY_FIRST_GRANULE] = static_cast<char>(first_granule);
  put_word(entry, ENTRY_LAST_SECTOR_BYTES, file.contents.size() % SECTOR_SIZE);
  entry.replace(ENTRY_UNUSED, DIRECTORY_ENTRY_SIZE - ENTRY_UNUSED, mark_for(file.contents));
  disk.replace(directory_entry_offset(index), entry.size(), entry);
}

}  // namespace

int granules_for(std::size_t size) {
  const auto sectors = static_cast<int>(size / SECTOR_SIZE) + 1;
  return (sectors + SECTORS_PER_GRANULE - 1) / SECTORS_PER_GRANULE;
}

int save_file(std::string& disk, const disk_file& file) {
  const std::vector<disk_entry> files = files_on(disk);
  const disk_entry* old = find_file(files, file.name, file.extension);
  allocation_table table = table_of(disk);
  if (old != nullptr) free_chain(table, *old);
  const int needed = granules_for(file.contents.size());
  if (free_granules(table) < needed) return needed - free_granules(table);
  const int index = entry_for(disk, old);
  const std::vector<int> granules = take_granules(table, needed);
  const auto sectors = static_cast<int>(file.contents.size() / SECTOR_SIZE) + 1;
  table[static_cast<std::size_t>(granules.back())] =
      static_cast<std::uint8_t>(LAST_GRANULE + sectors - (needed - 1) * SECTORS_PER_GRANULE);
  write_sectors(disk, file.contents, granules);
  write_table(disk, table);
  write_entry(disk, index, file, granules.front());
  return 0;
}

void kill_file(std::string& disk, std::string_view name, std::string_view extension) {
  const std::vector<disk_entry> files = files_on(disk);
  const disk_entry* old = find_file(files, name, extension);
  if (old == nullptr) return;
  allocation_table table = table_of(disk);
  free_chain(table, *old);
  write_table(disk, table);
  disk[directory_entry_offset(old->index)] = static_cast<char>(KILLED_ENTRY);
}

bool carries_own_mark(std::string_view disk, const disk_entry& file) {
  return file.unused == mark_for(contents_of(disk, file));
}

std::string tokenized_file(std::string_view stored) {
  std::string file(TOKENIZED_FILE_HEADER, static_cast<char>(TOKENIZED_FILE_MARK));
  put_word(file, 1, stored.size());
  file += stored;
  return file;
}

std::string machine_code_file(const std::vector<std::uint8_t>& bytes, int load, int exec) {
  std::string file(SEGMENT_HEADER_SIZE, static_cast<char>(SEGMENT_START));
  put_word(file, 1, bytes.size());
  put_word(file, 3, static_cast<std::size_t>(load));
  file.append(bytes.begin(), bytes.end());
  std::string end(SEGMENT_HEADER_SIZE, '\0');
  end[0] = static_cast<char>(SEGMENT_END);
  put_word(end, 3, static_cast<std::size_t>(exec));
  return file + end;
}
