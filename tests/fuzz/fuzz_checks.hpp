// What the fuzz targets share: the bundled example's M.OUT, to convert
// under what a target fuzzes, and its line.bas, and the checks every run's
// output is held to.
#pragma once

#include "diagnostic.hpp"
#include "run.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// The bundled example's M.OUT, as lwasm wrote it.
inline constexpr char EXAMPLE_M_OUT[] =
    "S01800005B6C77746F6F6C7320342E31385D2073322E61736DFC\r\n"
    "S10737AC8E040086FD\r\n"
    "S11337B06AA7808C060026F98E04EB318C09A6A03A\r\n"
    "S11337C02704A78020F839504F4B454C4F414445BE\r\n"
    "S10537D05200A1\r\n"
    "S5030004F8\r\n"
    "S90337AC19\r\n";

// The example's loader with a line after 2050: the old line.bas.
inline constexpr char OLD_LINE_BAS[] =
    "\r\nNEW\r\n\r\n1 REM COCO2 BASIC OUTPUT ENSURE CAPS LOCK OFF PC KEYBOARD MODE\r\n\r\n"
    "10 DATA 142,4,0,134,106,167,128,140,6,0,38,249,142,4,235,49,140,9,166,160,39,4,167,128,32,248,57,80,79,75,69,76"
    "\r\n\r\n20 DATA 79,65,68,69,82,0\r\n\r\n2000 FOR I=0 TO 37\r\n\r\n2010 READ K\r\n\r\n2020 POKE 14252+I,K\r\n\r\n"
    "2030 NEXT I\r\n\r\n2050 REM BEGIN CLIENT SECTION\r\n\r\n2060 EXEC 14252\r\n";

// Stops the fuzzer on an input that breaks what must hold, saying what.
[[noreturn]] inline void broken(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s\n%s\n", what.c_str(), detail.c_str());
  std::abort();
}

// A message as printed: one printable line within two console lines.
inline void check_printed(const std::string& printed) {
  for (char c : printed) {
    if (c < 0x20 || c > 0x7E) broken("a message with an unprintable character", printed);
  }
  if (printed.size() > CONSOLE_MESSAGE_WIDTH) broken("a message longer than two console lines", printed);
}

// A whole run over the example's M.OUT and old, in memory: every message
// held to check_printed, and, where it goes through, what it writes to
// check_written(plan).
template <typename Check>
void check_run(const old_files& old, const output_choice& choice, Check check_written) {
  std::istringstream m_out(EXAMPLE_M_OUT);
  std::vector<std::string> printed;
  try {
    run_plan plan = plan_run(m_out, old, choice);
    for (const conversion_warning& warning : plan.warnings) printed.push_back(warning_line(warning));
    check_written(plan);
  } catch (const conversion_error& error) {
    printed.push_back(error_line(path_of(error.about), error.place, error.message));
  } catch (const option_error& error) {
    printed.push_back(error_line(path_of(error.about), 0, error.message));
  }
  for (const std::string& line : printed) check_printed(line);
}
