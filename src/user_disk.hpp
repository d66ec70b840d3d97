// line.dsk as the user's own disk, which the CoCo saves on too: read and
// understood once (its files, LINE.BAS's program, which of the files
// pokeloader saves there are still as it saved them), and the new program
// saved into it as SAVE "LINE" and SAVEM "LINE" on the CoCo would, every
// other file kept.
#pragma once

#include "diagnostic.hpp"
#include "disk_image.hpp"
#include "format.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The old line.dsk at path, byte for byte; nothing when there is none.
std::optional<file_error> read_old_disk(const std::string& path, std::optional<std::string>& disk);

// One of the files pokeloader saves (LINE.BAS, LINE.BIN, FAST.BAS), as
// found on the disk: whether it is still pokeloader's own, or the CoCo
// saved it since (or another tool did).
struct saved_file {
  disk_entry entry;
  bool ours = false;
  // A BASIC file's program as LOAD makes it (an ASCII file typed in under
  // the disk's BASIC); nothing for a file of another type.
  std::optional<std::string> program;
};

// An old line.dsk, checked as Disk BASIC reads it, with what a run needs
// to know of it.
struct user_disk {
  std::string image;
  std::optional<saved_file> line_bas;  // ours: it carries the mark, or holds the old line.bas's program or FAST's
  std::optional<saved_file> line_bin;  // ours: it carries the mark
  std::optional<saved_file> fast_bas;  // ours: it carries the mark, or holds FAST.BAS of the old line.bas
};

// Throws conversion_error about line.dsk when Disk BASIC could not use the
// disk as it stands. old_line_bas is the old line.bas's text, whose program
// a LINE.BAS without the mark may still hold (a disk of 1.2.0, or a SAVE
// on the CoCo of an unchanged program).
user_disk user_disk_of(std::string image, std::string_view old_line_bas, basic_dialect basic);

// A file the CoCo saved that a run writes over, kept beside line.bas: a
// BASIC file as LIST spells it, under its name with ".txt" after it
// ("LINE.BAS.txt"); any other as its bytes, under its own name when it is
// a .BIN ("LINE.BIN"), else with ".bin" after it ("LINE.BAS.bin").
struct kept_copy {
  std::string name;
  std::string contents;
};
kept_copy copy_to_keep(const user_disk& disk, const saved_file& file, basic_dialect basic);

// FAST.BAS's program, from LINE.BAS's as stored_program() gives it:
// FAST_FIRST_LINE, then LINE.BAS's lines after 2050 as they are stored
// there, linked for where Disk BASIC keeps a program.
std::string fast_program(std::string_view line_bas_program, basic_dialect basic);

// The disk holding the program as stored_program() gives it, as LINE.BAS,
// after it its machine code as LINE.BIN, when binary holds that file
// (machine_code_file()), and FAST.BAS, when fast holds its program: the old
// disk with them saved as the ROM's SAVE and SAVEM do, or a new disk where
// there is none. Throws conversion_error about line.dsk when the disk has
// no room for them, or holds a LINE.BIN or FAST.BAS pokeloader did not save
// and overwrite does not say to write over it.
std::string disk_with_program(const std::optional<user_disk>& old_disk, std::string_view stored,
                              const std::optional<std::string>& binary = std::nullopt,
                              const std::optional<std::string>& fast = std::nullopt, bool overwrite = false);
