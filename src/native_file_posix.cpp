// The file operations of native_file.hpp on POSIX systems.
#include "native_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

system_failure failure_of(int error) {
  failure_kind kind = failure_kind::other;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      kind = failure_kind::not_found;
      break;
    case EACCES:
    case EPERM:
      kind = failure_kind::not_permitted;
      break;
    case EROFS:
      kind = failure_kind::read_only_disk;
      break;
    case ENOSPC:
    case EDQUOT:
      kind = failure_kind::disk_full;
      break;
    case EFBIG:
      kind = failure_kind::too_large;
      break;
    case EBUSY:
    case ETXTBSY:
      kind = failure_kind::in_use;
      break;
  }
  return {kind, std::strerror(error)};
}

// What a non-regular file is, in words a user knows.
system_failure refusal_for(mode_t mode) {
  const char* kind = S_ISDIR(mode)                       ? "a folder"
                     : S_ISFIFO(mode)                    ? "a FIFO (named pipe)"
                     : S_ISSOCK(mode)                    ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode)    ? "a device"
                                                         : "not a regular file";
  return {failure_kind::not_a_file, std::string("it is ") + kind + ", not a file"};
}

int fd_of(const native_file& file) { return static_cast<int>(file.handle); }

}  // namespace

failure open_regular_file(const std::string& path, int& fd) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
  // writer for ever. On a regular file it changes nothing.
  fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // EWOULDBLOCK: another program (another run checking whether the file
  // is open) holds a lease on it, which it gives up at once when asked.
  // Only a regular file takes a lease, so this open cannot meet a FIFO.
  if (fd < 0 && errno == EWOULDBLOCK) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    int error = errno;
    struct stat status;
    if (error == ENXIO && stat(path.c_str(), &status) == 0) return refusal_for(status.st_mode);
    return failure_of(error);
  }
  struct stat status;
  failure refusal;
  if (fstat(fd, &status) != 0) {
    refusal = failure_of(errno);
  } else if (!S_ISREG(status.st_mode)) {
    refusal = refusal_for(status.st_mode);
  }
  if (refusal) {
    close(fd);
    fd = -1;
  }
  return refusal;
}

long read_some(int fd, char* buffer, std::size_t size) {
  ssize_t count;
  do {
    count = read(fd, buffer, size);
  } while (count < 0 && errno == EINTR);
  return static_cast<long>(count);
}

system_failure errno_failure(int error) { return failure_of(error); }

std::uint64_t size_of_open_file(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

void close_input(int fd) { close(fd); }

create_result create_new_file(const std::string& path, native_file& file, system_failure& reason) {
  // O_EXCL refuses any name that exists, a link or a FIFO included, so the
  // run never writes into anything but a file it has just made.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return create_result::name_taken;
    reason = failure_of(errno);
    return create_result::failed;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    reason = failure_of(errno);
    close(fd);
    unlink(path.c_str());  // made a moment ago by this very call
    return create_result::failed;
  }
  file = {fd, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return create_result::created;
}

create_result link_new_name(const std::string& existing, const std::string& path, native_file& file,
                            system_failure& reason) {
  // link never follows or replaces anything at path: a name taken is EEXIST.
  if (link(existing.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) return create_result::name_taken;
    reason = failure_of(errno);
    return create_result::failed;
  }
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) {
    reason = failure_of(errno);
    unlink(path.c_str());  // made a moment ago by this very call
    return create_result::failed;
  }
  file = {-1, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return create_result::created;
}

failure write_all(native_file& file, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd_of(file), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return failure_of(written < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

failure copy_permissions(const std::string& model, native_file& file) {
  struct stat status;
  if (stat(model.c_str(), &status) != 0) {
    return errno == ENOENT ? std::nullopt : failure(failure_of(errno));
  }
  if (fchmod(fd_of(file), status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != 0) {
    return failure_of(errno);
  }
  return std::nullopt;
}

failure flush_and_close(native_file& file) {
  failure result;
  if (fsync(fd_of(file)) != 0) result = failure_of(errno);
  // Not retried on EINTR: on Linux the descriptor is gone either way.
  if (close(fd_of(file)) != 0 && !result) result = failure_of(errno);
  file.handle = -1;
  return result;
}

void close_quietly(native_file& file) {
  if (file.handle >= 0) close(fd_of(file));
  file.handle = -1;
}

failure check_not_open_elsewhere(const std::string& path) {
#ifdef F_SETLEASE
  // A write lease is granted only while no other descriptor of the file is
  // open, in any process: asking for one answers the question in one call.
  // It is a check, not a lock: the lease is dropped at once, and a program
  // may still open the file a moment later.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;  // no file, or one the replacing reports on its own
  // Another program opening the file meanwhile breaks the lease, which
  // sends this one SIGIO: ignored for that moment, it cannot end the run.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGIO, &ignore, &previous);
  int leased = fcntl(fd, F_SETLEASE, F_WRLCK);
  int error = errno;
  if (leased == 0) fcntl(fd, F_SETLEASE, F_UNLCK);
  sigaction(SIGIO, &previous, nullptr);
  close(fd);
  // EINVAL, ENOLCK, EACCES: leases unsupported there, or not for a file
  // of another owner; the run goes on as it would without the check.
  if (leased != 0 && error == EAGAIN) return system_failure{failure_kind::in_use, std::strerror(error)};
#else
  (void)path;
#endif
  return std::nullopt;
}

failure check_not_write_protected(const std::string& path) {
  struct stat status;
  // Through links: what is replaced is the file they lead to.
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if ((status.st_mode & S_IWUSR) != 0) return std::nullopt;
  return system_failure{failure_kind::write_protected, "its owner may not write it"};
}

std::string write_permission_fix(const std::string& path) { return "chmod u+w " + path; }

#ifdef __linux__
namespace {

// A file of /proc whole, or nothing when it cannot be read: the program
// may have ended meanwhile, or belong to somebody else. A read that does
// not fill the block is the file's end there: the scan of every program
// takes one read each.
std::optional<std::string> proc_file(int proc, const std::string& path) {
  int fd = openat(proc, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text(std::in_place);
  char block[4096];
  for (ssize_t count = sizeof block; count == static_cast<ssize_t>(sizeof block);) {
    count = read(fd, block, sizeof block);
    if (count < 0 && errno == EINTR) {
      count = sizeof block;
    } else if (count < 0) {
      text.reset();
    } else {
      text->append(block, static_cast<std::size_t>(count));
    }
  }
  close(fd);
  return text;
}

// "<process>/<what>", for a call relative to /proc.
std::string proc_path(pid_t process, const char* what) { return std::to_string(process) + "/" + what; }

// This run and the programs that started it, up to the first process.
std::vector<pid_t> this_run_and_its_starters(int proc) {
  std::vector<pid_t> chain{getpid()};
  for (pid_t parent = getppid(); parent > 1 && chain.size() < 256;) {
    chain.push_back(parent);
    // "<pid> (<name>) <state> <parent> ...", where the name may hold any
    // character: read past its last parenthesis.
    std::optional<std::string> status = proc_file(proc, proc_path(parent, "stat"));
    std::size_t name_end = status ? status->rfind(')') : std::string::npos;
    int next = 0;
    if (name_end == std::string::npos || std::sscanf(status->c_str() + name_end + 1, " %*c %d", &next) != 1) break;
    parent = next;
  }
  return chain;
}

// A file the programs' command lines are searched for: which of the files
// asked about it is, and what it is, so that a path of any spelling that
// leads to it is known, a link of another name too.
struct sought_file {
  std::size_t index;
  dev_t device;
  ino_t inode;
};

std::vector<sought_file> sought_files(const std::vector<std::string>& files) {
  std::vector<sought_file> sought;
  for (std::size_t index = 0; index < files.size(); ++index) {
    struct stat status;
    if (stat(files[index].c_str(), &status) == 0) sought.push_back({index, status.st_dev, status.st_ino});
  }
  return sought;
}

// The file among sought that argument leads to, from the folder the
// program runs in. An option ("-machine") names no file and is not looked
// up; everything else is, whatever its name: the few arguments of a
// program cost a lookup each.
const sought_file* file_named_by(int proc, pid_t process, const std::string& argument,
                                 const std::vector<sought_file>& sought) {
  if (argument.empty() || argument.starts_with('-')) return nullptr;
  std::string path = argument.starts_with('/') ? argument : proc_path(process, "cwd/") + argument;
  struct stat status;
  if (fstatat(proc, path.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  for (const sought_file& file : sought) {
    if (status.st_dev == file.device && status.st_ino == file.inode) return &file;
  }
  return nullptr;
}

// The file a program's command line names, an option's value after its
// '=' too; the program itself (its first word) left out. Each argument
// ends at its 0 byte, and the next starts after it.
const sought_file* file_named_in(int proc, pid_t process, const std::string& command_line,
                                 const std::vector<sought_file>& sought) {
  for (std::size_t at = command_line.find('\0'); at != std::string::npos && at + 1 < command_line.size();) {
    std::size_t end = command_line.find('\0', at + 1);
    std::string argument = command_line.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    at = end;
    const sought_file* file = file_named_by(proc, process, argument, sought);
    std::size_t equals = argument.find('=');
    if (file == nullptr && equals != std::string::npos) {
      file = file_named_by(proc, process, argument.substr(equals + 1), sought);
    }
    if (file != nullptr) return file;
  }
  return nullptr;
}

bool same_user(int proc, pid_t process, uid_t user) {
  struct stat status;
  return fstatat(proc, std::to_string(process).c_str(), &status, 0) == 0 && status.st_uid == user;
}

// The program named, for a message: "xroar (process 4711)".
std::string program_text(int proc, pid_t process) {
  std::string name = proc_file(proc, proc_path(process, "comm")).value_or("a program");
  if (name.ends_with('\n')) name.pop_back();
  return name + " (process " + std::to_string(process) + ")";
}

// The first file of sought another program of this user names, the
// programs that started this run left out.
std::optional<program_naming> naming_in(int proc, DIR* processes, const std::vector<sought_file>& sought) {
  std::optional<std::vector<pid_t>> starters;  // found only once a program names a file
  const pid_t self = getpid();
  const uid_t user = geteuid();
  for (const dirent* entry; (entry = readdir(processes)) != nullptr;) {
    char* end = nullptr;
    long number = std::strtol(entry->d_name, &end, 10);
    auto process = static_cast<pid_t>(number);
    if (*end != '\0' || number <= 0 || process == self) continue;
    std::optional<std::string> command_line = proc_file(proc, proc_path(process, "cmdline"));
    const sought_file* file = command_line ? file_named_in(proc, process, *command_line, sought) : nullptr;
    // Another user's program cannot write the user's files back.
    if (file == nullptr || !same_user(proc, process, user)) continue;
    if (!starters) starters = this_run_and_its_starters(proc);
    if (std::find(starters->begin(), starters->end(), process) != starters->end()) continue;
    return program_naming{file->index, {failure_kind::named_by_program, program_text(proc, process)}};
  }
  return std::nullopt;
}

}  // namespace

// It is a check, not a lock, like the lease: a program started a moment
// later is not kept out, and one given the file through its menus names it
// nowhere.
std::optional<program_naming> find_program_naming(const std::vector<std::string>& files) {
  const std::vector<sought_file> sought = sought_files(files);
  if (sought.empty()) return std::nullopt;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return std::nullopt;
  std::optional<program_naming> found = naming_in(dirfd(processes), processes, sought);
  closedir(processes);
  return found;
}
#else
std::optional<program_naming> find_program_naming(const std::vector<std::string>&) { return std::nullopt; }
#endif

failure rename_over(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return failure_of(errno);
  return std::nullopt;
}

failure rename_new(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
  if (errno != EINVAL && errno != ENOSYS) return failure_of(errno);
#endif
  // A file system that cannot rename without replacing: a second name,
  // made only if new, then the first one given up.
  if (link(from.c_str(), to.c_str()) != 0) return failure_of(errno);
  unlink(from.c_str());
  return std::nullopt;
}

failure flush_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure_of(errno);
  failure result;
  // Some file systems cannot flush a folder and say so; nothing is lost then.
  if (fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) result = failure_of(errno);
  close(fd);
  return result;
}

void remove_own_file(const std::string& path, const native_file& file) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return;
  if (static_cast<std::uint64_t>(status.st_dev) != file.volume ||
      static_cast<std::uint64_t>(status.st_ino) != file.index) {
    return;
  }
  unlink(path.c_str());
}

failure resolve_replace_target(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0;; ++links) {
    struct stat status;
    if (lstat(target.c_str(), &status) != 0) {
      return errno == ENOENT ? std::nullopt : failure(failure_of(errno));
    }
    if (S_ISREG(status.st_mode)) return std::nullopt;
    if (!S_ISLNK(status.st_mode)) return refusal_for(status.st_mode);
    if (links == 40) return failure_of(ELOOP);
    std::string link(static_cast<std::size_t>(status.st_size) + 1, '\0');
    ssize_t size = readlink(target.c_str(), link.data(), link.size());
    if (size < 0) return failure_of(errno);
    link.resize(static_cast<std::size_t>(size));
    target = link.starts_with('/') ? link : folder_of(target) + "/" + link;
  }
}

unsigned long process_id() { return static_cast<unsigned long>(getpid()); }
