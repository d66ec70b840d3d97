#include "cassette_sound.hpp"

#include "format.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace {

// RIFF header fields: a PCM format chunk of 16 bytes, one channel of 8-bit
// samples, so a sample is one byte and the byte rate is the sample rate.
constexpr std::uint32_t FORMAT_CHUNK_SIZE = 16;
constexpr std::uint16_t PCM_FORMAT = 1;
constexpr std::uint16_t CHANNELS = 1;
constexpr std::uint16_t BITS_PER_SAMPLE = 8;
constexpr std::uint32_t HEADER_SIZE_AFTER_RIFF = 4 + 8 + FORMAT_CHUNK_SIZE + 8;
constexpr std::size_t WAV_HEADER_SIZE = 8 + HEADER_SIZE_AFTER_RIFF;

// WAV numbers are little-endian whatever the host.
void append_little_endian(std::string& wav, std::uint32_t number, int bytes) {
  for (int i = 0; i < bytes; ++i) wav += static_cast<char>((number >> (8 * i)) & 0xFF);
}

// The chunk pokeloader knows its own sound by, after the samples.
constexpr std::uint32_t MARK_CHUNK_SIZE = 8 + SOUND_MARK_SIZE;

void append_mark_chunk(std::string& wav, std::uint32_t mark, std::uint32_t samples) {
  wav += SOUND_MARK_TAG;
  append_little_endian(wav, SOUND_MARK_SIZE, 4);
  wav += tape_mark_bytes(mark);
  append_little_endian(wav, samples, 4);
}

void append_header(std::string& wav, std::uint32_t samples) {
  wav += "RIFF";
  // An odd number of samples is padded to an even length before the
  // next chunk, as RIFF has it.
  append_little_endian(wav, HEADER_SIZE_AFTER_RIFF + samples + (samples & 1) + MARK_CHUNK_SIZE, 4);
  wav += "WAVEfmt ";
  append_little_endian(wav, FORMAT_CHUNK_SIZE, 4);
  append_little_endian(wav, PCM_FORMAT, 2);
  append_little_endian(wav, CHANNELS, 2);
  append_little_endian(wav, SAMPLE_RATE, 4);
  append_little_endian(wav, SAMPLE_RATE * CHANNELS * BITS_PER_SAMPLE / 8, 4);
  append_little_endian(wav, CHANNELS * BITS_PER_SAMPLE / 8, 2);
  append_little_endian(wav, BITS_PER_SAMPLE, 2);
  wav += "data";
  append_little_endian(wav, samples, 4);
}

std::string_view cycle(bool one) {
  return one ? std::string_view(reinterpret_cast<const char*>(ONE_BIT_CYCLE), sizeof ONE_BIT_CYCLE)
             : std::string_view(reinterpret_cast<const char*>(ZERO_BIT_CYCLE), sizeof ZERO_BIT_CYCLE);
}

// The sound of every byte value, made once: a tape holds thousands of bytes
// but only 256 kinds, and a byte's samples are then one copy.
using byte_sounds = std::array<std::string, 256>;

byte_sounds sounds_of_all_bytes() {
  byte_sounds sounds;
  for (unsigned byte = 0; byte < sounds.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) sounds[byte] += cycle((byte >> bit) & 1);
  }
  return sounds;
}

void append_tones(std::string& wav, std::string_view bytes, const byte_sounds& sounds) {
  for (char byte : bytes) wav += sounds[static_cast<unsigned char>(byte)];
}

void append_silence(std::string& wav, int samples = SILENCE_SAMPLES) {
  wav.append(static_cast<std::size_t>(samples), static_cast<char>(SILENT_SAMPLE));
}

}  // namespace

std::string wav_sound(const cassette_tape& tape) {
  // The samples go in first, after room for the header that counts them.
  // No bit takes more samples than a 0 bit.
  const byte_sounds sounds = sounds_of_all_bytes();
  std::string wav(WAV_HEADER_SIZE, '\0');
  wav.reserve(WAV_HEADER_SIZE + LEADING_SILENCE_SAMPLES + 2 * SILENCE_SAMPLES +
              8 * sizeof ZERO_BIT_CYCLE * (tape.name_part.size() + tape.data_part.size()));
  append_silence(wav, LEADING_SILENCE_SAMPLES);
  append_tones(wav, tape.name_part, sounds);
  append_silence(wav);
  append_tones(wav, tape.data_part, sounds);
  append_silence(wav);
  const auto samples = static_cast<std::uint32_t>(wav.size() - WAV_HEADER_SIZE);
  std::string header;
  append_header(header, samples);
  wav.replace(0, WAV_HEADER_SIZE, header);
  if (samples & 1) wav += '\0';
  append_mark_chunk(wav, tape.mark, samples);
  return wav;
}
