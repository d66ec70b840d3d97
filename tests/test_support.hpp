// Helpers shared by the tests: a small S-record encoder of the tests' own,
// a reader for the loaders pokeloader writes, and file plumbing.
#pragma once

#include "format.hpp"
#include "run.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The loader for one record holding the bytes 0x00..0x1F, byte for byte.
extern const char EXAMPLE_LOADER[];
// That record, as an assembler would write it.
extern const char EXAMPLE_RECORD[];

// A loader from an earlier run, which a failed run must leave as it is.
extern const char OLD_LOADER[];

// One S-record line, without its line end, with a correct checksum.
std::string s_record(char type, std::uint32_t address, const std::vector<std::uint8_t>& data);

// One segment of a CoCo binary file: $00, the length and the address (high
// bytes first), then the bytes; and the end that names the entry point.
std::string binary_segment_of(std::uint16_t address, const std::vector<std::uint8_t>& data);
std::string binary_end(std::uint16_t entry);

// count records of 32 bytes following on from 0x37AC, record i holding
// i, i+1, ... i+31; 24-bit addresses leave room for far more than the
// loader takes.
std::string full_records(int count);

// The program as an assembler writes it for ORG $37AC: S1 records of 32
// bytes from 0x37AC, then an S9 end record starting it at 0x37AC.
std::string program_records(const std::vector<std::uint8_t>& bytes);

// 3000 bytes whose loader takes 12702 bytes in BASIC, one more than fit
// from 1537: 3000 three-digit values but one of two digits and one of one.
std::vector<std::uint8_t> loader_one_byte_too_large();

// program_records of count copies of value.
std::string repeated_byte_program(std::uint8_t value, int count);

// A place in M.OUT as the tests write it: "12" for a line, "byte 43" for a
// segment of a binary file.
struct input_place;
std::string place_label(const input_place& place);

// What the run would print for text over an old line.bas, each warning or
// the error on a line of its own as "<place>: <message>" ("line.bas
// <place>: ..." for one about line.bas), with the new line.bas through
// line_bas.
std::string messages_of(const std::string& s_records, std::string* line_bas = nullptr,
                        const std::string& old_line_bas = "");

// The bytes text takes once typed into basic (VARTAB - TXTTAB), measured
// on the stored program's own bytes, so that the sizes the checks count are
// held against what the tape and disk carry.
long long stored_program_size(const std::string& text, basic_dialect basic = basic_dialect::color);

// Runs the conversion in memory. On failure answers "<place>: <message>"
// through failure and an empty loader.
std::string convert_text(const std::string& s_records, std::string* failure = nullptr);

// What a loader says, read back the way Color BASIC would use it.
struct parsed_loader {
  std::vector<int> values;  // every DATA value, in order
  int for_bound = 0;        // the FOR line's upper bound
  std::string problem;      // empty when the loader is well formed
};
// Checks the loader's shape on the way: exact header and trailer, CR LF
// only, DATA lines 10, 20, ... of 32 values 0..255 (the last of 1 to 32),
// an empty line after every text line.
parsed_loader parse_loader(const std::string& loader);

// The LINE.BIN a run saves with line_bas on line.dsk: the bytes its loader
// POKEs, as SAVEM saves them from 14252, started entry bytes in.
std::string line_bin_of(const std::string& line_bas, long long entry = 0);

// The tape's program a run writes for line_bas: the bytes its loader
// POKEs carried in line 1, its lines after 2050 crunched for basic.
std::string tape_program_of(const std::string& line_bas, basic_dialect basic = basic_dialect::extended);

// A tape as the ROM's CSAVE "LINE" writes a tokenized program, built here
// from the cassette facts: leaders of 128 bytes, the namefile's addresses
// 0, blocks of 255 bytes.
std::string csave_image(const std::string& program);

// A cassette image pokeloader wrote, its namefile's address bytes holding
// mark (0: none, as CSAVE and pokeloader 1.4.0 wrote them), the block's
// checksum mended.
std::string with_mark_bytes(std::string cas, std::uint32_t mark);

// disk_with_program over the disk image as it stands: the program saved
// into it, over a disk whose files are all pokeloader's.
std::string saved_into(const std::string& image, const std::string& stored,
                       const std::optional<std::string>& binary = std::nullopt, bool overwrite = false);

// The line.dsk a run writes for line_bas (its program started entry bytes
// in) over image, or on a fresh disk: LINE.BAS, LINE.BIN and FAST.BAS.
std::string disk_of_run(const std::optional<std::string>& image, const std::string& line_bas, long long entry = 0);

// A disk as SAVE "LINE" on the CoCo leaves it, of stored: the bytes a SAVE
// clears in the entry cleared; and the same of text typed in from start.
std::string coco_saved_stored(const std::string& stored);
std::string coco_saved(const std::string& text, int start = DISK_PROGRAM_START);
// A disk as SAVE on the CoCo leaves it, of the program stored saved as
// name ("FAST    ") over disk: the mark the ROM's SAVE clears, cleared.
std::string with_cocos_file(std::string disk, const char* name, const std::string& stored);

// What a run prints and writes, in memory, over the old files.
struct planned {
  std::vector<std::string> printed;  // each warning, or the error, as printed
  int status = 0;
  run_plan plan;
};
planned plan_over(const std::string& m_out, const old_files& old, const output_choice& choice = {});

// The file of the plan at path; nothing when the run does not write it.
const new_file* file_named(const run_plan& plan, const std::string& path);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& contents);
