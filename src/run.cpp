#include "run.hpp"

#include "cassette_sound.hpp"
#include "cassette_tape.hpp"
#include "client_section.hpp"
#include "coco_checks.hpp"
#include "conversion_run.hpp"
#include "disk_save.hpp"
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
                                            machine_code* code) {
  std::string loader;
  program_summary program = convert(m_out, loader);
  client_section client = client_section_of(old_line_bas);
  const std::array<std::string, 3> client_programs = stored_programs_by_basic(client.text, 0);
  stored_sizes sizes = sizes_of(loader, client_programs);
  check_program_fits(program, sizes, disk);
  if (code != nullptr) {
    const std::string& on_disk = client_programs[static_cast<std::size_t>(basic_dialect::disk)];
    *code = {program.bytes, entry_offset(program), lines_read_data(on_disk)};
  }
  std::vector<conversion_warning> warnings = input_warnings(program);
  warnings.insert(warnings.end(), client.warnings.begin(), client.warnings.end());
  warnings.insert(warnings.end(), about_lines.begin(), about_lines.end());
  for (conversion_warning& warning : coco_warnings(program, sizes)) warnings.push_back(std::move(warning));
  line_bas += loader;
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
  asked.cas = asked.cas || there(CAS_PATH);
  asked.wav = asked.wav || there(WAV_PATH);
  asked.dsk_there = there(DSK_PATH);
  return asked;
}

namespace {

constexpr char OTHER_LINE_BAS[] =
    "LINE.BAS is not the one pokeloader saved: --take-back puts its lines after 2050 in line.bas, --overwrite "
    "replaces it";

// The CoCo's lines after 2050, when the run takes them back from line.dsk
// in place of line.bas's own; nothing when it keeps line.bas's. A LINE.BAS
// pokeloader did not save is never written over unasked.
std::optional<taken_back> lines_from_disk(const old_files& old, const output_choice& choice) {
  if (!old.line_dsk) {
    if (!choice.take_back) return std::nullopt;
    throw option_error{"not found: --take-back takes your lines from LINE.BAS on it", message_about::line_dsk};
  }
  disk_program program = program_on_disk(*old.line_dsk, old.line_bas);
  if (program == disk_program::none && choice.take_back) {
    throw option_error{"it holds no LINE.BAS for --take-back to take your lines from", message_about::line_dsk};
  }
  if (program != disk_program::other || choice.overwrite) return std::nullopt;
  if (!choice.take_back) throw conversion_error{0, OTHER_LINE_BAS, message_about::line_dsk};
  return take_back(*old.line_dsk, old.line_bas);
}

// line.bas with the taken lines in it, messages about those lines pointed
// at LINE.BAS.
std::string loader_with_taken_lines(std::istream& m_out, const taken_back& taken, disk_use disk,
                                    std::vector<conversion_warning>& warnings, machine_code& code) {
  std::string line_bas;
  try {
    warnings = make_loader(m_out, taken.old_line_bas, line_bas, taken.warnings, disk, &code);
  } catch (conversion_error& error) {
    locate_taken_line(taken, error.place, error.about);
    throw;
  }
  for (conversion_warning& warning : warnings) locate_taken_line(taken, warning.place, warning.about);
  return line_bas;
}

// LINE.BIN, left off where the user's lines READ: run without the loader,
// they would READ its DATA.
std::optional<std::string> binary_for_disk(const machine_code& code) {
  if (code.lines_read) return std::nullopt;
  return machine_code_file(code.bytes, LOAD_ADDRESS, LOAD_ADDRESS + static_cast<int>(code.entry_offset));
}

// line.bas, then the whole program on tape as line.cas and as line.wav,
// and on disk as line.dsk, as chosen, all from the one text of line.bas.
std::vector<new_file> output_files(std::string line_bas, const output_choice& choice,
                                   const std::optional<std::string>& old_disk, const machine_code& code) {
  std::vector<new_file> files;
  if (choice.cas || choice.wav) {
    cassette_tape tape = tape_of(stored_program(line_bas, basic_dialect::extended, TAPE_PROGRAM_START));
    if (choice.cas) files.push_back({CAS_PATH, cas_image(tape)});
    if (choice.wav) files.push_back({WAV_PATH, wav_sound(tape)});
  }
  if (choice.dsk || old_disk) {
    std::string stored = stored_program(line_bas, basic_dialect::disk, DISK_PROGRAM_START);
    files.push_back({DSK_PATH, disk_with_program(old_disk, stored, binary_for_disk(code), choice.overwrite)});
  }
  files.insert(files.begin(), {OUTPUT_PATH, std::move(line_bas)});
  return files;
}

}  // namespace

run_plan plan_run(std::istream& m_out, const old_files& old, const output_choice& choice) {
  std::optional<taken_back> taken = lines_from_disk(old, choice);
  const disk_use disk = choice.dsk ? disk_use::asked : old.line_dsk ? disk_use::already_there : disk_use::none;
  run_plan plan;
  machine_code code;
  std::string line_bas;
  if (taken) {
    line_bas = loader_with_taken_lines(m_out, *taken, disk, plan.warnings, code);
  } else {
    plan.warnings = make_loader(m_out, old.line_bas, line_bas, {}, disk, &code);
  }
  plan.files = output_files(std::move(line_bas), choice, old.line_dsk, code);
  // The old line.bas's own lines after 2050 are not lost for the CoCo's.
  if (taken && taken->lines_differ) {
    plan.files.push_back({BACKUP_PATH, old.line_bas});
    plan.warnings.push_back({0, "your lines after 2050 there differed from LINE.BAS's: the old line.bas is kept as "
                                "line.bas.bak", message_about::line_bas});
  }
  return plan;
}
