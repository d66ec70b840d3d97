#include "client_section.hpp"

#include "format.hpp"
#include "input_file.hpp"
#include "stored_program.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <map>

namespace {

// Far more than any loader with the user's lines can be: BASIC holds at
// most about 12.7 KB of them, the text a few times that.
constexpr std::size_t MAX_OLD_LOADER_SIZE = 1 << 20;

// One line of the old line.bas, without its line end, and its place there.
struct text_line {
  std::string_view text;
  long long number;
};

// Lines ending in CR LF, LF or CR; CR CR LF, as in a file converted to CR
// LF twice, is one end. A last line without an end is a line too.
std::vector<text_line> lines_of(std::string_view text) {
  std::vector<text_line> lines;
  // Where the next CR and the next LF are, each looked for again only once
  // passed, so that a text of one kind of line end is not searched through
  // for the other at every line.
  std::size_t next_cr = std::min(text.find('\r'), text.size());
  std::size_t next_lf = std::min(text.find('\n'), text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (next_cr < at) next_cr = std::min(text.find('\r', at), text.size());
    if (next_lf < at) next_lf = std::min(text.find('\n', at), text.size());
    std::size_t end = std::min(next_cr, next_lf);
    lines.push_back({text.substr(at, end - at), static_cast<long long>(lines.size()) + 1});
    std::string_view rest = text.substr(end);
    at = end + (rest.starts_with("\r\r\n") ? 3 : rest.starts_with("\r\n") ? 2 : rest.empty() ? 0 : 1);
  }
  return lines;
}

bool is_blank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

std::string_view without_trailing_spaces(std::string_view line) {
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

bool is_marker(std::string_view line) { return without_trailing_spaces(line) == CLIENT_SECTION_LINE; }

// The line "2050 REM BEGIN CLIENT SECTION", the first if there are more.
std::vector<text_line>::const_iterator marker_in(const std::vector<text_line>& lines) {
  return std::find_if(lines.begin(), lines.end(), [](const text_line& line) { return is_marker(line.text); });
}

// A line as the console can show it in a message: at most 16 characters.
std::string shown(std::string_view line) {
  line = without_trailing_spaces(line.substr(std::min(line.find_first_not_of(' '), line.size())));
  std::string quoted = "\"";
  quoted += printable_within(line, 16);
  return quoted + "\"";
}

[[noreturn]] void refuse(const text_line& line, const std::string& message) {
  throw conversion_error{line.number, message, message_about::line_bas};
}

// The line as BASIC takes it, typed only up to its number and the next
// more characters: enough to tell its number, or its first keyword, without
// crunching the rest.
typed_line typed_start(std::string_view text, std::size_t more) {
  std::size_t number_end = std::min(text.find_first_not_of("0123456789 "), text.size());
  return typed_line_of(text.substr(0, number_end + more), basic_dialect::disk);
}

// A DATA line as the loader writes it, "<number> DATA ...", numbered in
// steps of LINE_STEP below the loop: told at a glance, where most lines
// above 2050 are.
bool is_loaders_data_line(std::string_view text) {
  unsigned number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
  return error == std::errc() && rest.starts_with(" DATA") && number % LINE_STEP == 0 && number >= LINE_STEP &&
         number < FOR_LINE_NUMBER;
}

// NEW, the empty lines, line 1, the DATA lines and the loop: what every run
// writes anew above the client section. Only the number and the first
// keyword of a line tell.
bool owned_by_loader(std::string_view text) {
  if (is_blank(text) || without_trailing_spaces(text) == LOADER_COMMAND || is_loaders_data_line(text)) return true;
  typed_line typed = typed_start(text, std::strlen("DATA"));
  if (!typed.numbered || typed.number_too_large) return false;
  unsigned number = typed.number;
  if (std::find(std::begin(LOADER_LINE_NUMBERS), std::end(LOADER_LINE_NUMBERS), number) !=
      std::end(LOADER_LINE_NUMBERS)) {
    return true;
  }
  bool data_line_number = number % LINE_STEP == 0 && number >= LINE_STEP && number < FOR_LINE_NUMBER;
  return data_line_number && typed.body.starts_with(static_cast<char>(TOKEN_DATA));
}

void check_above_marker(const text_line& line) {
  if (owned_by_loader(line.text)) return;
  typed_line typed = typed_start(line.text, 0);
  std::string what = typed.numbered && !typed.number_too_large ? "line " + std::to_string(typed.number)
                                                                : shown(line.text);
  refuse(line, what + " is above 2050, where each run writes the loader anew: move it after line 2050");
}

// With no line 2050 to mark where the user's lines begin, any line numbered
// after it would be lost among the loader's. A line 2050 spelt otherwise
// (lower case, a word changed) is the one to mend.
void check_without_marker(const std::vector<text_line>& lines) {
  const text_line* misspelt = nullptr;
  for (const text_line& line : lines) {
    typed_line typed = typed_start(line.text, 0);
    if (!typed.numbered || typed.number_too_large || typed.number != CLIENT_SECTION_LINE_NUMBER) continue;
    if (misspelt == nullptr) misspelt = &line;
  }
  for (const text_line& line : lines) {
    typed_line typed = typed_start(line.text, 0);
    if (!typed.numbered || (!typed.number_too_large && typed.number <= CLIENT_SECTION_LINE_NUMBER)) continue;
    if (misspelt != nullptr) {
      refuse(*misspelt, "line 2050 must read exactly \"" + std::string(CLIENT_SECTION_LINE) +
                            "\" to keep your lines after it: mend it");
    }
    std::string number =
        typed.number_too_large ? "past " + std::to_string(MAX_LINE_NUMBER) : std::to_string(typed.number);
    refuse(line, "line " + number + " follows no \"" + CLIENT_SECTION_LINE + "\": put that line back above it");
  }
}

// A byte no key of the CoCo makes, named so the user can find it.
std::string untypable(char byte) {
  if (byte == '\t') return "a tab";
  auto code = static_cast<unsigned char>(byte);
  if (code > 0x20 && code < 0x7F) return std::string("'") + byte + "'";
  return "byte " + printable(std::string_view(&byte, 1));
}

// What a line holds, found in one look at every character without a
// branch, as the compiler takes many characters at a time.
struct characters {
  bool all_typable;
  bool lower_case;
};
characters characters_of(std::string_view text) {
  unsigned char lowest = LAST_TYPED_CODE;
  unsigned char highest = FIRST_TYPED_CODE;
  unsigned char lower_case = 0;
  for (char byte : text) {
    auto code = static_cast<unsigned char>(byte);
    lowest = std::min(lowest, code);
    highest = std::max(highest, code);
    lower_case |= static_cast<unsigned char>(static_cast<unsigned char>(code - 'a') <= 'z' - 'a');
  }
  return {lowest >= FIRST_TYPED_CODE && highest <= LAST_TYPED_CODE, lower_case != 0};
}

void refuse_untypable(const text_line& line) { refuse(line, untypable_character(line.text)); }

// What pasting or typing the line in would silently lose or misplace. The
// line is crunched in full only when it has lower case, to tell where.
typed_line checked_client_line(const text_line& line) {
  characters held = characters_of(line.text);
  if (!held.all_typable) refuse_untypable(line);
  if (line.text.size() > static_cast<std::size_t>(MAX_TYPED_LINE)) {
    refuse(line, "the line is " + std::to_string(line.text.size()) + " characters long, but BASIC takes " +
                     std::to_string(MAX_TYPED_LINE) + " from the keyboard and drops the rest: split it");
  }
  typed_line typed = held.lower_case ? typed_line_of(line.text, basic_dialect::disk) : typed_start(line.text, 0);
  if (typed.numbered && typed.number_too_large) {
    refuse(line, "its line number is past " + std::to_string(MAX_LINE_NUMBER) +
                     ", the largest BASIC takes (?SN ERROR): renumber it");
  }
  if (typed.numbered && typed.number <= CLIENT_SECTION_LINE_NUMBER) {
    refuse(line, "line " + std::to_string(typed.number) + " is not after 2050: typed in, it would land in the " +
                     "loader or replace one of its lines; renumber it");
  }
  return typed;
}

// The first line of a kind the user must hear about, and how many more.
struct tally {
  const text_line* first = nullptr;
  long long more = 0;
  void count(const text_line& line) {
    if (first == nullptr) {
      first = &line;
    } else {
      ++more;
    }
  }
};

void add_warning(client_section& client, const tally& lines, const std::string& message) {
  if (lines.first == nullptr) return;
  std::string others = lines.more == 0 ? "" : " (" + std::to_string(lines.more) + " more like it)";
  client.warnings.push_back({lines.first->number, message + others, message_about::line_bas});
}

// "the name FORT reads as FOR T in BASIC": where BASIC has the keyword.
// A long name is cut, for the message to keep within two console lines.
std::string name_warning(const keyword_in_name& name) {
  const std::string rest = printable_within(std::string_view(name.name).substr(name.keyword.size()), 8);
  std::string read_as = rest.empty() ? "the keyword " + std::string(name.keyword) : std::string(name.keyword) + " " + rest;
  const char* where = name.added_by == basic_dialect::coco3 ? " on a CoCo 3"
                      : name.added_by == basic_dialect::disk ? " under Disk BASIC"
                                                              : " in BASIC";
  return "the name " + printable_within(name.name, 14) + " reads as " + read_as + where + ": rename the variable";
}

client_section kept_lines(std::vector<text_line>::const_iterator from, std::vector<text_line>::const_iterator to,
                          basic_dialect lines_for) {
  // The empty line the loader itself writes after line 2050 is its own.
  if (from != to && is_blank(from->text)) ++from;
  client_section client;
  tally commands;
  tally lower_case;
  tally typed_again;
  tally coco3_lines;
  std::string_view coco3_keyword;  // the first of those lines'
  tally names_read_otherwise;
  std::optional<keyword_in_name> read_otherwise;  // the first of those lines'
  std::map<unsigned, const text_line*> numbered;  // the last line of each number so far
  for (auto line = from; line != to; ++line) {
    client.text.append(line->text);
    client.text += LINE_BREAK;
    if (is_blank(line->text)) continue;
    typed_line typed = checked_client_line(*line);
    if (!typed.numbered) commands.count(*line);
    if (typed.lower_case_outside_text) lower_case.count(*line);
    if (!typed.numbered) continue;
    // A CoCo 2 stores such a keyword as letters, and stops there.
    bool coco3_line = false;
    if (lines_for != basic_dialect::coco3) {
      if (std::optional<std::string_view> keyword = coco3_keyword_in(line->text)) {
        if (coco3_lines.first == nullptr) coco3_keyword = *keyword;
        coco3_lines.count(*line);
        coco3_line = true;
      }
    }
    // Without the disk cartridge such a line stops with ?SN ERROR. (A
    // CoCo 3's line on a CoCo 2 is told of as that: LOCATE is no LOC.)
    if (!client.needs_disk && !coco3_line) {
      if (std::optional<std::string_view> keyword = disk_keyword_in(line->text, lines_for)) {
        client.needs_disk = conversion_warning{line->number, std::string(*keyword) + " is Disk BASIC's: the tape needs " +
                                                                 (lines_for == basic_dialect::coco3
                                                                      ? "the Disk BASIC cartridge to run"
                                                                      : "Disk BASIC to run"),
                                               message_about::line_bas};
      }
    }
    // Typed in, BASIC reads the start of such a name as a keyword.
    if (std::optional<keyword_in_name> name = keyword_in_name_of(line->text, lines_for)) {
      if (names_read_otherwise.first == nullptr) read_otherwise = std::move(name);
      names_read_otherwise.count(*line);
    }
    // Typed in, a line of a number already there takes its place.
    auto [earlier, first] = numbered.insert({typed.number, &*line});
    if (!first) {
      typed_again.count(*earlier->second);
      earlier->second = &*line;
    }
  }
  if (commands.first != nullptr) {
    add_warning(client, commands,
                shown(commands.first->text) + " has no line number: the tape and disk leave it out");
  }
  add_warning(client, lower_case,
              "lower case outside quotes, REM and DATA: keywords and names need capitals");
  add_warning(client, typed_again,
              "its number comes again below; BASIC keeps only the later line");
  add_warning(client, coco3_lines,
              std::string(coco3_keyword) + " is the CoCo 3's (?SN ERROR on a CoCo 2): for a CoCo 3, run with --coco3");
  if (read_otherwise) add_warning(client, names_read_otherwise, name_warning(*read_otherwise));
  std::stable_sort(client.warnings.begin(), client.warnings.end(), [](const auto& a, const auto& b) {
    return a.place.line < b.place.line;
  });
  return client;
}

// A text that is no line.bas pokeloader could have written or a user
// typed: it is kept rather than overwritten.
void check_is_text(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    refuse({text, 0}, "saved as UTF-16 text: save it as plain text (ANSI or UTF-8)");
  }
  if (text.find('\0') != std::string_view::npos) {
    refuse({text, 0}, "it holds $00 bytes, so it is no BASIC text: move it away, or remove them");
  }
}

}  // namespace

std::optional<file_error> read_old_loader(const std::string& path, std::string& text) {
  std::optional<std::string> read;
  std::optional<file_error> error =
      read_earlier_file(path, MAX_OLD_LOADER_SIZE, "keep your lines after 2050",
                        "it is over 1 MB, no loader with your lines: move it away, or cut it down", read);
  text = read.value_or("");
  return error;
}

client_section client_section_of(std::string_view old_loader, basic_dialect lines_for) {
  check_is_text(old_loader);
  if (old_loader.starts_with(UTF8_BYTE_ORDER_MARK)) old_loader.remove_prefix(sizeof UTF8_BYTE_ORDER_MARK - 1);
  const std::vector<text_line> lines = lines_of(old_loader);
  auto marker = marker_in(lines);
  if (marker == lines.end()) {
    check_without_marker(lines);
    return {};
  }
  std::for_each(lines.begin(), marker, check_above_marker);
  return kept_lines(marker + 1, lines.end(), lines_for);
}

bool holds_only_loader_lines(std::string_view text) {
  if (text.starts_with(UTF8_BYTE_ORDER_MARK)) text.remove_prefix(sizeof UTF8_BYTE_ORDER_MARK - 1);
  const std::vector<text_line> lines = lines_of(text);
  return std::all_of(lines.begin(), lines.end(), [](const text_line& line) { return owned_by_loader(line.text); });
}

std::string untypable_character(std::string_view line) {
  auto bad = std::find_if(line.begin(), line.end(), [](char byte) {
    return byte < static_cast<char>(FIRST_TYPED_CODE) || byte > static_cast<char>(LAST_TYPED_CODE);
  });
  if (bad == line.end()) return "";
  return "column " + std::to_string(bad - line.begin() + 1) + ": " + untypable(*bad) +
         " cannot be typed on the CoCo's keyboard: replace or remove it";
}

marked_text split_at_marker(std::string_view old_loader) {
  if (old_loader.starts_with(UTF8_BYTE_ORDER_MARK)) old_loader.remove_prefix(sizeof UTF8_BYTE_ORDER_MARK - 1);
  const std::vector<text_line> lines = lines_of(old_loader);
  auto marker = marker_in(lines);
  if (marker == lines.end()) return {old_loader, static_cast<long long>(lines.size()), std::nullopt};
  marked_text split{old_loader.substr(0, static_cast<std::size_t>(marker->text.data() - old_loader.data())),
                    marker - lines.begin(), ""};
  auto line = marker + 1;
  if (line != lines.end() && is_blank(line->text)) ++line;
  for (; line != lines.end(); ++line) split.client->append(line->text).append(LINE_BREAK);
  return split;
}
