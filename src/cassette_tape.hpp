// The loader on cassette, as CSAVE records a BASIC program: a leader and a
// namefile block naming it LINE, then, after the pause BASIC needs to take
// the name in, a second leader and the stored program in blocks of at most
// 255 bytes, closed by an end-of-file block. line.cas is these bytes;
// line.wav plays them as sound.
#pragma once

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
