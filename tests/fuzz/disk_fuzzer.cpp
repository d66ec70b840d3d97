// libFuzzer target: arbitrary bytes as the user's line.dsk, over which the
// bundled example's loader is saved, in memory, with each of the ways a
// run may take: as it is, --take-back and --overwrite; with no line.bas,
// where the disk's lines are taken back unasked; and for a CoCo 3. The input becomes
// the disk's allocation table, its directory, and the granules from 32 on,
// laid over a blank disk, where a fuzzer finds the most to break.
// Beyond "no crash": every refusal or warning is one printable line that
// fits two console lines; a disk written is one Disk BASIC reads as it
// stands, holds LINE.BAS, LINE.BIN and FAST.BAS with pokeloader's mark,
// LINE.BAS the program of the new line.bas and FAST.BAS its lines after
// 2050, and keeps every other file, its entry and its bytes, as they were.
#include "diagnostic.hpp"
#include "disk_image.hpp"
#include "disk_save.hpp"
#include "format.hpp"
#include "fuzz_checks.hpp"
#include "run.hpp"
#include "stored_program.hpp"
#include "user_disk.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string disk_of(const std::uint8_t* data, std::size_t size) {
  std::string disk = blank_disk();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::size_t table_and_directory = static_cast<std::size_t>((1 + DIRECTORY_SECTORS) * SECTOR_SIZE);
  disk.replace(allocation_table_offset(), std::min(bytes.size(), table_and_directory), bytes, 0, table_and_directory);
  if (bytes.size() > table_and_directory) {
    std::string rest = bytes.substr(table_and_directory);
    disk.replace(granule_sector_offset(32, 0), std::min(rest.size(), std::size_t{GRANULE_SIZE}), rest);
  }
  return disk;
}

bool is_ours(const disk_entry& file) {
  return (file.name == DISK_FILE_NAME && (file.extension == DISK_FILE_EXTENSION ||
                                          file.extension == DISK_BINARY_EXTENSION)) ||
         (file.name == DISK_FAST_NAME && file.extension == DISK_FILE_EXTENSION);
}

// A file's entry and bytes, as they must stay.
std::string whole(const std::string& disk, const disk_entry& file) {
  return disk.substr(directory_entry_offset(file.index), DIRECTORY_ENTRY_SIZE) + contents_of(disk, file);
}

// Every file but LINE.BAS, LINE.BIN and FAST.BAS: what a run must keep.
std::vector<std::string> others_on(const std::string& disk) {
  std::vector<std::string> kept;
  for (const disk_entry& file : files_on(disk)) {
    if (!is_ours(file)) kept.push_back(whole(disk, file));
  }
  return kept;
}

// The file saved there by pokeloader, carrying its mark; its bytes.
std::string saved_file(const std::string& disk, const std::vector<disk_entry>& files, const char* name,
                       const char* extension) {
  const disk_entry* saved = find_file(files, name, extension);
  if (saved == nullptr || !carries_own_mark(disk, *saved)) broken(std::string("no ") + extension + " of pokeloader's", name);
  return contents_of(disk, *saved);
}

void check_written(const std::string& before, const run_plan& plan, basic_dialect basic) {
  // The copies kept aside go in first: the files are found by their paths.
  const std::string* after = nullptr;
  const std::string* written_line_bas = nullptr;
  for (const new_file& file : plan.files) {
    if (file.path == DSK_PATH) after = &file.contents;
    if (file.path == OUTPUT_PATH) written_line_bas = &file.contents;
  }
  if (written_line_bas == nullptr) broken("no line.bas written", "");
  const std::string& line_bas = *written_line_bas;
  if (after == nullptr) broken("no line.dsk written over the old one", "");
  std::vector<disk_entry> files = files_on(*after);  // aborts the run on a disk Disk BASIC cannot use
  const std::string stored = stored_program(line_bas, basic, DISK_PROGRAM_START);
  if (saved_file(*after, files, DISK_FILE_NAME, DISK_FILE_EXTENSION) != tokenized_file(stored)) {
    broken("LINE.BAS is not line.bas's program", line_bas);
  }
  if (saved_file(*after, files, DISK_FAST_NAME, DISK_FILE_EXTENSION) !=
      tokenized_file(fast_program(stored, basic))) {
    broken("FAST.BAS is not line.bas's lines after 2050", line_bas);
  }
  saved_file(*after, files, DISK_FILE_NAME, DISK_BINARY_EXTENSION);
  // Entries past the first never used, which Disk BASIC did not see, come
  // into sight when LINE.BAS takes that entry, as on the CoCo; every file
  // it saw before is still there as it was.
  std::vector<std::string> now = others_on(*after);
  for (const std::string& file : others_on(before)) {
    if (std::find(now.begin(), now.end(), file) == now.end()) broken("another file changed", file.substr(0, 11));
  }
}

void run_over(const std::string& disk, const output_choice& choice, const std::string& old_line_bas = OLD_LINE_BAS) {
  check_run({old_line_bas, disk, std::nullopt, std::nullopt}, choice, [&disk, &choice](const run_plan& plan) {
    check_written(disk, plan, choice.coco3 ? basic_dialect::coco3 : basic_dialect::disk);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string disk = disk_of(data, size);
  output_choice take_back;
  take_back.take_back = true;
  output_choice overwrite;
  overwrite.overwrite = true;
  output_choice coco3;
  coco3.coco3 = true;
  for (const output_choice& choice : {output_choice{}, take_back, overwrite, coco3}) run_over(disk, choice);
  for (const output_choice& choice : {output_choice{}, take_back}) run_over(disk, choice, "");
  return 0;
}
