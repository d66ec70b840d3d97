// The loader as Color BASIC keeps it once it is typed in: each numbered line
// linked to the next, its keywords as one-byte tokens. This is what CLOAD
// reads from tape, and its size is what the loader takes of BASIC's memory.
#pragma once

#include <string>
#include <string_view>

// The program text of loader (CR LF lines) as BASIC stores it from address
// start: every numbered line with its link, then the two 0 bytes that end
// the program. Empty lines and NEW are left out, as BASIC leaves them out.
std::string stored_program(std::string_view loader, int start);

// Bytes BASIC stores for one loader line ("2010 READ K" takes 8); 0 for the
// lines it does not store: empty ones and the NEW command.
int stored_line_size(std::string_view line);

// Bytes the whole loader takes as a stored program, the two end bytes
// included.
long long stored_program_size(std::string_view loader);
