#include "program_variables.hpp"

#include "stored_program.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_hex_digit(unsigned char c) { return is_digit(c) || (c >= 'A' && c <= 'F'); }

// Far past any bound that fits a CoCo's memory: bounds and element counts
// stop here, so that no product of them overflows.
constexpr long long LARGEST_COUNT = 1'000'000'000;

// What BASIC tells a variable apart by: a simple one, an array or a DEF FN
// name, its first two characters, and its type.
enum class variable_kind : char { simple = 'S', array = 'A', function = 'F' };

std::string key_of(variable_kind kind, std::string_view name, bool is_string) {
  std::string key(1, static_cast<char>(kind));
  key += name.substr(0, NAME_LENGTH);
  key.resize(1 + NAME_LENGTH, '\0');
  return key + (is_string ? STRING_TYPE : ' ');
}

// An array's bounds, one a dimension: DIM's, or the default for each
// dimension it is used with.
struct array_bounds {
  std::vector<long long> bounds;
  bool dimmed = false;
};

struct variable_table {
  std::set<std::string> simple;  // simple variables and DEF FN names
  std::map<std::string, array_bounds> arrays;
};

// A DIM bound: a plain decimal or &H number, or the default for anything
// else, whose value only the running program knows.
long long bound_of(std::string_view expression) {
  std::size_t first = expression.find_first_not_of(' ');
  if (first == std::string_view::npos) return DEFAULT_ARRAY_BOUND;
  expression = expression.substr(first, expression.find_last_not_of(' ') + 1 - first);
  int base = 10;
  if (expression.starts_with("&H")) {
    expression.remove_prefix(2);
    base = 16;
  }
  if (expression.empty()) return DEFAULT_ARRAY_BOUND;
  long long value = 0;
  for (char c : expression) {
    auto digit = static_cast<unsigned char>(c);
    if (base == 10 ? !is_digit(digit) : !is_hex_digit(digit)) return DEFAULT_ARRAY_BOUND;
    value = std::min(LARGEST_COUNT, value * base + (is_digit(digit) ? digit - '0' : digit - 'A' + 10));
  }
  return value;
}

long long array_size(const array_bounds& array) {
  long long elements = 1;
  for (long long bound : array.bounds) elements = std::min(LARGEST_COUNT, elements * (bound + 1));
  return ARRAY_HEADER_SIZE + ARRAY_DIMENSION_SIZE * static_cast<long long>(array.bounds.size()) +
         ARRAY_ELEMENT_SIZE * elements;
}

// One stored line's names, as BASIC meets them when the line runs: outside
// quotes, remarks and DATA, what is not a token, a number or punctuation.
struct variable_scan {
  std::string_view body;
  variable_table& table;
  std::size_t at = 0;
  int depth = 0;               // parentheses open
  bool in_dim = false;         // names outside parentheses are DIM's arrays
  bool function_next = false;  // the next name follows FN

  unsigned char byte(std::size_t where) const {
    return where < body.size() ? static_cast<unsigned char>(body[where]) : 0;
  }

  void run() {
    while (at < body.size()) step();
  }

  void step() {
    unsigned char c = byte(at);
    if (c == '"') return skip_quoted();
    if (c == TOKEN_REM || c == TOKEN_APOSTROPHE) {
      at = body.size();
      return;
    }
    if (c == TOKEN_DATA) return skip_data();
    if (is_upper(c)) return take_name();
    if (is_digit(c) || c == '.') return skip_number();
    if (c == '&') return skip_based_number();
    ++at;
    if (c == FUNCTION_TOKEN_PREFIX) ++at;  // a function's own byte
    if (c == TOKEN_DIM) in_dim = true;
    if (c == TOKEN_FN) function_next = true;
    if (c == '(') ++depth;
    if (c == ')') depth = std::max(0, depth - 1);
    if (c == STATEMENT_SEPARATOR) {
      in_dim = false;
      depth = 0;
    }
  }

  void skip_quoted() {
    std::size_t close = body.find('"', at + 1);
    at = close == std::string_view::npos ? body.size() : close + 1;
  }

  // DATA runs to a : outside quotes.
  void skip_data() {
    for (++at; at < body.size() && byte(at) != STATEMENT_SEPARATOR;) {
      if (byte(at) == '"') {
        skip_quoted();
      } else {
        ++at;
      }
    }
  }

  // 12, 1.5, .5E-3, 1E+5: a sign after E is stored as its token.
  void skip_number() {
    while (is_digit(byte(at)) || byte(at) == '.') ++at;
    if (byte(at) != 'E') return;
    ++at;
    if (byte(at) == TOKEN_PLUS || byte(at) == TOKEN_MINUS || byte(at) == '+' || byte(at) == '-') ++at;
    while (is_digit(byte(at))) ++at;
  }

  // &H3F, &O17.
  void skip_based_number() {
    ++at;
    if (byte(at) == 'H' || byte(at) == 'O') ++at;
    while (is_hex_digit(byte(at))) ++at;
  }

  // The expressions between the parentheses that open at open, split at
  // its own commas.
  std::vector<std::string_view> subscripts_at(std::size_t open) const {
    std::vector<std::string_view> subscripts;
    std::size_t start = open + 1;
    int inner = 0;
    std::size_t where = start;
    for (; where < body.size(); ++where) {
      unsigned char c = byte(where);
      if (c == '"') {
        std::size_t close = body.find('"', where + 1);
        where = close == std::string_view::npos ? body.size() - 1 : close;
      } else if (c == '(') {
        ++inner;
      } else if (c == ')' && inner-- == 0) {
        break;
      } else if (c == ',' && inner == 0) {
        subscripts.push_back(body.substr(start, where - start));
        start = where + 1;
      }
    }
    subscripts.push_back(body.substr(start, std::min(where, body.size()) - start));
    return subscripts;
  }

  void take_array(const std::string& key, std::size_t open) {
    std::vector<std::string_view> subscripts = subscripts_at(open);
    array_bounds& array = table.arrays[key];
    if (in_dim && depth == 0) {
      array.dimmed = true;
      array.bounds.resize(std::max(array.bounds.size(), subscripts.size()), 0);
      for (std::size_t i = 0; i < subscripts.size(); ++i) {
        array.bounds[i] = std::max(array.bounds[i], bound_of(subscripts[i]));
      }
    } else if (!array.dimmed && array.bounds.size() < subscripts.size()) {
      array.bounds.resize(subscripts.size(), DEFAULT_ARRAY_BOUND);
    }
  }

  // A name runs on through letters and digits; $ makes it a string's, (
  // an array's, unless it follows FN.
  void take_name() {
    std::size_t start = at;
    while (is_upper(byte(at)) || is_digit(byte(at))) ++at;
    std::string_view name = body.substr(start, at - start);
    bool is_string = byte(at) == STRING_TYPE;
    if (is_string) ++at;
    if (std::exchange(function_next, false)) {
      table.simple.insert(key_of(variable_kind::function, name, is_string));
    } else if (byte(at) == '(') {
      take_array(key_of(variable_kind::array, name, is_string), at);
    } else {
      table.simple.insert(key_of(variable_kind::simple, name, is_string));
    }
  }
};

}  // namespace

long long variables_size(std::string_view stored, loader_variables loader) {
  // The loader's own I and K are there before any line of the user's runs.
  variable_table table;
  const std::string loaders[] = {key_of(variable_kind::simple, "I", false), key_of(variable_kind::simple, "K", false)};
  if (loader == loader_variables::made) table.simple.insert(std::begin(loaders), std::end(loaders));
  const std::size_t made_before = table.simple.size();
  for (const program_line& line : lines_of_program(stored)) variable_scan{line.body, table}.run();
  long long size = SIMPLE_VARIABLE_SIZE * static_cast<long long>(table.simple.size() - made_before);
  for (const auto& [key, array] : table.arrays) size += array_size(array);
  return size;
}
