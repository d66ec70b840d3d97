// Where a run's lines after 2050 come from. The old line.bas stays the
// truth while it holds its line 2050. Besides it the user's lines live in
// programs the CoCo can save over: LINE.BAS and FAST.BAS on line.dsk, the
// program on line.cas and line.wav. One the CoCo saved is never written
// over unasked: with --take-back its lines come home, spelled as LIST
// spells them; with --overwrite it is kept aside. Where line.bas holds no
// lines, the programs hold the only copy of them, and they are taken back
// unasked. What a run would write over and not take back is named, to be
// kept aside.
#pragma once

#include "diagnostic.hpp"
#include "format.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One of the user's programs besides line.bas.
struct saved_program {
  message_about file = message_about::line_dsk;  // where it is: line_dsk, line_cas or line_wav
  const char* name = "LINE.BAS";                 // as the user names it, and --take-back= picks it
  // As BASIC holds it once loaded; nothing for a file that holds no BASIC
  // program (LINE.BAS saved by SAVEM, a tape of another kind).
  std::optional<std::string> program;
  bool ours = false;  // still as pokeloader saved it, or holding what it saved
  std::string kept_as;  // the name it is kept under beside line.bas, should a run write over it
};

// Lines taken back, and where each now is in the text the run keeps its
// lines from, so that a message about one names it where it came from.
struct taken_back {
  message_about from = message_about::line_dsk;
  const char* program = "LINE.BAS";  // what its lines are named as in a message: "LINE.BAS line 2060"
  const char* name = "LINE.BAS";     // the program's own name
  long long first_taken = 0;         // the text line the first one is on
  std::vector<unsigned> numbers;     // their BASIC line numbers, in order
};

// What a run finds of the lines' earlier homes: the old line.bas's text
// (empty when there is none) and the user's other programs, in the order
// the only copy of the lines is looked for in them.
struct earlier_homes {
  std::string_view line_bas;
  const std::vector<saved_program>& saved;
  basic_dialect basic;  // the widest BASIC the lines are for: how LIST spells them
};

// How the run treats a program the CoCo saved: --take-back (from the one
// named, take_from, or from whichever the CoCo saved), --overwrite, or
// neither.
struct coco_edits {
  bool take_back = false;
  std::string take_from;  // a saved program's name, as --take-back= gave it; empty for any
  bool overwrite = false;
};

// Why the old line.bas is kept as line.bas.bak.
enum class line_bas_kept { no, lines_replaced, no_loader };

// The lines a run keeps, and what it must keep aside because it would
// otherwise be lost.
struct lines_after_2050 {
  std::string text;                 // to keep the lines from: the old line.bas, or one with the taken lines
  std::optional<taken_back> taken;  // when they were taken back
  std::vector<conversion_warning> warnings;  // about the lines taken back, and where from
  line_bas_kept old_line_bas_kept = line_bas_kept::no;
  // The saved programs (indexes into earlier_homes::saved) the run writes
  // over that hold what line.bas will not: each is kept beside line.bas.
  std::vector<std::size_t> keep_aside;
};

// The lines after 2050 for a run writing new_loader (the loader from
// M.OUT, against which the lines up to 2050 of a loader the CoCo saved are
// held when line.bas holds no loader). Throws conversion_error when a
// program the CoCo saved may not be written over as things stand, two of
// them hold different lines, or a line taken back could not be written
// into line.bas as it is; option_error when take_from names no program
// there.
lines_after_2050 lines_for_run(const earlier_homes& homes, const coco_edits& edits, std::string_view new_loader);

// Points a message about a line of lines.text that was taken back at that
// line of the program it came from instead.
void locate_taken_line(const std::optional<taken_back>& taken, input_place& place, message_about& about);
