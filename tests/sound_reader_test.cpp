// A tape heard in a sound file: the recordings the ROM's own CSAVE made,
// pokeloader's own line.wav, and recordings made here at each edge of what
// a line input gives (rates, widths, channels, either way up, speed, noise
// and hum, leaders and silence), each heard as the tape it holds; a damaged
// one named where it fails.
#include "sound_reader.hpp"

#include "cassette_sound.hpp"
#include "cassette_tape.hpp"
#include "stored_program.hpp"
#include "tape_program.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The lines after a tape program's first two, as LIST spells them.
std::string users_lines(const std::string& program) {
  std::vector<program_line> lines = lines_of_program(program);
  std::string listed;
  for (std::size_t i = starts_with_carrier(lines) ? 2 : 0; i < lines.size(); ++i) listed += listed_line(lines[i]) + "\n";
  return listed;
}

tape_contents heard(const std::string& wav) { return contents_of_tape(blocks_of_sound(wav), basic_dialect::disk); }

// A recording of a tape as a line input might make it.
struct recording {
  unsigned rate = 9600;
  int bits = 8;
  int channels = 1;
  bool tape_on_the_right = false;  // stereo: the other channel silent
  bool upside_down = false;
  double speed = 1.0;     // 0.95: played 5% slow
  double level = 0.7;     // of full scale
  double noise = 0;       // white, of full scale
  double hum = 0;         // 50 Hz, of full scale
  std::size_t leader = 128;
  double silence = 0.5;   // seconds: before the tape, after its namefile, after it
  double one_hz = 2400;   // the tones: pokeloader's; the CoCo's own are some 2090 and 1090
  double zero_hz = 1200;
};

void append_number(std::string& bytes, std::uint32_t number, int count) {
  for (int i = 0; i < count; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
}

// The sound of a tape's two parts (the namefile block, and the rest),
// each behind its leader of that length.
std::string recorded(const cassette_tape& tape, const recording& how) {
  auto with_leader = [&](const std::string& part) {
    return std::string(how.leader, '\x55') + part.substr(LEADER_LENGTH);
  };
  const std::string parts[] = {with_leader(tape.name_part), with_leader(tape.data_part)};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-how.noise, how.noise);
  std::vector<double> values;
  double t = 0;  // seconds
  auto sample_at = [&](double now) {
    return how.hum * std::sin(2 * M_PI * 50 * now) + noise(random);
  };
  auto silence = [&] {
    for (double end = t + how.silence; t < end; t += 1.0 / how.rate) values.push_back(sample_at(t));
  };
  const double pi2 = 2 * M_PI;
  double next_sample = 0;  // seconds, of the sample after the last one made
  auto tones = [&](const std::string& bytes) {
    next_sample = t;
    for (char byte : bytes) {
      for (int bit = 0; bit < 8; ++bit) {
        double cycle = 1 / (((static_cast<unsigned char>(byte) >> bit) & 1 ? how.one_hz : how.zero_hz) * how.speed);
        for (; next_sample < t + cycle; next_sample += 1.0 / how.rate) {
          double value = how.level * std::sin(pi2 * (next_sample - t) / cycle);
          values.push_back((how.upside_down ? -value : value) + sample_at(next_sample));
        }
        t += cycle;
      }
    }
    t = next_sample;
  };
  silence();
  tones(parts[0]);
  silence();
  tones(parts[1]);
  silence();
  std::string samples;
  for (double value : values) {
    double clamped = std::max(-1.0, std::min(1.0, value));
    for (int channel = 0; channel < how.channels; ++channel) {
      bool tape_here = how.channels == 1 || !how.tape_on_the_right || channel == 1;
      double here = tape_here ? clamped : 0;
      if (how.bits == 8) {
        samples += static_cast<char>(std::lround(128 + here * 127));
      } else {
        append_number(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(here * 32767))), 2);
      }
    }
  }
  std::string wav = "RIFF";
  append_number(wav, static_cast<std::uint32_t>(36 + samples.size()), 4);
  wav += "WAVEfmt ";
  append_number(wav, 16, 4);
  append_number(wav, 1, 2);
  append_number(wav, static_cast<std::uint32_t>(how.channels), 2);
  append_number(wav, how.rate, 4);
  append_number(wav, how.rate * how.channels * how.bits / 8, 4);
  append_number(wav, static_cast<std::uint32_t>(how.channels * how.bits / 8), 2);
  append_number(wav, static_cast<std::uint32_t>(how.bits), 2);
  wav += "data";
  append_number(wav, static_cast<std::uint32_t>(samples.size()), 4);
  return wav + samples;
}

const std::string EXAMPLE_PROGRAM = tape_program_of(read_file(fs::path(EXAMPLES_DIR) / "line.bas") +
                                                    "2060 EXEC 14252\r\n2070 PRINT \"DONE\"\r\n");

}  // namespace

TEST(SoundReader, TheRecordingsOfTheRomsCsaveGiveTheLinesTypedOnTheCoco) {
  // The 9600 Hz sound as the emulator wrote it, a 44.1 kHz copy 3% slow
  // with noise as a line input records, and that copy upside down.
  const fs::path saved = fs::path(TEST_DATA_DIR) / "cassette" / "coco-saved";
  for (const char* name : {"coco-csave.wav", "coco-csave-44k-noisy.wav", "coco-csave-44k-noisy-inverted.wav"}) {
    tape_contents contents = heard(read_file(saved / name));
    ASSERT_EQ(contents.problem, "") << name;
    EXPECT_FALSE(contents.marked) << name;
    EXPECT_EQ(users_lines(*contents.program), "2060 READ A:PRINT \"READ\";A\n"
                                              "2070 PRINT PEEK(14252);PEEK(14427)\n"
                                              "2075 PRINT \"EDITED ON THE COCO\"\n"
                                              "2080 DATA 42\n")
        << name;
    // The very program the emulator's image of the same CSAVE holds.
    EXPECT_EQ(contents.program, program_on_tape(read_file(saved / "coco-csave.cas"))) << name;
  }
}

TEST(SoundReader, PokeloadersOwnSoundIsHeardEitherWayUpAndKnownByItsChunk) {
  const cassette_tape tape = tape_of(EXAMPLE_PROGRAM);
  const std::string wav = wav_sound(tape);
  std::string upside_down = wav;
  for (std::size_t at = 44; at + 16 < wav.size(); ++at) {
    upside_down[at] = static_cast<char>(256 - static_cast<unsigned char>(wav[at]));
  }
  for (const std::string& sound : {wav, upside_down}) {
    tape_contents contents = heard(sound);
    EXPECT_EQ(contents.problem, "");
    EXPECT_EQ(contents.program, EXAMPLE_PROGRAM);
    EXPECT_TRUE(contents.marked);
    EXPECT_EQ(sound_mark(sound), tape.mark);
  }
  // Samples cut, or another chunk in its place: not pokeloader's as it
  // wrote it.
  std::string cut = wav;
  cut.erase(100, 2);
  cut[40] = static_cast<char>(cut[40] - 2);
  EXPECT_EQ(sound_mark(cut), std::nullopt);
  EXPECT_EQ(sound_mark(wav.substr(0, wav.size() - 16)), std::nullopt);
}

TEST(SoundReader, RecordingsAtEachEdgeOfALineInputAreHeard) {
  struct edge_case {
    const char* what;
    recording how;
  };
  auto with = [](auto change) {
    recording how;
    change(how);
    return how;
  };
  const edge_case cases[] = {
      {"8 kHz, 8-bit mono", with([](recording& r) { r.rate = 8000; })},
      {"48 kHz, 16-bit stereo", with([](recording& r) { r.rate = 48000, r.bits = 16, r.channels = 2; })},
      {"stereo, the tape on the right only", with([](recording& r) { r.channels = 2, r.tape_on_the_right = true; })},
      {"upside down", with([](recording& r) { r.upside_down = true; })},
      {"5% slow", with([](recording& r) { r.speed = 0.95; })},
      {"5% fast", with([](recording& r) { r.speed = 1.05; })},
      {"8 kHz, 5% fast", with([](recording& r) { r.rate = 8000, r.speed = 1.05; })},
      {"the CoCo's own tones, 5% slow",
       with([](recording& r) { r.one_hz = 2090, r.zero_hz = 1090, r.speed = 0.95; })},
      {"the CoCo's own tones, 5% fast, 8 kHz",
       with([](recording& r) { r.one_hz = 2090, r.zero_hz = 1090, r.speed = 1.05, r.rate = 8000; })},
      {"noise and hum, quiet",
       with([](recording& r) { r.rate = 44100, r.bits = 16, r.level = 0.2, r.noise = 0.04, r.hum = 0.1; })},
      {"a short leader, no silence", with([](recording& r) { r.leader = 16, r.silence = 0; })},
      {"long leaders and silence", with([](recording& r) { r.leader = 2000, r.silence = 3; })},
  };
  const cassette_tape tape = tape_of(EXAMPLE_PROGRAM);
  for (const edge_case& c : cases) {
    tape_contents contents = heard(recorded(tape, c.how));
    EXPECT_EQ(contents.problem, "") << c.what;
    EXPECT_TRUE(contents.program == EXAMPLE_PROGRAM) << c.what;
  }
}

TEST(SoundReader, ARecordingThatCannotBeHeardWholeSaysWhereAndGivesNothing) {
  // A byte of the first data block changed: its checksum names it, and
  // when it comes in the sound.
  cassette_tape tape = tape_of(EXAMPLE_PROGRAM);
  cassette_tape damaged = tape;
  damaged.data_part[LEADER_LENGTH + 4 + 50] ^= 0x20;
  recording how;
  tape_contents flipped = heard(recorded(damaged, how));
  EXPECT_EQ(flipped.problem, "block 2 (at 2.4 s) has a wrong checksum");
  EXPECT_EQ(flipped.program, std::nullopt);
  // Cut short inside its first data block.
  const std::string whole = recorded(tape, how);
  std::string cut = whole.substr(0, 44 + 9600 * 3);
  tape_contents short_one = heard(cut);
  EXPECT_EQ(short_one.problem, "it ends inside block 2 (at 2.4 s)");
  EXPECT_EQ(short_one.program, std::nullopt);
  // No tape, and no sound pokeloader hears.
  recording quiet;
  quiet.level = 0;
  quiet.noise = 0.05;
  EXPECT_EQ(heard(recorded(tape, quiet)).problem, "no tape is heard in it");
  EXPECT_EQ(heard("RIFF....WAVEjunk").problem, "it is no PCM sound of 8 or 16 bits, mono or stereo");
  EXPECT_EQ(heard("some text\n").problem, "it is no sound file (RIFF WAVE)");
  std::string wide = whole;
  wide[34] = 24;  // 24 bits a sample
  EXPECT_EQ(heard(wide).problem, "it is no PCM sound of 8 or 16 bits, mono or stereo");
}

TEST(SoundReader, FiveMinutesOfRecordingAreHeardInUnderASecond) {
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
  GTEST_SKIP() << "timed in an optimized build without sanitizers";
#endif
  recording how;
  how.rate = 48000;
  how.bits = 16;
  how.channels = 2;
  how.noise = 0.02;
  how.silence = 98;  // before the tape, after its namefile and after it: five minutes
  const std::string wav = recorded(tape_of(EXAMPLE_PROGRAM), how);
  const auto start = std::chrono::steady_clock::now();
  tape_contents contents = heard(wav);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(contents.program, EXAMPLE_PROGRAM);
  EXPECT_LT(seconds, 1.0);
}
