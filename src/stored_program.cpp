#include "stored_program.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

struct keyword {
  std::string_view word;
  std::uint8_t token;
  bool function;
  basic_dialect added_by;
};

// The keywords by their first character, each list in the ROM's search
// order, so that a search looks only at the few that can match.
using keyword_index = std::array<std::vector<keyword>, 128>;

keyword_index index_of_keywords() {
  keyword_index index;
  for (const keyword_table& table : KEYWORD_TABLES) {
    for (std::size_t place = 0; place < table.words.size(); ++place) {
      std::string_view word = table.words[place];
      auto token = static_cast<std::uint8_t>(table.first_token + place);
      index[static_cast<unsigned char>(word.front())].push_back({word, token, table.functions, table.added_by});
    }
  }
  return index;
}

// Whether text starts with word, whose first character it shares: most
// candidates differ in their second.
bool continues_with(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (text[i] != word[i]) return false;
  }
  return true;
}

// The first keyword basic has, in the ROM's order, that text starts with.
const keyword* keyword_at(std::string_view text, basic_dialect basic) {
  static const keyword_index index = index_of_keywords();
  auto first = static_cast<unsigned char>(text.front());
  if (first >= index.size()) return nullptr;
  for (const keyword& candidate : index[first]) {
    if (candidate.added_by <= basic && continues_with(text, candidate.word)) return &candidate;
  }
  return nullptr;
}

bool is_word_character(char c) { return is_upper(c) || is_digit(c); }
bool is_space_or_digit(char c) { return c == ' ' || is_digit(c); }

// Crunching one line's text as the ROM does it, character by character. A
// word (a name begun by a letter that starts no keyword) runs on through
// letters and digits, so no keyword is looked for inside it; after DATA
// everything up to a : outside quotes is kept as typed.
struct cruncher {
  std::string_view text;
  basic_dialect basic;
  std::size_t at = 0;
  bool in_word = false;
  bool in_data = false;
  typed_line& line;

  void keep(std::size_t count) {
    line.body.append(text.substr(at, count));
    at += count;
  }
  // Characters that are stored as typed and change nothing, kept at once.
  void keep_run(bool (*belongs)(char)) {
    std::size_t end = at + 1;
    while (end < text.size() && belongs(text[end])) ++end;
    keep(end - at);
  }
  void keep_rest() { keep(text.size() - at); }

  // A quote, and everything up to and including the next one, or to the
  // end of the line when there is none.
  void keep_quoted() {
    std::size_t close = text.find('"', at + 1);
    keep(close == std::string_view::npos ? text.size() - at : close + 1 - at);
  }

  // Data runs as typed up to a quote, which is kept whole, or a :, which
  // ends it. Most of a loader is data: it is copied in one piece.
  void keep_data() {
    std::size_t stop = std::min(text.find(STATEMENT_SEPARATOR, at), text.find('"', at));
    keep(std::min(stop, text.size()) - at);
  }

  void store_token(std::uint8_t token) { line.body += static_cast<char>(token); }

  void store_keyword(const keyword& found) {
    at += found.word.size();
    line.needs = std::max(line.needs, found.added_by);
    if (found.function) store_token(FUNCTION_TOKEN_PREFIX);
    if (found.token == TOKEN_ELSE && !found.function) line.body += STATEMENT_SEPARATOR;
    store_token(found.token);
    if (found.function) return;
    if (found.token == TOKEN_DATA) in_data = true;
    if (found.token == TOKEN_REM) keep_rest();
  }

  // What no keyword starts with is kept as typed; a capital begins a word.
  void search_keyword() {
    if (const keyword* found = keyword_at(text.substr(at), basic)) return store_keyword(*found);
    char c = text[at];
    in_word = is_upper(c);
    line.lower_case_outside_text = line.lower_case_outside_text || is_lower(c);
    keep(1);
  }

  void step() {
    char c = text[at];
    if (in_word && is_word_character(c)) return keep_run(is_word_character);
    in_word = false;
    // Spaces, and digits, which start no word, whether in data or not.
    if (is_space_or_digit(c)) return keep_run(is_space_or_digit);
    if (c == '"') return keep_quoted();
    if (c == STATEMENT_SEPARATOR) in_data = false;
    if (in_data) return keep_data();
    if (c == '?') {
      ++at;
      return store_token(TOKEN_PRINT);
    }
    if (c == '\'') {
      ++at;
      line.body += STATEMENT_SEPARATOR;
      store_token(TOKEN_APOSTROPHE);
      return keep_rest();
    }
    if (c == STATEMENT_SEPARATOR || c == ';') return keep(1);
    search_keyword();
  }
};

bool is_typed(unsigned char code) {
  return static_cast<unsigned char>(code - FIRST_TYPED_CODE) <= LAST_TYPED_CODE - FIRST_TYPED_CODE;
}

// Every key a code the line editor keeps, as in nearly every line: told by
// the lowest and the highest code, which the compiler finds many at a time.
bool all_typed(std::string_view keys) {
  unsigned char lowest = LAST_TYPED_CODE;
  unsigned char highest = FIRST_TYPED_CODE;
  for (char key : keys) {
    auto code = static_cast<unsigned char>(key);
    lowest = std::min(lowest, code);
    highest = std::max(highest, code);
  }
  return lowest >= FIRST_TYPED_CODE && highest <= LAST_TYPED_CODE;
}

// The keys that reach the line: each code kept to 7 bits, those the line
// editor drops left out, and none past the line's length.
std::string_view keys_taken(std::string_view keys, std::string& filtered) {
  constexpr auto longest = static_cast<std::size_t>(MAX_TYPED_LINE);
  if (keys.size() <= longest && all_typed(keys)) return keys;
  for (char key : keys) {
    auto code = static_cast<unsigned char>(key & 0x7F);
    if (is_typed(code) && filtered.size() < longest) {
      filtered += static_cast<char>(code);
    }
  }
  return filtered;
}

// The line number, read digit by digit with the spaces between digits and
// after the number skipped; answers where the text after it starts.
std::size_t read_line_number(std::string_view keys, std::size_t at, typed_line& line) {
  for (; at < keys.size() && (is_digit(keys[at]) || keys[at] == ' '); ++at) {
    if (keys[at] == ' ' || line.number_too_large) continue;
    line.number_too_large = line.number > MAX_LINE_NUMBER_BEFORE_DIGIT;
    line.number = line.number * 10 + static_cast<unsigned>(keys[at] - '0');
  }
  return at;
}

void append_word(std::string& stored, unsigned word) {
  stored += static_cast<char>((word >> 8) & 0xFF);
  stored += static_cast<char>(word & 0xFF);
}

}  // namespace

typed_line typed_line_of(std::string_view keys, basic_dialect basic) {
  std::string filtered;
  keys = keys_taken(keys, filtered);
  typed_line line;
  std::size_t at = std::min(keys.find_first_not_of(' '), keys.size());
  // A line without a number is a command, crunched the same way and run.
  line.numbered = at < keys.size() && is_digit(keys[at]);
  if (line.numbered) at = read_line_number(keys, at, line);
  if (line.number_too_large) return line;
  // Crunching never makes a line longer but for the : that ' and ELSE add.
  line.body.reserve(keys.size() - at + 8);
  cruncher crunch{keys, basic, at, false, false, line};
  while (crunch.at < keys.size()) crunch.step();
  return line;
}

namespace {

struct numbered_body {
  unsigned number;
  std::string body;
};

// Typing line in: it takes the place of any line of its number, in the
// order of the numbers, or deletes it when it has no body. Lines typed in
// order, as in a loader, go on at the end without a search.
void type_in(std::vector<numbered_body>& program, typed_line&& line) {
  auto place = program.end();
  if (!program.empty() && program.back().number >= line.number) {
    place = std::lower_bound(program.begin(), program.end(), line.number,
                             [](const numbered_body& stored, unsigned number) { return stored.number < number; });
  }
  bool replaces = place != program.end() && place->number == line.number;
  if (line.body.empty()) {
    if (replaces) program.erase(place);
  } else if (replaces) {
    place->body = std::move(line.body);
  } else {
    program.insert(place, {line.number, std::move(line.body)});
  }
}

}  // namespace

namespace {

// The numbered lines typing text into basic leaves, and the first BASIC
// that stores them all alike.
std::vector<numbered_body> typed_program(std::string_view text, basic_dialect basic, basic_dialect& needs) {
  std::vector<numbered_body> lines;
  needs = basic_dialect::color;
  for (std::size_t end; (end = text.find(LINE_BREAK)) != std::string_view::npos;) {
    typed_line line = typed_line_of(text.substr(0, end), basic);
    text.remove_prefix(end + std::char_traits<char>::length(LINE_BREAK));
    if (!line.numbered || line.number_too_large) continue;
    needs = std::max(needs, line.needs);
    type_in(lines, std::move(line));
  }
  return lines;
}

long long size_of(const std::vector<numbered_body>& lines) {
  long long size = STORED_PROGRAM_END;
  for (const numbered_body& line : lines) size += STORED_LINE_OVERHEAD + static_cast<long long>(line.body.size());
  return size;
}

}  // namespace

std::array<long long, 3> stored_sizes_by_basic(std::string_view text) {
  std::array<long long, 3> sizes{};
  basic_dialect needs;
  sizes[static_cast<std::size_t>(basic_dialect::disk)] = size_of(typed_program(text, basic_dialect::disk, needs));
  // A line uses no keyword beyond what a lesser BASIC has: that BASIC finds
  // the same keywords at the same places, and stores it alike.
  for (basic_dialect basic : {basic_dialect::extended, basic_dialect::color}) {
    basic_dialect unused;
    sizes[static_cast<std::size_t>(basic)] = needs <= basic ? sizes[static_cast<std::size_t>(basic_dialect::disk)]
                                                            : size_of(typed_program(text, basic, unused));
  }
  return sizes;
}

std::string stored_program(std::string_view text, basic_dialect basic, int start) {
  basic_dialect needs;
  std::vector<numbered_body> lines = typed_program(text, basic, needs);
  std::string stored;
  for (const auto& [number, body] : lines) {
    std::size_t next_line = static_cast<std::size_t>(start) + stored.size() + STORED_LINE_OVERHEAD + body.size();
    append_word(stored, static_cast<unsigned>(next_line));
    append_word(stored, number);
    stored += body;
    stored += '\0';
  }
  stored.append(STORED_PROGRAM_END, '\0');
  return stored;
}
