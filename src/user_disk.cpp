#include "user_disk.hpp"

#include "client_section.hpp"
#include "disk_image.hpp"
#include "disk_save.hpp"
#include "format.hpp"
#include "input_file.hpp"
#include "stored_program.hpp"

#include <algorithm>

namespace {

// Far more than any disk image: one this large is named by that alone.
constexpr std::size_t MAX_OLD_DISK_SIZE = std::size_t{4} << 20;

// An ASCII file as LOAD types it: every CR ends a line; what follows the
// last is never typed.
std::string typed_text_of(std::string_view ascii) {
  std::string text;
  for (char c : ascii) c == ASCII_FILE_LINE_END ? text += LINE_BREAK : text += c;
  return text;
}

// The program LOAD makes of a BASIC file, as it sits in memory; nothing
// for a file of another type.
std::optional<std::string> program_of(std::string_view disk, const disk_entry& file) {
  if (file.type != FILE_TYPE_BASIC) return std::nullopt;
  std::string contents = contents_of(disk, file);
  if (file.ascii_flag == ASCII_FLAG_ASCII) {
    return stored_program(typed_text_of(contents), basic_dialect::disk, DISK_PROGRAM_START);
  }
  return contents.substr(std::min<std::size_t>(contents.size(), TOKENIZED_FILE_HEADER));
}

// The program of LINE.BAS on the disk; nothing when there is none, or it
// is no BASIC file.
std::optional<std::string> line_bas_program(std::string_view disk, const std::vector<disk_entry>& files) {
  const disk_entry* line_bas = find_file(files, DISK_FILE_NAME, DISK_FILE_EXTENSION);
  return line_bas ? program_of(disk, *line_bas) : std::nullopt;
}

bool same_line(const program_line& a, const program_line& b) { return a.number == b.number && a.body == b.body; }

// The same lines, whatever links each holds: LOAD links them anew.
bool same_program(std::string_view a, std::string_view b) {
  std::vector<program_line> ours = lines_of_program(a);
  std::vector<program_line> theirs = lines_of_program(b);
  return std::equal(ours.begin(), ours.end(), theirs.begin(), theirs.end(), same_line);
}

bool up_to_marker(const program_line& line) { return line.number <= CLIENT_SECTION_LINE_NUMBER; }

// The first line up to 2050 that the disk's program does not hold as the
// old line.bas does: patched on the CoCo, and not taken back.
std::optional<unsigned> first_patched_line(const std::vector<program_line>& disk_lines,
                                           const std::vector<program_line>& old_lines) {
  auto disk_end = std::find_if_not(disk_lines.begin(), disk_lines.end(), up_to_marker);
  auto old_end = std::find_if_not(old_lines.begin(), old_lines.end(), up_to_marker);
  auto [on_disk, in_old] = std::mismatch(disk_lines.begin(), disk_end, old_lines.begin(), old_end, same_line);
  if (on_disk == disk_end && in_old == old_end) return std::nullopt;
  if (on_disk == disk_end) return in_old->number;
  if (in_old == old_end) return on_disk->number;
  return std::min(on_disk->number, in_old->number);
}

conversion_warning about_line(unsigned number, const std::string& message) {
  return {basic_line_at(number), message, message_about::line_dsk};
}

// The lines after 2050 as LIST spells them, each warned about that would
// not be stored as it is when typed in again.
void take_lines_after_marker(const std::vector<program_line>& lines, taken_back& taken, std::string& text) {
  for (const program_line& line : lines) {
    if (up_to_marker(line)) continue;
    std::string listed = listed_line(line);
    // A line end in a line, as only another tool could store it, would
    // make two lines of line.bas out of one.
    if (listed.find_first_of("\r\n") != std::string::npos) {
      throw conversion_error{basic_line_at(line.number), untypable_character(listed), message_about::line_dsk};
    }
    if (typed_line_of(listed, basic_dialect::disk).body != line.body) {
      taken.warnings.push_back(about_line(line.number, "LIST spells it \"" + printable_within(listed, 20) +
                                                           "\", which types in otherwise: mend it in line.bas"));
    }
    text += listed + LINE_BREAK;
    taken.numbers.push_back(line.number);
  }
}

}  // namespace

std::optional<file_error> read_old_disk(const std::string& path, std::optional<std::string>& disk) {
  return read_earlier_file(path, MAX_OLD_DISK_SIZE, "save LINE.BAS into it",
                           "it is over 4 MB, not the 35-track one-sided disk Disk BASIC formats (" +
                               std::to_string(DISK_IMAGE_SIZE) + " bytes): move it away",
                           disk);
}

disk_program program_on_disk(std::string_view disk, std::string_view old_line_bas) {
  const std::vector<disk_entry> files = files_on(disk);
  const disk_entry* line_bas = find_file(files, DISK_FILE_NAME, DISK_FILE_EXTENSION);
  if (line_bas == nullptr) return disk_program::none;
  if (carries_own_mark(disk, *line_bas)) return disk_program::own;
  std::optional<std::string> program = line_bas_program(disk, files);
  bool same = program && same_program(*program, stored_program(old_line_bas, basic_dialect::disk, DISK_PROGRAM_START));
  return same ? disk_program::own : disk_program::other;
}

taken_back take_back(std::string_view disk, std::string_view old_line_bas) {
  const std::string program = line_bas_program(disk, files_on(disk)).value_or("");
  const std::vector<program_line> lines = lines_of_program(program);
  if (std::none_of(lines.begin(), lines.end(), [](const program_line& line) {
        return line.number == CLIENT_SECTION_LINE_NUMBER;
      })) {
    throw conversion_error{0, "LINE.BAS has no line 2050 to tell your lines from the loader's: add it on the CoCo, "
                              "or use --overwrite", message_about::line_dsk};
  }
  taken_back taken;
  const std::string old_program = stored_program(old_line_bas, basic_dialect::disk, DISK_PROGRAM_START);
  if (std::optional<unsigned> patched = first_patched_line(lines, lines_of_program(old_program))) {
    taken.warnings.push_back(about_line(*patched, "it differs from line.bas's, and lines up to 2050 are made "
                                                  "anew: patch the program's source"));
  }
  std::string text;
  take_lines_after_marker(lines, taken, text);
  marked_text old = split_at_marker(old_line_bas);
  taken.lines_differ = old.client && *old.client != text;
  taken.old_line_bas.assign(old.above);
  if (!taken.old_line_bas.empty() && !taken.old_line_bas.ends_with('\n') && !taken.old_line_bas.ends_with('\r')) {
    taken.old_line_bas += LINE_BREAK;
  }
  taken.first_taken = old.lines_above + 3;  // after line 2050 and the empty line the loader writes
  taken.old_line_bas += std::string(CLIENT_SECTION_LINE) + LINE_BREAK + LINE_BREAK + text;
  return taken;
}

void locate_taken_line(const taken_back& taken, input_place& place, message_about& about) {
  long long index = place.line - taken.first_taken;
  if (about != message_about::line_bas || index < 0 || index >= static_cast<long long>(taken.numbers.size())) return;
  about = message_about::line_dsk;
  place = basic_line_at(taken.numbers[static_cast<std::size_t>(index)]);
}

namespace {

// Saves file as SAVE does, or refuses as the CoCo's ?DF ERROR would.
void save_or_refuse(std::string& disk, const disk_file& file) {
  int missing = save_file(disk, file);
  if (missing == 0) return;
  std::string name = std::string("LINE.") + std::string(file.extension);
  throw conversion_error{0, "no room for " + name + " (?DF ERROR): it needs " + std::to_string(missing) +
                                (missing == 1 ? " more granule" : " more granules") +
                                " (2304 bytes each) than are free; KILL \"NAME.EXT\" a file on the CoCo",
                         message_about::line_dsk};
}

// LINE.BIN, when the disk has one.
std::optional<disk_entry> line_bin_on(std::string_view disk) {
  std::vector<disk_entry> files = files_on(disk);
  const disk_entry* found = find_file(files, DISK_FILE_NAME, DISK_BINARY_EXTENSION);
  return found ? std::optional<disk_entry>(*found) : std::nullopt;
}

}  // namespace

std::string disk_with_program(const std::optional<std::string>& old_disk, std::string_view stored,
                              const std::optional<std::string>& binary, bool overwrite) {
  std::string disk = old_disk ? *old_disk : blank_disk();
  std::optional<disk_entry> old_binary = line_bin_on(disk);
  bool own_binary = old_binary && carries_own_mark(disk, *old_binary);
  if (binary && old_binary && !own_binary && !overwrite) {
    throw conversion_error{0, "LINE.BIN is not the one pokeloader saved: --overwrite replaces it, or KILL "
                              "\"LINE.BIN\" on the CoCo",
                           message_about::line_dsk};
  }
  save_or_refuse(disk, {DISK_FILE_NAME, DISK_FILE_EXTENSION, FILE_TYPE_BASIC, ASCII_FLAG_TOKENIZED,
                        tokenized_file(stored)});
  if (binary) {
    save_or_refuse(disk, {DISK_FILE_NAME, DISK_BINARY_EXTENSION, FILE_TYPE_MACHINE_CODE, ASCII_FLAG_TOKENIZED,
                          *binary});
  } else if (own_binary) {
    kill_file(disk, DISK_FILE_NAME, DISK_BINARY_EXTENSION);
  }
  return disk;
}
