// The loader on cassette, as CSAVE records a BASIC program: a leader and a
// namefile block naming it LINE, then, after the pause BASIC needs to take
// the name in, a second leader and the stored program in blocks of at most
// 255 bytes, closed by an end-of-file block. line.cas is these bytes;
// line.wav plays them as sound.
#pragma once

#include "diagnostic.hpp"

#include <optional>
#include <string>
#include <string_view>

struct cassette_tape {
  std::string name_part;  // the first leader and the namefile block
  std::string data_part;  // the second leader, the data blocks, the end-of-file block
};

// The tape of a tokenized BASIC program, stored as stored_program() gives it.
cassette_tape tape_of(std::string_view stored);

// The tape as a cassette image (.cas): its bytes one after the other, the
// pause left out, as emulators read them.
std::string cas_image(const cassette_tape& tape);

// The program a tape of this format holds, as CLOAD reads it: behind its
// leaders (of any length, as earlier versions wrote shorter ones), the
// namefile block of a tokenized BASIC file, then data blocks up to the
// end-of-file block, every checksum right. Nothing when the tape is not one
// such file and nothing more.
std::optional<std::string> program_on_tape(std::string_view cas);

// The old line.cas at path, byte for byte, to take lines from; nothing when
// there is none.
std::optional<file_error> read_old_tape(const std::string& path, std::optional<std::string>& tape);
