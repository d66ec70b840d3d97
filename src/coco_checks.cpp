#include "coco_checks.hpp"

#include "diagnostic.hpp"
#include "format.hpp"
#include "program_variables.hpp"
#include "record_reader.hpp"
#include "stored_program.hpp"

#include <cstdint>
#include <vector>

namespace {

// Bytes left below 14252 when the program's text begins at start under a
// BASIC; below 0 the loader's POKEs reach it, or its variables reach the
// program POKEd there.
long long room_from(int start, const stored_sizes& sizes, basic_dialect basic) {
  return LOAD_ADDRESS - start - sizes.needed(basic);
}

// The room from start for the program's text and the user's variables.
long long most_from(int start) { return LOAD_ADDRESS - start - LOADER_VARIABLES_SIZE; }

}  // namespace

std::span<const basic_family> families_for(basic_dialect lines_for) {
  if (lines_for == basic_dialect::coco3) return COCO3_BASIC_FAMILIES;
  return BASIC_FAMILIES;
}

namespace {

// The lowest address a BASIC's program text can start from: after PCLEAR 1
// where it has one.
int lowest_start(const basic_family& family) {
  return family.pclear1_start ? family.pclear1_start : family.program_start;
}

// Where the BASICs stand with the program, in the order a user tries them
// (the one leaving the least room first), up to the first that runs it
// from its usual start: those that cannot run it before any that can, then
// those that can after PCLEAR 1, with the bytes then left.
struct basic_fit {
  std::vector<const basic_family*> lost;
  std::vector<const basic_family*> pclear1;
  std::vector<long long> pclear1_room;
  const basic_family* usual = nullptr;
};

basic_fit fit_of(const stored_sizes& sizes) {
  basic_fit fit;
  for (const basic_family& family : families_for(sizes.lines_for)) {
    long long room = family.pclear1_start ? room_from(family.pclear1_start, sizes, family.dialect) : -1;
    if (room_from(family.program_start, sizes, family.dialect) >= 0) {
      fit.usual = &family;
      break;
    }
    if (room >= 0) {
      fit.pclear1.push_back(&family);
      fit.pclear1_room.push_back(room);
    } else if (fit.pclear1.empty()) {
      fit.lost.push_back(&family);
    }
  }
  return fit;
}

// "Disk", "Disk and Extended".
std::string names_of(const std::vector<const basic_family*>& families) {
  std::vector<std::string> names;
  for (const basic_family* family : families) names.push_back(family->name);
  return listed(names);
}

// "4606" for one BASIC, "2117 (Disk) or 4165 (Extended)" for two; "2117 or
// 4165" where the BASICs' names were just given in that order and room is
// short.
std::string rooms_text(const basic_fit& fit, bool named = true) {
  if (fit.pclear1.size() == 1) return std::to_string(fit.pclear1_room[0]);
  std::vector<std::string> rooms;
  for (std::size_t i = 0; i < fit.pclear1.size(); ++i) {
    rooms.push_back(std::to_string(fit.pclear1_room[i]) +
                    (named ? std::string(" (") + fit.pclear1[i]->room_label + ")" : ""));
  }
  return listed(rooms, " or ");
}

// RUN "FAST" needs no PCLEAR 1 where FAST.BAS and its variables end
// below 14252 from where Disk BASIC puts it; CLOAD none where the tape
// does, from there too, the least room any BASIC that runs it leaves.
bool fits_from_disk_basic(const stored_sizes& sizes, long long needed) {
  return families_for(sizes.lines_for).front().program_start + needed <= LOAD_ADDRESS;
}
bool cload_needs_no_pclear(const stored_sizes& sizes) { return fits_from_disk_basic(sizes, sizes.tape_needed()); }

// "; RUN "FAST" needs none", "; RUN "FAST" and CLOAD need none",
// "; CLOAD needs none, RUN "FAST" too": what loads from the disk and the
// tape needs of the PCLEAR 1 the loader needs.
std::string loads_note(const stored_sizes& sizes, disk_use disk) {
  std::vector<std::string> none;
  std::vector<std::string> too;
  if (disk != disk_use::none) (fits_from_disk_basic(sizes, sizes.fast_needed()) ? none : too).push_back("RUN \"FAST\"");
  if (sizes.tape_roomiest) (cload_needs_no_pclear(sizes) ? none : too).push_back("CLOAD");
  std::string note;
  if (!none.empty()) note = "; " + listed(none) + (none.size() == 1 ? " needs none" : " need none");
  if (!too.empty()) note += (note.empty() ? "; " : ", ") + listed(too) + " too";
  return note;
}

// Of all BASICs, the one leaving the program the most room at its lowest
// start.
const basic_family& roomiest(const stored_sizes& sizes) {
  const basic_family* best = &families_for(sizes.lines_for).front();
  for (const basic_family& family : families_for(sizes.lines_for)) {
    if (room_from(lowest_start(family), sizes, family.dialect) >
        room_from(lowest_start(*best), sizes, best->dialect)) {
      best = &family;
    }
  }
  return *best;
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
  return conversion_warning{0, "on a 16K CoCo 2 " + what + " needs 32K or 64K", message_about::coco};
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

// The end record names where the program starts, relative to its first
// byte; nothing when it names no start (0).
std::optional<long long> named_entry(const program_summary& program) {
  if (!program.end || program.end->address == 0) return std::nullopt;
  return static_cast<long long>(program.end->address) - static_cast<long long>(program.start.address);
}

bool inside(const program_summary& program, long long offset) { return offset >= 0 && offset < program.byte_count; }

std::optional<conversion_warning> entry_point_warning(const program_summary& program) {
  std::optional<long long> named = named_entry(program);
  if (!named || *named == 0) return std::nullopt;
  const record_mark& end = *program.end;
  long long offset = *named;
  std::string entry = address_text(end.address, end.type);
  if (!inside(program, offset)) {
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

long long entry_offset(const program_summary& program) {
  std::optional<long long> named = named_entry(program);
  return named && inside(program, *named) ? *named : 0;
}

stored_sizes sizes_of(std::string_view loader, const std::array<std::string, BASIC_DIALECTS>& client,
                      basic_dialect lines_for) {
  stored_sizes sizes;
  sizes.lines_for = lines_for;
  // The loader uses Color BASIC's keywords only: each BASIC stores it alike.
  sizes.loader = stored_size(loader, basic_dialect::color);
  const basic_family* before = nullptr;
  for (const basic_family& family : families_for(lines_for)) {
    const auto basic = static_cast<std::size_t>(family.dialect);
    const std::string& program = client[basic];
    sizes.client[basic] = static_cast<long long>(program.size()) - STORED_PROGRAM_END;
    // A BASIC that stores the lines alike finds the same names in them.
    bool same = before != nullptr && program == client[static_cast<std::size_t>(before->dialect)];
    sizes.variables[basic] = same ? sizes.variables[static_cast<std::size_t>(before->dialect)]
                           : sizes.client[basic] == 0 ? 0
                                                      : variables_size(program);
    before = &family;
  }
  return sizes;
}

stored_sizes sizes_of(std::string_view loader, std::string_view client, basic_dialect lines_for) {
  return sizes_of(loader, stored_programs_by_basic(client, 0, lines_for), lines_for);
}

void count_fast_program(stored_sizes& sizes, std::string_view client_on_disk) {
  const auto basic = static_cast<std::size_t>(sizes.lines_for);
  // The first line holds no keyword a CoCo 3 adds: stored alike by both.
  static const long long first_line =
      stored_size(std::string(FAST_FIRST_LINE) + LINE_BREAK, basic_dialect::disk);
  sizes.fast = first_line + sizes.client[basic];
  sizes.fast_variables = variables_size(client_on_disk, loader_variables::not_made);
}

void count_tape_program(stored_sizes& sizes, std::string_view tape, basic_dialect tape_basic, bool color_only) {
  sizes.tape = static_cast<long long>(tape.size());
  sizes.tape_variables = variables_size(tape, loader_variables::not_made);
  // A tape crunched without Disk BASIC's keywords runs without the disk,
  // with Color BASIC's alone under Color BASIC: the one of those with the
  // most room. Crunched with them, under Disk BASIC alone.
  const std::span<const basic_family> families = families_for(sizes.lines_for);
  bool with_disk = tape_basic == basic_dialect::disk || tape_basic == basic_dialect::coco3;
  sizes.tape_roomiest = with_disk ? &families.front() : color_only && families.size() > 2 ? &families[2] : &families[1];
}

void check_tape_fits(const stored_sizes& sizes, message_about tape_file) {
  if (!sizes.tape_roomiest) return;
  const basic_family& roomiest = *sizes.tape_roomiest;
  const int start = lowest_start(roomiest);
  if (start + sizes.tape_needed() <= LOAD_ADDRESS) return;
  throw conversion_error{0,
                         "tape program and variables: " + std::to_string(sizes.tape_needed()) + " bytes; " +
                             roomiest.name + " BASIC holds " + std::to_string(LOAD_ADDRESS - start) +
                             (roomiest.pclear1_start ? " after PCLEAR 1" : "") + ": shorten the program or your lines",
                         tape_file};
}

namespace {

// Only Disk BASIC runs the program on line.dsk: what does not fit it even
// after PCLEAR 1 has no place there, whatever a tape could do.
void check_fits_disk_basic(const stored_sizes& sizes, disk_use disk) {
  const basic_family& disk_basic = families_for(sizes.lines_for).front();
  if (room_from(disk_basic.pclear1_start, sizes, disk_basic.dialect) >= 0) return;
  long long taken = sizes.needed(disk_basic.dialect) - LOADER_VARIABLES_SIZE;
  // A disk only there from before may go: the tapes load under every BASIC.
  std::string fix = disk == disk_use::asked ? "shorten the program or your lines"
                                            : "shorten it, or move line.dsk away for tape";
  throw conversion_error{0,
                         "program and variables take " + std::to_string(taken) + " bytes; Disk BASIC holds " +
                             std::to_string(most_from(disk_basic.pclear1_start)) + " after PCLEAR 1: " + fix,
                         message_about::line_dsk};
}

}  // namespace

void check_program_fits(const program_summary& program, const stored_sizes& sizes, disk_use disk) {
  if (disk != disk_use::none) return check_fits_disk_basic(sizes, disk);
  const basic_family& best = roomiest(sizes);
  long long most = most_from(lowest_start(best));
  if (room_from(lowest_start(best), sizes, best.dialect) >= 0) return;
  if (sizes.loader > most) {
    throw conversion_error{0, "program of " + std::to_string(program.byte_count) + " bytes" +
                                  of_them_gaps(gap_bytes(program.gaps)) + " makes a loader of " +
                                  std::to_string(sizes.loader) + " bytes, but at most " + std::to_string(most) +
                                  " fit below " + std::to_string(LOAD_ADDRESS) + ": make it smaller"};
  }
  throw conversion_error{0,
                         "the loader (" + std::to_string(sizes.loader) + " bytes) and your lines and variables (" +
                             std::to_string(sizes.needed(best.dialect) - LOADER_VARIABLES_SIZE - sizes.loader) +
                             ") exceed the " + std::to_string(most) + " that fit below " +
                             std::to_string(LOAD_ADDRESS) + ": shorten one of them",
                         message_about::line_bas};
}

std::optional<std::string> memory_warning(const stored_sizes& sizes, disk_use disk) {
  basic_fit fit = fit_of(sizes);
  if (fit.usual == &families_for(sizes.lines_for).front() || (fit.usual == nullptr && fit.pclear1.empty())) {
    return std::nullopt;
  }
  // Counted as the BASIC it is told to run under stores it: the user's lines
  // may take more bytes where fewer of their keywords are known.
  const basic_family& runs_under = fit.pclear1.empty() ? *fit.usual : *fit.pclear1.front();
  long long size = sizes.whole(runs_under.dialect);
  std::string subject = sizes.has_client() ? "the BASIC program (" + std::to_string(size) + " bytes) "
                                           : "the loader (" + std::to_string(size) + " bytes) ";
  const char* after = sizes.has_client() ? " bytes to spare" : " bytes after line 2050";
  std::string too_large = "is too large for " + names_of(fit.lost) + " BASIC";
  if (fit.pclear1.empty()) {
    std::string room = std::to_string(room_from(runs_under.program_start, sizes, runs_under.dialect));
    // No PCLEAR 1 named for the loader: the tape's own need said whole.
    std::string tape_note;
    if (sizes.tape_roomiest) {
      tape_note = cload_needs_no_pclear(sizes) ? "; CLOAD needs no PCLEAR 1" : "; CLOAD needs PCLEAR 1";
    }
    if (runs_under.dialect == basic_dialect::color) {
      return subject + "runs only under Color BASIC without Extended, leaving " + room + after + tape_note;
    }
    return subject + too_large + "; under " + runs_under.name + " BASIC it leaves " + room + after + tape_note;
  }
  // Where the disk or the tape is written, the PCLEAR 1 is for RUN "LINE"
  // and typing line.bas in; RUN "FAST" and CLOAD may do without. (Where
  // another BASIC is named too, no disk is written, and the tape's need is
  // a warning of its own, for the width.)
  const std::string note = fit.lost.empty() ? loads_note(sizes, disk) : "";
  return subject + (fit.lost.empty() ? "" : too_large + ", and ") + "needs PCLEAR 1 under " +
         names_of(fit.pclear1) + " BASIC, leaving " + rooms_text(fit, note.empty()) + after + note;
}

std::optional<std::string> tape_warning(const stored_sizes& sizes) {
  if (!sizes.tape_roomiest) return std::nullopt;
  basic_fit fit = fit_of(sizes);
  if (fit.pclear1.empty() || fit.lost.empty()) return std::nullopt;
  if (cload_needs_no_pclear(sizes)) {
    return "CLOAD needs no PCLEAR 1: the tape carries the machine code, not its DATA lines";
  }
  return "CLOAD needs PCLEAR 1 too: the tape's program and variables take " + std::to_string(sizes.tape_needed()) +
         " bytes";
}

std::vector<conversion_warning> coco_warnings(const program_summary& program, const stored_sizes& sizes,
                                              disk_use disk) {
  std::vector<conversion_warning> warnings;
  if (auto memory = memory_warning(sizes, disk)) warnings.push_back({0, *memory, message_about::coco});
  if (auto tape = tape_warning(sizes)) warnings.push_back({0, *tape, message_about::coco});
  // A CoCo 3 has 128K or 512K.
  std::optional<conversion_warning> sixteen_k =
      sizes.lines_for == basic_dialect::coco3 ? std::nullopt : sixteen_k_warning(program.byte_count);
  for (auto warning : {sixteen_k, load_address_warning(program.start), entry_point_warning(program)}) {
    if (warning) warnings.push_back(*warning);
  }
  return warnings;
}
