// pokeloader: turns the assembler's S-record file into a Color BASIC loader,
// and on request into a cassette image and its sound. No configuration, and
// no arguments but the tape options, --help and --version; silent on success
// but for warnings the user must see before entering the loader, one line
// on stderr and exit status 1 on any failure, with the previous files left
// untouched.

#include "client_section.hpp"
#include "command_line.hpp"
#include "format.hpp"
#include "input_file.hpp"
#include "output_file.hpp"
#include "run.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace {

int report_failure(const std::string& path, const input_place& place, const std::string& message) {
  std::fputs((error_line(path, place, message) + "\n").c_str(), stderr);
  return EXIT_FAILURE;
}

void report_warning(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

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
  output_choice outputs;
  if (auto status = answer_command_line(argc, argv, outputs)) return *status;
  int fd = -1;
  if (auto error = open_input(INPUT_PATH, fd)) return report_failure(error->path, 0, error->message);
  input_file_buffer input(fd);
  std::istream m_out(&input);
  std::string old_line_bas;
  if (auto error = read_old_loader(OUTPUT_PATH, old_line_bas)) return report_failure(error->path, 0, error->message);

  // line.bas is held in memory until it is complete: its size is bounded by
  // the DATA line limit and BASIC's memory, and the old file must stay
  // intact on any error.
  std::string line_bas;
  std::vector<conversion_warning> warnings;
  try {
    warnings = make_loader(m_out, old_line_bas, line_bas);
  } catch (const conversion_error& error) {
    return report_failure(path_of(error.about), error.place, error.message);
  }
  replace_result replaced = replace_files(output_files(std::move(line_bas), with_files_already_there(outputs)));
  if (replaced.error) return report_failure(replaced.error->path, 0, replaced.error->message);
  for (const conversion_warning& warning : warnings) report_warning(warning_line(warning));
  if (replaced.warning) report_warning(warning_line(place_text(OUTPUT_PATH, 0) + *replaced.warning));
  return EXIT_SUCCESS;
}
