#include "user_disk.hpp"

#include "disk_save.hpp"
#include "format.hpp"
#include "input_file.hpp"
#include "stored_program.hpp"

#include <algorithm>

namespace {

// Far more than any disk image: one this large is named by that alone.
constexpr std::size_t MAX_OLD_DISK_SIZE = std::size_t{4} << 20;

// The program LOAD makes of a BASIC file, as it sits in memory; nothing
// for a file of another type.
std::optional<std::string> program_of(std::string_view disk, const disk_entry& file, basic_dialect basic) {
  if (file.type != FILE_TYPE_BASIC) return std::nullopt;
  std::string contents = contents_of(disk, file);
  if (file.ascii_flag == ASCII_FLAG_ASCII) return stored_program(ascii_file_text(contents), basic, DISK_PROGRAM_START);
  return contents.substr(std::min<std::size_t>(contents.size(), TOKENIZED_FILE_HEADER));
}

// The same lines, whatever links each holds: LOAD links them anew.
bool same_program(std::string_view a, std::string_view b) { return lines_of_program(a) == lines_of_program(b); }

std::optional<saved_file> saved_file_on(std::string_view disk, const std::vector<disk_entry>& files,
                                        const char* name, const char* extension, basic_dialect basic) {
  const disk_entry* found = find_file(files, name, extension);
  if (found == nullptr) return std::nullopt;
  return saved_file{*found, carries_own_mark(disk, *found), program_of(disk, *found, basic)};
}

// A BASIC file without the mark is still pokeloader's while it holds what
// pokeloader saved: a SAVE on the CoCo of it unchanged clears the mark.
void tell_ours(std::optional<saved_file>& file, std::string_view program) {
  if (file && !file->ours) file->ours = file->program && same_program(*file->program, program);
}

}  // namespace

std::optional<file_error> read_old_disk(const std::string& path, std::optional<std::string>& disk) {
  return read_earlier_file(path, MAX_OLD_DISK_SIZE, "save LINE.BAS into it",
                           "it is over 4 MB, not the 35-track one-sided disk Disk BASIC formats (" +
                               std::to_string(DISK_IMAGE_SIZE) + " bytes): move it away",
                           disk);
}

user_disk user_disk_of(std::string image, std::string_view old_line_bas, basic_dialect basic) {
  user_disk disk{std::move(image), std::nullopt, std::nullopt, std::nullopt};
  const std::vector<disk_entry> files = files_on(disk.image);
  disk.line_bas = saved_file_on(disk.image, files, DISK_FILE_NAME, DISK_FILE_EXTENSION, basic);
  disk.line_bin = saved_file_on(disk.image, files, DISK_FILE_NAME, DISK_BINARY_EXTENSION, basic);
  disk.fast_bas = saved_file_on(disk.image, files, DISK_FAST_NAME, DISK_FILE_EXTENSION, basic);
  if (!disk.line_bas && !disk.fast_bas) return disk;
  const std::string old_program = stored_program(old_line_bas, basic, DISK_PROGRAM_START);
  // FAST's program is also LINE.BAS after RUN "FAST" and SAVE "LINE".
  const std::string fast = fast_program(old_program, basic);
  tell_ours(disk.line_bas, old_program);
  tell_ours(disk.line_bas, fast);
  tell_ours(disk.fast_bas, fast);
  return disk;
}

kept_copy copy_to_keep(const user_disk& disk, const saved_file& file, basic_dialect basic) {
  const std::string name = shown_name(file.entry);
  if (file.program) return {name + ".txt", listing_of(*file.program, basic)};
  // A LINE.BAS of another kind kept as LINE.BAS would be line.bas itself
  // where names are told apart without their case (Windows).
  bool binary = file.entry.extension == DISK_BINARY_EXTENSION;
  return {binary ? name : name + ".bin", contents_of(disk.image, file.entry)};
}

namespace {

// Saves file as SAVE does, or refuses as the CoCo's ?DF ERROR would.
void save_or_refuse(std::string& disk, const disk_file& file) {
  int missing = save_file(disk, file);
  if (missing == 0) return;
  const std::string name = shown_name(file.name, file.extension);
  throw conversion_error{0, "no room for " + name + " (?DF ERROR): it needs " + std::to_string(missing) +
                                (missing == 1 ? " more granule" : " more granules") +
                                " (2304 bytes each) than are free; KILL \"NAME.EXT\" a file on the CoCo",
                         message_about::line_dsk};
}

// A file the CoCo saved there is never written over unasked; written over
// when asked, it is kept first (KILL on the CoCo would lose it).
void check_not_the_cocos(const std::optional<saved_file>& file, bool overwrite) {
  if (!file || file->ours || overwrite) return;
  throw conversion_error{0, shown_name(file->entry) + " is not the one pokeloader saved: --overwrite keeps it "
                                "beside line.bas, then replaces it",
                         message_about::line_dsk};
}

}  // namespace

std::string fast_program(std::string_view line_bas_program, basic_dialect basic) {
  const typed_line first = typed_line_of(FAST_FIRST_LINE, basic);
  std::vector<program_line> lines{{first.number, first.body}};
  for (const program_line& line : lines_of_program(line_bas_program)) {
    if (line.number > CLIENT_SECTION_LINE_NUMBER) lines.push_back(line);
  }
  return linked_program(lines, DISK_PROGRAM_START);
}

std::string disk_with_program(const std::optional<user_disk>& old_disk, std::string_view stored,
                              const std::optional<std::string>& binary, const std::optional<std::string>& fast,
                              bool overwrite) {
  std::string disk = old_disk ? old_disk->image : blank_disk();
  if (old_disk && binary) check_not_the_cocos(old_disk->line_bin, overwrite);
  save_or_refuse(disk, {DISK_FILE_NAME, DISK_FILE_EXTENSION, FILE_TYPE_BASIC, ASCII_FLAG_TOKENIZED,
                        tokenized_file(stored)});
  if (binary) {
    save_or_refuse(disk, {DISK_FILE_NAME, DISK_BINARY_EXTENSION, FILE_TYPE_MACHINE_CODE, ASCII_FLAG_TOKENIZED,
                          *binary});
  }
  if (fast) {
    save_or_refuse(disk, {DISK_FAST_NAME, DISK_FILE_EXTENSION, FILE_TYPE_BASIC, ASCII_FLAG_TOKENIZED,
                          tokenized_file(*fast)});
  }
  return disk;
}
