#include "conversion_run.hpp"

#include "binary_reader.hpp"
#include "format.hpp"
#include "loader_writer.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace {

// Wide counts: a file far past the loader's limit is still counted exactly
// for the message, without overflow.
struct conversion_run {
  bool end_of_data = false;   // an end record was read
  long long records = 0;      // records of any type read
  long long data_records = 0; // S1, S2 and S3 records read, for the S5/S6 count
  image_builder image;
  program_summary program;
};

// An S5 or S6 record counts the data records before it: a different number
// means records went missing (or came from elsewhere) on the way, and the
// program in the loader would not be the one assembled.
void check_record_count(const conversion_run& run, const srecord& record) {
  if (record.address == run.data_records) return;
  throw conversion_error{
      record.line, "the S" + std::string(1, record.type) + " record counts " +
                       std::to_string(record.address) + " data records, but " +
                       std::to_string(run.data_records) +
                       " came before it: records were lost or added; assemble again"};
}

void tally_checksum(checksum_tally& tally, const srecord& record) {
  int expected = expected_checksum(record);
  if (record.checksum == expected) return;
  if (tally.mismatches++ == 0) {
    tally.first_line = record.line;
    tally.first_found = record.checksum;
    tally.first_expected = expected;
  }
}

void take_record(conversion_run& run, const srecord& record) {
  ++run.records;
  tally_checksum(run.program.checksums, record);
  if (is_end_record(record)) {
    run.end_of_data = true;
    run.program.end = mark_of(record);
  } else if (is_count_record(record)) {
    check_record_count(run, record);
    // A matching count vouches for every record before it: if nothing but
    // records without data follow, the file arrived whole.
    run.program.counted = true;
  } else if (is_data_record(record)) {
    ++run.data_records;
    run.program.counted = false;
    place_record(run.image, mark_of(record), record.data);
  }
}

// Every segment goes into the block as a record does; the end gives the
// entry point as an end record does.
// A binary file always holds bytes: its first segment is never empty.
void read_binary_program(record_input& input, conversion_run& run) {
  binary_segment segment;
  for (long long offset = 0; read_segment(input, offset, segment);) {
    ++run.records;
    place_record(run.image, segment.mark, segment.data);
  }
  run.program.end = segment.mark;
}

void check_program_found(const conversion_run& run) {
  if (run.records == 0) {
    throw conversion_error{0, "the file is empty: did the assembler fail? Look at its messages and "
                              "assemble again"};
  }
  if (run.image.bytes_read == 0) {
    throw conversion_error{0, "no program bytes: no S1, S2 or S3 record holds data; did the program "
                              "assemble to nothing?"};
  }
}

// The block's bytes, VALUES_PER_RECORD to a DATA line whatever the records'
// lengths, numbered 10, 20, ...; then the loop that POKEs them.
void write_loader(std::string& loader, const std::vector<std::uint8_t>& bytes) {
  // Room for every value at its longest ("255,") and each line's number,
  // DATA and breaks, so the text is not moved as it grows.
  const std::size_t data_lines = bytes.size() / VALUES_PER_RECORD + 1;
  loader.reserve(loader.size() + sizeof COCO_HEADER + sizeof COCO_TRAILER + 64 + 4 * bytes.size() +
                 16 * data_lines);
  write_header(loader);
  int line_number = 0;
  for (std::size_t start = 0; start < bytes.size(); start += VALUES_PER_RECORD) {
    std::size_t end = std::min(bytes.size(), start + VALUES_PER_RECORD);
    line_number += LINE_STEP;
    begin_data_line(loader, line_number);
    for (std::size_t i = start; i < end; ++i) write_value(loader, bytes[i], i == start);
    end_data_line(loader);
  }
  int value_count = static_cast<int>(bytes.size());
  write_trailer(loader, value_count);
}

}  // namespace

program_summary convert(std::istream& m_out, std::string& loader) {
  record_input input{m_out};
  conversion_run run;
  if (check_text_kind(input) == input_kind::coco_binary) {
    read_binary_program(input, run);
  } else {
    srecord record;
    while (!run.end_of_data && read_record(input, record)) take_record(run, record);
  }
  check_program_found(run);
  program_image image = finish_image(run.image);
  write_loader(loader, image.bytes);
  run.program.byte_count = static_cast<long long>(image.bytes.size());
  run.program.start = image.first;
  run.program.gaps = std::move(image.gaps);
  run.program.bytes = std::move(image.bytes);
  return run.program;
}

namespace {

std::optional<conversion_warning> checksum_warning(const checksum_tally& sums) {
  if (sums.mismatches == 0) return std::nullopt;
  std::string how_many = sums.mismatches == 1 ? "1 record" : std::to_string(sums.mismatches) + " records";
  return conversion_warning{
      sums.first_line, "checksum " + hex_text(static_cast<std::uint64_t>(sums.first_found), 2) +
                           ", expected " +
                           hex_text(static_cast<std::uint64_t>(sums.first_expected), 2) + " (" +
                           how_many + " wrong): M.OUT may be damaged; assemble again unless you patched it"};
}

// The loader POKEs 0 into reserved space, which is what RMB or DS leave
// there on a real load too; the user should still know where it is.
std::optional<conversion_warning> gap_warning(const std::vector<program_gap>& gaps) {
  if (gaps.empty()) return std::nullopt;
  const program_gap& first = gaps.front();
  std::size_t others = gaps.size() - 1;
  std::string more = others == 0 ? ""
                                 : ", nor " + std::to_string(others) + (others == 1 ? " more gap (" : " more gaps (") +
                                       std::to_string(gap_bytes(gaps)) + " bytes in all)";
  return conversion_warning{first.next.place, "nothing fills " +
                                                 range_text(first.address, first.size, first.next.type) +
                                                 " (" + bytes_text(first.size) + ")" + more +
                                                 ": 0 is POKEd there"};
}

}  // namespace

std::vector<conversion_warning> input_warnings(const program_summary& program) {
  std::vector<conversion_warning> warnings;
  if (auto checksums = checksum_warning(program.checksums)) warnings.push_back(*checksums);
  if (!program.end && !program.counted) {
    warnings.push_back({0, "no S9 or S5 record at the end: M.OUT may be cut short; check that the "
                           "program's last bytes are in the last DATA line"});
  }
  if (auto gaps = gap_warning(program.gaps)) warnings.push_back(*gaps);
  return warnings;
}
