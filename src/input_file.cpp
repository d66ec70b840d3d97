#include "input_file.hpp"

#include "native_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ios>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Names in folder a user may have meant for name: the same in another case,
// or with an extension added (an editor's ".txt").
std::vector<std::string> near_names(const fs::path& folder, const std::string& name) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::string candidate = entry.path().filename().string();
    std::string folded = lower(candidate);
    if (folded == lower(name) || folded.starts_with(lower(name) + ".")) found.push_back(candidate);
  }
  return found;
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// "C: is here, ...": a folder in parent named like wanted but for case,
// which Linux tells apart and Windows does not.
std::optional<std::string> other_case_hint(const fs::path& parent, const fs::path& wanted) {
  std::string name = wanted.filename().string();
  for (const std::string& candidate : near_names(parent, name)) {
    if (candidate == name || lower(candidate) != lower(name) || !is_folder(parent / candidate)) continue;
    return (wanted.parent_path() / candidate).generic_string() +
           " is here, but on Linux names differ in case: rename it " + wanted.generic_string();
  }
  return std::nullopt;
}

#ifndef _WIN32
// The working folder as the user's shell names it: $PWD keeps the names of
// links it was reached through, where the system's own path does not.
fs::path working_folder() {
  std::error_code error;
  const char* pwd = std::getenv("PWD");
  if (pwd != nullptr && fs::path(pwd).is_absolute() && fs::equivalent(pwd, ".", error)) return pwd;
  fs::path here = fs::current_path(error);
  return error ? fs::path() : here;
}

// Run from within c: itself: how far up the folder that holds it is.
std::optional<std::string> inside_drive_hint(const fs::path& drive) {
  fs::path inside;
  std::string up;
  for (fs::path folder = working_folder(); folder.has_relative_path(); folder = folder.parent_path()) {
    inside = inside.empty() ? folder.filename() : folder.filename() / inside;
    up += up.empty() ? ".." : "/..";
    if (folder.filename() == drive) {
      return "you are in " + inside.generic_string() + "; cd " + up + " and run pokeloader there";
    }
  }
  return std::nullopt;
}

// The S-record file is right here, most likely M.OUT itself: one link makes
// c:/coco/as11 lead to this folder.
std::optional<std::string> input_here_hint(const std::string& name) {
  const std::string link = "mkdir -p c:/coco && ln -s ../.. c:/coco/as11";
  std::error_code error;
  if (fs::is_regular_file(name, error)) return name + " is here: make c:/coco/as11 lead here once: " + link;
  std::string found;
  for (const auto& entry : fs::directory_iterator(".", error)) {
    std::string candidate = entry.path().filename().string();
    bool s19 = candidate.ends_with(".s19") || candidate.ends_with(".S19");
    if (s19 && entry.is_regular_file(error) && (found.empty() || candidate < found)) found = candidate;
  }
  if (found.empty()) return std::nullopt;
  std::string shown = found.size() <= 24 ? printable(found) : printable(found.substr(0, 21)) + "...";
  return shown + " is here: assemble to " + name + ", and link once: " + link;
}
#endif

// Where there are no drive letters, c: is a folder in the working folder,
// and the usual mistake is to run pokeloader from somewhere else.
std::optional<std::string> working_folder_hint(const fs::path& drive, const std::string& name) {
#ifdef _WIN32
  (void)drive;
  (void)name;
  return std::nullopt;
#else
  if (auto inside = inside_drive_hint(drive)) return inside;
  if (auto other_case = other_case_hint(".", drive)) return other_case;
  if (auto here = input_here_hint(name)) return here;
  return "this folder holds no " + drive.generic_string() + " folder: run pokeloader from the one " +
         "that does, or make one here: mkdir -p c:/coco/as11";
#endif
}

// What stands where c:/coco/as11 should be, when it is not a folder.
std::optional<std::string> folders_hint(const fs::path& as11, const std::string& name) {
  fs::path coco = as11.parent_path();
  fs::path drive = coco.parent_path();
  if (!is_folder(drive)) return working_folder_hint(drive, name);
  if (!is_folder(coco)) return other_case_hint(drive, coco);
  if (std::vector<std::string> near = near_names(coco, name); !near.empty()) {
    return "found " + (coco / near.front()).generic_string() + ", one folder too high: it " +
           "belongs in " + as11.generic_string();
  }
  if (!is_folder(as11)) return other_case_hint(coco, as11);
  return std::nullopt;
}

// The likely fix when nothing is found at path ("c:/coco/as11/M.OUT").
std::string missing_input_hint(const fs::path& path) {
  fs::path as11 = path.parent_path();
  std::string name = path.filename().string();
  if (std::vector<std::string> near = near_names(as11, name); !near.empty()) {
    return "found " + (as11 / near.front()).generic_string() + " instead: the name must be " + name;
  }
  if (auto hint = folders_hint(as11, name)) return *hint;
  if (is_folder(as11)) {
    return "have the assembler write the program (S-records or a CoCo binary) to " + path.generic_string();
  }
  return "the folder " + as11.generic_string() + " does not exist: create it and have the " +
         "assembler write " + name + " there";
}

// The path that was tried: from the working folder, as the user's shell
// names it, where there are no drive letters.
std::string full_path(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  fs::path here = working_folder();
  return here.empty() ? path : (here / path).generic_string();
#endif
}

}  // namespace

std::optional<file_error> open_input(const std::string& path, int& fd) {
  failure reason = open_regular_file(path, fd);
  if (!reason) return std::nullopt;
  if (reason->kind == failure_kind::not_found) {
    return file_error{full_path(path), "not found: " + missing_input_hint(path)};
  }
  return file_error{full_path(path), "cannot open: " + reason->text};
}

std::optional<file_error> read_earlier_file(const std::string& path, std::size_t limit, const std::string& purpose,
                                            const std::string& too_large, std::optional<std::string>& text) {
  text.reset();
  int fd = -1;
  if (failure reason = open_regular_file(path, fd)) {
    if (reason->kind == failure_kind::not_found) return std::nullopt;
    if (reason->kind == failure_kind::not_a_file) return file_error{path, "cannot replace: " + reason->text};
    return file_error{path, "cannot read it to " + purpose + ": " + reason->text};
  }
  // Room for the whole file at once, and a byte more to see its end (or
  // that it grew meanwhile): a recording runs to megabytes.
  text.emplace(static_cast<std::size_t>(std::min<std::uint64_t>(size_of_open_file(fd), limit)) + 1, '\0');
  std::size_t held = 0;
  std::optional<file_error> error;
  for (long count = 1; !error && count != 0;) {
    if (held == text->size()) text->resize(std::min(held * 2, limit + 1));
    count = read_some(fd, text->data() + held, text->size() - held);
    if (count < 0) {
      error = file_error{path, "cannot read it to " + purpose + ": " + errno_failure(errno).text};
    } else if ((held += static_cast<std::size_t>(count)) > limit) {
      error = file_error{path, too_large};
    }
  }
  text->resize(std::min(held, text->size()));
  close_input(fd);
  return error;
}

input_file_buffer::~input_file_buffer() { close_input(fd); }

input_file_buffer::int_type input_file_buffer::underflow() {
  long count = read_some(fd, block.data(), block.size());
  if (count < 0) {
    // The stream turns this into its bad state; errno still names the cause.
    int error = errno;
    std::ios_base::failure failure("read failed");
    errno = error;
    throw failure;
  }
  if (count == 0) return traits_type::eof();
  setg(block.data(), block.data(), block.data() + count);
  return traits_type::to_int_type(block[0]);
}
