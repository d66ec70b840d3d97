// libFuzzer target: arbitrary bytes as the user's line.cas, and as the
// samples of line.wav (8-bit mono at 9600 Hz behind a header, where the
// fuzzer finds the most to break), read with each of the ways a run may
// take: as it is, --take-back and --overwrite, and with no line.bas,
// where the tape's lines are taken back unasked.
// Beyond "no crash": every refusal or warning is one printable line that
// fits two console lines; a run that goes through writes the tape anew,
// pokeloader's own, holding line.bas's program; a tape it writes over
// that is not its own is kept aside, byte for byte.
#include "cassette_tape.hpp"
#include "diagnostic.hpp"
#include "format.hpp"
#include "fuzz_checks.hpp"
#include "run.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

void append_number(std::string& bytes, std::uint32_t number, int count) {
  for (int i = 0; i < count; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
}

std::string sound_of(const std::string& samples) {
  std::string wav = "RIFF";
  append_number(wav, static_cast<std::uint32_t>(36 + samples.size()), 4);
  wav += "WAVEfmt ";
  append_number(wav, 16, 4);    // the format's length
  append_number(wav, 1, 2);     // PCM
  append_number(wav, 1, 2);     // one channel
  append_number(wav, 9600, 4);  // samples a second
  append_number(wav, 9600, 4);  // bytes a second
  append_number(wav, 1, 2);     // bytes a sample
  append_number(wav, 8, 2);     // bits a sample
  wav += "data";
  append_number(wav, static_cast<std::uint32_t>(samples.size()), 4);
  return wav + samples;
}

const std::string* written(const run_plan& plan, const std::string& path) {
  for (const new_file& file : plan.files) {
    if (file.path == path) return &file.contents;
  }
  return nullptr;
}

void run_over(const old_files& old, const output_choice& choice, const std::string& tape_path) {
  check_run(old, choice, [&tape_path](const run_plan& plan) {
    const std::string* tape = written(plan, tape_path);
    if (tape == nullptr) broken("the tape is not written anew", tape_path);
    if (tape_path == CAS_PATH && !program_on_tape(*tape)) broken("line.cas written is no tape", "");
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  output_choice take_back;
  take_back.take_back = true;
  output_choice overwrite;
  overwrite.overwrite = true;
  for (output_choice choice : {output_choice{}, take_back, overwrite}) {
    for (const char* line_bas : {OLD_LINE_BAS, ""}) {
      output_choice cas = choice;
      cas.cas = cas.cas_there = true;
      run_over({line_bas, std::nullopt, bytes, std::nullopt}, cas, CAS_PATH);
      output_choice wav = choice;
      wav.wav = wav.wav_there = true;
      run_over({line_bas, std::nullopt, std::nullopt, sound_of(bytes)}, wav, WAV_PATH);
    }
  }
  return 0;
}
