#include "coco_checks.hpp"

#include "diagnostic.hpp"
#include "format.hpp"
#include "record_reader.hpp"

#include <cstdint>
#include <vector>

namespace {

// Bytes left between the loader and 14252 when its text begins at start;
// below 0 its POKEs reach it.
long long room_from(int start, long long stored_size) {
  return LOAD_ADDRESS - start - stored_size - LOADER_VARIABLES_SIZE;
}

// "A", "A and B", "A, B and C"; or with another last word.
std::string listed(const std::vector<std::string>& items, const char* last_joint = " and ") {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? last_joint : ", ";
    text += items[i];
  }
  return text;
}

// Where each BASIC that overwrites this loader at its usual start stands.
struct basic_fit {
  std::vector<std::string> lost;        // even after PCLEAR 1
  std::vector<std::string> pclear1;     // fits after PCLEAR 1
  std::vector<long long> pclear1_room;  // and the bytes then left
};

basic_fit fit_of(long long stored_size) {
  basic_fit fit;
  for (const basic_family& family : BASIC_FAMILIES) {
    if (room_from(family.program_start, stored_size) >= 0) continue;
    long long room = family.pclear1_start ? room_from(family.pclear1_start, stored_size) : -1;
    if (room < 0) {
      fit.lost.push_back(family.name);
    } else {
      fit.pclear1.push_back(family.name);
      fit.pclear1_room.push_back(room);
    }
  }
  return fit;
}

// "4606" for one BASIC, "2117 (Disk) or 4165 (Extended)" for two.
std::string rooms_text(const basic_fit& fit) {
  if (fit.pclear1.size() == 1) return std::to_string(fit.pclear1_room[0]);
  std::vector<std::string> rooms;
  for (std::size_t i = 0; i < fit.pclear1.size(); ++i) {
    rooms.push_back(std::to_string(fit.pclear1_room[i]) + " (" + fit.pclear1[i] + ")");
  }
  return listed(rooms, " or ");
}

// BASIC's stack and strings sit right above 16121 on a 16K machine, and the
// loader's own FOR loop lives on that stack.
std::optional<conversion_warning> sixteen_k_warning(long long byte_count) {
  long long last = LOAD_ADDRESS + byte_count - 1;
  if (last <= SIXTEEN_K_LAST_FREE_BYTE) return std::nullopt;
  std::string end = std::to_string(last) + ", " + hex_text(static_cast<std::uint64_t>(last), 4);
  std::string what = last <= SIXTEEN_K_RAM_END
                         ? "BASIC's stack may overwrite the last bytes (to " + end +
                               ") or crash the loader: the program"
                         : "the program (to " + end + ") runs past the end of RAM at " +
                               std::to_string(SIXTEEN_K_RAM_END) + ": it";
  return conversion_warning{0, "on a 16K CoCo 2 " + what + " needs 32K or 64K", false};
}

// The loader always puts the program at 14252: code assembled for another
// address jumps and loads from the wrong places there.
std::optional<conversion_warning> load_address_warning(const record_mark& start) {
  if (start.address == LOAD_ADDRESS) return std::nullopt;
  std::string load = hex_text(LOAD_ADDRESS, 4);
  return conversion_warning{start.place, "assembled for " + address_text(start.address, start.type) +
                                            ", but loaded at " + load + ": use ORG " + load +
                                            " unless the code is position-independent"};
}

// The end record names where the program starts; 0 means it names nothing.
std::optional<conversion_warning> entry_point_warning(const program_summary& program) {
  if (!program.end || program.end->address == 0) return std::nullopt;
  const record_mark& end = *program.end;
  long long offset = static_cast<long long>(end.address) - program.start.address;
  if (offset == 0) return std::nullopt;
  std::string entry = address_text(end.address, end.type);
  if (offset < 0 || offset >= program.byte_count) {
    return conversion_warning{end.place, "the entry point " + entry + " is outside " +
                                            range_text(program.start.address,
                                                       static_cast<std::uint64_t>(program.byte_count),
                                                       program.start.type) +
                                            ": check the address after END"};
  }
  return conversion_warning{end.place, "the program starts " + bytes_text(offset) + " in, at " +
                                          entry + ": type EXEC " +
                                          std::to_string(LOAD_ADDRESS) + "+" +
                                          std::to_string(offset) + " to run it, not EXEC " +
                                          std::to_string(LOAD_ADDRESS)};
}


}  // namespace

void check_loader_fits(const program_summary& program, long long stored_size) {
  if (room_from(LOWEST_PROGRAM_START, stored_size) >= 0) return;
  throw conversion_error{
      0, "program of " + std::to_string(program.byte_count) + " bytes" +
             of_them_gaps(gap_bytes(program.gaps)) + " makes a loader of " +
             std::to_string(stored_size) + " bytes, but at most " +
             std::to_string(room_from(LOWEST_PROGRAM_START, 0)) + " fit below " +
             std::to_string(LOAD_ADDRESS) + ": make it smaller"};
}

std::optional<std::string> memory_warning(long long stored_size) {
  basic_fit fit = fit_of(stored_size);
  if (fit.lost.empty() && fit.pclear1.empty()) return std::nullopt;
  std::string loader = "the loader (" + std::to_string(stored_size) + " bytes) ";
  const char* after = " bytes after line 2050";
  if (fit.pclear1.empty()) {
    return loader + "runs only under Color BASIC without Extended, leaving " +
           std::to_string(room_from(LOWEST_PROGRAM_START, stored_size)) + after;
  }
  std::string too_large = fit.lost.empty() ? "" : "is too large for " + listed(fit.lost) + " BASIC, and ";
  return loader + too_large + "needs PCLEAR 1 under " + listed(fit.pclear1) + " BASIC, leaving " +
         rooms_text(fit) + after;
}


std::vector<conversion_warning> coco_warnings(const program_summary& program, long long stored_size) {
  std::vector<conversion_warning> warnings;
  if (auto memory = memory_warning(stored_size)) warnings.push_back({0, *memory, false});
  for (auto warning : {sixteen_k_warning(program.byte_count), load_address_warning(program.start),
                       entry_point_warning(program)}) {
    if (warning) warnings.push_back(*warning);
  }
  return warnings;
}
