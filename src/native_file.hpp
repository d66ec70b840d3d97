// The few file operations pokeloader needs, each done the safe way on its
// platform: M.OUT read only when it is a plain file, new files created only
// under names nobody holds and never through a link, everything flushed to
// disk before it replaces the old loader, and nothing removed that this run
// did not create. A failure comes back as the system's own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why a call failed: what it comes to for the user, and the system's own
// words (or, for a file of the wrong kind, what it is).
enum class failure_kind {
  other,
  not_found,
  not_permitted,
  read_only_disk,
  disk_full,
  too_large,
  in_use,
  not_a_file,
  write_protected,   // the user took away the owner's right to write it
  named_by_program,  // a running program names it on its command line
};
struct system_failure {
  failure_kind kind = failure_kind::other;
  std::string text;
};
// Nothing when the call worked.
using failure = std::optional<system_failure>;

// ---- Reading ----------------------------------------------------------------

// Opens path for reading, following links, only when it ends in a regular
// file: a FIFO, device, socket or folder is refused at once, never waited on.
failure open_regular_file(const std::string& path, int& fd);

// Reads up to size bytes; 0 at the end, -1 on failure with errno set.
long read_some(int fd, char* buffer, std::size_t size);

// How many bytes an open file holds now, to make room for them at once;
// 0 where the system cannot tell.
std::uint64_t size_of_open_file(int fd);
// What a failed read_some comes to, from its errno.
system_failure errno_failure(int error);

void close_input(int fd);

// ---- Writing ----------------------------------------------------------------

// A file this run created: the open handle (fd on POSIX, HANDLE on Windows)
// and which file it is, whatever name it may come to carry.
struct native_file {
  std::intptr_t handle = -1;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
};

enum class create_result { created, name_taken, failed };

// Creates path only if no file, folder or link of that name exists.
create_result create_new_file(const std::string& path, native_file& file, system_failure& reason);

// Gives the file at existing a second name, path, only if no file, folder
// or link of that name exists: a hard link, which file then identifies.
// Fails where the disk has no hard links (FAT) or they are not allowed.
create_result link_new_name(const std::string& existing, const std::string& path, native_file& file,
                            system_failure& reason);

failure write_all(native_file& file, std::string_view bytes);
// Gives file the permission bits of the file at model, when there is one.
failure copy_permissions(const std::string& model, native_file& file);
// Flushes file's bytes to the disk, then closes it, even when that fails.
failure flush_and_close(native_file& file);
void close_quietly(native_file& file);

// An in_use failure when another program holds the file at path open (an
// emulator with the disk or tape mounted, which would go on with the old
// file and later write over the new one); nothing when none does, when
// there is no file, or when the system cannot tell. Asked before this run
// opens the file itself. Windows refuses the rename of a file held open
// by itself.
failure check_not_open_elsewhere(const std::string& path);

// A write_protected failure when the file at path is there and its owner
// may not write it: on POSIX systems its mode's owner write bit clear
// (chmod a-w, as a user protects a disk image and emulators then mount it
// read-only), on Windows its read-only attribute. Nothing when there is no
// such file, or it is no regular file (the replacing says so on its own).
failure check_not_write_protected(const std::string& path);

// How the user gives back the right to write the file at path, in the
// words of this system: "chmod u+w <path>".
std::string write_permission_fix(const std::string& path);

// The first of files that a running program of this user names on its
// command line: an argument that leads, from that program's working
// folder, to the same file. An emulator started on line.dsk keeps the
// whole disk in memory and holds no file open, then writes its copy back
// when it quits, over the new one. Leaves out this run and the programs
// that started it, as a script running pokeloader may name the files
// itself. file is the index into files; failure names the program and its
// process ("xroar (process 4711)"). Nothing where the system cannot tell
// (only Linux shows other programs' command lines).
struct program_naming {
  std::size_t file = 0;
  system_failure failure;
};
std::optional<program_naming> find_program_naming(const std::vector<std::string>& files);

// Puts the file at from in the place of to in one step: at every moment to
// is either the old file or the new one.
failure rename_over(const std::string& from, const std::string& to);

// Puts the file at from under the name to only while nothing holds that
// name: a file that appeared there meanwhile is never replaced.
failure rename_new(const std::string& from, const std::string& to);

// Makes a rename in folder survive a power cut.
failure flush_folder(const std::string& folder);

// Removes path only while it still is the file this run created.
void remove_own_file(const std::string& path, const native_file& file);

// Where a chain of links starting at path ends: path itself when it is no
// link. What is there must be a regular file, or nothing yet.
failure resolve_replace_target(const std::string& path, std::string& target);

// This process's number, which no other running process shares.
unsigned long process_id();

// The folder part of path ("." when it has none), for files made beside it.
inline std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}
