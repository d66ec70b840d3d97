/*
 * Reads one segment of the CoCo binary format per call. Each header is a kind byte ($00 for data,
 * $FF for the end), then a big-endian length and load address. The caller calls read_segment again
 * and again, passing the same offset, which moves past each data segment, until it answers false
 * at the end. An end segment must have length $0000 and be the file's last bytes. Any break from
 * this throws conversion_error, naming the segment by its starting offset.
 */
#include "binary_reader.hpp"

#include "diagnostic.hpp"
#include "format.hpp"

#include <string>

namespace {

unsigned byte_at(const char* bytes, int at) { return static_cast<unsigned char>(bytes[at]); }
// Big-endian: the bytes $0E $00 give $0E00.
unsigned word_at(const char* bytes, int at) { return byte_at(bytes, at) << 8 | byte_at(bytes, at + 1); }

[[noreturn]] void refuse(long long offset, const std::string& what) {
  throw conversion_error{segment_at(offset), what};
}

// The end must be the file's last bytes: more after it is a damaged file,
// or two programs joined, and either would lose a part silently.
void check_nothing_follows(record_input& input, long long end_offset) {
  char rest[4096];
  long long more = 0;
  // Drains the rest of the input in 4096-byte chunks, counting it, until read_raw gives 0.
  for (std::size_t count; (count = read_raw(input, rest, sizeof rest)) > 0;) more += static_cast<long long>(count);
  if (more == 0) return;
  refuse(end_offset, bytes_text(static_cast<std::uint64_t>(more)) + (more == 1 ? " follows" : " follow") +
                         " the end segment: a damaged file, or two joined; assemble again");
}

void read_end(record_input& input, long long offset, unsigned length, binary_segment& segment) {
  if (length != 0) {
    refuse(offset, "the end segment has length " + hex_text(length, 4) +
                       ", not $0000: the file is damaged; assemble again");
  }
  check_nothing_follows(input, offset);
  segment.mark.type = TYPE_END_16;
  segment.data.clear();
}

}  // namespace

bool read_segment(record_input& input, long long& offset, binary_segment& segment) {
  char header[SEGMENT_HEADER_SIZE];
  std::size_t got = read_raw(input, header, sizeof header);
  // Nothing at all where a header should start means the file stopped before any end segment.
  if (got == 0) {
    throw conversion_error{0, "the file ends without its end segment ($FF): it was cut short; assemble again"};
  }
  unsigned kind = byte_at(header, 0);
  // The kind is checked before the header's length, so a wrong first byte is named even when the
  // header is also short.
  if (kind != SEGMENT_START && kind != SEGMENT_END) {
    refuse(offset, "expected a segment ($00) or the end ($FF), found " + hex_text(kind, 2) +
                       ": the file is damaged; assemble again");
  }
  if (got < sizeof header) {
    refuse(offset, "the file ends inside this segment's header: it was cut short; assemble again");
  }
  unsigned length = word_at(header, 1);
  unsigned address = word_at(header, 3);
  // The address is set before the end check, so an end segment keeps it in mark as the entry
  // point; read_end only changes the type.
  segment.mark = {segment_at(offset), TYPE_DATA_16, address};
  if (kind == SEGMENT_END) {
    read_end(input, offset, length, segment);
    return false;
  }
  if (length == 0) refuse(offset, "a segment of 0 bytes: the file is damaged; assemble again");
  // Both numbers are at most $FFFF, so the unsigned sum cannot wrap.
  if (address + length > BINARY_ADDRESS_SPACE) {
    refuse(offset, "this segment of " + bytes_text(length) + " at " + hex_text(address, 4) +
                       " runs past $FFFF, the top of memory: check the ORG");
  }
  segment.data.resize(length);
  if (read_raw(input, reinterpret_cast<char*>(segment.data.data()), length) < length) {
    refuse(offset, "the file ends inside this segment of " + bytes_text(length) + ": it was cut short; assemble again");
  }
  // Only data segments move offset; after the end there is nothing left to read.
  offset += SEGMENT_HEADER_SIZE + length;
  return true;
}
