// A program as a CoCo 2 BASIC keeps it once its text is typed in: each
// numbered line crunched (its keywords as tokens) and linked to the next,
// in the order of the line numbers. This is what CLOAD reads from tape and
// LOAD from disk, and its size is what the program takes of BASIC's memory.
#pragma once

#include "format.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What BASIC makes of one line typed at its keyboard, ENTER not included.
struct typed_line {
  bool numbered = false;          // it starts with a line number: stored, not run
  bool number_too_large = false;  // past 63999: ?SN ERROR, and nothing stored
  unsigned number = 0;
  std::string body;               // crunched; for a numbered line empty when only the number was typed
  // A lower-case letter where BASIC looks for keywords and names (outside
  // quotes, REM and DATA): it takes neither in lower case.
  bool lower_case_outside_text = false;
  // The BASICs whose keywords were crunched, a bit for each (1 << added_by):
  // any BASIC that has them all stores the line alike.
  unsigned keywords_of = 0;
};

// Whether basic has every keyword a line crunched: it stores it alike.
bool stores_alike(const typed_line& line, basic_dialect basic);
typed_line typed_line_of(std::string_view keys, basic_dialect basic);

// The program that typing text (lines ending in CR LF) into basic leaves,
// as it sits in memory from address start: lines sorted by number, a later
// line replacing an earlier one of the same number, a line of only a number
// deleting that line; then the two 0 bytes that end the program. Its size
// is VARTAB - TXTTAB.
std::string stored_program(std::string_view text, basic_dialect basic, int start);

// An ASCII BASIC file (SAVE "LINE",A, CSAVE "LINE",A) as LOAD and CLOAD
// type it: every CR ends a line; what follows the last is never typed.
std::string ascii_file_text(std::string_view ascii);

// The bytes text takes once typed into basic (VARTAB - TXTTAB).
long long stored_size(std::string_view text, basic_dialect basic);

// stored_program() of text under each BASIC up to widest, indexed by
// basic_dialect (those past widest empty); a line is crunched once for all
// the BASICs that store it alike.
std::array<std::string, BASIC_DIALECTS> stored_programs_by_basic(std::string_view text, int start,
                                                                 basic_dialect widest = basic_dialect::disk);

// ---- Back from the stored form -----------------------------------------------

// One line of a stored program: its number and its crunched body.
struct program_line {
  unsigned number;
  std::string_view body;

  bool operator==(const program_line&) const = default;
};

// A program of these lines as it sits in memory from address start: each
// linked to the next, then the two 0 bytes that end the program.
std::string linked_program(const std::vector<program_line>& lines, int start);

// The lines of a program as BASIC holds it (what stored_program() gives,
// or a tokenized file after its header), walked as LOAD links them anew:
// a line for every link that is not 0, up to the first that is, or to the
// end of the bytes there are.
std::vector<program_line> lines_of_program(std::string_view stored);

// The line as LIST spells it under basic: its number, a space, then the
// body with every token spelled out as the keyword it stands for (one that
// BASIC does not have as '!'), a ':' before ELSE or ' left out. Where that
// space would take the line past what the keyboard takes, it is left out
// too: typed in, the line is stored the same.
std::string listed_line(const program_line& line, basic_dialect basic = basic_dialect::disk);

// A token LIST under basic would spell as '!': its bytes as the user can
// look them up ("$F9", "$FF $A8"), and the keyword another BASIC has for
// it (empty where none has one) with the BASIC that adds it.
struct unknown_token {
  std::string bytes;
  std::string_view keyword;
  basic_dialect added_by = basic_dialect::color;
};
std::optional<unknown_token> first_unknown_token(const program_line& line, basic_dialect basic);

// Every line of a stored program as LIST spells it under basic, each
// ending in CR LF: what SAVE "LINE",A would write, as a PC keeps text.
std::string listing_of(std::string_view stored, basic_dialect basic);

// ---- Lines that need one BASIC, and names BASIC reads otherwise ---------------

// The keyword the CoCo 3 adds that a line typed into a CoCo 2 (keys, as for
// typed_line_of()) needs: a statement that starts with one (or ON ERR, ON
// BRK), or a function of the CoCo 3's called in an expression. A CoCo 2
// keeps their letters and stops with ?SN ERROR, or reads a variable of that
// name. A statement the CoCo 2 takes as giving a variable its value (CMPX=1,
// the name CM there) runs there as meant, as do names that merely hold
// such letters (XERR). Nothing when the line needs none.
std::optional<std::string_view> coco3_keyword_in(std::string_view keys);

// The same for Disk BASIC's keywords, in a line typed into with (disk, or
// coco3 for a CoCo 3): what BASIC without the disk cartridge does not run
// (WRITE #1,A), and not a name that holds the letters (KILLS=0).
std::optional<std::string_view> disk_keyword_in(std::string_view keys, basic_dialect with);

// A name given a value where a statement starts, that basic reads as a
// keyword and what follows it: FORT=1 is FOR T=1, HCOLOR=3 on a CoCo 3 the
// keyword HCOLOR. BASIC does the same when the line is typed in, and stops
// there (?SN ERROR) or does something else. LET, FOR ... TO, IF ... THEN,
// ON ... GOTO and PRINT, which may stand right before a name and =, are
// taken as meant.
struct keyword_in_name {
  std::string name;              // as typed: "FORT"
  std::string_view keyword;      // "FOR"
  basic_dialect added_by = basic_dialect::color;
};
std::optional<keyword_in_name> keyword_in_name_of(std::string_view keys, basic_dialect basic);
