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
// Checks leaders (256 bytes of $55 each, the block's own first one
// counted), sync bytes, block types, lengths, checksums and the closing $55
// of every block, and that an end-of-file block of length 0 ends the image.
read_tape read_cas(const std::string& cas);

struct decoded_sound {
  std::string bytes;                   // what the tones carry, in order
  std::vector<std::size_t> silences;   // each half second or more of silence, as the count of bytes before it
  std::size_t leading_silence = 0;     // samples of silence before the first tone
  std::string problem;                 // empty when the header and every cycle are as they must be
};
// Mono 8-bit PCM at 9600 samples a second, pokeloader's chunk (8 bytes,
// "pkld") after the samples. Each sample lies above, below
// or at the middle level (silence). A cycle is a run of samples on one
// side then as many on the other, whichever way up the wave is played:
// 2 and 2 are 2400 Hz (a 1 bit), 4 and 4 1200 Hz (a 0 bit). Bits come least
// significant first. A sample at the middle among the tones, or halves of
// unequal length, are problems: a wave played upside down would not load.
decoded_sound decode_wav(const std::string& wav);
