// libFuzzer target: arbitrary bytes as the old line.bas, below which the
// bundled example's loader is made, in memory.
// Beyond "no crash": a new line.bas is the loader, then lines of typable
// characters each ending in CR LF; a second run over it keeps it byte for
// byte, with the same warnings; every refusal or warning is one printable
// line that fits two console lines; and the new line.bas stores under each
// BASIC in the size the checks counted.
#include "client_section.hpp"
#include "coco_checks.hpp"
#include "diagnostic.hpp"
#include "format.hpp"
#include "fuzz_checks.hpp"
#include "run.hpp"
#include "stored_program.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {


// The new line.bas and what the run prints, or the refusal as printed.
struct outcome {
  bool refused = false;
  std::string line_bas;
  std::vector<std::string> printed;
};

outcome run_over(const std::string& old_line_bas) {
  std::istringstream m_out(EXAMPLE_M_OUT);
  outcome result;
  try {
    for (const conversion_warning& warning : make_loader(m_out, old_line_bas, result.line_bas)) {
      result.printed.push_back(warning_line(warning));
    }
  } catch (const conversion_error& error) {
    result.refused = true;
    result.printed.push_back(error_line(path_of(error.about), error.place, error.message));
  }
  for (const std::string& printed : result.printed) check_printed(printed);
  return result;
}

void check_kept_lines(const std::string& line_bas, const std::string& loader) {
  if (line_bas.compare(0, loader.size(), loader) != 0) broken("line.bas does not start with the loader", line_bas);
  std::string client = line_bas.substr(loader.size());
  for (std::size_t at = 0; at < client.size(); ++at) {
    char c = client[at];
    bool line_break = c == '\r' && at + 1 < client.size() && client[at + 1] == '\n';
    if (line_break) {
      ++at;
    } else if (c < static_cast<char>(FIRST_TYPED_CODE) || c > static_cast<char>(LAST_TYPED_CODE)) {
      broken("a kept line holds a character the CoCo cannot type, or a bare line end", client);
    }
  }
  if (!client.empty() && !client.ends_with(LINE_BREAK)) broken("the last kept line has no CR LF", client);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string old_line_bas(reinterpret_cast<const char*>(data), size);
  static const std::string loader = run_over("").line_bas;
  outcome first = run_over(old_line_bas);
  if (first.refused) return 0;
  check_kept_lines(first.line_bas, loader);
  outcome second = run_over(first.line_bas);
  if (second.refused || second.line_bas != first.line_bas) broken("a second run changes line.bas", first.line_bas);
  if (second.printed.size() != first.printed.size()) broken("a second run warns otherwise", first.line_bas);
  stored_sizes sizes = sizes_of(loader, first.line_bas.substr(loader.size()));
  for (basic_dialect basic : {basic_dialect::color, basic_dialect::extended, basic_dialect::disk}) {
    if (static_cast<long long>(stored_program(first.line_bas, basic, 0).size()) != sizes.whole(basic)) {
      broken("the size counted is not what BASIC stores", first.line_bas);
    }
  }
  return 0;
}
