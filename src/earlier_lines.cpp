#include "earlier_lines.hpp"

#include "client_section.hpp"
#include "stored_program.hpp"

#include <algorithm>

namespace {

constexpr char OTHER_LINE_BAS[] =
    "LINE.BAS is not the one pokeloader saved: --take-back puts its lines after 2050 in line.bas, --overwrite "
    "replaces it";

// A program lines are taken back from, as messages name it.
struct program_home {
  std::string_view program;
  basic_dialect basic;
  message_about about;  // line_dsk or line_cas
  const char* name;     // what its lines are named as in a message: "LINE.BAS line 2060"
  const char* fix;      // for a line that cannot be taken back
};

const char* program_name_of(message_about about) { return about == message_about::line_cas ? "program" : "LINE.BAS"; }

program_home disk_home(const earlier_homes& homes) {
  return {homes.disk->program ? std::string_view(*homes.disk->program) : std::string_view(), homes.disk_basic,
          message_about::line_dsk, program_name_of(message_about::line_dsk), "mend it on the CoCo, or use --overwrite"};
}

program_home tape_home(const earlier_homes& homes) {
  return {*homes.tape_program, homes.tape_basic, message_about::line_cas, program_name_of(message_about::line_cas),
          "move line.cas away"};
}

conversion_warning about_line(const program_home& home, unsigned number, const std::string& message) {
  return {basic_line_at(number, home.name), message, home.about};
}

bool up_to_marker(const program_line& line) { return line.number <= CLIENT_SECTION_LINE_NUMBER; }

bool holds_marker_line(const std::vector<program_line>& lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [](const program_line& line) { return line.number == CLIENT_SECTION_LINE_NUMBER; });
}

// The first line up to 2050 that one program does not hold as the other
// does: patched on the CoCo, or of an older program.
std::optional<unsigned> first_differing_line(const std::vector<program_line>& ours,
                                             const std::vector<program_line>& theirs) {
  auto our_end = std::find_if_not(ours.begin(), ours.end(), up_to_marker);
  auto their_end = std::find_if_not(theirs.begin(), theirs.end(), up_to_marker);
  auto [mine, other] = std::mismatch(ours.begin(), our_end, theirs.begin(), their_end);
  if (mine == our_end && other == their_end) return std::nullopt;
  if (mine == our_end) return other->number;
  if (other == their_end) return mine->number;
  return std::min(mine->number, other->number);
}

// A token LIST would spell as '!' is never taken back: the line would be
// lost in line.bas. One of the CoCo 3's is its lines' with --coco3.
std::string unknown_token_refusal(const unknown_token& token, const program_home& home) {
  if (token.added_by == basic_dialect::coco3) {
    return token.bytes + " is the CoCo 3's " + std::string(token.keyword) +
           ": for a CoCo 3, take the lines back with --coco3";
  }
  return token.bytes + " is no keyword this BASIC has (LIST shows it as !): " + home.fix;
}

// The lines after 2050 as LIST spells them, each warned about that would
// not be stored as it is when typed in again.
struct listed_lines {
  std::string text;
  std::vector<unsigned> numbers;
  std::vector<conversion_warning> warnings;
};

listed_lines lines_after_marker(const program_home& home, const std::vector<program_line>& lines) {
  listed_lines listed;
  for (const program_line& line : lines) {
    if (up_to_marker(line)) continue;
    if (std::optional<unknown_token> token = first_unknown_token(line, home.basic)) {
      throw conversion_error{basic_line_at(line.number, home.name), unknown_token_refusal(*token, home), home.about};
    }
    std::string spelt = listed_line(line, home.basic);
    // A line end in a line, as only another tool could store it, would
    // make two lines of line.bas out of one.
    if (spelt.find_first_of("\r\n") != std::string::npos) {
      throw conversion_error{basic_line_at(line.number, home.name), untypable_character(spelt), home.about};
    }
    if (typed_line_of(spelt, home.basic).body != line.body) {
      listed.warnings.push_back(about_line(home, line.number, "LIST spells it \"" + printable_within(spelt, 20) +
                                                                  "\", which types in otherwise: mend it in line.bas"));
    }
    listed.text += spelt + LINE_BREAK;
    listed.numbers.push_back(line.number);
  }
  return listed;
}

// "2060" or "2060-2170".
std::string numbers_text(const std::vector<unsigned>& numbers) {
  std::string first = std::to_string(numbers.front());
  return numbers.size() == 1 ? first : first + "-" + std::to_string(numbers.back());
}

// The taken lines below the old line.bas's loader (a new line 2050 where
// it has none), in the place of its own lines after 2050.
void put_taken_lines(const program_home& home, const marked_text& old, listed_lines listed,
                     lines_after_2050& lines) {
  std::string_view above = old.client ? old.above : std::string_view();
  lines.text.assign(above);
  lines.text += std::string(CLIENT_SECTION_LINE) + LINE_BREAK + LINE_BREAK + listed.text;
  // After line 2050 and the empty line the loader writes.
  long long first_taken = (old.client ? old.lines_above : 0) + 3;
  lines.taken = taken_back{home.about, first_taken, listed.numbers};
  lines.warnings = std::move(listed.warnings);
  if (old.client && *old.client != listed.text) {
    lines.old_line_bas_kept = conversion_warning{
        0, "your lines after 2050 there differed from LINE.BAS's: the old line.bas is kept as line.bas.bak",
        message_about::line_bas};
  }
}

// The CoCo's lines up to 2050, which are not taken back, held against
// line.bas's (with no loader there, against the loader this run writes):
// where they differ, the CoCo's LINE.BAS is kept aside.
void keep_what_is_not_taken_back(const program_home& home, const std::vector<program_line>& lines,
                                 std::string_view line_bas, lines_after_2050& kept) {
  const std::string reference = stored_program(line_bas, home.basic, DISK_PROGRAM_START);
  std::optional<unsigned> differing = first_differing_line(lines, lines_of_program(reference));
  if (!differing) return;
  kept.keep_cocos_line_bas = true;
  kept.warnings.push_back(about_line(home, *differing, "differs from line.bas's loader (older, or patched on the "
                                                       "CoCo): LINE.BAS is kept as LINE.BAS.txt"));
}

void say_where_they_came_from(const program_home& home, lines_after_2050& lines) {
  const std::vector<unsigned>& numbers = lines.taken->numbers;
  if (numbers.empty()) return;
  const char* whose = home.about == message_about::line_cas ? "the tape's" : "LINE.BAS's";
  lines.warnings.push_back({0,
                            std::string("line.bas had none of your lines after 2050, so ") + whose + " (" +
                                numbers_text(numbers) + ") were taken back into it",
                            home.about});
}

// The lines of LINE.BAS on line.dsk in place of line.bas's own: asked
// for, or the only copy of them left.
void take_from_disk(const earlier_homes& homes, bool asked, const marked_text& old, std::string_view new_loader,
                    lines_after_2050& lines) {
  const program_home home = disk_home(homes);
  const bool ours = homes.disk->line_bas->ours;
  const std::vector<program_line> program = lines_of_program(home.program);
  if (!holds_marker_line(program)) {
    if (asked) {
      throw conversion_error{0, "LINE.BAS has no line 2050 to tell your lines from the loader's: add it on the "
                                "CoCo, or use --overwrite", message_about::line_dsk};
    }
    if (ours) return;
    throw conversion_error{0, OTHER_LINE_BAS, message_about::line_dsk};
  }
  put_taken_lines(home, old, lines_after_marker(home, program), lines);
  if (!ours) keep_what_is_not_taken_back(home, program, old.client ? homes.line_bas : new_loader, lines);
  if (!asked) say_where_they_came_from(home, lines);
}

// The lines of the tape, pokeloader's own, when line.bas and the disk hold
// none.
void take_from_tape(const earlier_homes& homes, const marked_text& old, lines_after_2050& lines) {
  const program_home home = tape_home(homes);
  const std::vector<program_line> program = lines_of_program(home.program);
  if (!holds_marker_line(program)) return;
  listed_lines listed = lines_after_marker(home, program);
  if (listed.numbers.empty()) return;
  put_taken_lines(home, old, std::move(listed), lines);
  say_where_they_came_from(home, lines);
}

}  // namespace

lines_after_2050 lines_for_run(const earlier_homes& homes, const coco_edits& edits, std::string_view new_loader) {
  const marked_text old = split_at_marker(homes.line_bas);
  lines_after_2050 lines;
  lines.text.assign(homes.line_bas);
  if (!old.client && !holds_only_loader_lines(homes.line_bas)) {
    lines.old_line_bas_kept = conversion_warning{
        0, "it had no line \"2050 REM BEGIN CLIENT SECTION\" and was no loader: it is kept as line.bas.bak",
        message_about::line_bas};
  }
  if (homes.disk && homes.disk->line_bas) {
    const bool ours = homes.disk->line_bas->ours;
    // line.bas stays the truth while it holds its loader and LINE.BAS is
    // pokeloader's; the CoCo's is written over only when asked.
    if (ours && old.client) return lines;
    if (!ours && edits.overwrite) {
      lines.keep_cocos_line_bas = true;
      return lines;
    }
    if (!ours && old.client && !edits.take_back) throw conversion_error{0, OTHER_LINE_BAS, message_about::line_dsk};
    take_from_disk(homes, edits.take_back, old, new_loader, lines);
  } else if (!old.client && homes.tape_program) {
    take_from_tape(homes, old, lines);
  }
  return lines;
}

void locate_taken_line(const std::optional<taken_back>& taken, input_place& place, message_about& about) {
  if (!taken || about != message_about::line_bas) return;
  long long index = place.line - taken->first_taken;
  if (index < 0 || index >= static_cast<long long>(taken->numbers.size())) return;
  about = taken->from;
  place = basic_line_at(taken->numbers[static_cast<std::size_t>(index)], program_name_of(taken->from));
}
