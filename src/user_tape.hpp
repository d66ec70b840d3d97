// line.cas and line.wav as the user's own, as line.dsk is: the CoCo saves
// there too (CSAVE into an emulator's tape, or into the PC's line input as
// a recording). Read and understood once: the BASIC program the tape
// holds, whether it is still the one pokeloader wrote, or why it holds
// none pokeloader can read.
#pragma once

#include "diagnostic.hpp"
#include "format.hpp"

#include <optional>
#include <string>
#include <string_view>

// The old line.cas, or line.wav, at path, byte for byte; nothing when
// there is none.
std::optional<file_error> read_old_tape(const std::string& path, std::optional<std::string>& tape);
std::optional<file_error> read_old_sound(const std::string& path, std::optional<std::string>& sound);

// An old tape file, with what a run needs of it.
struct user_tape {
  message_about file = message_about::line_cas;  // line_cas or line_wav
  std::string_view bytes;                        // the file as it was, to keep aside
  // The BASIC program it holds, as CLOAD reads it: none when it holds
  // none, or when pokeloader's own sound need not be heard (lines_wanted).
  std::optional<std::string> program;
  // As pokeloader wrote it: marked, or with the leaders 1.3 and 1.4 wrote,
  // or holding what the old line.bas gives (a SAVE on the CoCo of it
  // unchanged).
  bool ours = false;
  std::string problem;  // why it holds no program pokeloader can read: no tape, damaged, another file
};

// old_line_bas is the old line.bas's text; basic the widest BASIC the lines
// are for, under which an ASCII tape is typed in and lines are spelled.
// lines_wanted: the tape's lines may be taken back, so a sound pokeloader
// wrote is heard all the same.
user_tape user_tape_of(message_about file, std::string_view bytes, std::string_view old_line_bas,
                       basic_dialect basic, bool lines_wanted);

// The name a tape the run writes over is kept under beside line.bas: one
// the CoCo saved "line-csave.cas" ("line-csave.wav"), any other file
// "line.cas.bak".
std::string kept_tape_name(const user_tape& tape);
