// Reads the CoCo's own binary format, the one Disk BASIC's LOADM reads and
// lwasm writes unless told --format=srec: segments of bytes, each with its
// load address, then an end that names the entry point. Strictly: a file
// must parse to its very last byte, or it is refused, never taken for a
// program. Messages name a segment by the offset of its first byte.
#pragma once

#include "record_reader.hpp"

#include <cstdint>
#include <vector>

struct binary_segment {
  record_mark mark;  // where it starts and its load address; for the end, the entry point
  std::vector<std::uint8_t> data;
};

// Reads the segment that starts at offset into segment, and moves offset
// past it. Answers false once it has read the end, after which nothing may
// follow; segment.mark then holds the entry point. Throws conversion_error
// for anything else.
bool read_segment(record_input& input, long long& offset, binary_segment& segment);
