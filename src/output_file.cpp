#include "output_file.hpp"

#include "format.hpp"
#include "native_file.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <system_error>

namespace {

// Names are tried until one is free: a name another run or anybody else
// holds is never touched.
constexpr int NAME_ATTEMPTS = 100;

// One file on its way in.
struct staged_file {
  std::string path;       // as the user knows it
  std::string target;     // the file the links from path lead to
  std::string temporary;  // the new text, on the disk; empty until it is made
  native_file file;
  bool renamed = false;   // the new text is at target
  std::string backup;     // a second name of the old text, while later files go in
  native_file backup_file;
  bool kept_copy = false;  // goes in only under a name nothing holds
};

// Makes something under a name "<target>.<unique>.tmp" nobody holds.
using name_maker = std::function<create_result(const std::string& name, system_failure& reason)>;

failure make_under_new_name(const std::string& target, const name_source& unique, const name_maker& make,
                            std::string& name) {
  system_failure reason;
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    name = target + "." + unique() + TEMPORARY_SUFFIX;
    switch (make(name, reason)) {
      case create_result::created:
        return std::nullopt;
      case create_result::failed:
        name.clear();
        return reason;
      case create_result::name_taken:
        break;
    }
  }
  name.clear();
  return system_failure{failure_kind::other, "every name tried for a new file beside it was taken"};
}

// Fills a file just made, flushes it to the disk and closes it; the
// permissions of the file at model first, so that what is written is never
// readable by more people than the old text was.
failure fill(const std::string& model, native_file& file, const std::function<failure(native_file&)>& write) {
  failure problem = copy_permissions(model, file);
  if (!problem) problem = write(file);
  if (problem) {
    close_quietly(file);
    return problem;
  }
  return flush_and_close(file);
}

// Where the file goes, and whether it may be replaced at all: not a file
// another program holds open, nor one the user protected.
std::optional<file_error> check_target(const new_file& wanted, staged_file& staged) {
  staged.path = wanted.path;
  staged.kept_copy = wanted.kept_copy;
  failure reason = resolve_replace_target(wanted.path, staged.target);
  if (!reason) reason = check_not_open_elsewhere(staged.target);
  if (!reason) reason = check_not_write_protected(staged.target);
  if (reason) return file_error{wanted.path, output_failure_text(output_step::replace, *reason, wanted.path)};
  return std::nullopt;
}

// Every file checked before any is made: none held open, protected, or,
// for an emulator's medium, named by a running program (an emulator that
// keeps it in memory). Only the media are looked for: every program's
// command line is read for them, a cost a run without them does not pay.
std::optional<file_error> check_targets(const std::vector<new_file>& files, std::vector<staged_file>& staged) {
  std::vector<std::string> media;
  std::vector<std::size_t> medium_file;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (std::optional<file_error> error = check_target(files[i], staged[i])) return error;
    if (!files[i].emulator_medium) continue;
    media.push_back(files[i].path);
    medium_file.push_back(i);
  }
  std::optional<program_naming> named = media.empty() ? std::nullopt : find_program_naming(media);
  if (!named) return std::nullopt;
  const std::string& path = files[medium_file[named->file]].path;
  return file_error{path, output_failure_text(output_step::replace, named->failure, path)};
}

// The new text, complete and on the disk, in a file of this run's own
// beside the one it replaces.
std::optional<file_error> stage(const new_file& wanted, const name_source& unique, staged_file& staged) {
  auto create = [&](const std::string& name, system_failure& reason) {
    return create_new_file(name, staged.file, reason);
  };
  failure problem = make_under_new_name(staged.target, unique, create, staged.temporary);
  if (!problem) {
    problem = fill(staged.target, staged.file, [&](native_file& file) { return write_all(file, wanted.contents); });
  }
  if (problem) return file_error{wanted.path, output_failure_text(output_step::write, *problem, staged.target)};
  return std::nullopt;
}

failure copy_contents(const std::string& from, native_file& to) {
  int fd = -1;
  if (failure reason = open_regular_file(from, fd)) return reason;
  std::string block(1 << 16, '\0');
  failure result;
  for (long count; !result && (count = read_some(fd, block.data(), block.size())) != 0;) {
    result = count < 0 ? failure(errno_failure(errno))
                       : write_all(to, std::string_view(block.data(), static_cast<std::size_t>(count)));
  }
  close_input(fd);
  return result;
}

// A hard link to the old file; where the disk has none (FAT) or they are
// not allowed, a copy of it with its permissions.
create_result second_name(const std::string& existing, const std::string& name, native_file& file,
                          system_failure& reason) {
  create_result linked = link_new_name(existing, name, file, reason);
  if (linked != create_result::failed) return linked;
  create_result made = create_new_file(name, file, reason);
  if (made != create_result::created) return made;
  failure problem = fill(existing, file, [&](native_file& copy) { return copy_contents(existing, copy); });
  if (!problem) return create_result::created;
  remove_own_file(name, file);
  reason = *problem;
  return create_result::failed;
}

// The old text under a second name beside it, so it can take its place
// again should a later file fail to go in.
std::optional<file_error> keep_old_text(staged_file& staged, const name_source& unique) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(staged.target, error))) return std::nullopt;
  auto keep = [&](const std::string& name, system_failure& reason) {
    return second_name(staged.target, name, staged.backup_file, reason);
  };
  if (failure problem = make_under_new_name(staged.target, unique, keep, staged.backup)) {
    return file_error{staged.path, output_failure_text(output_step::write, *problem, staged.target)};
  }
  return std::nullopt;
}

// The files already put in place get their old text back, or go again
// where there was none. Should that rename fail too, the old text stays
// under its second name rather than be removed.
void roll_back(std::vector<staged_file>& staged) {
  for (staged_file& file : staged) {
    if (!file.renamed) continue;
    if (file.backup.empty()) {
      remove_own_file(file.target, file.file);
    } else {
      rename_over(file.backup, file.target);
      file.backup.clear();
    }
  }
}

std::optional<file_error> put_in_place(std::vector<staged_file>& staged) {
  for (staged_file& file : staged) {
    failure reason =
        file.kept_copy ? rename_new(file.temporary, file.target) : rename_over(file.temporary, file.target);
    if (reason) {
      roll_back(staged);
      output_step step = file.kept_copy ? output_step::write : output_step::replace;
      return file_error{file.path, output_failure_text(step, *reason, file.target)};
    }
    file.renamed = true;
  }
  return std::nullopt;
}

// What this run made and no longer needs: new files that did not go in,
// and second names of old ones.
void clean_up(const std::vector<staged_file>& staged) {
  for (const staged_file& file : staged) {
    if (!file.renamed && !file.temporary.empty()) remove_own_file(file.temporary, file.file);
    if (!file.backup.empty()) remove_own_file(file.backup, file.backup_file);
  }
}

failure flush_folders(const std::vector<staged_file>& staged) {
  std::set<std::string> folders;
  for (const staged_file& file : staged) folders.insert(folder_of(file.target));
  for (const std::string& folder : folders) {
    if (failure reason = flush_folder(folder)) return reason;
  }
  return std::nullopt;
}

std::string file_name_of(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// What went wrong in the user's terms, then the system's own words where
// they tell more: the folder the file lives in is what the user can go and
// check. The rename is refused for the file itself as much as for its
// folder: on Windows a read-only file gives "access denied" there.
std::string output_failure_text(output_step step, const system_failure& failure, const std::string& path) {
  std::string action = step == output_step::write ? "cannot write: " : "cannot replace: ";
  std::string folder = folder_of(path);
  std::string name = file_name_of(path);
  std::string own_words = " (" + failure.text + ")";
  switch (failure.kind) {
    case failure_kind::not_found:
      return action + "the folder " + folder + " does not exist" + own_words;
    case failure_kind::not_permitted:
      if (step == output_step::replace) {
        return action + name + " is read-only or its folder " + folder + " is not writable" + own_words;
      }
      return action + "the folder " + folder + " is not writable" + own_words;
    case failure_kind::read_only_disk:
      return action + "the folder " + folder + " is on a read-only disk" + own_words;
    case failure_kind::disk_full:
      return action + "the disk is full" + own_words;
    case failure_kind::too_large:
      return action + "the file would be larger than this system allows" + own_words;
    case failure_kind::in_use:
      // Windows words this at length, and it adds nothing.
      return action + name + " is open in another program: close it there";
    case failure_kind::write_protected:
      // On the disk the CoCo's own words: it cannot save there either.
      return action + name + (name.ends_with(".dsk") ? " is write-protected (?WP ERROR): " : " is read-only: ") +
             write_permission_fix(path) + " to let pokeloader replace it";
    case failure_kind::named_by_program:
      return action + failure.text + " has " + name + " on its command line: quit it, or eject it, first";
    case failure_kind::not_a_file:
    case failure_kind::other:
      break;
  }
  return action + failure.text;
}

std::string unique_text() {
  // The random source is asked once: a run names several files, each a
  // new name by the clock and the count of names made so far.
  static const std::uint32_t random = [] {
    try {
      return static_cast<std::uint32_t>(std::random_device{}());
    } catch (const std::exception&) {
      return std::uint32_t{0};  // no random source: the clock will do, as a name taken is retried
    }
  }();
  static std::uint32_t made = 0;
  auto noise = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  noise ^= random + 0x9E3779B9u * ++made;
  char text[32];
  std::snprintf(text, sizeof text, "%lu-%08x", process_id(), static_cast<unsigned>(noise));
  return text;
}

replace_result replace_files(const std::vector<new_file>& files, const name_source& unique) {
  std::vector<staged_file> staged(files.size());
  std::optional<file_error> error = check_targets(files, staged);
  for (std::size_t i = 0; i < files.size() && !error; ++i) error = stage(files[i], unique, staged[i]);
  // The last file to go in needs no way back: nothing after it can fail.
  for (std::size_t i = 0; i + 1 < files.size() && !error; ++i) error = keep_old_text(staged[i], unique);
  if (!error) error = put_in_place(staged);
  clean_up(staged);
  if (error) return {error, std::nullopt};
  // The new files are in place: whatever follows cannot make this a failure.
  if (failure reason = flush_folders(staged)) {
    return {std::nullopt, "the new loader is in place, but a power cut now may lose it: its folder "
                          "was not flushed (" + reason->text + ")"};
  }
  return {};
}

replace_result replace_file(const std::string& path, std::string_view contents, const name_source& unique) {
  return replace_files({{path, std::string(contents)}}, unique);
}
