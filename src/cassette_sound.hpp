// The cassette tape as sound (.wav), to play into a real CoCo 2's cassette
// input or an emulator that takes sound: every bit one cycle of 1200 Hz (0)
// or 2400 Hz (1), with a second of silence before the tape, and half a
// second after its namefile block (while BASIC takes the name in) and at
// its end.
#pragma once

#include "cassette_tape.hpp"

#include <string>

std::string wav_sound(const cassette_tape& tape);
