// The tests' own readers of what pokeloader puts on tape, written from the
// cassette facts and not from its code: a cassette image read back block by
// block as CLOAD reads it, and a .wav decoded back into bytes by its zero
// crossings, as the CoCo's cassette input hears it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct read_tape {
  std::string namefile;                   // the namefile block's data
  std::string program;                    // the data blocks' bytes, in order
  std::vector<std::size_t> block_sizes;   // of the data blocks
  std::string problem;                    // empty when every part is as it must be
};
// Checks leaders, sync bytes, block types, lengths, checksums and the
// closing $55 of every block, and that an end-of-file block of length 0
// ends the image.
read_tape read_cas(const std::string& cas);

struct decoded_sound {
  std::string bytes;                   // what the tones carry, in order
  std::vector<std::size_t> silences;   // each half second of silence, as the count of bytes before it
  std::string problem;                 // empty when the header and every cycle are as they must be
};
// Mono 8-bit PCM at 9600 samples a second. A cycle begins where the signal
// rises through the middle level; the time until it falls through it again
// is half its period: 1 sample is 2400 Hz (a 1 bit), 3 samples 1200 Hz (a
// 0 bit). Bits come least significant first.
decoded_sound decode_wav(const std::string& wav);
