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

// The keywords by the two characters they start with, each list in the
// ROM's search order, so that a search looks only at the one or two that
// can match; the operators, one character each, by that character. No
// operator starts a longer keyword.
struct keyword_index {
  std::array<std::vector<keyword>, 128> operators;
  std::vector<std::vector<keyword>> lists;
  std::array<std::uint8_t, 128 * 128> list_of_pair{};  // 1 + its place in lists; 0: no keyword
};

std::size_t pair_of(char first, char second) {
  return static_cast<unsigned char>(first) * 128u + static_cast<unsigned char>(second);
}

keyword_index index_of_keywords() {
  keyword_index index;
  for (const keyword_table& table : KEYWORD_TABLES) {
    for (std::size_t place = 0; place < table.words.size(); ++place) {
      std::string_view word = table.words[place];
      keyword found{word, static_cast<std::uint8_t>(table.first_token + place), table.functions, table.added_by};
      if (word.size() == 1) {
        index.operators[static_cast<unsigned char>(word[0])].push_back(found);
        continue;
      }
      std::uint8_t& list = index.list_of_pair[pair_of(word[0], word[1])];
      if (list == 0) {
        index.lists.emplace_back();
        list = static_cast<std::uint8_t>(index.lists.size());
      }
      index.lists[list - 1].push_back(found);
    }
  }
  return index;
}

// Whether text starts with word, whose first two characters, if it has
// them, it shares: mostly a character or two to compare.
bool continues_with(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 2; i < word.size(); ++i) {
    if (text[i] != word[i]) return false;
  }
  return true;
}

const keyword_index& keywords() {
  static const keyword_index index = index_of_keywords();
  return index;
}

// The first keyword basic has, in the ROM's order, that text starts with.
// The line editor has kept every character below 128.
const keyword* keyword_at(std::string_view text, basic_dialect basic) {
  const keyword_index& index = keywords();
  const std::vector<keyword>* candidates = &index.operators[static_cast<unsigned char>(text[0]) & 0x7F];
  if (candidates->empty()) {
    std::uint8_t list = text.size() < 2 ? 0 : index.list_of_pair[pair_of(text[0], text[1]) & (128 * 128 - 1)];
    if (list == 0) return nullptr;
    candidates = &index.lists[list - 1];
  }
  for (const keyword& candidate : *candidates) {
    if (has_keywords_of(basic, candidate.added_by) && continues_with(text, candidate.word)) return &candidate;
  }
  return nullptr;
}

bool is_word_character(char c) { return is_upper(c) || is_digit(c); }
bool is_space_or_digit(char c) { return c == ' ' || is_digit(c); }

// Crunching one line's text as the ROM does it, character by character. A
// word (a name begun by a letter that starts no keyword) runs on through
// letters and digits, so no keyword is looked for inside it; after DATA
// everything up to a : outside quotes is kept as typed.
// The body is written into room made for it once: crunching never makes a
// line longer but for the : that ' adds, once.
struct cruncher {
  std::string_view text;
  basic_dialect basic;
  std::size_t at = 0;
  bool in_word = false;
  bool in_data = false;
  typed_line& line;
  std::size_t written = 0;

  void keep(std::size_t count) {
    written += text.copy(line.body.data() + written, count, at);
    at += count;
  }
  void put(char stored) { line.body[written++] = stored; }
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

  void store_token(std::uint8_t token) { put(static_cast<char>(token)); }

  void store_keyword(const keyword& found) {
    at += found.word.size();
    line.keywords_of |= 1u << static_cast<unsigned>(found.added_by);
    if (found.function) store_token(FUNCTION_TOKEN_PREFIX);
    if (found.token == TOKEN_ELSE && !found.function) put(STATEMENT_SEPARATOR);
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
      put(STATEMENT_SEPARATOR);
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

// Types keys into line, whose body's room is used again: a program's
// lines are typed one after the other into the same one.
void type_into(std::string_view keys, basic_dialect basic, typed_line& line) {
  std::string filtered;
  keys = keys_taken(keys, filtered);
  line = typed_line{false, false, 0, std::move(line.body)};
  std::size_t at = std::min(keys.find_first_not_of(' '), keys.size());
  // A line without a number is a command, crunched the same way and run.
  line.numbered = at < keys.size() && is_digit(keys[at]);
  if (line.numbered) at = read_line_number(keys, at, line);
  line.body.resize(line.number_too_large ? 0 : keys.size() - at + 1);
  if (line.number_too_large) return;
  cruncher crunch{keys, basic, at, false, false, line};
  while (crunch.at < keys.size()) crunch.step();
  line.body.resize(crunch.written);
}

// A stored line: its number, its body's size, and the body itself where
// the program's bytes are wanted, not only its size.
struct stored_line {
  unsigned number;
  std::size_t size;
  std::string body;
};

// Typing line in: it takes the place of any line of its number, in the
// order of the numbers, or deletes it when it has no body. Lines typed in
// order, as in a loader, go on at the end without a search.
void type_in(std::vector<stored_line>& program, const typed_line& line, bool keep_body) {
  auto place = program.end();
  if (!program.empty() && program.back().number >= line.number) {
    place = std::lower_bound(program.begin(), program.end(), line.number,
                             [](const stored_line& stored, unsigned number) { return stored.number < number; });
  }
  bool replaces = place != program.end() && place->number == line.number;
  stored_line stored{line.number, line.body.size(), keep_body ? line.body : std::string()};
  if (line.body.empty()) {
    if (replaces) program.erase(place);
  } else if (replaces) {
    *place = std::move(stored);
  } else {
    program.insert(place, std::move(stored));
  }
}

// Calls type_line for each line of text that ends in CR LF, as typing it
// in does: a line without its ENTER never reaches BASIC.
template <typename Each>
void for_each_typed_line(std::string_view text, Each type_line) {
  for (std::size_t end; (end = text.find(LINE_BREAK)) != std::string_view::npos;) {
    type_line(text.substr(0, end));
    text.remove_prefix(end + std::char_traits<char>::length(LINE_BREAK));
  }
}

bool is_stored(const typed_line& line) { return line.numbered && !line.number_too_large; }

// The numbered lines typing text into basic leaves.
std::vector<stored_line> typed_program(std::string_view text, basic_dialect basic, bool keep_bodies) {
  std::vector<stored_line> lines;
  typed_line line;
  for_each_typed_line(text, [&](std::string_view keys) {
    type_into(keys, basic, line);
    if (is_stored(line)) type_in(lines, line, keep_bodies);
  });
  return lines;
}

long long size_of(const std::vector<stored_line>& lines) {
  long long size = STORED_PROGRAM_END;
  for (const stored_line& line : lines) size += STORED_LINE_OVERHEAD + static_cast<long long>(line.size);
  return size;
}

// The lines as they sit in memory from address start: each linked to the
// next, then the two 0 bytes that end the program.
std::string linked(const std::vector<stored_line>& lines, int start) {
  std::string stored;
  for (const stored_line& stored_line : lines) {
    std::size_t next_line = static_cast<std::size_t>(start) + stored.size() + STORED_LINE_OVERHEAD + stored_line.size;
    append_word(stored, static_cast<unsigned>(next_line));
    append_word(stored, stored_line.number);
    stored += stored_line.body;
    stored += '\0';
  }
  stored.append(STORED_PROGRAM_END, '\0');
  return stored;
}

}  // namespace

typed_line typed_line_of(std::string_view keys, basic_dialect basic) {
  typed_line line;
  type_into(keys, basic, line);
  return line;
}

namespace {

// Whether the line crunched a keyword that basic adds.
bool uses_keywords_of(const typed_line& line, basic_dialect added_by) {
  return ((line.keywords_of >> static_cast<unsigned>(added_by)) & 1u) != 0;
}

}  // namespace

bool stores_alike(const typed_line& line, basic_dialect basic) {
  for (unsigned added_by = 0; added_by < BASIC_DIALECTS; ++added_by) {
    const auto adds = static_cast<basic_dialect>(added_by);
    if (uses_keywords_of(line, adds) && !has_keywords_of(basic, adds)) return false;
  }
  return true;
}

std::array<std::string, BASIC_DIALECTS> stored_programs_by_basic(std::string_view text, int start,
                                                                 basic_dialect widest) {
  // widest and every BASIC below it; for a CoCo 3, also the one without
  // the disk.
  std::vector<basic_dialect> lesser;
  for (auto basic = static_cast<int>(widest); basic >= 0; --basic) lesser.push_back(static_cast<basic_dialect>(basic));
  if (widest == basic_dialect::coco3) lesser.push_back(basic_dialect::super_extended);
  std::array<std::vector<stored_line>, BASIC_DIALECTS> programs;
  typed_line line;
  typed_line in_lesser;
  for_each_typed_line(text, [&](std::string_view keys) {
    type_into(keys, widest, line);
    if (!is_stored(line)) return;
    // A line that uses no keyword beyond what a lesser BASIC has: that
    // BASIC finds the same keywords at the same places, and stores it
    // alike. Only the others are typed in again.
    for (basic_dialect basic : lesser) {
      bool otherwise = !stores_alike(line, basic);
      if (otherwise) type_into(keys, basic, in_lesser);
      type_in(programs[static_cast<std::size_t>(basic)], otherwise ? in_lesser : line, true);
    }
  });
  std::array<std::string, BASIC_DIALECTS> stored;
  for (basic_dialect basic : lesser) {
    stored[static_cast<std::size_t>(basic)] = linked(programs[static_cast<std::size_t>(basic)], start);
  }
  return stored;
}

std::string ascii_file_text(std::string_view ascii) {
  std::string text;
  for (char c : ascii) c == ASCII_FILE_LINE_END ? text += LINE_BREAK : text += c;
  return text;
}

long long stored_size(std::string_view text, basic_dialect basic) {
  return size_of(typed_program(text, basic, false));
}

std::string stored_program(std::string_view text, basic_dialect basic, int start) {
  return linked(typed_program(text, basic, true), start);
}

namespace {

// Every token's keyword, as the tables give them, and the BASIC that adds
// it, for spelling a stored line out: commands by their token, functions
// by the byte after the prefix.
struct spelling {
  std::string_view word;
  basic_dialect added_by = basic_dialect::color;
};
struct keyword_spellings {
  std::array<spelling, 128> commands;
  std::array<spelling, 128> functions;
};

const keyword_spellings& spellings_of_keywords() {
  static const keyword_spellings spellings = [] {
    keyword_spellings made;
    for (const keyword_table& table : KEYWORD_TABLES) {
      auto& words = table.functions ? made.functions : made.commands;
      for (std::size_t place = 0; place < table.words.size(); ++place) {
        words[(table.first_token + place) & 0x7F] = {table.words[place], table.added_by};
      }
    }
    return made;
  }();
  return spellings;
}

constexpr char UNKNOWN_TOKEN[] = "!";

unsigned word_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) * 256u + static_cast<unsigned char>(bytes[at + 1]);
}

// The token at at of a body (a byte from $80 up, or $FF and the byte after
// it): how many bytes it takes, and its keyword's spelling, empty for a
// byte no BASIC gives a keyword.
struct token_spelling {
  std::size_t size;
  spelling keyword;
};
token_spelling token_at(std::string_view body, std::size_t at) {
  auto byte = static_cast<unsigned char>(body[at]);
  if (byte != FUNCTION_TOKEN_PREFIX) return {1, spellings_of_keywords().commands[byte & 0x7F]};
  if (at + 1 >= body.size()) return {1, {}};
  auto function = static_cast<unsigned char>(body[at + 1]);
  return {2, function >= 0x80 ? spellings_of_keywords().functions[function & 0x7F] : spelling{}};
}

bool spelt_under(const spelling& keyword, basic_dialect basic) {
  return !keyword.word.empty() && has_keywords_of(basic, keyword.added_by);
}

// A ':' the ROM stores before ELSE and ', which LIST leaves out.
bool is_hidden_separator(std::string_view body, std::size_t at) {
  if (body[at] != STATEMENT_SEPARATOR || at + 1 >= body.size()) return false;
  auto next = static_cast<unsigned char>(body[at + 1]);
  return next == TOKEN_ELSE || next == TOKEN_APOSTROPHE;
}

std::string hex_byte(unsigned char byte) {
  constexpr char digits[] = "0123456789ABCDEF";
  return {'$', digits[byte >> 4], digits[byte & 0xF]};
}

}  // namespace

std::string linked_program(const std::vector<program_line>& lines, int start) {
  std::vector<stored_line> stored;
  for (const program_line& line : lines) stored.push_back({line.number, line.body.size(), std::string(line.body)});
  return linked(stored, start);
}

std::vector<program_line> lines_of_program(std::string_view stored) {
  std::vector<program_line> lines;
  for (std::size_t at = 0; at + STORED_LINK_SIZE <= stored.size() && word_at(stored, at) != 0;) {
    std::size_t body = at + STORED_LINK_SIZE + STORED_NUMBER_SIZE;
    if (body > stored.size()) break;
    std::size_t end = std::min(stored.find('\0', body), stored.size());
    lines.push_back({word_at(stored, at + STORED_LINK_SIZE), stored.substr(body, end - body)});
    at = end + 1;
  }
  return lines;
}

namespace {

// A crunched body spelled out as LIST does under basic.
std::string spelt(std::string_view stored, basic_dialect basic) {
  std::string body;
  for (std::size_t at = 0; at < stored.size();) {
    auto byte = static_cast<unsigned char>(stored[at]);
    if (is_hidden_separator(stored, at)) {
      ++at;
    } else if (byte < 0x80) {
      body += static_cast<char>(byte);
      ++at;
    } else {
      token_spelling token = token_at(stored, at);
      body += spelt_under(token.keyword, basic) ? token.keyword.word : UNKNOWN_TOKEN;
      at += token.size;
    }
  }
  return body;
}

}  // namespace

std::string listed_line(const program_line& line, basic_dialect basic) {
  std::string body = spelt(line.body, basic);
  std::string number = std::to_string(line.number);
  if (number.size() + 1 + body.size() > static_cast<std::size_t>(MAX_TYPED_LINE)) return number + body;
  return number + " " + body;
}

std::optional<unknown_token> first_unknown_token(const program_line& line, basic_dialect basic) {
  for (std::size_t at = 0; at < line.body.size();) {
    if (static_cast<unsigned char>(line.body[at]) < 0x80) {
      ++at;
      continue;
    }
    token_spelling token = token_at(line.body, at);
    if (!spelt_under(token.keyword, basic)) {
      std::string bytes = hex_byte(static_cast<unsigned char>(line.body[at]));
      if (token.size == 2) bytes.append(" ").append(hex_byte(static_cast<unsigned char>(line.body[at + 1])));
      return unknown_token{bytes, token.keyword.word, token.keyword.added_by};
    }
    at += token.size;
  }
  return std::nullopt;
}

std::string listing_of(std::string_view stored, basic_dialect basic) {
  std::string listing;
  for (const program_line& line : lines_of_program(stored)) listing += listed_line(line, basic) + LINE_BREAK;
  return listing;
}

namespace {

// Whether text spells out a keyword a BASIC adds anywhere: a line that
// does not is stored alike without it, and looked at no further. Only
// where two letters start a keyword are the rest compared.
bool may_hold_keyword_of(std::string_view keys, basic_dialect adds) {
  const keyword_index& index = keywords();
  for (std::size_t at = 0; at + 1 < keys.size(); ++at) {
    std::uint8_t list = index.list_of_pair[pair_of(keys[at], keys[at + 1]) & (128 * 128 - 1)];
    if (list == 0) continue;
    for (const keyword& candidate : index.lists[list - 1]) {
      if (candidate.added_by == adds && continues_with(keys.substr(at), candidate.word)) return true;
    }
  }
  return false;
}

// The keyword a BASIC adds whose token is at at of a body; nothing for any
// other byte.
std::optional<std::string_view> keyword_of_at(std::string_view body, std::size_t at, basic_dialect adds) {
  if (static_cast<unsigned char>(body[at]) < 0x80) return std::nullopt;
  spelling keyword = token_at(body, at).keyword;
  if (keyword.added_by != adds) return std::nullopt;
  return keyword.word;
}

std::size_t past_spaces(std::string_view body, std::size_t at) {
  while (at < body.size() && body[at] == ' ') ++at;
  return at;
}

// Past the quoted text that starts at at: after its closing quote, or at
// the end where it has none.
std::size_t past_quotes(std::string_view body, std::size_t at) {
  return std::min(body.find('"', at + 1), body.size() - 1) + 1;
}

// Where the statement starting at at ends: at the next ':' outside quotes
// (which ELSE and ' are stored after), or the line's end.
std::size_t statement_end(std::string_view body, std::size_t at) {
  while (at < body.size() && body[at] != STATEMENT_SEPARATOR) at = body[at] == '"' ? past_quotes(body, at) : at + 1;
  return at;
}

// Past a name at at (a capital, then capitals and digits), perhaps $, and
// perhaps its subscripts; at itself where no name starts.
std::size_t past_name(std::string_view text, std::size_t at) {
  if (at >= text.size() || !is_upper(text[at])) return at;
  while (at < text.size() && is_word_character(text[at])) ++at;
  if (at < text.size() && text[at] == '$') ++at;
  std::size_t open = past_spaces(text, at);
  if (open >= text.size() || text[open] != '(') return at;
  for (int depth = 0; open < text.size();) {
    if (text[open] == '"') {
      open = past_quotes(text, open);
      continue;
    }
    if (text[open] == '(') ++depth;
    if (text[open++] == ')' && --depth == 0) return open;
  }
  return open;
}

// A statement that gives a variable its value, as a BASIC stores it: a
// name, perhaps $, perhaps its subscripts, then =.
bool is_assignment(std::string_view body) {
  std::size_t start = past_spaces(body, 0);
  std::size_t at = past_spaces(body, past_name(body, start));
  return at != start && at < body.size() && static_cast<unsigned char>(body[at]) == TOKEN_EQUALS;
}

// The BASICs that tell which of a BASIC's keywords a line needs: the one
// it is typed into, which has them (with), and the same without them.
struct added_keywords {
  basic_dialect adds;
  basic_dialect with;
  basic_dialect without;
};

// The added keyword a statement of a body starts with (for the CoCo 3's,
// ON ERR and ON BRK too), unless BASIC without it stores the statement as
// giving a variable its value, which it runs as meant (CMPX=1 is the name
// CM on a CoCo 2).
std::optional<std::string_view> added_statement(std::string_view body, std::size_t at, const added_keywords& which) {
  if (static_cast<unsigned char>(body[at]) == TOKEN_ON) {
    std::size_t next = past_spaces(body, at + 1);
    auto token = next < body.size() ? static_cast<unsigned char>(body[next]) : 0u;
    return token == TOKEN_ERR || token == TOKEN_BRK ? keyword_of_at(body, next, which.adds) : std::nullopt;
  }
  std::optional<std::string_view> keyword = keyword_of_at(body, at, which.adds);
  if (!keyword) return std::nullopt;
  std::string_view statement = body.substr(at, statement_end(body, at) - at);
  if (is_assignment(typed_line_of(spelt(statement, which.with), which.without).body)) return std::nullopt;
  return keyword;
}

// Calls each with where every statement of a body starts, after : THEN
// and ELSE too, until it answers something; answers that. Only tokens are
// looked at: what is kept as typed (quotes, DATA, remarks) holds none, as
// every key is below 128.
template <typename Each>
auto first_of_statements(std::string_view body, Each each) -> decltype(each(std::size_t{}, true)) {
  bool statement_starts = true;
  for (std::size_t at = 0; at < body.size();) {
    auto byte = static_cast<unsigned char>(body[at]);
    if (byte == ' ') {
      ++at;
      continue;
    }
    if (auto found = each(at, statement_starts)) return found;
    statement_starts = byte == STATEMENT_SEPARATOR || byte == TOKEN_THEN || byte == TOKEN_ELSE;
    at += byte == FUNCTION_TOKEN_PREFIX ? 2 : 1;
  }
  return {};
}

std::optional<std::string_view> keyword_needed(std::string_view keys, const added_keywords& which) {
  if (!may_hold_keyword_of(keys, which.adds)) return std::nullopt;
  const typed_line line = typed_line_of(keys, which.with);
  if (!uses_keywords_of(line, which.adds)) return std::nullopt;
  const std::string_view body = line.body;
  return first_of_statements(body, [&](std::size_t at, bool statement_starts) -> std::optional<std::string_view> {
    if (statement_starts) return added_statement(body, at, which);
    // A function called in an expression: BASIC without it reads a name.
    if (static_cast<unsigned char>(body[at]) == FUNCTION_TOKEN_PREFIX) return keyword_of_at(body, at, which.adds);
    return std::nullopt;
  });
}

}  // namespace

std::optional<std::string_view> coco3_keyword_in(std::string_view keys) {
  return keyword_needed(keys, {basic_dialect::coco3, basic_dialect::coco3, basic_dialect::disk});
}

std::optional<std::string_view> disk_keyword_in(std::string_view keys, basic_dialect with) {
  const basic_dialect without = with == basic_dialect::coco3 ? basic_dialect::super_extended : basic_dialect::extended;
  return keyword_needed(keys, {basic_dialect::disk, with, without});
}

namespace {

// Statements whose keyword may stand right before a name and = as meant:
// LET A=1, FOR I=1 TO 9 (with TO), IF A=1 THEN (with THEN or GO), ON X=1
// GOTO (with GO), PRINT A=1, DEF FNA(X)=, ELSE A=1, and MID$(A$,1)= and
// TIMER=, which are statements of their own.
bool meant_before_a_name(std::string_view statement) {
  auto holds = [&](std::uint8_t token) {
    for (std::size_t at = 0; at < statement.size(); at = statement[at] == '"' ? past_quotes(statement, at) : at + 1) {
      if (static_cast<unsigned char>(statement[at]) == token) return true;
    }
    return false;
  };
  auto first = static_cast<unsigned char>(statement[0]);
  if (first == FUNCTION_TOKEN_PREFIX) {
    auto function = statement.size() > 1 ? static_cast<unsigned char>(statement[1]) : 0u;
    return function == FUNCTION_MID || function == FUNCTION_TIMER;
  }
  return first == TOKEN_LET || first == TOKEN_DEF || first == TOKEN_PRINT || first == TOKEN_ELSE ||
         (first == TOKEN_FOR && holds(TOKEN_TO)) ||
         ((first == TOKEN_IF || first == TOKEN_ON) && (holds(TOKEN_THEN) || holds(TOKEN_GO)));
}

// The keyword at at of body, if a statement starting with it is a name
// glued to it that is given a value: "FORT=1", "HCOLOR=3".
std::optional<keyword_in_name> name_read_as_keyword(std::string_view body, std::size_t at, basic_dialect basic) {
  auto byte = static_cast<unsigned char>(body[at]);
  if (byte < 0x80) return std::nullopt;
  spelling keyword = token_at(body, at).keyword;
  if (keyword.word.empty() || !is_upper(keyword.word[0])) return std::nullopt;
  std::string_view statement = body.substr(at, statement_end(body, at) - at);
  if (meant_before_a_name(statement)) return std::nullopt;
  // Spelt out, the statement is a name given a value: the keyword's
  // letters, the rest of the name right after them.
  const std::string spelt_out = spelt(statement, basic);
  std::size_t name_end = keyword.word.size();
  while (name_end < spelt_out.size() && is_word_character(spelt_out[name_end])) ++name_end;
  if (name_end < spelt_out.size() && spelt_out[name_end] == STRING_TYPE) ++name_end;
  std::size_t value = past_spaces(spelt_out, past_name(spelt_out, 0));
  if (value >= spelt_out.size() || spelt_out[value] != '=') return std::nullopt;
  return keyword_in_name{spelt_out.substr(0, name_end), keyword.word, keyword.added_by};
}

}  // namespace

std::optional<keyword_in_name> keyword_in_name_of(std::string_view keys, basic_dialect basic) {
  // A name is given a value only where = stands: most lines are not looked
  // at further.
  if (keys.find('=') == std::string_view::npos) return std::nullopt;
  const typed_line line = typed_line_of(keys, basic);
  const std::string_view body = line.body;
  return first_of_statements(body, [&](std::size_t at, bool statement_starts) -> std::optional<keyword_in_name> {
    if (!statement_starts) return std::nullopt;
    return name_read_as_keyword(body, at, basic);
  });
}
