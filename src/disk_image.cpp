/*
 * Reads a Disk BASIC image the way the ROM does: files_on() checks the image's size first, then
 * every allocation table entry, then walks the directory, following each file's granule chain and
 * claiming each granule so that no two files or loops share one. Only after those checks does
 * contents_of() gather a file's bytes, mapping its granules to sectors through
 * granule_sector_offset(). The size check must come first: every other offset here is read
 * unchecked and only stays inside the view for an image of exactly DISK_IMAGE_SIZE bytes.
 */
#include "disk_image.hpp"

#include "diagnostic.hpp"
#include "format.hpp"
#include "record_reader.hpp"

#include <algorithm>
#include <array>

namespace {

// Returned unsigned so that bytes above 0x7F compare and index as 0 to 255.
unsigned byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

// The sizes other disk images come in, named so the user knows which one
// is there.
const char* geometry_of(long size) {
  // Only these exact sizes get a name; any other size is reported by its byte count alone.
  switch (size) {
    case 40L * SECTORS_PER_TRACK * SECTOR_SIZE:
      return ", a 40-track disk";
    case 80L * SECTORS_PER_TRACK * SECTOR_SIZE:
      return ", an 80-track or double-sided disk";
    case 160L * SECTORS_PER_TRACK * SECTOR_SIZE:
      return ", an 80-track double-sided disk";
    default:
      return "";
  }
}

// Marked noreturn so callers can use it as the last step of a branch; every message it throws is
// about line.dsk.
[[noreturn]] void refuse(const std::string& message) {
  throw conversion_error{0, message + ": move line.dsk away, or mend it on the CoCo",
                         message_about::line_dsk};
}

void check_size(std::string_view disk) {
  auto size = static_cast<long>(disk.size());
  if (size == DISK_IMAGE_SIZE) return;
  throw conversion_error{0,
                         "it is " + std::to_string(size) + " bytes" + geometry_of(size) +
                             ", not the 35-track one-sided disk Disk BASIC formats (" +
                             std::to_string(DISK_IMAGE_SIZE) + " bytes): move it away",
                         message_about::line_dsk};
}

bool is_next_granule(unsigned value) { return value < GRANULES; }
bool is_last_granule(unsigned value) { return value >= LAST_GRANULE && value <= LAST_GRANULE_MOST; }

void check_allocation_table(std::string_view disk) {
  const std::size_t table = allocation_table_offset();
  // Each entry must be free, the link to another granule, or a last-granule marker; anything else
  // stops the run with its number.
  for (int granule = 0; granule < GRANULES; ++granule) {
    unsigned value = byte_at(disk, table + static_cast<std::size_t>(granule));
    if (value == FREE_GRANULE || is_next_granule(value) || is_last_granule(value)) continue;
    refuse("granule " + std::to_string(granule) + " is " + hex_text(value, 2) +
           " in the allocation table, which Disk BASIC cannot use");
  }
}

std::string entry_at(std::string_view disk, int index) {
  return std::string(disk.substr(directory_entry_offset(index), DIRECTORY_ENTRY_SIZE));
}

disk_entry entry_of(const std::string& entry, int index) {
  disk_entry file;
  file.index = index;
  file.name = entry.substr(ENTRY_NAME, ENTRY_NAME_SIZE);
  file.extension = entry.substr(ENTRY_EXTENSION, ENTRY_EXTENSION_SIZE);
  file.type = static_cast<std::uint8_t>(entry[ENTRY_TYPE]);
  file.ascii_flag = static_cast<std::uint8_t>(entry[ENTRY_ASCII_FLAG]);
  // The count is stored high byte first: bytes 01 00 give 256.
  file.bytes_in_last_sector = static_cast<int>(byte_at(entry, ENTRY_LAST_SECTOR_BYTES) * 256 +
                                               byte_at(entry, ENTRY_LAST_SECTOR_BYTES + 1));
  file.unused = entry.substr(ENTRY_UNUSED);
  return file;
}

// Follows a file's granules from its entry through the allocation table,
// each granule claimed for it in owners: a chain must end in a last
// granule, never reach a free one, itself, or another file's.
void chain_granules(std::string_view disk, const std::string& entry, disk_entry& file,
                    std::array<const disk_entry*, GRANULES>& owners) {
  const std::size_t table = allocation_table_offset();
  unsigned granule = byte_at(entry, ENTRY_FIRST_GRANULE);
  std::string name = printable_within(shown_name(file), 12);
  // The range test runs before the table lookup, so a first granule past the table is never read
  // there.
  if (!is_next_granule(granule) || byte_at(disk, table + granule) == FREE_GRANULE) {
    refuse(name + " starts at granule " + std::to_string(granule) + ", which " +
           (is_next_granule(granule) ? "is free" : "no disk has"));
  }
  for (;;) {
    // Each granule is claimed before its link is followed, so meeting one's own claim means the
    // chain has come back on itself; this bounds every walk to GRANULES steps.
    if (owners[granule] == &file) refuse(name + "'s granules run in a loop back to granule " + std::to_string(granule));
    if (owners[granule] != nullptr) {
      refuse(name + " and " + printable_within(shown_name(*owners[granule]), 12) + " both hold granule " +
             std::to_string(granule));
    }
    owners[granule] = &file;
    file.granules.push_back(static_cast<int>(granule));
    unsigned next = byte_at(disk, table + granule);
    if (is_last_granule(next)) {
      // The marker's distance above LAST_GRANULE is how many sectors of that granule hold data.
      file.sectors_in_last = static_cast<int>(next - LAST_GRANULE);
      return;
    }
    // The table check guarantees that next, neither free nor a last marker here, is a valid
    // granule index.
    if (byte_at(disk, table + next) == FREE_GRANULE) {
      refuse(name + "'s granules lead on to granule " + std::to_string(next) + ", which is free");
    }
    granule = next;
  }
}

// Every file Disk BASIC finds, its granules checked on the way.
std::vector<disk_entry> read_directory(std::string_view disk) {
  std::vector<disk_entry> files;
  // With room for every entry reserved, push_back never moves the vector, so the pointers stored
  // in owners stay valid.
  files.reserve(DIRECTORY_ENTRIES);  // owners point into it
  std::array<const disk_entry*, GRANULES> owners{};
  for (int index = 0; index < DIRECTORY_ENTRIES; ++index) {
    const std::string entry = entry_at(disk, index);
    auto first = static_cast<unsigned char>(entry[0]);
    // A never-used entry ends the search, as in the ROM; killed entries are skipped but later ones
    // are still read.
    if (first == NEVER_USED_ENTRY) break;
    if (first == KILLED_ENTRY) continue;
    files.push_back(entry_of(entry, index));
    chain_granules(disk, entry, files.back(), owners);
  }
  return files;
}

}  // namespace

std::size_t sector_offset(int track, int sector) {
  // Sectors count from 1, hence the minus one: track 0, sector 1 lies at offset 0.
  return static_cast<std::size_t>((track * SECTORS_PER_TRACK + sector - 1) * SECTOR_SIZE);
}

std::size_t granule_sector_offset(int granule, int sector) {
  // Two granules per track, with the directory track skipped: granule 5 is the second half of
  // track 2, so its sector 0 is sector 1 + SECTORS_PER_GRANULE.
  int track = granule / 2 + (granule >= DIRECTORY_TRACK * 2 ? 1 : 0);
  int first = granule % 2 == 0 ? 1 : 1 + SECTORS_PER_GRANULE;
  return sector_offset(track, first + sector);
}

std::size_t allocation_table_offset() { return sector_offset(DIRECTORY_TRACK, ALLOCATION_TABLE_SECTOR); }

std::size_t directory_entry_offset(int index) {
  return sector_offset(DIRECTORY_TRACK, FIRST_DIRECTORY_SECTOR) +
         static_cast<std::size_t>(index) * DIRECTORY_ENTRY_SIZE;
}

std::string blank_disk() { return std::string(static_cast<std::size_t>(DISK_IMAGE_SIZE), static_cast<char>(FORMATTED_BYTE)); }

std::string shown_name(std::string_view name, std::string_view extension) {
  // For a name of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the name
  // shows as empty.
  auto trimmed = [](std::string_view text) { return std::string(text.substr(0, text.find_last_not_of(' ') + 1)); };
  return trimmed(name) + "." + trimmed(extension);
}

std::string shown_name(const disk_entry& file) { return shown_name(file.name, file.extension); }

std::vector<disk_entry> files_on(std::string_view disk) {
  check_size(disk);
  check_allocation_table(disk);
  return read_directory(disk);
}

void check_disk(std::string_view disk) { files_on(disk); }

const disk_entry* find_file(const std::vector<disk_entry>& files, std::string_view name,
                            std::string_view extension) {
  auto found = std::find_if(files.begin(), files.end(), [&](const disk_entry& file) {
    // The padded fields are compared exactly; the first match in directory order wins.
    return file.name == name && file.extension == extension;
  });
  return found == files.end() ? nullptr : &*found;
}

std::string contents_of(std::string_view disk, const disk_entry& file) {
  std::string contents;
  for (std::size_t i = 0; i < file.granules.size(); ++i) {
    bool last = i + 1 == file.granules.size();
    int sectors = last ? file.sectors_in_last : SECTORS_PER_GRANULE;
    for (int sector = 0; sector < sectors; ++sector) {
      bool last_sector = last && sector + 1 == sectors;
      // The last sector's count is capped at a whole sector; a count of 0 adds nothing from that
      // sector.
      std::size_t used = last_sector ? static_cast<std::size_t>(std::min(file.bytes_in_last_sector, SECTOR_SIZE))
                                     : SECTOR_SIZE;
      contents.append(disk.substr(granule_sector_offset(file.granules[i], sector), used));
    }
  }
  return contents;
}
