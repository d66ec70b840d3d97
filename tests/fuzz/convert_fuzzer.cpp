// libFuzzer target: arbitrary bytes as M.OUT (S-record text or a CoCo
// binary file), converted in memory.
// Beyond "no crash", every loader that comes out must be one Color BASIC
// can take, and every refusal or warning a one-line message that fits the
// console.
#include "diagnostic.hpp"
#include "format.hpp"
#include "fuzz_checks.hpp"
#include "run.hpp"
#include "test_support.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

void check_loader(const std::string& loader) {
  parsed_loader parsed = parse_loader(loader);
  if (!parsed.problem.empty()) broken(parsed.problem, loader);
  if (parsed.values.empty()) broken("a loader without values", loader);
  if (parsed.for_bound != static_cast<int>(parsed.values.size()) - 1) {
    broken("FOR bound is not the value count - 1", loader);
  }
}

// One printable line, as printed within two lines of an 80-column console:
// it goes to the console as it is.
void check_message(const input_place& place, const std::string& message, const std::string& printed) {
  if (message.empty()) broken("a message without text", "");
  if (place.line < 0) broken("a negative line number", message);
  for (char c : message) {
    if (c < 0x20 || c > 0x7E) broken("a message with an unprintable character", message);
  }
  if (printed.size() > CONSOLE_MESSAGE_WIDTH) broken("a message longer than two console lines", printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream s_records(std::string(reinterpret_cast<const char*>(data), size));
  std::string loader;
  std::vector<conversion_warning> warnings;
  try {
    warnings = make_loader(s_records, "", loader);
  } catch (const conversion_error& error) {
    check_message(error.place, error.message, error_line(INPUT_PATH, error.place, error.message));
    return 0;
  }
  check_loader(loader);
  for (const conversion_warning& warning : warnings) {
    check_message(warning.place, warning.message, warning_line(warning));
  }
  return 0;
}
