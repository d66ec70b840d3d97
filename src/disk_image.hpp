// The program on a Disk BASIC disk (line.dsk), as the ROM's own SAVE "LINE"
// writes it to a freshly formatted disk: one file, LINE.BAS, tokenized, in
// granules from 32 up, with its allocation table and directory entry. An
// emulator mounts it as drive 0, an SD-card drive reads it, and RUN "LINE"
// loads it in seconds.
#pragma once

#include <string>
#include <string_view>

// The disk holding the program as stored_program() gives it (for
// DISK_PROGRAM_START, where Disk BASIC keeps it; LOAD links it anew for
// wherever it goes).
std::string disk_image(std::string_view stored);
