#include "earlier_lines.hpp"

#include "client_section.hpp"
#include "stored_program.hpp"
#include "tape_program.hpp"

#include <algorithm>

namespace {

// What its lines are named as in a message: "LINE.BAS line 2060", "program
// line 2060" on a tape.
const char* lines_name_of(const saved_program& home) {
  return home.file == message_about::line_dsk ? home.name : "program";
}

conversion_error refusal(const saved_program& home, const std::string& message, unsigned line = 0) {
  return {line == 0 ? input_place() : basic_line_at(line, lines_name_of(home)), message, home.file};
}

conversion_warning about_line(const saved_program& home, unsigned number, const std::string& message) {
  return {basic_line_at(number, lines_name_of(home)), message, home.file};
}

// ---- What a saved program holds of the user's ----------------------------------

// Told by its shape: a loader (its line 2050, the user's lines after it),
// FAST.BAS's program (its LOADM line, then the user's), the tape's (the
// carrier and its EXEC line, then the user's), or none of these.
enum class program_form { loader, fast, tape, unknown };

struct program_parts {
  program_form form = program_form::unknown;
  std::vector<program_line> lines;  // all of the program's
  std::size_t first_users = 0;      // where the user's lines start among them
};

bool up_to_marker(const program_line& line) { return line.number <= CLIENT_SECTION_LINE_NUMBER; }

program_parts parts_of(const saved_program& home, basic_dialect basic) {
  program_parts parts;
  parts.lines = lines_of_program(*home.program);
  const std::vector<program_line>& lines = parts.lines;
  const typed_line fast_first = typed_line_of(FAST_FIRST_LINE, basic);
  if (!lines.empty() && lines.front().body == fast_first.body) {
    parts.form = program_form::fast;
    parts.first_users = 1;
  } else if (starts_with_carrier(lines)) {
    parts.form = program_form::tape;
    parts.first_users = 2;
  } else if (std::any_of(lines.begin(), lines.end(), [](const program_line& line) {
               return line.number == CLIENT_SECTION_LINE_NUMBER;
             })) {
    parts.form = program_form::loader;
    parts.first_users = static_cast<std::size_t>(std::find_if_not(lines.begin(), lines.end(), up_to_marker) -
                                                 lines.begin());
  }
  return parts;
}

// The line 2050 the loader writes, as BASIC stores it, wherever RENUM put it.
std::optional<unsigned> renumbered_marker(const std::vector<program_line>& lines, basic_dialect basic) {
  const typed_line marker = typed_line_of(CLIENT_SECTION_LINE, basic);
  for (const program_line& line : lines) {
    if (line.body == marker.body) return line.number;
  }
  return std::nullopt;
}

// A program nothing tells the user's lines in: refused, with what to mend
// on the CoCo.
[[noreturn]] void refuse_unknown_form(const saved_program& home, const program_parts& parts, basic_dialect basic) {
  if (std::optional<unsigned> marker = renumbered_marker(parts.lines, basic)) {
    throw refusal(home, "holds REM BEGIN CLIENT SECTION, renumbered: type RENUM 2050," + std::to_string(*marker) +
                            " on the CoCo, then save again",
                  *marker);
  }
  if (std::string_view(home.name) == "FAST.BAS" && !parts.lines.empty()) {
    throw refusal(home, std::string("is no longer ") + FAST_FIRST_LINE +
                            ", which tells your lines from it: put it back on the CoCo, or use --overwrite",
                  parts.lines.front().number);
  }
  throw refusal(home, std::string(home.name) +
                          " has no line 2050 to tell your lines from the loader's: add it on the CoCo, or use "
                          "--overwrite");
}

// After FAST.BAS's first line, and the tape's first two, every line is the
// user's: one up to 2050 was renumbered on the CoCo, and would land in the
// loader.
void check_users_lines_follow_2050(const saved_program& home, const program_parts& parts) {
  if (parts.form == program_form::loader) return;
  auto users = parts.lines.begin() + static_cast<std::ptrdiff_t>(parts.first_users);
  auto low = std::find_if(users, parts.lines.end(), up_to_marker);
  if (low == parts.lines.end()) return;
  throw refusal(home, "is not after 2050 (renumbered?): type RENUM 2060," + std::to_string(low->number) +
                          " on the CoCo, then save again",
                low->number);
}

// A token LIST would spell as '!' is never taken back: the line would be
// lost in line.bas. One of the CoCo 3's is its lines' with --coco3.
std::string unknown_token_refusal(const unknown_token& token) {
  if (token.added_by == basic_dialect::coco3) {
    return token.bytes + " is the CoCo 3's " + std::string(token.keyword) +
           ": for a CoCo 3, take the lines back with --coco3";
  }
  return token.bytes + " is no keyword this BASIC has (LIST shows it as !): mend it on the CoCo, or use --overwrite";
}

// The user's lines as LIST spells them, each warned about that would not
// be stored as it is when typed in again.
struct listed_lines {
  std::string text;
  std::vector<unsigned> numbers;
  std::vector<conversion_warning> warnings;
};

listed_lines listed_users_lines(const saved_program& home, const program_parts& parts, basic_dialect basic) {
  listed_lines listed;
  for (std::size_t i = parts.first_users; i < parts.lines.size(); ++i) {
    const program_line& line = parts.lines[i];
    // A loader's own lines, wherever another tool put them among the rest.
    if (up_to_marker(line)) continue;
    if (std::optional<unknown_token> token = first_unknown_token(line, basic)) {
      throw refusal(home, unknown_token_refusal(*token), line.number);
    }
    std::string spelt = listed_line(line, basic);
    // A line end in a line, as only another tool could store it, would
    // make two lines of line.bas out of one.
    if (spelt.find_first_of("\r\n") != std::string::npos) throw refusal(home, untypable_character(spelt), line.number);
    if (typed_line_of(spelt, basic).body != line.body) {
      listed.warnings.push_back(about_line(home, line.number, "LIST spells it \"" + printable_within(spelt, 20) +
                                                                  "\", which types in otherwise: mend it in line.bas"));
    }
    listed.text += spelt + LINE_BREAK;
    listed.numbers.push_back(line.number);
  }
  return listed;
}

// A saved program's parts, refused where nothing tells the user's lines.
program_parts checked_parts(const saved_program& home, basic_dialect basic) {
  if (!home.program) {
    throw refusal(home, std::string(home.name) +
                            " holds no BASIC program to take your lines from: --overwrite keeps it beside "
                            "line.bas, then replaces it");
  }
  program_parts parts = parts_of(home, basic);
  if (parts.form == program_form::unknown) refuse_unknown_form(home, parts, basic);
  check_users_lines_follow_2050(home, parts);
  return parts;
}

// ---- The programs the CoCo saved ------------------------------------------------

std::vector<std::size_t> saved_on_the_coco(const earlier_homes& homes) {
  std::vector<std::size_t> cocos;
  for (std::size_t i = 0; i < homes.saved.size(); ++i) {
    if (!homes.saved[i].ours) cocos.push_back(i);
  }
  return cocos;
}

std::vector<std::string> names_of(const earlier_homes& homes, const std::vector<std::size_t>& which) {
  std::vector<std::string> names;
  for (std::size_t i : which) names.push_back(homes.saved[i].name);
  return names;
}

// The file every one of them is in, or none when they are in several.
message_about file_of(const earlier_homes& homes, const std::vector<std::size_t>& which) {
  message_about file = homes.saved[which.front()].file;
  for (std::size_t i : which) {
    if (homes.saved[i].file != file) return message_about::coco;
  }
  return file;
}

constexpr char OTHER_PROGRAM[] = " is not the one pokeloader saved: --take-back puts its lines after 2050 in line.bas, "
                                 "--overwrite replaces it";

[[noreturn]] void refuse_saved_on_the_coco(const earlier_homes& homes, const std::vector<std::size_t>& cocos) {
  if (cocos.size() == 1) throw conversion_error{0, homes.saved[cocos.front()].name + std::string(OTHER_PROGRAM),
                                                file_of(homes, cocos)};
  throw conversion_error{0, listed(names_of(homes, cocos)) +
                                " are not the ones pokeloader saved: --take-back puts their lines in line.bas, "
                                "--overwrite replaces them",
                         file_of(homes, cocos)};
}

[[noreturn]] void refuse_different_lines(const earlier_homes& homes, const std::vector<std::size_t>& cocos) {
  std::vector<std::string> names = names_of(homes, cocos);
  std::string choice = names.size() == 2 ? "--take-back=" + names[0] + " or --take-back=" + names[1]
                                         : "--take-back=NAME, one of them";
  throw conversion_error{0, listed(names) + ", saved on the CoCo, hold different lines: choose with " + choice,
                         file_of(homes, cocos)};
}

// The program lines are taken from: the one the CoCo saved, or several
// holding the same lines; never one of several that differ, silently.
std::size_t only_one_saved(const earlier_homes& homes, const std::vector<std::size_t>& cocos) {
  std::optional<std::string> first;
  for (std::size_t i : cocos) {
    const saved_program& home = homes.saved[i];
    std::string lines = listed_users_lines(home, checked_parts(home, homes.basic), homes.basic).text;
    if (!first) first = lines;
    if (*first != lines) refuse_different_lines(homes, cocos);
  }
  return cocos.front();
}

std::size_t named_program(const earlier_homes& homes, const std::string& name) {
  for (std::size_t i = 0; i < homes.saved.size(); ++i) {
    if (homes.saved[i].name == name) return i;
  }
  const char* where = name.ends_with(".BAS") ? "line.dsk holds no " : "there is no ";
  throw option_error{"--take-back=" + name + ": " + where + name, message_about::coco};
}

// Where line.bas holds no lines, the first saved program that holds some.
std::optional<std::size_t> last_home(const earlier_homes& homes) {
  for (std::size_t i = 0; i < homes.saved.size(); ++i) {
    const saved_program& home = homes.saved[i];
    if (!home.program) continue;
    program_parts parts = parts_of(home, homes.basic);
    if (parts.form != program_form::unknown && parts.first_users < parts.lines.size()) return i;
  }
  return std::nullopt;
}

// ---- Taking the lines back -------------------------------------------------------

// "2060" or "2060-2170".
std::string numbers_text(const std::vector<unsigned>& numbers) {
  std::string first = std::to_string(numbers.front());
  return numbers.size() == 1 ? first : first + "-" + std::to_string(numbers.back());
}

// The taken lines below the old line.bas's loader (a new line 2050 where
// it has none), in the place of its own lines after 2050.
void put_taken_lines(const saved_program& home, const marked_text& old, listed_lines listed,
                     lines_after_2050& lines) {
  std::string_view above = old.client ? old.above : std::string_view();
  lines.text.assign(above);
  lines.text += std::string(CLIENT_SECTION_LINE) + LINE_BREAK + LINE_BREAK + listed.text;
  // After line 2050 and the empty line the loader writes.
  long long first_taken = (old.client ? old.lines_above : 0) + 3;
  lines.taken = taken_back{home.file, lines_name_of(home), home.name, first_taken, listed.numbers};
  lines.warnings.insert(lines.warnings.end(), listed.warnings.begin(), listed.warnings.end());
  if (old.client && *old.client != listed.text) lines.old_line_bas_kept = line_bas_kept::lines_replaced;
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

// A loader the CoCo saved has lines up to 2050 that are not taken back:
// held against line.bas's (with no loader there, against the loader this
// run writes), and where they differ, the program is kept aside.
void keep_what_is_not_taken_back(const earlier_homes& homes, std::size_t which, std::string_view loader,
                                 lines_after_2050& kept) {
  const saved_program& home = homes.saved[which];
  if (home.ours || !home.program) return;
  program_parts parts = parts_of(home, homes.basic);
  if (parts.form != program_form::loader) return;
  const std::string reference = stored_program(loader, homes.basic, DISK_PROGRAM_START);
  std::optional<unsigned> differing = first_differing_line(parts.lines, lines_of_program(reference));
  if (!differing) return;
  kept.keep_aside.push_back(which);
  kept.warnings.push_back(about_line(
      home, *differing,
      "differs from line.bas's loader (older, or patched): " + std::string(home.name) + " is kept as " + home.kept_as));
}

void say_where_they_came_from(const saved_program& home, lines_after_2050& lines) {
  const std::vector<unsigned>& numbers = lines.taken->numbers;
  if (numbers.empty()) return;
  std::string whose = home.file == message_about::line_dsk ? home.name + std::string("'s") : "the tape's";
  lines.warnings.push_back({0,
                            "line.bas had none of your lines after 2050, so " + whose + " (" + numbers_text(numbers) +
                                ") were taken back into it",
                            home.file});
}

// The lines of the program at source in place of line.bas's own: asked
// for, or the only copy of them left. The other programs the CoCo saved
// that the run writes over are kept aside where they hold what line.bas
// will not.
void take_lines(const earlier_homes& homes, std::size_t source, const std::vector<std::size_t>& cocos,
                const marked_text& old, std::string_view loader, lines_after_2050& lines) {
  const saved_program& home = homes.saved[source];
  listed_lines listed = listed_users_lines(home, checked_parts(home, homes.basic), homes.basic);
  const std::string taken = listed.text;
  put_taken_lines(home, old, std::move(listed), lines);
  std::vector<std::size_t> written_over;  // holding these very lines
  for (std::size_t i : cocos) {
    const saved_program& other = homes.saved[i];
    bool same_lines = i == source;
    if (!same_lines && other.program) {
      const program_parts parts = parts_of(other, homes.basic);
      same_lines = parts.form != program_form::unknown && listed_users_lines(other, parts, homes.basic).text == taken;
    }
    if (same_lines) {
      written_over.push_back(i);
      continue;
    }
    lines.keep_aside.push_back(i);
    lines.warnings.push_back({0, std::string(other.name) + " holds other lines than " + home.name +
                                     ": it is kept beside line.bas as " + other.kept_as,
                              other.file});
  }
  for (std::size_t i : written_over) keep_what_is_not_taken_back(homes, i, loader, lines);
}

}  // namespace

lines_after_2050 lines_for_run(const earlier_homes& homes, const coco_edits& edits, std::string_view new_loader) {
  const marked_text old = split_at_marker(homes.line_bas);
  lines_after_2050 lines;
  lines.text.assign(homes.line_bas);
  if (!old.client && !holds_only_loader_lines(homes.line_bas)) lines.old_line_bas_kept = line_bas_kept::no_loader;
  const std::vector<std::size_t> cocos = saved_on_the_coco(homes);
  const std::string_view loader = old.client ? homes.line_bas : new_loader;
  if (!edits.take_from.empty()) {
    take_lines(homes, named_program(homes, edits.take_from), cocos, old, loader, lines);
    return lines;
  }
  if (edits.overwrite) {
    lines.keep_aside = cocos;
    return lines;
  }
  if (!cocos.empty()) {
    if (old.client && !edits.take_back) refuse_saved_on_the_coco(homes, cocos);
    // A program of the CoCo's whose lines cannot be told, with line.bas
    // holding none: nothing says --take-back was meant.
    if (!edits.take_back && cocos.size() == 1 && homes.saved[cocos.front()].program &&
        parts_of(homes.saved[cocos.front()], homes.basic).form == program_form::unknown) {
      refuse_saved_on_the_coco(homes, cocos);
    }
    const std::size_t source = only_one_saved(homes, cocos);
    take_lines(homes, source, cocos, old, loader, lines);
    if (!edits.take_back) say_where_they_came_from(homes.saved[source], lines);
    return lines;
  }
  if (old.client) return lines;
  if (std::optional<std::size_t> source = last_home(homes)) {
    take_lines(homes, *source, cocos, old, loader, lines);
    if (!edits.take_back) say_where_they_came_from(homes.saved[*source], lines);
  }
  return lines;
}

void locate_taken_line(const std::optional<taken_back>& taken, input_place& place, message_about& about) {
  if (!taken || about != message_about::line_bas) return;
  // A message about the lines as a whole names the file they came from.
  if (place.line == 0) {
    about = taken->from;
    return;
  }
  long long index = place.line - taken->first_taken;
  if (index < 0 || index >= static_cast<long long>(taken->numbers.size())) return;
  about = taken->from;
  place = basic_line_at(taken->numbers[static_cast<std::size_t>(index)], taken->program);
}
