// The whole job in memory: M.OUT's text in, the loader and everything the
// user must be told about it out, and the files made of that loader. main
// adds the disk and the console.
#pragma once

#include "diagnostic.hpp"
#include "output_file.hpp"

#include <istream>
#include <string>
#include <vector>

// Converts M.OUT's contents into loader and checks the program against the
// CoCo.
// Throws conversion_error when no loader may be written; otherwise answers
// the warnings in the order they are printed: problems of the file first,
// then of the CoCo.
std::vector<conversion_warning> make_loader(std::istream& m_out, std::string& loader);

// The line a warning is printed as: one about M.OUT names the file (and its
// line), one about the CoCo names neither.
std::string warning_line(const conversion_warning& warning);

// The tape files a run writes besides line.bas, as the command line asks.
struct output_choice {
  bool cas = false;
  bool wav = false;
};

// What the run writes: line.bas, then the loader on tape as line.cas and
// as line.wav when asked for, all from the one loader text.
std::vector<new_file> output_files(std::string loader, const output_choice& choice);
