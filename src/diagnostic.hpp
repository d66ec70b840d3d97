// What pokeloader tells the user about a conversion. An error stops the run
// and leaves the old loader in place; a warning is printed only once the new
// loader has replaced it. Each is one line on the console, worded to fit two
// lines of an 80-column console.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The longest line a message may take: two lines of an 80-column console.
inline constexpr std::size_t CONSOLE_MESSAGE_WIDTH = 160;

// "1 byte", "52 bytes": sizes in messages.
inline std::string bytes_text(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// "A", "A and B", "A, B and C"; or with another last word: things named in
// a message.
inline std::string listed(const std::vector<std::string>& items, const char* last_joint = " and ") {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? last_joint : ", ";
    text += items[i];
  }
  return text;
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

// printable(text), cut short from its end to at most longest characters as
// shown, "..." included, so that a message stays within two console lines;
// a \xNN counts as the four characters it takes, and is never cut in two.
inline std::string printable_within(std::string_view text, std::size_t longest) {
  std::string shown = printable(text);
  if (shown.size() <= longest) return shown;
  std::string cut;
  for (char c : text) {
    std::string one = printable(std::string_view(&c, 1));
    if (cut.size() + one.size() > longest - 3) break;
    cut += one;
  }
  return cut + "...";
}

// Where in a file a message points: a line of text, a segment of a CoCo
// binary file by the offset of its first byte, or a line of a BASIC program
// (LINE.BAS on line.dsk, the program on line.cas) by its BASIC line number.
// A line number converts to a place; line 0 points at no one place.
struct input_place {
  input_place(long long text_line = 0) : line(text_line) {}
  long long line;
  long long segment_offset = -1;  // from 0 up: a segment of a binary file
  long long basic_line = -1;      // from 0 up: a line of a BASIC program
  const char* program = "";       // what basic_line is a line of: "LINE.BAS"
};

inline input_place segment_at(long long offset) {
  input_place place;
  place.segment_offset = offset;
  return place;
}

inline input_place basic_line_at(long long number, const char* program = "LINE.BAS") {
  input_place place;
  place.basic_line = number;
  place.program = program;
  return place;
}

// "<path>:<line>: ", "<path>: segment at byte <offset>: ",
// "<path>: LINE.BAS line <number>: ", or "<path>: "; nothing for a message
// about no one file.
inline std::string place_text(const std::string& path, const input_place& place) {
  if (path.empty()) return "";
  if (place.segment_offset >= 0) return path + ": segment at byte " + std::to_string(place.segment_offset) + ": ";
  if (place.basic_line >= 0) return path + ": " + place.program + " line " + std::to_string(place.basic_line) + ": ";
  return place.line > 0 ? path + ":" + std::to_string(place.line) + ": " : path + ": ";
}

// "on line 12" or "at byte 43" (where a segment starts), for a message
// about another place than its own.
inline std::string where_text(const input_place& place) {
  if (place.segment_offset >= 0) return "at byte " + std::to_string(place.segment_offset);
  return "on line " + std::to_string(place.line);
}

// "pokeloader: <path>:<line>: <message>", as an error is printed.
inline std::string error_line(const std::string& path, const input_place& place, const std::string& message) {
  return "pokeloader: " + place_text(path, place) + message;
}

// "pokeloader: warning: <message>", as a warning is printed.
inline std::string warning_line(const std::string& message) { return "pokeloader: warning: " + message; }

// Which file a message is about: M.OUT, the old line.bas whose lines after
// 2050 are kept, line.dsk, the user's disk the program is saved into,
// line.cas and line.wav, the user's tape, or none, for what concerns the
// CoCo alone or several files named in the message itself.
enum class message_about { m_out, line_bas, line_dsk, line_cas, line_wav, coco };

// What is wrong with the input, and where, when one place is to blame.
struct conversion_error {
  input_place place;
  std::string message;
  message_about about = message_about::m_out;
};

// Something the user must know before entering the loader. A warning about
// a file names it (and the place, when one is to blame); one about the CoCo
// alone names neither.
struct conversion_warning {
  input_place place;
  std::string message;
  message_about about = message_about::m_out;
};

// A command-line option the files there leave nothing to act on: exit
// status 2, as for an argument pokeloader does not take.
struct option_error {
  std::string message;
  message_about about;
};

// What went wrong with a file itself: path names it as the user knows it.
struct file_error {
  std::string path;
  std::string message;
};
