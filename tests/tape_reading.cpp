/*
 * Reads back, independently of the code that writes them, the two forms a tape takes. read_cas
 * walks a cassette image in order: leader, namefile block, leader, data blocks, then the
 * end-of-file block. decode_wav checks the WAVE header and trailing chunk, then turns runs of
 * silence and pairs of half-cycles into silences and bits. Both report through a problem string
 * that is left empty on success, so callers test that string and nothing is thrown. The helpers
 * share a position passed by reference, and each advances it past what it consumed.
 */
#include "tape_reading.hpp"

#include <cstdint>

namespace {

unsigned byte_at(const std::string& text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

// Reads a leader at at: 256 bytes of $55, the block's own first one
// included; false when they are not there, or more are.
bool skip_leader(const std::string& cas, std::size_t& at) {
  // Only 255 are checked here; the 256th $55 is the block's own first byte, which read_block
  // reads, so at is left on it.
  for (int i = 0; i < 255; ++i, ++at) {
    if (at >= cas.size() || byte_at(cas, at) != 0x55) return false;
  }
  // A 257th $55 fails here, because the byte after the one at `at` would then be $55 rather than
  // the $3C sync byte.
  return at + 1 < cas.size() && byte_at(cas, at + 1) == 0x3C;
}

// One block at at: $55 $3C type length data checksum $55.
bool read_block(const std::string& cas, std::size_t& at, unsigned& type, std::string& data,
                std::string& problem) {
  if (at + 4 > cas.size() || byte_at(cas, at) != 0x55 || byte_at(cas, at + 1) != 0x3C) {
    problem = "no block start at " + std::to_string(at);
    return false;
  }
  type = byte_at(cas, at + 2);
  std::size_t length = byte_at(cas, at + 3);
  // The 2 covers the checksum and the closing $55 after the data.
  if (at + 4 + length + 2 > cas.size()) {
    problem = "block at " + std::to_string(at) + " runs past the end";
    return false;
  }
  data = cas.substr(at + 4, length);
  // The checksum is type plus length plus every data byte, modulo 256; the sync bytes are not
  // counted.
  unsigned sum = type + static_cast<unsigned>(length);
  for (char c : data) sum += static_cast<unsigned char>(c);
  if (byte_at(cas, at + 4 + length) != (sum & 0xFF)) problem = "bad checksum in block at " + std::to_string(at);
  if (byte_at(cas, at + 5 + length) != 0x55) problem = "no $55 after block at " + std::to_string(at);
  // at moves past the block even when its checksum or closing byte is wrong, but the false return
  // ends the caller's loop.
  at += 6 + length;
  return problem.empty();
}

std::uint32_t little_endian(const std::string& text, std::size_t at, int bytes) {
  std::uint32_t number = 0;
  // Builds from the highest byte down: bytes 10 27 with bytes=2 give 0x2710.
  for (int i = bytes - 1; i >= 0; --i) number = (number << 8) | byte_at(text, at + static_cast<std::size_t>(i));
  return number;
}

// The samples, then, after a pad byte where their number is odd, a chunk
// of pokeloader's own: "pkld", its 8 bytes.
constexpr std::size_t MARK_CHUNK = 16;

std::size_t samples_end(const std::string& wav) {
  // The header is 44 bytes and the data chunk's size, at offset 40, counts one byte per sample.
  std::size_t samples = little_endian(wav, 40, 4);
  return 44 + samples;
}

std::string wav_header_problem(const std::string& wav) {
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 8, "WAVEfmt ") != 0 ||
      wav.compare(36, 4, "data") != 0) {
    return "not a plain RIFF WAVE file";
  }
  // An odd sample count gets a pad byte: with 1001 samples the samples end at 1045, pokeloader's
  // chunk starts at 1046, and the file must be 1062 bytes.
  std::size_t after_samples = samples_end(wav) + (samples_end(wav) & 1);
  // The size test comes before the reads at after_samples, so those reads stay inside the file.
  if (little_endian(wav, 4, 4) != wav.size() - 8 || after_samples + MARK_CHUNK != wav.size() ||
      wav.compare(after_samples, 4, "pkld") != 0 || little_endian(wav, after_samples + 4, 4) != 8) {
    return "the sizes in the header do not match the file, or pokeloader's chunk is not after the samples";
  }
  if (little_endian(wav, 16, 4) != 16 || little_endian(wav, 20, 2) != 1 || little_endian(wav, 22, 2) != 1 ||
      little_endian(wav, 24, 4) != 9600 || little_endian(wav, 28, 4) != 9600 ||
      little_endian(wav, 32, 2) != 1 || little_endian(wav, 34, 2) != 8) {
    return "not mono 8-bit PCM at 9600 samples a second";
  }
  return "";
}

}  // namespace

read_tape read_cas(const std::string& cas) {
  read_tape tape;
  std::size_t at = 0;
  unsigned type = 0;
  std::string data;
  if (!skip_leader(cas, at)) tape.problem = "no leader before the namefile block";
  if (tape.problem.empty() && read_block(cas, at, type, tape.namefile, tape.problem) && type != 0x00) {
    tape.problem = "the first block is not a namefile block";
  }
  if (tape.problem.empty() && !skip_leader(cas, at)) tape.problem = "no leader before the data blocks";
  // An image that ends without an end-of-file block fails inside read_block with no block start.
  while (tape.problem.empty() && read_block(cas, at, type, data, tape.problem)) {
    if (type == 0xFF) {
      if (!data.empty()) tape.problem = "an end-of-file block with data";
      if (at != cas.size()) tape.problem = "bytes after the end-of-file block";
      break;
    }
    // The data is still appended, but the problem set here ends the loop on the next test.
    if (type != 0x01) tape.problem = "a block of type " + std::to_string(type) + " among the data blocks";
    tape.program += data;
    tape.block_sizes.push_back(data.size());
  }
  return tape;
}

namespace {

// Which side of the middle level a sample lies on: +1 above, -1 below, 0 at it.
int side_of(const std::string& wav, std::size_t at) {
  unsigned sample = byte_at(wav, at);
  return sample > 128 ? 1 : sample < 128 ? -1 : 0;
}

// The samples from at that lie on side, counted.
std::size_t run_on(const std::string& wav, std::size_t& at, int side) {
  std::size_t count = 0;
  // Stops at the first sample on another side or at the end, leaving at there for the next run.
  for (; at < wav.size() && side_of(wav, at) == side; ++at) ++count;
  return count;
}

}  // namespace

decoded_sound decode_wav(const std::string& wav) {
  decoded_sound sound;
  sound.problem = wav_header_problem(wav);
  if (!sound.problem.empty()) return sound;
  unsigned byte = 0;
  int bits = 0;
  // Cutting at the end of the samples keeps the pad byte and pokeloader's chunk out of the
  // decoding.
  const std::string samples = wav.substr(0, samples_end(wav));
  for (std::size_t at = 44; at < samples.size();) {
    std::size_t quiet = run_on(samples, at, 0);
    // Only a silence that begins at the first sample counts as leading; with none, quiet is 0.
    if (at - quiet == 44) sound.leading_silence = quiet;
    // 4800 samples is half a second at 9600 a second.
    if (quiet >= 4800) {
      if (bits != 0) sound.problem = "silence inside a byte";
      sound.silences.push_back(sound.bytes.size());
    } else if (quiet != 0) {
      sound.problem = "a sample at the middle level among the tones, " + std::to_string(quiet) + " long";
    }
    if (at == samples.size()) break;
    // Tones until the next silence, every cycle starting on the side the
    // first one does (above the middle, or below it when upside down).
    const int first_side = side_of(samples, at);
    // run_on has already consumed the opposite side, so this loop ends only at a middle-level
    // sample or at the end.
    while (at < samples.size() && side_of(samples, at) == first_side) {
      std::size_t first_half = run_on(samples, at, first_side);
      std::size_t second_half = run_on(samples, at, -first_side);
      if (first_half != second_half || (first_half != 2 && first_half != 4)) {
        sound.problem = "a cycle of " + std::to_string(first_half) + " and " + std::to_string(second_half) +
                        " samples at sample " + std::to_string(at);
      }
      // A 2-and-2 cycle is a 1 bit and anything else a 0; bits fill the byte from bit 0 upward.
      byte |= (first_half == 2 ? 1u : 0u) << bits;
      if (++bits == 8) {
        sound.bytes += static_cast<char>(byte);
        byte = 0;
        bits = 0;
      }
    }
  }
  if (bits != 0) sound.problem = "the tones end inside a byte";
  return sound;
}
