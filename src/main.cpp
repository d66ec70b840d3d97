// pokeloader: turns the assembler's S-record file into a Color BASIC loader,
// and on request into a cassette image, its sound and a Disk BASIC disk. No
// configuration, and no arguments but the options of the tape and disk,
// --help and --version; silent on success
// but for warnings the user must see before entering the loader, one line
// on stderr and exit status 1 on any failure, with the previous files left
// untouched.

#include "client_section.hpp"
#include "command_line.hpp"
#include "format.hpp"
#include "input_file.hpp"
#include "output_file.hpp"
#include "run.hpp"
#include "user_disk.hpp"
#include "user_tape.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

int report_failure(const std::string& path, const input_place& place, const std::string& message) {
  std::fputs((error_line(path, place, message) + "\n").c_str(), stderr);
  return EXIT_FAILURE;
}

void report_warning(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// What holds a name a copy would be kept under: a file of the very
// contents is as good as the copy; anything else is never replaced. What
// cannot be looked at stops the run, as any other file's failing read.
name_use kept_name_use(const std::string& path, std::string_view contents) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return name_use::free;
  std::optional<std::string> there;
  std::optional<file_error> unread;
  if (!error && status.type() == std::filesystem::file_type::regular) {
    unread = read_earlier_file(path, contents.size(), "keep a copy beside it", "", there);
  }
  if (error || (unread && !unread->message.empty())) {
    std::string why = error ? "cannot read it to keep a copy beside it: " + error.message() : unread->message;
    throw conversion_error{0, path + ": " + why, message_about::coco};
  }
  return there == contents ? name_use::same_contents : name_use::taken;
}

// line.bas, and line.dsk, the user's disk, are read whole before any is
// replaced: the old texts must stay intact on any error. The tapes are the
// user's too: read to be told pokeloader's from what the CoCo saved there,
// and for the lines they may hold.
std::optional<file_error> read_old_files(const output_choice& choice, old_files& old) {
  old.kept_names = kept_name_use;
  if (auto error = read_old_loader(OUTPUT_PATH, old.line_bas)) return error;
  if (choice.dsk || choice.dsk_there || choice.take_back) {
    if (auto error = read_old_disk(DSK_PATH, old.line_dsk)) return error;
  }
  if (choice.cas_there) {
    if (auto error = read_old_tape(CAS_PATH, old.line_cas)) return error;
  }
  if (choice.wav_there) return read_old_sound(WAV_PATH, old.line_wav);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A console that stopped listening must not turn a replaced loader into a
  // failed run: messages that cannot be written are lost, nothing more.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  // Past a file-size limit, a write must fail and be reported, with the
  // temporary file removed, rather than the signal end the run mid-write.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  output_choice choice;
  if (auto status = answer_command_line(argc, argv, choice)) return *status;
  int fd = -1;
  if (auto error = open_input(INPUT_PATH, fd)) return report_failure(error->path, 0, error->message);
  input_file_buffer input(fd);
  std::istream m_out(&input);
  old_files old;
  choice = with_files_already_there(choice);
  if (auto error = read_old_files(choice, old)) return report_failure(error->path, 0, error->message);
  run_plan plan;
  try {
    plan = plan_run(m_out, old, choice);
  } catch (const conversion_error& error) {
    return report_failure(path_of(error.about), error.place, error.message);
  } catch (const option_error& error) {
    report_failure(path_of(error.about), 0, error.message);
    return EXIT_BAD_ARGUMENTS;
  }
  replace_result replaced = replace_files(plan.files);
  if (replaced.error) return report_failure(replaced.error->path, 0, replaced.error->message);
  for (const conversion_warning& warning : plan.warnings) report_warning(warning_line(warning));
  if (replaced.warning) report_warning(warning_line(place_text(OUTPUT_PATH, 0) + *replaced.warning));
  return EXIT_SUCCESS;
}
