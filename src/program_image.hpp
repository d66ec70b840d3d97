// The program as the loader places it: one block of memory from its lowest
// address to its highest, whatever order and length the assembler gave its
// records. Space that no record fills (RMB or DS in mid-program, a second
// ORG further up) is filled with 0, and each such gap is kept for the
// warning that names it.
#pragma once

#include "record_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Addresses no record fills, between two that do.
struct program_gap {
  std::uint64_t address = 0;  // the first of them
  std::uint64_t size = 0;
  record_mark next;           // the record right above the gap
};

// A data record's bytes as placed so far.
struct placed_piece {
  std::uint64_t address = 0;
  std::size_t offset = 0;  // where its bytes begin in image_builder::held
  std::size_t size = 0;
  record_mark record;
};

// The data records of a file, gathered as they are read. Memory stays
// bounded: once more bytes came than the largest block the loader takes,
// they are only counted, since the block is then too large whatever follows.
struct image_builder {
  std::vector<placed_piece> pieces;  // in address order, never overlapping
  std::vector<std::uint8_t> held;    // the pieces' bytes, in the order read
  bool holding = true;               // false once the bytes are only counted
  std::uint64_t lowest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t end = 0;             // one past the highest address read
  std::uint64_t bytes_read = 0;      // data bytes of every record read
};

struct program_image {
  record_mark first;                // the record at the lowest address
  std::vector<std::uint8_t> bytes;  // from first.address on, gaps as 0
  std::vector<program_gap> gaps;    // in address order
};

// Takes the bytes of a data record (or a segment) that starts at
// record.address. Throws conversion_error when any of them has an address
// a record before it already filled.
void place_record(image_builder& builder, const record_mark& record, const std::vector<std::uint8_t>& data);

// The one block. Throws conversion_error, saying how much of it is gap,
// when it needs more DATA lines than fit below the loader's FOR line; that
// is found before the block is made, so a span of gigabytes costs nothing.
program_image finish_image(const image_builder& builder);

// Bytes of all the gaps together.
std::uint64_t gap_bytes(const std::vector<program_gap>& gaps);
// " (34800 of them gaps)" after a program's size, or nothing without gaps.
std::string of_them_gaps(std::uint64_t gap_bytes);
