// What the user's lines after 2050 do when they run that the room below
// 14252 and the disk's files depend on. The variables they make: BASIC lays
// them out right after the program, upward towards the machine code at
// 14252, and checks them only against its own stack, never against a
// program POKEd above it. Counted from the lines as BASIC stores them,
// every name taken for one that is made (a name only read makes none on
// the ROM: counting it is the safe side).
#pragma once

#include <string_view>

// Who makes the loop's I and K before the user's lines run: the loader,
// in RUN "LINE"; nobody in RUN "FAST", which has no loader.
enum class loader_variables { made, not_made };

// The bytes of variables the lines of a program make when they run (the
// user's lines after 2050, as stored_program() gives them), beyond the
// loader's own I and K where it made them: every distinct simple variable,
// DEF FN name and array. An array's bounds are DIM's where it gives plain
// numbers (decimal or &H), 10 where it gives anything else or the array is
// used without DIM.
long long variables_size(std::string_view stored, loader_variables loader = loader_variables::made);
