// A tape heard in a sound file (.wav): what the CoCo's cassette input
// would make of a recording of its own CSAVE, or of line.wav. PCM of 8 or
// 16 bits, mono or stereo (the louder channel), at any rate BASIC's tones
// can be told apart at; either way up, a few per cent slow or fast, with
// the hum and noise of a line input, leaders of any length and silence
// anywhere between blocks.
#pragma once

#include "cassette_tape.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The blocks the sound holds, each where it starts in the sound ("at 12.3
// s"); problem says why there are none: no sound file of that kind, or
// no tape heard in it.
tape_blocks blocks_of_sound(std::string_view wav);

// pokeloader's own sound carries a chunk of its own after the samples
// (RIFF lets a reader skip what it does not know): its tag, the tape's
// mark and the samples' length. The mark, where the file still holds the
// samples pokeloader wrote there; nothing otherwise.
std::optional<std::uint32_t> sound_mark(std::string_view wav);
