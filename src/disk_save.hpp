// Saving a file on a Disk BASIC disk exactly as the ROM's own SAVE does,
// so that a disk the CoCo has written on changes only where SAVE on the
// CoCo would change it: the old file of that name killed, its directory
// entry taken again, every granule found by the ROM's own search, the
// allocation table written whole. Every other byte stays as it was. Each
// file pokeloader saves carries its mark, which tells it later whether the
// file is still as it left it.
#pragma once

#include "disk_image.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct disk_file {
  std::string_view name;       // 8 characters, padded with spaces
  std::string_view extension;  // 3 characters
  std::uint8_t type = 0;
  std::uint8_t ascii_flag = 0;
  std::string contents;
};

// The granules a file of size bytes takes: a file that fills its sectors
// exactly takes one more sector, holding none of it.
int granules_for(std::size_t size);

// Saves file on a checked disk as SAVE does, in place of any file of its
// name, with pokeloader's mark. Answers how many granules are missing when
// the disk cannot hold it (the CoCo's ?DF ERROR), the disk then unchanged;
// 0 when it was saved.
int save_file(std::string& disk, const disk_file& file);

// Kills the file of that name as KILL does: its entry's first byte and its
// granules freed. Nothing when there is none.
void kill_file(std::string& disk, std::string_view name, std::string_view extension);

// Whether the file is still exactly what pokeloader last saved there: its
// entry carries the mark, for these very bytes.
bool carries_own_mark(std::string_view disk, const disk_entry& file);

// A tokenized BASIC file of the program as stored_program() gives it: what
// SAVE "LINE" writes.
std::string tokenized_file(std::string_view stored);

// A machine-language file of bytes loaded at load, started at exec: what
// SAVEM writes, and LOADM reads.
std::string machine_code_file(const std::vector<std::uint8_t>& bytes, int load, int exec);
