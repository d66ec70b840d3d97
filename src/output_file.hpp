// Replacing the files a run writes so that nobody, not even another run,
// ever finds anything at line.bas (or line.cas, line.wav) but one complete
// file: each new text goes to a file of this run's own beside the one it
// replaces, reaches the disk, and only then takes that file's place in a
// single rename. When a run writes several files, all are made before any
// is put in place, and if one cannot be put in place the others get their
// old text back: the files change together or not at all.
#pragma once

#include "diagnostic.hpp"
#include "native_file.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct replace_result {
  std::optional<file_error> error;     // every file is as it was
  std::optional<std::string> warning;  // they were replaced, but not everything went well
};

// A file the run writes, and the text it must hold. An emulator's medium
// (a disk or tape image) may be held in an emulator's memory, to be written
// back over the new one: it is not replaced while a running program names
// it on its command line. A copy kept aside is new: it goes in only under
// a name nothing holds, never over another file.
struct new_file {
  std::string path;
  std::string contents;
  bool emulator_medium = false;
  bool kept_copy = false;
};

// Which step of replacing a file failed: making the new file, or putting it
// in the old one's place.
enum class output_step { write, replace };

// "cannot write: the disk is full (<the system's words>)": the message for a
// failure about the file at path, naming its folder where the user can mend
// it.
std::string output_failure_text(output_step step, const system_failure& failure, const std::string& path);

// The middle of a temporary file's name, "<path>.<unique>.tmp": a new one
// on each call.
using name_source = std::function<std::string()>;
std::string unique_text();

// Afterwards every file's path holds its contents, or on failure exactly
// what it held before, with no file of this run's left behind. A path that
// is a link keeps being that link: the file it leads to is replaced, in its
// own folder, and keeps its permissions.
replace_result replace_files(const std::vector<new_file>& files, const name_source& unique = unique_text);

// replace_files for one file.
replace_result replace_file(const std::string& path, std::string_view contents,
                            const name_source& unique = unique_text);
