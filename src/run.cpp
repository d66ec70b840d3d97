#include "run.hpp"

#include "cassette_sound.hpp"
#include "cassette_tape.hpp"
#include "coco_checks.hpp"
#include "conversion_run.hpp"
#include "format.hpp"
#include "stored_program.hpp"

#include <utility>

std::vector<conversion_warning> make_loader(std::istream& m_out, std::string& loader) {
  program_summary program = convert(m_out, loader);
  long long stored_size = stored_program_size(loader);
  check_loader_fits(program, stored_size);
  std::vector<conversion_warning> warnings = input_warnings(program);
  for (conversion_warning& warning : coco_warnings(program, stored_size)) {
    warnings.push_back(std::move(warning));
  }
  return warnings;
}

std::string warning_line(const conversion_warning& warning) {
  return warning_line(warning.about_input ? place_text(INPUT_PATH, warning.place) + warning.message
                                          : warning.message);
}

std::vector<new_file> output_files(std::string loader, const output_choice& choice) {
  std::vector<new_file> files;
  if (choice.cas || choice.wav) {
    cassette_tape tape = tape_of(stored_program(loader, TAPE_PROGRAM_START));
    if (choice.cas) files.push_back({CAS_PATH, cas_image(tape)});
    if (choice.wav) files.push_back({WAV_PATH, wav_sound(tape)});
  }
  files.insert(files.begin(), {OUTPUT_PATH, std::move(loader)});
  return files;
}
