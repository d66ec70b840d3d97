// The user's own BASIC lines, kept from one run to the next: everything
// after the line "2050 REM BEGIN CLIENT SECTION" of the old line.bas goes
// below the new loader unchanged, once it is sure that BASIC takes each
// line as it stands and that nothing of the user's sits where the loader is
// rewritten.
#pragma once

#include "diagnostic.hpp"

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
};

// The client section of an old line.bas's text. Throws conversion_error,
// about line.bas and naming its line, when a line would be lost or broken:
// one BASIC cannot take as it stands, or one of the user's where the new
// loader replaces the old.
client_section client_section_of(std::string_view old_loader);
