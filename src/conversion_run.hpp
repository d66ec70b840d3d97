// One conversion: S-record text (or a CoCo binary file) in, the complete
// BASIC loader out, by way of the program's one block of memory. Works on any streams, so it can be
// driven in memory as well as on files.
#pragma once

#include "diagnostic.hpp"
#include "program_image.hpp"
#include "record_reader.hpp"

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

// Records whose checksum does not match their bytes, and the first of them.
struct checksum_tally {
  long long mismatches = 0;
  long long first_line = 0;
  int first_found = 0;
  int first_expected = 0;
};

// What the conversion learned about the program, for the checks that
// follow it, and its bytes as the loader POKEs them, for the disk.
struct program_summary {
  std::vector<std::uint8_t> bytes;  // the whole block, gaps as 0
  long long byte_count = 0;        // of the whole block, gaps included
  record_mark start;               // the record at the block's lowest address
  std::optional<record_mark> end;  // the S7, S8 or S9 record, when there is one
  bool counted = false;            // an S5/S6 count matched, and no data record followed
  std::vector<program_gap> gaps;
  checksum_tally checksums;
};

// Reads the whole program from M.OUT's contents, S-record text or a CoCo
// binary file, and appends its loader to loader.
// Throws conversion_error when the text is not a program the loader can
// place, or has lost records; loader is then left as it was.
program_summary convert(std::istream& m_out, std::string& loader);

// What may be wrong with M.OUT itself although it converted: damaged
// records, a missing end, space no record fills. Damaged records come first.
std::vector<conversion_warning> input_warnings(const program_summary& program);
