// The whole job in memory: M.OUT's text and the old line.bas in, the new
// line.bas and everything the user must be told about it out, and the files
// made of it. main adds the disk and the console.
#pragma once

#include "diagnostic.hpp"
#include "output_file.hpp"

#include <istream>
#include <string>
#include <string_view>
#include <vector>

// Converts M.OUT's contents into the new line.bas: the loader, then the
// user's lines kept from old_line_bas (the old line.bas's text, empty when
// there was none). Checks the program, and line.bas typed in, against the
// CoCo.
// Throws conversion_error when no line.bas may be written; otherwise
// answers the warnings in the order they are printed: problems of M.OUT
// first, then of the user's lines, then of the CoCo.
std::vector<conversion_warning> make_loader(std::istream& m_out, std::string_view old_line_bas,
                                            std::string& line_bas);

// The file a message is about, as its path is shown: M.OUT, line.bas, or
// none for one about the CoCo alone.
std::string path_of(message_about about);

// The line a warning is printed as: one about a file names it (and its
// line), one about the CoCo names neither.
std::string warning_line(const conversion_warning& warning);

// The tape and disk files a run writes besides line.bas.
struct output_choice {
  bool cas = false;
  bool wav = false;
  bool dsk = false;
};

// The files asked for, and those of them already there: every run writes
// these again, so that none of them ever holds an older program than
// line.bas.
output_choice with_files_already_there(output_choice asked);

// What the run writes: line.bas, then the whole program on tape as line.cas
// and as line.wav, and on disk as line.dsk, as chosen, all from the one
// text of line.bas.
std::vector<new_file> output_files(std::string line_bas, const output_choice& choice);
