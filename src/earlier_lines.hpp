// Where a run's lines after 2050 come from. The old line.bas stays the
// truth while it holds its line 2050. Otherwise, and with --take-back, the
// lines are taken back, spelled as LIST spells them, from LINE.BAS on
// line.dsk: the CoCo's edits, or the only copy left of the user's lines
// when line.bas is gone; with no LINE.BAS, from the tape. What a run would
// write over and not take back is named, to be kept aside.
#pragma once

#include "diagnostic.hpp"
#include "format.hpp"
#include "user_disk.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lines taken back, and where each now is in the text the run keeps its
// lines from, so that a message about one names it where it came from.
struct taken_back {
  message_about from = message_about::line_dsk;  // line_dsk or line_cas
  long long first_taken = 0;                     // the text line the first one is on
  std::vector<unsigned> numbers;                 // their BASIC line numbers, in order
};

// What a run finds of the lines' earlier homes: the old line.bas's text
// (empty when there is none), line.dsk, and the program on line.cas.
struct earlier_homes {
  std::string_view line_bas;
  const std::optional<user_disk>& disk;
  const std::optional<std::string>& tape_program;
  basic_dialect disk_basic;  // the BASIC that stores the disk's program
  basic_dialect tape_basic;  // the BASIC that stores the tape's
};

// How the run treats a LINE.BAS the CoCo saved: --take-back, --overwrite,
// or neither.
struct coco_edits {
  bool take_back = false;
  bool overwrite = false;
};

// The lines a run keeps, and what it must keep aside because it would
// otherwise be lost.
struct lines_after_2050 {
  std::string text;                 // to keep the lines from: the old line.bas, or one with the taken lines
  std::optional<taken_back> taken;  // when they were taken back
  std::vector<conversion_warning> warnings;  // about the lines taken back, and where from
  // The old line.bas is kept as line.bas.bak, and this said once it is:
  // the lines taken back replace others, or it was no loader at all.
  std::optional<conversion_warning> old_line_bas_kept;
  bool keep_cocos_line_bas = false;  // beside line.bas: the CoCo's LINE.BAS is written over with what it held
};

// The lines after 2050 for a run writing new_loader (the loader from
// M.OUT, against which the lines up to 2050 of a LINE.BAS the CoCo saved
// are held when line.bas holds no loader). Throws conversion_error when
// the CoCo's LINE.BAS may not be written over as things stand, or a line
// taken back could not be written into line.bas as it is.
lines_after_2050 lines_for_run(const earlier_homes& homes, const coco_edits& edits, std::string_view new_loader);

// Points a message about a line of lines.text that was taken back at that
// line of the program it came from instead.
void locate_taken_line(const std::optional<taken_back>& taken, input_place& place, message_about& about);
