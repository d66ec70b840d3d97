#include "stored_program.hpp"

#include "format.hpp"

#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const basic_token* token_at(std::string_view text) {
  for (const basic_token& token : LOADER_TOKENS) {
    if (text.starts_with(token.text)) return &token;
  }
  return nullptr;
}

// A line's text with its keywords as tokens; after DATA or REM the rest of
// the line stays as typed.
std::string tokenized(std::string_view text) {
  std::string stored;
  while (!text.empty()) {
    const basic_token* token = token_at(text);
    if (token == nullptr) {
      stored += text.front();
      text.remove_prefix(1);
      continue;
    }
    stored += static_cast<char>(token->token);
    text.remove_prefix(std::strlen(token->text));
    if (token->token == TOKEN_DATA || token->token == TOKEN_REM) {
      stored += text;
      break;
    }
  }
  return stored;
}

void append_word(std::string& stored, unsigned word) {
  stored += static_cast<char>((word >> 8) & 0xFF);
  stored += static_cast<char>(word & 0xFF);
}

// Appends line as stored at start + stored.size(); nothing for a line
// without a number.
void append_stored_line(std::string& stored, std::string_view line, int start) {
  std::size_t digits = 0;
  unsigned number = 0;
  for (; digits < line.size() && is_digit(line[digits]); ++digits) number = number * 10 + (line[digits] - '0');
  if (digits == 0) return;
  std::string_view text = line.substr(digits);
  if (text.starts_with(' ')) text.remove_prefix(1);
  std::string body = tokenized(text);
  std::size_t next_line = static_cast<std::size_t>(start) + stored.size() + STORED_LINE_OVERHEAD + body.size();
  append_word(stored, static_cast<unsigned>(next_line));
  append_word(stored, number);
  stored += body;
  stored += '\0';
}

}  // namespace

std::string stored_program(std::string_view loader, int start) {
  std::string stored;
  for (std::size_t end; (end = loader.find(LINE_BREAK)) != std::string_view::npos;) {
    append_stored_line(stored, loader.substr(0, end), start);
    loader.remove_prefix(end + std::strlen(LINE_BREAK));
  }
  stored.append(STORED_PROGRAM_END, '\0');
  return stored;
}

int stored_line_size(std::string_view line) {
  std::string stored;
  append_stored_line(stored, line, 0);
  return static_cast<int>(stored.size());
}

long long stored_program_size(std::string_view loader) {
  return static_cast<long long>(stored_program(loader, 0).size());
}
