#include "run.hpp"

#include "cassette_sound.hpp"
#include "cassette_tape.hpp"
#include "client_section.hpp"
#include "coco_checks.hpp"
#include "conversion_run.hpp"
#include "disk_save.hpp"
#include "earlier_lines.hpp"
#include "format.hpp"
#include "program_variables.hpp"
#include "stored_program.hpp"
#include "user_disk.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

std::vector<conversion_warning> make_loader(std::istream& m_out, std::string_view old_line_bas,
                                            std::string& line_bas,
                                            const std::vector<conversion_warning>& about_lines, disk_use disk,
                                            machine_code* code, basic_dialect lines_for) {
  converted_program converted;
  converted.program = convert(m_out, converted.loader);
  return make_loader(std::move(converted), old_line_bas, line_bas, about_lines, disk, code, lines_for);
}

std::vector<conversion_warning> make_loader(converted_program converted, std::string_view old_line_bas,
                                            std::string& line_bas, const std::vector<conversion_warning>& about_lines,
                                            disk_use disk, machine_code* code, basic_dialect lines_for) {
  const program_summary& program = converted.program;
  client_section client = client_section_of(old_line_bas, lines_for);
  const auto client_programs = stored_programs_by_basic(client.text, 0, lines_for);
  stored_sizes sizes = sizes_of(converted.loader, client_programs, lines_for);
  if (disk != disk_use::none) count_fast_program(sizes, client_programs[static_cast<std::size_t>(lines_for)]);
  check_program_fits(program, sizes, disk);
  if (code != nullptr) *code = {program.bytes, entry_offset(program)};
  std::vector<conversion_warning> warnings = input_warnings(program);
  warnings.insert(warnings.end(), client.warnings.begin(), client.warnings.end());
  warnings.insert(warnings.end(), about_lines.begin(), about_lines.end());
  for (conversion_warning& warning : coco_warnings(program, sizes, disk)) warnings.push_back(std::move(warning));
  line_bas += converted.loader;
  line_bas += client.text;
  return warnings;
}

std::string path_of(message_about about) {
  switch (about) {
    case message_about::m_out:
      return INPUT_PATH;
    case message_about::line_bas:
      return OUTPUT_PATH;
    case message_about::line_dsk:
      return DSK_PATH;
    case message_about::line_cas:
      return CAS_PATH;
    case message_about::coco:
      break;
  }
  return "";
}

std::string warning_line(const conversion_warning& warning) {
  return warning_line(warning.about == message_about::coco ? warning.message
                                                           : place_text(path_of(warning.about), warning.place) +
                                                                 warning.message);
}

output_choice with_files_already_there(output_choice asked) {
  // A file, or a link to one; anything else in the way is left for the
  // replacing to refuse, and only when asked for.
  auto there = [](const char* path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
  };
  asked.cas_there = there(CAS_PATH);
  asked.cas = asked.cas || asked.cas_there;
  asked.wav = asked.wav || there(WAV_PATH);
  asked.dsk_there = there(DSK_PATH);
  return asked;
}

bool tape_may_hold_the_lines(const old_files& old, const output_choice& choice) {
  return choice.cas_there && !split_at_marker(old.line_bas).client;
}

namespace {

// The BASIC the lines after 2050 are for, on the disk; and the one the tape
// carries them for: a CoCo 2's Extended BASIC, which CLOAD finds with or
// without the disk, or the CoCo 3's.
basic_dialect disk_basic(const output_choice& choice) {
  return choice.coco3 ? basic_dialect::coco3 : basic_dialect::disk;
}
basic_dialect tape_basic(const output_choice& choice) {
  return choice.coco3 ? basic_dialect::coco3 : basic_dialect::extended;
}

// A file the CoCo saved is kept as the widest BASIC lists it: a token of
// the CoCo 3's is that even where the lines are for a CoCo 2, and a CoCo 2
// stores none.
constexpr basic_dialect KEPT_LISTING = basic_dialect::coco3;

// --take-back with no LINE.BAS to take lines from: nothing to act on.
void check_something_to_take_back(const std::optional<user_disk>& disk, const output_choice& choice) {
  if (!choice.take_back) return;
  if (!disk) throw option_error{"not found: --take-back takes your lines from LINE.BAS on it", message_about::line_dsk};
  if (!disk->line_bas) {
    throw option_error{"it holds no LINE.BAS for --take-back to take your lines from", message_about::line_dsk};
  }
}

// line.bas with the lines kept, messages about lines taken back pointed at
// where they came from.
std::string loader_with_lines(converted_program converted, const lines_after_2050& lines, disk_use disk,
                              basic_dialect lines_for, std::vector<conversion_warning>& warnings, machine_code& code) {
  std::string line_bas;
  try {
    warnings = make_loader(std::move(converted), lines.text, line_bas, lines.warnings, disk, &code, lines_for);
  } catch (conversion_error& error) {
    locate_taken_line(lines.taken, error.place, error.about);
    throw;
  }
  for (conversion_warning& warning : warnings) locate_taken_line(lines.taken, warning.place, warning.about);
  return line_bas;
}

// line.bas, then the whole program on tape as line.cas and as line.wav,
// and on disk as line.dsk, as chosen, all from the one text of line.bas:
// on the disk LINE.BAS, its machine code as LINE.BIN, and FAST.BAS.
std::vector<new_file> output_files(std::string line_bas, const output_choice& choice,
                                   const std::optional<user_disk>& old_disk, const machine_code& code) {
  std::vector<new_file> files;
  if (choice.cas || choice.wav) {
    cassette_tape tape = tape_of(stored_program(line_bas, tape_basic(choice), TAPE_PROGRAM_START));
    if (choice.cas) files.push_back({CAS_PATH, cas_image(tape), true});
    if (choice.wav) files.push_back({WAV_PATH, wav_sound(tape), true});
  }
  if (choice.dsk || old_disk) {
    std::string stored = stored_program(line_bas, disk_basic(choice), DISK_PROGRAM_START);
    std::string binary =
        machine_code_file(code.bytes, LOAD_ADDRESS, LOAD_ADDRESS + static_cast<int>(code.entry_offset));
    files.push_back({DSK_PATH,
                     disk_with_program(old_disk, stored, binary, fast_program(stored, disk_basic(choice)),
                                       choice.overwrite),
                     true});
  }
  files.insert(files.begin(), {OUTPUT_PATH, std::move(line_bas)});
  return files;
}

// What the CoCo saved on the disk and this run writes over, kept beside
// line.bas first: LINE.BAS when its lines are not all taken back, the rest
// when --overwrite writes over them.
void keep_what_the_coco_saved(const std::optional<user_disk>& disk, const lines_after_2050& lines,
                              const output_choice& choice, run_plan& plan) {
  if (!disk) return;
  std::vector<kept_copy> copies;
  if (lines.keep_cocos_line_bas) copies.push_back(copy_to_keep(*disk, *disk->line_bas, KEPT_LISTING));
  for (const std::optional<saved_file>& file : {disk->line_bin, disk->fast_bas}) {
    if (choice.overwrite && file && !file->ours) copies.push_back(copy_to_keep(*disk, *file, KEPT_LISTING));
  }
  std::vector<std::string> names;
  for (const kept_copy& copy : copies) {
    plan.files.push_back({folder_of(OUTPUT_PATH) + "/" + copy.name, copy.contents});
    names.push_back(copy.name);
  }
  if (choice.overwrite && !copies.empty()) {
    plan.warnings.push_back({0, "--overwrite wrote over what the CoCo saved; it is kept beside line.bas as " +
                                    listed(names),
                             message_about::line_dsk});
  }
}

}  // namespace

run_plan plan_run(std::istream& m_out, const old_files& old, const output_choice& choice) {
  std::optional<user_disk> disk;
  if (old.line_dsk) disk = user_disk_of(*old.line_dsk, old.line_bas, disk_basic(choice));
  check_something_to_take_back(disk, choice);
  converted_program converted;
  converted.program = convert(m_out, converted.loader);
  const std::optional<std::string> tape = old.line_cas ? program_on_tape(*old.line_cas) : std::nullopt;
  const lines_after_2050 lines = lines_for_run({old.line_bas, disk, tape, disk_basic(choice), tape_basic(choice)},
                                               {choice.take_back, choice.overwrite}, converted.loader);
  const disk_use use = choice.dsk ? disk_use::asked : disk ? disk_use::already_there : disk_use::none;
  run_plan plan;
  machine_code code;
  std::string line_bas = loader_with_lines(std::move(converted), lines, use, disk_basic(choice), plan.warnings, code);
  plan.files = output_files(std::move(line_bas), choice, disk, code);
  keep_what_the_coco_saved(disk, lines, choice, plan);
  // The old line.bas is not lost for the lines taken back, nor when it was
  // no loader at all.
  if (lines.old_line_bas_kept) {
    plan.files.push_back({BACKUP_PATH, old.line_bas});
    plan.warnings.push_back(*lines.old_line_bas_kept);
  }
  return plan;
}
