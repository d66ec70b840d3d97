#include "sound_reader.hpp"

#include "format.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::uint32_t little_endian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t number = 0;
  for (int i = count - 1; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(bytes[at + i]);
  return number;
}

// ---- The file: its format, its samples, pokeloader's chunk ------------------------

constexpr std::uint16_t PCM = 1;
constexpr std::uint16_t EXTENSIBLE = 0xFFFE;  // its sub-format says PCM

struct sound_format {
  unsigned channels = 0;
  unsigned bits = 0;
  unsigned rate = 0;
  std::size_t samples_at = 0;
  std::size_t samples_size = 0;
  bool has_samples = false;
  std::optional<std::string_view> mark_chunk;
  std::string problem;
};

sound_format format_of(std::string_view wav) {
  sound_format format;
  if (wav.size() < 12 || wav.substr(0, 4) != "RIFF" || wav.substr(8, 4) != "WAVE") {
    format.problem = "it is no sound file (RIFF WAVE)";
    return format;
  }
  unsigned tag = 0;
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    std::string_view id = wav.substr(at, 4);
    const std::size_t body = at + 8;
    // A recorder stopped early may leave a length past the file's end.
    const std::size_t size = std::min<std::size_t>(little_endian(wav, at + 4, 4), wav.size() - body);
    if (id == "fmt " && size >= 16) {
      tag = little_endian(wav, body, 2);
      format.channels = little_endian(wav, body + 2, 2);
      format.rate = little_endian(wav, body + 4, 4);
      format.bits = little_endian(wav, body + 14, 2);
      if (tag == EXTENSIBLE && size >= 26) tag = little_endian(wav, body + 24, 2);
    } else if (id == "data") {
      format.samples_at = body;
      format.samples_size = size;
      format.has_samples = true;
    } else if (id == SOUND_MARK_TAG) {
      format.mark_chunk = wav.substr(body, size);
    }
    at = body + size + (size & 1);
  }
  if (tag != PCM || (format.bits != 8 && format.bits != 16) || format.channels < 1 || format.channels > 2) {
    format.problem = "it is no PCM sound of 8 or 16 bits, mono or stereo";
  } else if (format.rate < LOWEST_SOUND_RATE || format.rate > HIGHEST_SOUND_RATE) {
    format.problem = "its rate, " + std::to_string(format.rate) + " samples a second, is too far from a tape's";
  } else if (!format.has_samples) {
    format.problem = "it holds no samples";
  }
  return format;
}

// One channel's samples, centred on 0, 16 bits whatever the file's.
struct samples {
  std::string_view bytes;
  unsigned frame = 1;   // bytes a frame
  unsigned offset = 0;  // of the channel in a frame
  bool wide = false;    // 16 bits
  std::size_t count = 0;

  int operator[](std::size_t at) const {
    std::size_t where = at * frame + offset;
    if (!wide) return (static_cast<unsigned char>(bytes[where]) - 128) * 256;
    return static_cast<std::int16_t>(little_endian(bytes, where, 2));
  }
};

// The louder of two channels: a mono lead into a stereo input fills one,
// or both alike.
samples channel_of(std::string_view wav, const sound_format& format) {
  samples chosen;
  chosen.bytes = wav.substr(format.samples_at, format.samples_size);
  chosen.wide = format.bits == 16;
  chosen.frame = format.channels * format.bits / 8;
  chosen.count = chosen.bytes.size() / chosen.frame;
  if (format.channels == 1) return chosen;
  samples other = chosen;
  other.offset = format.bits / 8;
  long long loudness[2] = {0, 0};
  for (std::size_t at = 0; at < chosen.count; at += 7) {
    loudness[0] += std::abs(chosen[at]);
    loudness[1] += std::abs(other[at]);
  }
  return loudness[1] > loudness[0] ? other : chosen;
}

// ---- Crossings of the middle ------------------------------------------------------

// Where the wave crosses its middle, going up or down, in samples: the
// point between two samples where it changes sign, taken once the wave is
// well past the middle (a quarter of its swing), so that noise near the
// middle makes no crossing. The middle is the mean over a 1200 Hz cycle:
// both tones average 0 over it, hum and a slipping level do not. The swing
// fades slowly (to a tenth in 50 ms), so that the few milliseconds the
// CoCo holds its output between bytes and blocks, which that mean brings
// to the middle, make no crossings of noise either.
struct crossing {
  double at;
  bool rising;
};

std::vector<crossing> crossings_of(const samples& sound, unsigned rate) {
  std::vector<crossing> found;
  const auto window = static_cast<std::size_t>(std::max(1L, std::lround(rate / 1200.0)));
  std::vector<int> recent(window, 0);
  long long sum = 0;
  const double fade = std::exp(std::log(0.1) / (rate * 0.05));
  double swing = 0;
  double before = 0;
  double up_at = 0;
  double down_at = 0;
  int side = 0;
  for (std::size_t at = 0; at < sound.count; ++at) {
    const int value = sound[at];
    int& oldest = recent[at % window];
    sum += value - oldest;
    oldest = value;
    const double level = value - static_cast<double>(sum) / static_cast<double>(window);
    swing = std::max(std::abs(level), swing * fade);
    if (before <= 0 && level > 0) up_at = static_cast<double>(at) - 1 + before / (before - level);
    if (before >= 0 && level < 0) down_at = static_cast<double>(at) - 1 + before / (before - level);
    const double past = swing / 4;
    if (side <= 0 && level > past && past > 0) {
      found.push_back({up_at, true});
      side = 1;
    } else if (side >= 0 && level < -past && past > 0) {
      found.push_back({down_at, false});
      side = -1;
    }
    before = level;
  }
  return found;
}

// ---- Bits and bytes --------------------------------------------------------------

// A bit as heard: one cycle, from a crossing to the next going the same
// way; 2 where no cycle of either tone was (silence, a break).
constexpr std::uint8_t NO_BIT = 2;
struct heard_bit {
  std::uint8_t value;
  double at;  // in samples
};

// The CoCo's own tones measure some 2090 and 1090 Hz, pokeloader's 2400
// and 1200: a cycle is a 1 up to the period of 1550 Hz, between both
// pairs; or up to that of 1150 Hz where one half of it is a 1's (up to
// the half period of 3100 Hz), as the CoCo lengthens one half of a cycle
// while it takes the next byte. No cycle is as short as six tenths of a
// 2400 Hz one; one longer than ten 1200 Hz cycles is silence. A cycle
// starts at a crossing going the way of starts.
std::vector<heard_bit> bits_of(const std::vector<crossing>& crossings, bool starts, unsigned rate) {
  std::vector<heard_bit> bits;
  bits.reserve(crossings.size() / 2);
  for (std::size_t i = 0; i + 2 < crossings.size(); ++i) {
    if (crossings[i].rising != starts) continue;
    const double cycle = crossings[i + 2].at - crossings[i].at;
    const double half = std::min(crossings[i + 1].at - crossings[i].at, crossings[i + 2].at - crossings[i + 1].at);
    bool a_tone = cycle > rate / 2400.0 * 0.6 && cycle < rate / 120.0;
    bool one = cycle < rate / 1550.0 || (half < rate / 3100.0 && cycle < rate / 1150.0);
    bits.push_back({a_tone ? static_cast<std::uint8_t>(one) : NO_BIT, crossings[i].at});
  }
  return bits;
}

// Reading bytes from bits, least significant bit first.
struct bit_reader {
  const std::vector<heard_bit>& bits;
  std::size_t at = 0;

  std::optional<std::uint8_t> byte() {
    if (at + 8 > bits.size()) return std::nullopt;
    unsigned value = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (bits[at + bit].value == NO_BIT) return std::nullopt;
      value |= static_cast<unsigned>(bits[at + bit].value) << bit;
    }
    at += 8;
    return static_cast<std::uint8_t>(value);
  }
};

// A leader this long (in bits of $55, 1 0 1 0 ...) before a $3C: a block
// starts, not noise that happened to look like one.
constexpr std::size_t LEADER_BITS_HEARD = 64;

// From the reader's place on, the next $3C behind a leader: the reader
// just past it, the leader's length in bytes; nothing when none is heard.
std::optional<std::size_t> find_block_start(bit_reader& reader) {
  std::size_t alternating = 0;
  for (; reader.at < reader.bits.size(); ++reader.at) {
    const std::size_t at = reader.at;
    const std::uint8_t bit = reader.bits[at].value;
    const bool alternates = at > 0 && bit != NO_BIT && reader.bits[at - 1].value != NO_BIT &&
                            bit != reader.bits[at - 1].value;
    if (alternates) {
      ++alternating;
      continue;
    }
    // A leader ends with a 0 bit, and $3C begins with one.
    if (alternating >= LEADER_BITS_HEARD && bit == 0) {
      bit_reader sync{reader.bits, at};
      if (sync.byte() == BLOCK_SYNC) {
        reader.at = sync.at;
        return alternating / 8;
      }
    }
    alternating = 0;
  }
  return std::nullopt;
}

std::string time_text(double at, unsigned rate) {
  char text[32];
  std::snprintf(text, sizeof text, "at %.1f s", at / rate);
  return text;
}

// The block whose $3C the reader has just read: as much of it as is heard.
tape_block read_block(bit_reader& reader, std::size_t leader, unsigned rate) {
  tape_block block;
  block.leader = leader;
  block.where = time_text(reader.bits[reader.at - 8].at, rate);
  std::optional<std::uint8_t> type = reader.byte();
  std::optional<std::uint8_t> length = type ? reader.byte() : std::nullopt;
  block.whole = type && length;
  if (!block.whole) return block;
  block.type = *type;
  unsigned checksum = *type + *length;
  for (unsigned i = 0; i < *length && block.whole; ++i) {
    std::optional<std::uint8_t> byte = reader.byte();
    block.whole = byte.has_value();
    if (byte) {
      block.data += static_cast<char>(*byte);
      checksum += *byte;
    }
  }
  std::optional<std::uint8_t> sum = block.whole ? reader.byte() : std::nullopt;
  block.whole = sum.has_value();
  block.checksum_right = sum == (checksum & 0xFF);
  return block;
}

// The blocks heard from one way of counting cycles, up to the first file's
// end: behind a leader, or right after the block before (the data blocks
// of a file follow one another, a $55 or two between them).
tape_blocks blocks_heard(const std::vector<heard_bit>& bits, unsigned rate) {
  tape_blocks tape;
  bit_reader reader{bits};
  std::optional<std::size_t> leader = find_block_start(reader);
  while (leader) {
    tape_block block = read_block(reader, *leader, rate);
    tape.blocks.push_back(block);
    if (!block.whole || (block.type == BLOCK_END_OF_FILE && block.checksum_right)) break;
    std::size_t following = 0;
    std::size_t back = reader.at;
    std::optional<std::uint8_t> next = reader.byte();
    while (next == LEADER_BYTE) {
      ++following;
      back = reader.at;
      next = reader.byte();
    }
    if (next == BLOCK_SYNC && following > 0) {
      leader = following;
    } else {
      reader.at = back;
      leader = find_block_start(reader);
    }
  }
  if (tape.blocks.empty()) tape.problem = "no tape is heard in it";
  return tape;
}

// How far a reading gets: the whole blocks before the first that is not,
// the file's end counting most.
std::size_t reach(const tape_blocks& tape) {
  std::size_t good = 0;
  while (good < tape.blocks.size() && tape.blocks[good].whole && tape.blocks[good].checksum_right) ++good;
  bool ended = good > 0 && tape.blocks[good - 1].type == BLOCK_END_OF_FILE;
  return good * 2 + (ended ? 1 : 0);
}

}  // namespace

tape_blocks blocks_of_sound(std::string_view wav) {
  const sound_format format = format_of(wav);
  if (!format.problem.empty()) return {{}, format.problem};
  const std::vector<crossing> found = crossings_of(channel_of(wav, format), format.rate);
  // A cycle of a tone starts where the wave rises through the middle, or,
  // played upside down, where it falls: counted from the other crossing,
  // a 0 and a 1 side by side make a cycle of neither.
  tape_blocks right_way = blocks_heard(bits_of(found, true, format.rate), format.rate);
  tape_blocks upside_down = blocks_heard(bits_of(found, false, format.rate), format.rate);
  return reach(upside_down) > reach(right_way) ? upside_down : right_way;
}

std::optional<std::uint32_t> sound_mark(std::string_view wav) {
  const sound_format format = format_of(wav);
  if (!format.mark_chunk || format.mark_chunk->size() != SOUND_MARK_SIZE || !format.has_samples) return std::nullopt;
  std::string_view chunk = *format.mark_chunk;
  if (little_endian(chunk, 4, 4) != format.samples_size) return std::nullopt;
  std::uint32_t mark = 0;
  for (int i = 0; i < 4; ++i) mark = mark << 8 | static_cast<unsigned char>(chunk[i]);
  return mark;
}
