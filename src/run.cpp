#include "run.hpp"

#include "cassette_sound.hpp"
#include "cassette_tape.hpp"
#include "client_section.hpp"
#include "coco_checks.hpp"
#include "disk_image.hpp"
#include "conversion_run.hpp"
#include "format.hpp"
#include "stored_program.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

std::vector<conversion_warning> make_loader(std::istream& m_out, std::string_view old_line_bas,
                                            std::string& line_bas) {
  std::string loader;
  program_summary program = convert(m_out, loader);
  client_section client = client_section_of(old_line_bas);
  stored_sizes sizes = sizes_of(loader, client.text);
  check_program_fits(program, sizes);
  std::vector<conversion_warning> warnings = input_warnings(program);
  warnings.insert(warnings.end(), client.warnings.begin(), client.warnings.end());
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

std::vector<new_file> output_files(std::string line_bas, const output_choice& choice) {
  std::vector<new_file> files;
  if (choice.cas || choice.wav) {
    cassette_tape tape = tape_of(stored_program(line_bas, basic_dialect::extended, TAPE_PROGRAM_START));
    if (choice.cas) files.push_back({CAS_PATH, cas_image(tape)});
    if (choice.wav) files.push_back({WAV_PATH, wav_sound(tape)});
  }
  if (choice.dsk) {
    files.push_back({DSK_PATH, disk_image(stored_program(line_bas, basic_dialect::disk, DISK_PROGRAM_START))});
  }
  files.insert(files.begin(), {OUTPUT_PATH, std::move(line_bas)});
  return files;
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
  asked.dsk = asked.dsk || there(DSK_PATH);
  return asked;
}
