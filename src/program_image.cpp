#include "program_image.hpp"

#include "diagnostic.hpp"
#include "format.hpp"

#include <algorithm>
#include <string>

namespace {

// Assemblers write their records in address order, so the usual record
// goes at the end; one out of order is looked for.
std::vector<placed_piece>::iterator first_piece_above(image_builder& builder,
                                                      std::uint64_t address) {
  if (builder.pieces.empty() || builder.pieces.back().address <= address) return builder.pieces.end();
  return std::upper_bound(builder.pieces.begin(), builder.pieces.end(), address,
                          [](std::uint64_t at, const placed_piece& piece) { return at < piece.address; });
}

// Two parts of the program at the same addresses: the loader could POKE
// only one of them, and either choice would be a silent fault.
void refuse_overlap(const placed_piece& piece, const record_mark& record, std::size_t size) {
  std::uint64_t from = std::max<std::uint64_t>(piece.address, record.address);
  std::uint64_t to = std::min<std::uint64_t>(piece.address + piece.size, std::uint64_t{record.address} + size);
  if (from >= to) return;
  std::string bytes = to - from == 1 ? "byte " : "bytes ";
  std::string are = to - from == 1 ? " is" : " are";
  throw conversion_error{record.place, bytes + range_text(from, to - from, record.type) + are +
                                           " placed twice, here and " + where_text(piece.record.place) +
                                           ": move the ORG that goes back over them"};
}

void count_record(image_builder& builder, const record_mark& record, std::size_t size) {
  std::uint64_t end = std::uint64_t{record.address} + size;
  builder.lowest = std::min<std::uint64_t>(builder.lowest, record.address);
  builder.end = std::max(builder.end, end);
  builder.bytes_read += size;
}

// Past the DATA line limit the block cannot be made, and saying how much of
// it is gap tells a second ORG far up from a program that is simply large.
void check_span(const image_builder& builder) {
  std::uint64_t span = builder.end - builder.lowest;
  if (span <= MAX_PROGRAM_BYTES) return;
  std::uint64_t lines = (span + VALUES_PER_RECORD - 1) / VALUES_PER_RECORD;
  std::uint64_t gaps = builder.bytes_read < span ? span - builder.bytes_read : 0;
  throw conversion_error{0, "program of " + std::to_string(span) + " bytes" + of_them_gaps(gaps) + " needs " +
                                std::to_string(lines) + " DATA lines; only " +
                                std::to_string(MAX_DATA_LINES) + " fit (" +
                                std::to_string(MAX_PROGRAM_BYTES) + " bytes): " +
                                (gaps == 0 ? "make it smaller" : "close the gaps")};
}

}  // namespace

void place_record(image_builder& builder, const record_mark& record, const std::vector<std::uint8_t>& data) {
  if (data.empty()) return;
  count_record(builder, record, data.size());
  if (!builder.holding) return;
  auto above = first_piece_above(builder, record.address);
  if (above != builder.pieces.begin()) refuse_overlap(*(above - 1), record, data.size());
  if (above != builder.pieces.end()) refuse_overlap(*above, record, data.size());
  // The pieces never overlap, so more bytes than any block the loader takes
  // means a span past its limit: nothing more needs to be held.
  if (builder.held.size() + data.size() > MAX_PROGRAM_BYTES) {
    builder.holding = false;
    builder.pieces = {};
    builder.held = {};
    return;
  }
  if (builder.held.empty()) builder.held.reserve(MAX_PROGRAM_BYTES);
  builder.pieces.insert(above, {record.address, builder.held.size(), data.size(), record});
  builder.held.insert(builder.held.end(), data.begin(), data.end());
}

program_image finish_image(const image_builder& builder) {
  program_image image;
  if (builder.bytes_read == 0) return image;
  // Past the span check every byte is held, the lowest piece first.
  check_span(builder);
  image.first = builder.pieces.front().record;
  image.bytes.assign(builder.end - builder.lowest, 0);
  std::uint64_t filled_to = builder.lowest;
  for (const placed_piece& piece : builder.pieces) {
    if (piece.address > filled_to) image.gaps.push_back({filled_to, piece.address - filled_to, piece.record});
    auto from = builder.held.begin() + static_cast<std::ptrdiff_t>(piece.offset);
    auto to = image.bytes.begin() + static_cast<std::ptrdiff_t>(piece.address - builder.lowest);
    std::copy_n(from, piece.size, to);
    filled_to = piece.address + piece.size;
  }
  return image;
}

std::string of_them_gaps(std::uint64_t gap_bytes) {
  return gap_bytes == 0 ? "" : " (" + std::to_string(gap_bytes) + " of them gaps)";
}

std::uint64_t gap_bytes(const std::vector<program_gap>& gaps) {
  std::uint64_t total = 0;
  for (const program_gap& gap : gaps) total += gap.size;
  return total;
}
