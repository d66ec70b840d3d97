// The user's own BASIC lines, kept from one run to the next: everything
// after the line "2050 REM BEGIN CLIENT SECTION" of the old line.bas goes
// below the new loader unchanged, once it is sure that BASIC takes each
// line as it stands and that nothing of the user's sits where the loader is
// rewritten.
#pragma once

#include "diagnostic.hpp"
#include "format.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The old line.bas at path, byte for byte; empty when there is none. A link
// is followed, as when line.bas is written; a folder, FIFO, device or
// socket is refused at once, never waited on.
std::optional<file_error> read_old_loader(const std::string& path, std::string& text);

struct client_section {
  std::string text;  // its lines, each ending in CR LF; empty when it has none
  std::vector<conversion_warning> warnings;  // about line.bas, in the order of its lines
  // The first line that needs one of Disk BASIC's keywords, and which:
  // the tape then holds the lines for Disk BASIC.
  std::optional<conversion_warning> needs_disk;
};

// The client section of an old line.bas's text, its lines for the BASIC
// lines_for (disk: a CoCo 2; coco3: a CoCo 3). Throws conversion_error,
// about line.bas and naming its line, when a line would be lost or broken:
// one BASIC cannot take as it stands, or one of the user's where the new
// loader replaces the old.
client_section client_section_of(std::string_view old_loader, basic_dialect lines_for = basic_dialect::disk);

// An old line.bas cut at its line 2050: the text above that line (all of
// it when there is none), and the lines after it as a run keeps them, each
// ending in CR LF, the loader's own empty line after 2050 left out; none
// when there is no line 2050. Nothing is checked.
struct marked_text {
  std::string_view above;
  long long lines_above = 0;
  std::optional<std::string> client;
};
marked_text split_at_marker(std::string_view old_loader);

// Whether every line of text is one the loader writes above line 2050
// (NEW, an empty line, line 1, a DATA line, the loop): a loader, or what is
// left of one, that holds nothing of the user's. An empty text is one.
bool holds_only_loader_lines(std::string_view text);

// The refusal of the first character of line no key of the CoCo makes,
// naming its column; empty when every one can be typed.
std::string untypable_character(std::string_view line);
