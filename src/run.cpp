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
#include "tape_program.hpp"
#include "user_disk.hpp"
#include "user_tape.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

std::vector<conversion_warning> make_loader(std::istream& m_out, std::string_view old_line_bas,
                                            std::string& line_bas,
                                            const std::vector<conversion_warning>& about_lines,
                                            const loader_targets& targets, media_contents* made) {
  converted_program converted;
  converted.program = convert(m_out, converted.loader);
  return make_loader(std::move(converted), old_line_bas, line_bas, about_lines, targets, made);
}

namespace {

// The BASIC the tape's lines are crunched for: with Disk BASIC's keywords
// only where a line needs one, so that the tape runs without the disk
// cartridge (as CLOAD does on a machine without it) wherever it can.
basic_dialect tape_basic_for(basic_dialect lines_for, bool needs_disk) {
  if (lines_for == basic_dialect::coco3) return needs_disk ? basic_dialect::coco3 : basic_dialect::super_extended;
  return needs_disk ? basic_dialect::disk : basic_dialect::extended;
}

}  // namespace

std::vector<conversion_warning> make_loader(converted_program converted, std::string_view old_line_bas,
                                            std::string& line_bas, const std::vector<conversion_warning>& about_lines,
                                            const loader_targets& targets, media_contents* made) {
  const program_summary& program = converted.program;
  const basic_dialect lines_for = targets.lines_for;
  client_section client = client_section_of(old_line_bas, lines_for);
  const auto client_programs = stored_programs_by_basic(client.text, 0, lines_for);
  stored_sizes sizes = sizes_of(converted.loader, client_programs, lines_for);
  if (targets.disk != disk_use::none) {
    count_fast_program(sizes, client_programs[static_cast<std::size_t>(lines_for)]);
  }
  std::string tape;
  if (targets.tape) {
    const basic_dialect tape_basic = tape_basic_for(lines_for, client.needs_disk.has_value());
    tape = tape_program(program.bytes, client.text, tape_basic);
    const auto color = static_cast<std::size_t>(basic_dialect::color);
    const auto extended = static_cast<std::size_t>(basic_dialect::extended);
    count_tape_program(sizes, tape, tape_basic, client_programs[color] == client_programs[extended]);
  }
  check_program_fits(program, sizes, targets.disk);
  if (targets.tape) check_tape_fits(sizes, *targets.tape);
  std::vector<conversion_warning> warnings = input_warnings(program);
  warnings.insert(warnings.end(), client.warnings.begin(), client.warnings.end());
  if (targets.tape && client.needs_disk) warnings.push_back(*client.needs_disk);
  warnings.insert(warnings.end(), about_lines.begin(), about_lines.end());
  for (conversion_warning& warning : coco_warnings(program, sizes, targets.disk)) warnings.push_back(std::move(warning));
  if (made != nullptr) *made = {{program.bytes, entry_offset(program)}, std::move(tape)};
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
    case message_about::line_wav:
      return WAV_PATH;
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
  asked.wav_there = there(WAV_PATH);
  asked.wav = asked.wav || asked.wav_there;
  asked.dsk_there = there(DSK_PATH);
  return asked;
}

namespace {

// The BASIC the lines after 2050 are for, and the disk stores them for.
basic_dialect disk_basic(const output_choice& choice) {
  return choice.coco3 ? basic_dialect::coco3 : basic_dialect::disk;
}

// The user's programs besides line.bas, where the lines may be taken back
// from, in the order the only copy of them is looked for: on the disk,
// then on the tapes that hold one (or that pokeloader wrote, unheard).
std::vector<saved_program> saved_programs(const std::optional<user_disk>& disk, const std::vector<user_tape>& tapes) {
  std::vector<saved_program> saved;
  if (disk && disk->line_bas) saved.push_back({message_about::line_dsk, "LINE.BAS", disk->line_bas->program,
                                               disk->line_bas->ours, ""});
  if (disk && disk->fast_bas) saved.push_back({message_about::line_dsk, "FAST.BAS", disk->fast_bas->program,
                                               disk->fast_bas->ours, ""});
  for (const user_tape& tape : tapes) {
    if (!tape.problem.empty()) continue;
    const char* name = tape.file == message_about::line_wav ? "line.wav" : "line.cas";
    saved.push_back({tape.file, name, tape.program, tape.ours, ""});
  }
  return saved;
}

// The user's tapes there, each read as CLOAD reads it.
std::vector<user_tape> user_tapes(const old_files& old, const output_choice& choice) {
  const bool lines_wanted = choice.take_back || !split_at_marker(old.line_bas).client;
  std::vector<user_tape> tapes;
  if (old.line_cas) {
    tapes.push_back(user_tape_of(message_about::line_cas, *old.line_cas, old.line_bas, disk_basic(choice), lines_wanted));
  }
  if (old.line_wav) {
    tapes.push_back(user_tape_of(message_about::line_wav, *old.line_wav, old.line_bas, disk_basic(choice), lines_wanted));
  }
  return tapes;
}

// A file named line.cas or line.wav that is no tape pokeloader can read
// (another file, a damaged tape, another kind of file) is never written
// over unasked: with --overwrite it is kept first.
void check_tapes_readable(const std::vector<user_tape>& tapes, const output_choice& choice) {
  for (const user_tape& tape : tapes) {
    if (tape.problem.empty() || choice.overwrite) continue;
    throw conversion_error{0, tape.problem + ": --overwrite replaces it, kept as " + kept_tape_name(tape), tape.file};
  }
}

// --take-back with nothing to take lines from: nothing to act on.
void check_something_to_take_back(const std::vector<saved_program>& saved, const output_choice& choice) {
  if (!choice.take_back || !saved.empty()) return;
  throw option_error{"--take-back found nothing to take your lines from: no LINE.BAS or FAST.BAS on line.dsk, no line.cas or line.wav",
                     message_about::coco};
}

// "c:/coco/as11/NAME": a copy kept beside line.bas.
std::string beside_line_bas(const std::string& name) { return folder_of(OUTPUT_PATH) + "/" + name; }

std::string file_name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// "line.bas.bak" with a number: "line.bas.2.bak", "LINE.1.BIN".
std::string numbered(const std::string& path, int number) {
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < path.find_last_of('/')) return path + "." + std::to_string(number);
  return path.substr(0, dot) + "." + std::to_string(number) + path.substr(dot);
}

// Far more copies than edits on both sides will ever pile up.
constexpr int MOST_KEPT_COPIES = 999;

// Where the copies kept beside line.bas go: the programs the CoCo saved
// that a run may write over (by their place among the saved ones), and
// their kept names and contents, chosen before the lines are decided on,
// so that what is said of them names them.
struct named_copy {
  kept_name at;
  std::string contents;
};
struct kept_copies {
  std::vector<std::optional<named_copy>> of_saved;
};

// A file the CoCo saved is kept as the widest BASIC lists it: a token of
// the CoCo 3's is that even where the lines are for a CoCo 2, and a CoCo 2
// stores none.
constexpr basic_dialect KEPT_LISTING = basic_dialect::coco3;

const std::optional<saved_file>& disk_file_of(const user_disk& disk, const saved_program& saved) {
  return std::string_view(saved.name) == "FAST.BAS" ? disk.fast_bas : disk.line_bas;
}

// The copy of each program the CoCo saved, under the name it would be
// kept as: one on the disk as LIST spells it, a tape as its bytes.
void name_kept_copies(std::vector<saved_program>& saved, const std::optional<user_disk>& disk,
                      const std::vector<user_tape>& tapes, const kept_name_check& check, kept_copies& copies) {
  copies.of_saved.resize(saved.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i].ours) continue;
    kept_copy copy;
    if (saved[i].file == message_about::line_dsk) {
      copy = copy_to_keep(*disk, *disk_file_of(*disk, saved[i]), KEPT_LISTING);
    } else {
      const user_tape& tape = *std::find_if(tapes.begin(), tapes.end(), [&](const user_tape& each) {
        return each.file == saved[i].file;
      });
      copy = {kept_tape_name(tape), std::string(tape.bytes)};
    }
    kept_name at = name_to_keep(beside_line_bas(copy.name), copy.contents, check);
    saved[i].kept_as = file_name_of(at.path);
    copies.of_saved[i] = named_copy{std::move(at), std::move(copy.contents)};
  }
}

// A copy kept beside line.bas, put first among the files: it goes in
// before anything it keeps is written over. Answers its name.
std::string put_copy(run_plan& plan, named_copy copy) {
  if (!copy.at.already_there) plan.files.insert(plan.files.begin(), {copy.at.path, std::move(copy.contents), false, true});
  return file_name_of(copy.at.path);
}

// The same under the first name free for it.
std::string keep(run_plan& plan, const std::string& wanted, std::string contents, const kept_name_check& check) {
  kept_name at = name_to_keep(wanted, contents, check);
  return put_copy(plan, {std::move(at), std::move(contents)});
}

// line.bas with the lines kept, messages about lines taken back pointed at
// where they came from.
std::string loader_with_lines(converted_program converted, const lines_after_2050& lines,
                              const loader_targets& targets, std::vector<conversion_warning>& warnings,
                              media_contents& made) {
  std::string line_bas;
  try {
    warnings = make_loader(std::move(converted), lines.text, line_bas, lines.warnings, targets, &made);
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
                                   const std::optional<user_disk>& old_disk, const media_contents& made) {
  std::vector<new_file> files;
  if (choice.cas || choice.wav) {
    cassette_tape tape = tape_of(made.tape_program);
    if (choice.cas) files.push_back({CAS_PATH, cas_image(tape), true});
    if (choice.wav) files.push_back({WAV_PATH, wav_sound(tape), true});
  }
  if (choice.dsk || old_disk) {
    std::string stored = stored_program(line_bas, disk_basic(choice), DISK_PROGRAM_START);
    const machine_code& code = made.code;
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

// What the CoCo saved and this run writes over, kept beside line.bas
// first: the programs whose lines are not all taken back, and with
// --overwrite LINE.BIN and a tape pokeloader cannot read; said once for
// each file they were in.
void keep_what_the_coco_saved(const std::optional<user_disk>& disk, const std::vector<user_tape>& tapes,
                              const std::vector<saved_program>& saved, const lines_after_2050& lines,
                              const kept_copies& copies, const old_files& old, const output_choice& choice,
                              run_plan& plan) {
  std::vector<std::pair<message_about, std::string>> kept;
  for (std::size_t i : lines.keep_aside) kept.emplace_back(saved[i].file, put_copy(plan, *copies.of_saved[i]));
  if (!choice.overwrite) return;
  if (disk && disk->line_bin && !disk->line_bin->ours) {
    kept_copy copy = copy_to_keep(*disk, *disk->line_bin, KEPT_LISTING);
    kept.emplace_back(message_about::line_dsk,
                      keep(plan, beside_line_bas(copy.name), std::move(copy.contents), old.kept_names));
  }
  for (message_about file : {message_about::line_dsk, message_about::line_cas, message_about::line_wav}) {
    std::vector<std::string> names;
    for (const auto& [from, name] : kept) {
      if (from == file) names.push_back(name);
    }
    if (names.empty()) continue;
    plan.warnings.push_back(
        {0, "--overwrite wrote over what the CoCo saved; it is kept as " + listed(names), file});
  }
  // A tape pokeloader could not read: whoever wrote it, it is kept.
  for (const user_tape& tape : tapes) {
    if (tape.problem.empty()) continue;
    const std::string name =
        keep(plan, beside_line_bas(kept_tape_name(tape)), std::string(tape.bytes), old.kept_names);
    plan.warnings.push_back({0, "--overwrite wrote over it; it is kept as " + name, tape.file});
  }
}

// The old line.bas is not lost for the lines taken back, nor when it was
// no loader at all: kept as line.bas.bak, and said so.
void keep_old_line_bas(const lines_after_2050& lines, const old_files& old, run_plan& plan) {
  if (lines.old_line_bas_kept == line_bas_kept::no) return;
  const std::string name = keep(plan, BACKUP_PATH, old.line_bas, old.kept_names);
  if (lines.old_line_bas_kept == line_bas_kept::no_loader) {
    plan.warnings.push_back({0, "it had no line \"2050 REM BEGIN CLIENT SECTION\" and was no loader: it is kept as " +
                                    name,
                             message_about::line_bas});
    return;
  }
  const std::string whose =
      lines.taken->from == message_about::line_dsk ? lines.taken->name + std::string("'s") : "the tape's";
  plan.warnings.push_back(
      {0, "your lines after 2050 there differed from " + whose + ": the old line.bas is kept as " + name,
       message_about::line_bas});
}

}  // namespace

kept_name name_to_keep(const std::string& wanted, std::string_view contents, const kept_name_check& check) {
  for (int number = 0; number <= MOST_KEPT_COPIES; ++number) {
    const std::string path = number == 0 ? wanted : numbered(wanted, number);
    switch (check(path, contents)) {
      case name_use::free:
        return {path, false};
      case name_use::same_contents:
        return {path, true};
      case name_use::taken:
        break;
    }
  }
  throw conversion_error{0, "no name is left to keep a copy under: " + file_name_of(wanted) + " to " +
                                file_name_of(numbered(wanted, MOST_KEPT_COPIES)) + " are taken; move some away",
                         message_about::coco};
}

run_plan plan_run(std::istream& m_out, const old_files& old, const output_choice& choice) {
  std::optional<user_disk> disk;
  if (old.line_dsk) disk = user_disk_of(*old.line_dsk, old.line_bas, disk_basic(choice));
  const std::vector<user_tape> tapes = user_tapes(old, choice);
  check_tapes_readable(tapes, choice);
  std::vector<saved_program> saved = saved_programs(disk, tapes);
  check_something_to_take_back(saved, choice);
  converted_program converted;
  converted.program = convert(m_out, converted.loader);
  kept_copies copies;
  name_kept_copies(saved, disk, tapes, old.kept_names, copies);
  const lines_after_2050 lines = lines_for_run({old.line_bas, saved, disk_basic(choice)},
                                               {choice.take_back, choice.take_from, choice.overwrite},
                                               converted.loader);
  loader_targets targets;
  targets.disk = choice.dsk ? disk_use::asked : disk ? disk_use::already_there : disk_use::none;
  if (choice.cas || choice.wav) targets.tape = choice.cas ? message_about::line_cas : message_about::line_wav;
  targets.lines_for = disk_basic(choice);
  run_plan plan;
  media_contents made;
  std::string line_bas = loader_with_lines(std::move(converted), lines, targets, plan.warnings, made);
  plan.files = output_files(std::move(line_bas), choice, disk, made);
  keep_what_the_coco_saved(disk, tapes, saved, lines, copies, old, choice, plan);
  keep_old_line_bas(lines, old, plan);
  return plan;
}
