// The CoCo 2 as the loader meets it: whether line.bas once typed in (the
// loader and the user's lines after 2050, their stored size from
// stored_program.hpp) leaves room below 14252 for the loader's own POKEs,
// whether the program fits a 16K machine, and whether it was assembled to
// run where the loader puts it. The figures come from the Color BASIC ROM
// listings.
#pragma once

#include "conversion_run.hpp"
#include "diagnostic.hpp"
#include "format.hpp"


#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The loop's variables I and K follow the program text.
inline constexpr int LOADER_VARIABLES_SIZE = 2 * SIMPLE_VARIABLE_SIZE;

// ---- Where BASIC puts it -----------------------------------------------------

// Where program text begins under each BASIC a CoCo 2 may run, the one that
// leaves the least room first, and where it begins after PCLEAR 1 (typed
// before the loader is entered). Color BASIC has no PCLEAR.
struct basic_family {
  const char* name;
  basic_dialect dialect;
  int program_start;
  int pclear1_start;  // 0: no PCLEAR
  const char* room_label = name;  // beside the room it leaves, where two are given
};
inline constexpr basic_family BASIC_FAMILIES[] = {
    {"Disk", basic_dialect::disk, 9729, 5121},          // Disk Extended Color BASIC: $2601, $1401
    {"Extended", basic_dialect::extended, 7681, 3073},  // Extended Color BASIC: $1E01, $0C01
    {"Color", basic_dialect::color, 1537, 0},           // Color BASIC: $0601, the lowest start of all
};
// A CoCo 3 starts its programs where a CoCo 2 does, with the Disk BASIC
// cartridge and without it (measured); it always has Super Extended
// BASIC, which without the cartridge keeps Disk BASIC's keywords as
// letters (measured).
inline constexpr basic_family COCO3_BASIC_FAMILIES[] = {
    {"Disk", basic_dialect::coco3, 9729, 5121},
    {"Super Extended", basic_dialect::super_extended, 7681, 3073, "no disk"},
};

// ---- What line.bas takes once typed in ---------------------------------------

// The loader's lines take the same bytes under every BASIC; the user's lines
// after 2050 may not, as each BASIC crunches only the keywords it knows, nor
// the variables they make, as a keyword one BASIC lacks is a name to it.
struct stored_sizes {
  long long loader = 0;                               // the two bytes that end the program included
  std::array<long long, BASIC_DIALECTS> client{};     // by basic_dialect; all 0 with no client lines
  std::array<long long, BASIC_DIALECTS> variables{};  // the client lines', by basic_dialect
  // The BASIC the lines are for: disk for a CoCo 2 (counted under each of
  // its BASICs), coco3 for a CoCo 3.
  basic_dialect lines_for = basic_dialect::disk;

  long long whole(basic_dialect basic) const { return loader + client[static_cast<std::size_t>(basic)]; }
  bool has_client() const { return client != std::array<long long, BASIC_DIALECTS>{}; }
  // Below 14252, past where the text starts: the text, the loader's I and
  // K, and the user's variables with the byte BASIC moves on past them
  // when it makes one among its arrays.
  long long needed(basic_dialect basic) const {
    long long made = variables[static_cast<std::size_t>(basic)];
    return whole(basic) + LOADER_VARIABLES_SIZE + made + (made > 0 ? 1 : 0);
  }

  // RUN "FAST", when line.dsk is written: FAST.BAS's text as Disk BASIC
  // stores it, and the variables the user's lines make with no loader run
  // before them to make I and K; 0 without the disk.
  long long fast = 0;
  long long fast_variables = 0;
  long long fast_needed() const { return fast + fast_variables + (fast_variables > 0 ? 1 : 0); }

  // The tape, when line.cas or line.wav is written: its one program as
  // the BASIC it is crunched for stores it (the machine code carried in
  // it, its lines after 2050), the variables those lines make with no
  // loader run before them, and the BASIC with the most room that runs
  // it; 0 and none without the tape.
  long long tape = 0;
  long long tape_variables = 0;
  const basic_family* tape_roomiest = nullptr;
  long long tape_needed() const { return tape + tape_variables + (tape_variables > 0 ? 1 : 0); }
};

// The BASICs of the machine the lines are for, the one that leaves the
// least room first.
std::span<const basic_family> families_for(basic_dialect lines_for);

// The sizes of the loader's text and of the client section's lines, all
// numbered above 2050, with the variables those lines make: from their
// programs under each BASIC of the machine (stored_programs_by_basic() up
// to lines_for), or their text.
stored_sizes sizes_of(std::string_view loader, const std::array<std::string, BASIC_DIALECTS>& client,
                      basic_dialect lines_for = basic_dialect::disk);
stored_sizes sizes_of(std::string_view loader, std::string_view client, basic_dialect lines_for = basic_dialect::disk);

// sizes with FAST.BAS's counted, from the client lines as the disk's BASIC
// (the one the lines are for) stores them.
void count_fast_program(stored_sizes& sizes, std::string_view client_on_disk);

// sizes with the tape's counted: its program (tape_program()) crunched
// for tape_basic. color_only: the lines after 2050 use none but Color
// BASIC's keywords, so that Color BASIC runs the tape too.
void count_tape_program(stored_sizes& sizes, std::string_view tape, basic_dialect tape_basic, bool color_only);

// Throws conversion_error, about the tape file (line.cas or line.wav),
// when the tape's program and its variables reach 14252 from the lowest
// start of every BASIC that runs it: the copy would overwrite it.
void check_tape_fits(const stored_sizes& sizes, message_about tape_file);

// ---- A 16K CoCo 2 -----------------------------------------------------------

// The default 200 bytes of string space sit at the top of BASIC's RAM,
// 16183..16382, and while the loader runs BASIC's stack reaches down to
// 16122 right below them. Nothing exists from 16384 up.
inline constexpr int SIXTEEN_K_LAST_FREE_BYTE = 16121;
inline constexpr int SIXTEEN_K_RAM_END = 16383;

// ---- The checks ---------------------------------------------------------------

// Whether the run writes line.dsk, whose program only Disk BASIC runs:
// asked for with --dsk, or only there from an earlier run.
enum class disk_use { none, asked, already_there };

// Throws conversion_error when the loader's own POKEs would overwrite it,
// or the user's lines and their variables with it, from the lowest start
// any CoCo 2 BASIC offers: about M.OUT when the loader alone does not fit,
// about line.bas when its lines tip the balance. When line.dsk is written,
// from the lowest start Disk BASIC offers, about line.dsk.
void check_program_fits(const program_summary& program, const stored_sizes& sizes, disk_use disk = disk_use::none);

// The warning for a loader (with the user's lines) that does not fit below
// 14252 under every BASIC at its usual start; nothing when it does. Meant
// for what check_program_fits let through. With line.dsk written, it says
// whether RUN "FAST" needs the PCLEAR 1 too; with the tape, whether CLOAD
// does.
std::optional<std::string> memory_warning(const stored_sizes& sizes, disk_use disk = disk_use::none);

// Where the loader is too large for one BASIC and needs PCLEAR 1 under
// another, whether CLOAD needs PCLEAR 1 too, in a warning of its own;
// nothing otherwise, or without the tape (memory_warning() says it).
std::optional<std::string> tape_warning(const stored_sizes& sizes);

// How far into the program its end record (or a binary file's end) starts
// it: what EXEC 14252+N needs; 0 when it names no start, or one outside
// the program.
long long entry_offset(const program_summary& program);

// Everything about the CoCo the user must know before typing the loader in,
// in this order: the loader overwritten by its POKEs, a 16K machine, the
// address the program was assembled for, where it starts.
std::vector<conversion_warning> coco_warnings(const program_summary& program, const stored_sizes& sizes,
                                              disk_use disk = disk_use::none);
