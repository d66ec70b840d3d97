// The tape's one program: CLOAD, then RUN. Its first line is a REM that
// carries the machine code, escaped so that nothing in it ends the line or
// is rewritten by RENUM, and a routine that copies it to 14252; its second
// EXECs that routine; the user's lines after 2050 follow. So a tape loads
// in one file, with no POKE loop to wait for, and no second file to find.
#pragma once

#include "format.hpp"
#include "stored_program.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The body of line 1, as BASIC stores it: REM, the word LIST shows, the
// copy routine and its table, the code escaped, its end.
std::string carrier_body(const std::vector<std::uint8_t>& code);

// Line 2 as typed: EXEC of the routine in line 1, wherever BASIC puts the
// program.
std::string exec_line();

// The tape's program, linked for TAPE_PROGRAM_START (CLOAD links it again
// for wherever it loads): the carrier of code, the EXEC line, and the
// lines of client_text (the user's lines after 2050) typed into basic.
std::string tape_program(const std::vector<std::uint8_t>& code, std::string_view client_text, basic_dialect basic);

// Whether a program's first two lines are a carrier and the EXEC line
// that runs it (a REM, and EXEC PEEK(25)*256+PEEK(26)+ an offset into it),
// whatever their numbers (RENUM may have changed them): the lines after
// them are the user's.
bool starts_with_carrier(const std::vector<program_line>& lines);

// The machine code a carrier line's body holds; nothing for a body that is
// no carrier, or one damaged.
std::optional<std::vector<std::uint8_t>> carried_code(std::string_view body);
