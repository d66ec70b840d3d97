// The tape as sound, decoded back by its zero crossings (tape_reading.hpp)
// into the very bytes of the cassette image, with the pauses CLOAD needs.
#include "cassette_sound.hpp"

#include "cassette_tape.hpp"
#include "format.hpp"
#include "stored_program.hpp"
#include "tape_reading.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The wave as a sound card, cable or editor that turns it over plays it:
// every sample mirrored about the middle level, the header and the chunk
// after the samples as they were.
std::string upside_down(std::string wav) {
  const std::size_t samples = static_cast<unsigned char>(wav[40]) | static_cast<unsigned char>(wav[41]) << 8 |
                              static_cast<unsigned char>(wav[42]) << 16 | static_cast<unsigned char>(wav[43]) << 24;
  for (std::size_t at = 44; at < 44 + samples; ++at) {
    wav[at] = static_cast<char>(256 - static_cast<unsigned char>(wav[at]));
  }
  return wav;
}

}  // namespace

TEST(CassetteSound, DecodesBackIntoTheCassetteImageEitherWayUp) {
  const fs::path loaders[] = {fs::path(EXAMPLES_DIR) / "line.bas",
                              fs::path(TEST_DATA_DIR) / "cassette" / "random-2000-line.bas"};
  for (const fs::path& loader : loaders) {
    cassette_tape tape = tape_of(stored_program(read_file(loader), basic_dialect::extended, TAPE_PROGRAM_START));
    std::string cas = cas_image(tape);
    const std::string wav = wav_sound(tape);
    for (const std::string& played : {wav, upside_down(wav)}) {
      decoded_sound sound = decode_wav(played);
      EXPECT_EQ(sound.problem, "") << loader;
      EXPECT_EQ(sound.bytes, cas) << loader;
      // Before the tape, after the namefile block, after the tape; a whole
      // second before it.
      EXPECT_EQ(sound.silences, (std::vector<std::size_t>{0, tape.name_part.size(), cas.size()})) << loader;
      EXPECT_EQ(sound.leading_silence, 9600u) << loader;
    }
  }
}

TEST(CassetteSound, EachBitIsOneSineCycleSampledHalfASampleIn) {
  // A full swing sine of 8 samples (1200 Hz) or 4 (2400 Hz) at 9600 Hz,
  // each sample taken half a sample after the one before it would be.
  const double pi = std::acos(-1.0);
  auto expect_sine = [&](const std::uint8_t* cycle, int samples) {
    for (int k = 0; k < samples; ++k) {
      EXPECT_EQ(cycle[k], std::lround(128 + 127 * std::sin(2 * pi * (k + 0.5) / samples))) << samples << " " << k;
    }
  };
  expect_sine(ZERO_BIT_CYCLE, 8);
  expect_sine(ONE_BIT_CYCLE, 4);
  EXPECT_EQ(SAMPLE_RATE / 8, 1200);
  EXPECT_EQ(SAMPLE_RATE / 4, 2400);
}

TEST(CassetteSound, TheLargestLoaderStaysWellUnderOneMegabyte) {
  // The largest loader pokeloader writes takes 12701 bytes stored, and no
  // bit lasts longer than 8 samples: however its bytes fall, the sound of
  // its tape stays under 1 MB.
  std::string largest = convert_text(repeated_byte_program(0, 5740));
  std::string stored = stored_program(largest, basic_dialect::extended, TAPE_PROGRAM_START);
  ASSERT_EQ(stored.size(), 12701u);
  std::string cas = cas_image(tape_of(stored));
  // The samples, a pad byte, and pokeloader's chunk after them.
  std::size_t longest = 44 + 9600 + 2 * 4800 + 8 * 8 * cas.size() + 1 + 16;
  EXPECT_LT(longest, 1000000u);
  std::string wav = wav_sound(tape_of(stored));
  EXPECT_LE(wav.size(), longest);
  EXPECT_EQ(decode_wav(wav).bytes, cas);
}
