// line.dsk as the user's own disk, which the CoCo saves on too: whether the
// LINE.BAS on it is still the one pokeloader last saved there, taking back
// the lines after 2050 of one saved on the CoCo, and saving the new program
// into the disk as SAVE "LINE" on the CoCo would, every other file kept.
#pragma once

#include "diagnostic.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The old line.dsk at path, byte for byte; nothing when there is none.
std::optional<file_error> read_old_disk(const std::string& path, std::optional<std::string>& disk);

// What the LINE.BAS on a disk is to this run.
enum class disk_program {
  none,  // there is none
  own,   // pokeloader's: as it saved it, or the program of the old line.bas
  other, // saved on the CoCo, or by another tool
};

// Checks the disk as Disk BASIC would read it (conversion_error about
// line.dsk when it cannot), and tells what its LINE.BAS is, against the
// old line.bas's text.
disk_program program_on_disk(std::string_view disk, std::string_view old_line_bas);

// The old line.bas with the lines after 2050 of the disk's LINE.BAS in
// place of its own, as LIST spells them; what the run keeps and checks
// instead of the old line.bas's own lines.
struct taken_back {
  std::string old_line_bas;
  std::vector<conversion_warning> warnings;  // about lines of LINE.BAS
  bool lines_differ = false;                 // from the old line.bas's own lines after 2050
  long long first_taken = 0;                 // the line of old_line_bas the first taken back is on
  std::vector<unsigned> numbers;             // their BASIC line numbers, in order
};

// Throws conversion_error about line.dsk when LINE.BAS has no line 2050
// to tell the user's lines from the loader's.
taken_back take_back(std::string_view disk, std::string_view old_line_bas);

// Points a message about a line of taken.old_line_bas that was taken back
// at that line of LINE.BAS on line.dsk instead.
void locate_taken_line(const taken_back& taken, input_place& place, message_about& about);

// The disk holding the program as stored_program() gives it, as LINE.BAS,
// and after it its machine code as LINE.BIN, when binary holds that file
// (machine_code_file()): the old disk with them saved as the ROM's SAVE and
// SAVEM do, or a new disk where there is none. Without binary, a LINE.BIN
// of pokeloader's own is killed, as KILL does. Throws conversion_error
// about line.dsk when the disk has no room for them, or holds a LINE.BIN
// pokeloader did not save and overwrite does not say to write over it.
std::string disk_with_program(const std::optional<std::string>& old_disk, std::string_view stored,
                              const std::optional<std::string>& binary = std::nullopt, bool overwrite = false);
