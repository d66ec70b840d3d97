// The whole job in memory: M.OUT's text and the old line.bas in, the new
// line.bas and everything the user must be told about it out, and the files
// made of it. main adds the disk and the console.
#pragma once

#include "coco_checks.hpp"
#include "diagnostic.hpp"
#include "output_file.hpp"

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a run writes besides line.bas, which the program is checked
// against and made for: line.dsk, whose program must fit Disk BASIC; the
// tape (named by its first file, line.cas or line.wav), whose one program
// carries the machine code; and the BASIC the lines after 2050 are for,
// disk for a CoCo 2, coco3 for a CoCo 3.
struct loader_targets {
  disk_use disk = disk_use::none;
  std::optional<message_about> tape;
  basic_dialect lines_for = basic_dialect::disk;
};

// The program's machine code as the loader POKEs it, and how far in it
// starts: LINE.BIN on the disk, for LOADM.
struct machine_code {
  std::vector<std::uint8_t> bytes;
  long long entry_offset = 0;
};

// What line.dsk and the tape are made of, besides line.bas: the machine
// code, and the tape's program, when the tape is written.
struct media_contents {
  machine_code code;
  std::string tape_program;
};

// Converts M.OUT's contents into the new line.bas: the loader, then the
// user's lines kept from old_line_bas (the old line.bas's text, empty when
// there was none). Checks the program, and line.bas typed in, against the
// CoCo, and the disk and tape written against the BASICs that run them.
// Throws conversion_error when no line.bas may be written; otherwise
// answers the warnings in the order they are printed: problems of M.OUT
// first, then of the user's lines, then of the CoCo.
// Warnings about the user's lines found before (about_lines) come after
// those of the client section.
// made, when given, gets what the disk and the tape are made of.
std::vector<conversion_warning> make_loader(std::istream& m_out, std::string_view old_line_bas,
                                            std::string& line_bas,
                                            const std::vector<conversion_warning>& about_lines = {},
                                            const loader_targets& targets = {}, media_contents* made = nullptr);

// M.OUT converted: what the conversion learned of the program, and its
// loader without the user's lines.
struct converted_program {
  program_summary program;
  std::string loader;
};

// make_loader for a program already converted.
std::vector<conversion_warning> make_loader(converted_program converted, std::string_view old_line_bas,
                                            std::string& line_bas, const std::vector<conversion_warning>& about_lines,
                                            const loader_targets& targets, media_contents* made);

// The file a message is about, as its path is shown: M.OUT, line.bas,
// line.dsk, or none for one about the CoCo alone.
std::string path_of(message_about about);

// The line a warning is printed as: one about a file names it (and its
// line), one about the CoCo names neither.
std::string warning_line(const conversion_warning& warning);

// What the command line asks of a run: the tape and disk files it writes
// besides line.bas, and what becomes of a program the CoCo saved (LINE.BAS
// or FAST.BAS on line.dsk, the tape): its lines after 2050 taken back into
// line.bas, from the one named or whichever it is, or written over all the
// same.
struct output_choice {
  bool cas = false;
  bool wav = false;
  bool dsk = false;
  bool take_back = false;
  std::string take_from;  // --take-back=NAME: "LINE.BAS", "FAST.BAS", "line.cas" or "line.wav"
  bool overwrite = false;
  bool coco3 = false;      // the program is for a CoCo 3: its lines stored as its BASIC stores them
  bool dsk_there = false;  // there, asked for or not: written as well, and read to be saved into
  bool cas_there = false;  // there, asked for or not: written as well, and read, as the user's tape
  bool wav_there = false;
};

// The files asked for, and those of them already there: every run writes
// these again, so that none of them ever holds an older program than
// line.bas. line.dsk's being there is told apart from its being asked for:
// the old disk must then be read to be saved into.
output_choice with_files_already_there(output_choice asked);

// What stands beside line.bas under a name a copy would be kept under:
// nothing, a file holding the very contents to keep, or anything else.
enum class name_use { free, same_contents, taken };
using kept_name_check = std::function<name_use(const std::string& path, std::string_view contents)>;

// What a run finds of its earlier files: the old line.bas's text (empty
// when there is none), the old line.dsk, line.cas and line.wav, those
// there; and what holds the names copies would be kept under (none,
// unless told).
struct old_files {
  std::string line_bas;
  std::optional<std::string> line_dsk;
  std::optional<std::string> line_cas;
  std::optional<std::string> line_wav;
  kept_name_check kept_names = [](const std::string&, std::string_view) { return name_use::free; };
};

// The name a copy is kept under beside line.bas: the one wanted
// ("c:/coco/as11/line.bas.bak"), or, where that holds something else, the
// first of "line.bas.1.bak", "line.bas.2.bak", ... that is free or holds
// the same contents already. A kept copy never replaces another.
struct kept_name {
  std::string path;
  bool already_there = false;  // holding these very contents: left as it is
};
kept_name name_to_keep(const std::string& wanted, std::string_view contents, const kept_name_check& check);

// Everything a run writes, and the warnings to print once it is in place.
struct run_plan {
  std::vector<new_file> files;
  std::vector<conversion_warning> warnings;
};

// The whole run in memory: the new line.bas from M.OUT's contents, keeping
// the user's lines after 2050 (those of the CoCo's LINE.BAS on line.dsk
// instead, with --take-back, or where line.bas holds none), the tape and
// disk files chosen, all of the one program, and beside them what the run
// writes over that the user may still need: the old line.bas as
// line.bas.bak, what the CoCo saved on the disk. Throws conversion_error
// when nothing may be written, option_error when an option cannot be
// carried out.
run_plan plan_run(std::istream& m_out, const old_files& old, const output_choice& choice);
