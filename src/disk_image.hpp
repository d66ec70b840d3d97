// A Disk BASIC disk image (line.dsk) as Disk BASIC itself reads it: where
// its sectors and granules lie, its directory and allocation table, the
// files on it and their bytes. line.dsk is the user's disk too, which the
// CoCo saves on: it is checked here before anything is saved into it, so
// that nothing is written into a disk the ROM would read otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where sector `sector` (from 1) of track `track` lies in the image.
std::size_t sector_offset(int track, int sector);
// Where sector `sector` (from 0) of granule `granule` lies in the image.
std::size_t granule_sector_offset(int granule, int sector);
std::size_t allocation_table_offset();
std::size_t directory_entry_offset(int index);

// A disk as DSKINI leaves it: every byte formatted, no file.
std::string blank_disk();

// A file Disk BASIC finds in the directory.
struct disk_entry {
  int index = 0;              // its place in the directory, from 0
  std::string name;           // 8 characters, padded with spaces
  std::string extension;      // 3 characters
  std::uint8_t type = 0;
  std::uint8_t ascii_flag = 0;
  std::vector<int> granules;  // in the order the allocation table chains them
  int sectors_in_last = 0;    // used of its last granule, 0 to 9
  int bytes_in_last_sector = 0;
  std::string unused;         // bytes 16-31 of the entry, which the ROM never reads
};

// "LINE.BAS": the name as the CoCo's DIR shows it, of a file on the disk
// or of its name and extension as the directory pads them.
std::string shown_name(const disk_entry& file);
std::string shown_name(std::string_view name, std::string_view extension);

// Throws conversion_error, about line.dsk, when the image is no disk Disk
// BASIC reads as it stands: another size, an allocation table it cannot
// use, files whose granules run into free ones, in a loop, or into
// another file's.
void check_disk(std::string_view disk);

// The files of the disk, in directory order: every entry up to the first
// never used, killed ones left out, as the ROM's directory search sees
// them. Checks the disk as check_disk() does.
std::vector<disk_entry> files_on(std::string_view disk);

// The file of that name and extension (padded with spaces), or nothing.
const disk_entry* find_file(const std::vector<disk_entry>& files, std::string_view name,
                            std::string_view extension);

// A file's bytes as LOAD reads them, through its last granule's used
// sectors and its last sector's used bytes.
std::string contents_of(std::string_view disk, const disk_entry& file);
