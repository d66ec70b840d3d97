// The tape as CSAVE records a BASIC program: a leader and a namefile block
// naming it LINE, then, after the pause BASIC needs to take the name in,
// a second leader and the stored program in blocks of at most 255 bytes,
// closed by an end-of-file block. line.cas is these bytes; line.wav plays
// them as sound. And back: the blocks of a tape, and the file they make,
// as CLOAD reads it, with what is wrong with a tape it could not read.
#pragma once

#include "diagnostic.hpp"
#include "format.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct cassette_tape {
  std::string name_part;  // the first leader and the namefile block
  std::string data_part;  // the second leader, the data blocks, the end-of-file block
  std::uint32_t mark = 0; // pokeloader's mark, as the namefile holds it
};

// The tape of a tokenized BASIC program, stored as tape_program() gives
// it, marked as pokeloader's: the namefile's address bytes, which CLOAD
// of a BASIC file never reads (CSAVE writes 0 there), hold tape_mark_of()
// the program.
cassette_tape tape_of(std::string_view stored);

// pokeloader's mark for a tape of program: its CRC-32; and as the tape
// and the sound hold it, high byte first.
std::uint32_t tape_mark_of(std::string_view program);
std::string tape_mark_bytes(std::uint32_t mark);

// The tape as a cassette image (.cas): its bytes one after the other, the
// pause left out, as emulators read them.
std::string cas_image(const cassette_tape& tape);

// ---- Reading a tape back ------------------------------------------------------

// A block as a tape holds it, and where it starts, as a message names it
// ("at byte 912", "at 12.3 s").
struct tape_block {
  std::uint8_t type = 0;
  std::string data;
  bool whole = true;  // false: the tape ends, or its sound breaks off, inside it
  bool checksum_right = true;
  std::size_t leader = 0;  // the $55 bytes before it
  std::string where;
};

// A tape's blocks, as CLOAD meets them, up to its end-of-file block; what
// follows that (an emulator's notes) is no part of it. problem says where
// the tape stops making sense before then.
struct tape_blocks {
  std::vector<tape_block> blocks;
  std::string problem;
};

// The blocks of a cassette image: behind leaders of any length, each
// block's own first $55 counted, one after the other.
tape_blocks blocks_of_cas(std::string_view cas);

// What a tape holds, as CLOAD reads it.
struct tape_contents {
  std::optional<std::string> program;  // the BASIC program, an ASCII one typed in under basic
  bool marked = false;                 // its namefile carries pokeloader's mark for this very program
  bool long_leaders = false;           // unmarked, its leaders 200 bytes or more: as pokeloader 1.3 and 1.4 wrote it
  std::string problem;                 // why it holds no program to read: no tape, damaged, another kind of file
};

// The one file a tape's blocks make: the namefile block, data blocks and
// the end-of-file block, every checksum right, a BASIC program in it.
tape_contents contents_of_tape(const tape_blocks& tape, basic_dialect basic);

// The tokenized program a cassette image holds, as CLOAD reads it;
// nothing when it holds none.
std::optional<std::string> program_on_tape(std::string_view cas);
