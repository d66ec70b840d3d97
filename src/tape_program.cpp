#include "tape_program.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr std::size_t ESCAPED_VALUES = sizeof CARRIER_ESCAPED;
// The code that stands for the escape byte itself, after the others'.
constexpr std::uint8_t ESCAPE_ITSELF = CARRIER_FIRST_CODE + ESCAPED_VALUES;
constexpr std::size_t TABLE_SIZE = ESCAPED_VALUES + 1;

bool is_escaped(unsigned value) {
  return std::find(std::begin(CARRIER_ESCAPED), std::end(CARRIER_ESCAPED), value) != std::end(CARRIER_ESCAPED);
}

// A byte that may be the escape byte: none of the values it escapes, no
// code ($10-$1F), no digit, space, TO, SUB or $FF (whose next byte RENUM
// passes over), and whose complement, in the routine's table, is none of
// them either.
bool may_be_escape(unsigned value) {
  auto plain = [](unsigned v) {
    bool code = v >= CARRIER_FIRST_CODE && v <= CARRIER_END;
    bool digit_or_space = (v >= '0' && v <= '9') || v == ' ';
    return !is_escaped(v) && !code && !digit_or_space && v != TOKEN_TO && v != TOKEN_SUB && v != FUNCTION_TOKEN_PREFIX;
  };
  return plain(value) && plain(~value & 0xFFu);
}

// The escape byte for code: the one of those it holds least, so that the
// carrier is as short as it can be.
std::uint8_t escape_byte_for(const std::vector<std::uint8_t>& code) {
  std::array<std::size_t, 256> count{};
  for (std::uint8_t byte : code) ++count[byte];
  unsigned best = 0;
  for (unsigned value = 0; value < 256; ++value) {
    if (may_be_escape(value) && (!may_be_escape(best) || count[value] < count[best])) best = value;
  }
  return static_cast<std::uint8_t>(best);
}

std::string prefix() {
  std::string text(1, static_cast<char>(TOKEN_REM));
  return text + CARRIER_WORD;
}

}  // namespace

std::string carrier_body(const std::vector<std::uint8_t>& code) {
  const std::uint8_t escape = escape_byte_for(code);
  std::string body = prefix();
  std::string routine(std::begin(CARRIER_ROUTINE), std::end(CARRIER_ROUTINE));
  routine[CARRIER_ESCAPE_AT] = static_cast<char>(escape);
  body += routine;
  for (std::uint8_t value : CARRIER_ESCAPED) body += static_cast<char>(~value);
  body += static_cast<char>(~escape);
  body.reserve(body.size() + code.size() + code.size() / 8 + 2);
  for (std::uint8_t byte : code) {
    auto place = std::find(std::begin(CARRIER_ESCAPED), std::end(CARRIER_ESCAPED), byte);
    if (place == std::end(CARRIER_ESCAPED) && byte != escape) {
      body += static_cast<char>(byte);
      continue;
    }
    body += static_cast<char>(escape);
    body += static_cast<char>(byte == escape ? ESCAPE_ITSELF : CARRIER_FIRST_CODE + (place - std::begin(CARRIER_ESCAPED)));
  }
  body += static_cast<char>(escape);
  body += static_cast<char>(CARRIER_END);
  return body;
}

std::string exec_line() {
  // After line 1's link, number and REM token, and the word.
  const int routine = STORED_LINK_SIZE + STORED_NUMBER_SIZE + 1 + static_cast<int>(sizeof CARRIER_WORD - 1);
  return std::to_string(EXEC_LINE_NUMBER) + " EXEC PEEK(" + std::to_string(TXTTAB_ADDRESS) + ")*256+PEEK(" +
         std::to_string(TXTTAB_ADDRESS + 1) + ")+" + std::to_string(routine);
}

std::string tape_program(const std::vector<std::uint8_t>& code, std::string_view client_text, basic_dialect basic) {
  // The EXEC line's keywords are Color BASIC's: every BASIC stores it alike.
  const typed_line exec = typed_line_of(exec_line(), basic_dialect::color);
  const std::string carrier = carrier_body(code);
  const std::string client = stored_program(client_text, basic, TAPE_PROGRAM_START);
  std::vector<program_line> lines{{CARRIER_LINE_NUMBER, carrier}, {exec.number, exec.body}};
  for (const program_line& line : lines_of_program(client)) lines.push_back(line);
  return linked_program(lines, TAPE_PROGRAM_START);
}

bool starts_with_carrier(const std::vector<program_line>& lines) {
  // Any REM the EXEC line jumps into: pokeloader's, and carriers of other
  // words or none, as the measured one-file tape had.
  static const std::string exec = [] {
    const std::string line = exec_line();
    return typed_line_of(line.substr(0, line.rfind('+') + 1), basic_dialect::color).body;
  }();
  return lines.size() >= 2 && !lines[0].body.empty() && static_cast<unsigned char>(lines[0].body[0]) == TOKEN_REM &&
         lines[1].body.starts_with(exec);
}

std::optional<std::vector<std::uint8_t>> carried_code(std::string_view body) {
  const std::string start = prefix();
  const std::size_t code_at = start.size() + sizeof CARRIER_ROUTINE + TABLE_SIZE;
  if (!body.starts_with(start) || body.size() < code_at) return std::nullopt;
  const auto escape = static_cast<unsigned char>(body[start.size() + CARRIER_ESCAPE_AT]);
  std::vector<std::uint8_t> code;
  for (std::size_t at = code_at; at < body.size(); ++at) {
    auto byte = static_cast<unsigned char>(body[at]);
    if (byte != escape) {
      code.push_back(byte);
      continue;
    }
    if (++at == body.size()) break;
    auto what = static_cast<unsigned char>(body[at]);
    if (what == CARRIER_END) return at + 1 == body.size() ? std::optional(code) : std::nullopt;
    if (what == ESCAPE_ITSELF) {
      code.push_back(escape);
    } else if (what >= CARRIER_FIRST_CODE && what < ESCAPE_ITSELF) {
      code.push_back(CARRIER_ESCAPED[what - CARRIER_FIRST_CODE]);
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}
