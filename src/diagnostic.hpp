// What pokeloader tells the user about a conversion. An error stops the run
// and leaves the old loader in place; a warning is printed only once the new
// loader has replaced it. Each is one line on the console, worded to fit two
// lines of an 80-column console.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The longest line a message may take: two lines of an 80-column console.
inline constexpr std::size_t CONSOLE_MESSAGE_WIDTH = 160;

// "1 byte", "52 bytes": sizes in messages.
inline std::string bytes_text(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Text from the input or the command line as the console can show it:
// control bytes, DEL and bytes past ASCII as \xNN.
inline std::string printable(std::string_view text) {
  std::string shown;
  for (char byte : text) {
    auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F) {
      shown += byte;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      shown += escaped;
    }
  }
  return shown;
}

// "<path>:<line>: ", the line left out when it is 0.
inline std::string place_text(const std::string& path, long long line) {
  return line > 0 ? path + ":" + std::to_string(line) + ": " : path + ": ";
}

// "pokeloader: <path>:<line>: <message>", as an error is printed.
inline std::string error_line(const std::string& path, long long line, const std::string& message) {
  return "pokeloader: " + place_text(path, line) + message;
}

// "pokeloader: warning: <message>", as a warning is printed.
inline std::string warning_line(const std::string& message) { return "pokeloader: warning: " + message; }

// What is wrong with the input. line is 0 when no single line is to blame.
struct conversion_error {
  long long line;
  std::string message;
};

// Something the user must know before typing the loader in. A warning about
// M.OUT names the file (and the line, when it is not 0); one about the CoCo
// alone names neither.
struct conversion_warning {
  long long line;
  std::string message;
  bool about_input = true;
};

// What went wrong with a file itself: path names it as the user knows it.
struct file_error {
  std::string path;
  std::string message;
};
