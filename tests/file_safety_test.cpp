// The built pokeloader against what a real system throws at it: each of its
// file-system calls failing in turn (strace's fault injection), kills in the
// middle of a run, runs overlapping in one folder while a reader watches
// line.bas, and a console that stopped listening. Whatever happens, line.bas
// is one complete loader and the exit status tells the truth.
#include "cassette_sound.hpp"
#include "cassette_tape.hpp"
#include "console_width.hpp"
#include "tape_program.hpp"
#include "test_support.hpp"
#include "tool_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool strace_works() {
  return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
}

// strace, in a process namespace of its own where that can be made (as
// root). A run reads the command line of every program there is, to find
// an emulator holding its files: counted by strace's when=, those calls
// would make the same call of a traced run another in the next run each
// time a program starts or ends elsewhere. In a namespace of its own the
// run sees the same few programs every time.
std::string strace() {
  static const std::string command =
      std::system("unshare --pid --fork --mount-proc true >/dev/null 2>&1") == 0
          ? "unshare --pid --fork --mount-proc strace"
          : "strace";
  return command;
}

// One system call of a traced run: its name, which call of that name it
// was (from 1, as strace's when= counts), and its arguments.
struct traced_call {
  std::string name;
  int occurrence;
  std::string arguments;
};

// The calls of a run, with faults already injected as strace's options
// say (" -e inject=link:error=EPERM").
std::vector<traced_call> trace_of(tool_folder& folder, const std::string& arguments = "",
                                  const std::string& injected = "") {
  run_result traced = folder.run_with(strace() + " -o trace.txt" + injected, arguments);
  EXPECT_EQ(traced.status, 0) << traced.err;
  std::vector<traced_call> calls;
  std::map<std::string, int> seen;
  std::istringstream trace(read_file(folder.home.path / "trace.txt"));
  const std::regex call(R"(^([a-z0-9_]+)\((.*)$)");
  for (std::string line; std::getline(trace, line);) {
    std::smatch match;
    if (std::regex_match(line, match, call)) {
      calls.push_back({match[1], ++seen[match[1]], match[2]});
    }
  }
  fs::remove(folder.home.path / "trace.txt");
  return calls;
}

// The first call of that name whose arguments hold part.
traced_call first_call(const std::vector<traced_call>& calls, const std::string& name,
                       const std::string& part) {
  for (const traced_call& call : calls) {
    if (call.name == name && call.arguments.find(part) != std::string::npos) return call;
  }
  ADD_FAILURE() << "no " << name << " call with " << part << " in the trace";
  return {};
}

// Calls that belong to starting and ending the process, not to its files.
bool is_process_call(const std::string& name) {
  static const char* const names[] = {"execve", "brk",  "arch_prctl", "set_tid_address",
                                      "set_robust_list", "rseq", "prlimit64", "mprotect",
                                      "exit_group", "futex", "rt_sigaction", "mmap", "munmap"};
  for (const char* process : names) {
    if (name == process) return true;
  }
  return false;
}

// A file a run may change: what it held before, and what the run must put
// there.
struct watched_file {
  fs::path path;
  std::string old_text;
  std::string new_text;
};

// A watched file's text where it is not there at all, before or after.
const std::string NO_FILE = "(no file)";

void put_text(const fs::path& path, const std::string& text) {
  if (text == NO_FILE) {
    fs::remove(path);
  } else {
    write_file(path, text);
  }
}

std::string text_at(const fs::path& path) { return fs::exists(path) ? read_file(path) : NO_FILE; }

std::vector<watched_file> loader_only(tool_folder& folder, const std::string& new_loader) {
  return {{folder.output, OLD_LOADER, new_loader}};
}

struct injected_run {
  traced_call call;
  run_result result;
};

injected_run run_failing(tool_folder& folder, const traced_call& call, const char* error,
                         const std::vector<watched_file>& files, const std::string& arguments = "") {
  for (const watched_file& file : files) put_text(file.path, file.old_text);
  std::string inject = strace() + " -o /dev/null -e inject=" + call.name + ":error=" + error +
                       ":when=" + std::to_string(call.occurrence);
  return {call, folder.run_with(inject, arguments)};
}

std::string describe(const injected_run& run) {
  return run.call.name + " #" + std::to_string(run.call.occurrence) + " (" +
         run.call.arguments.substr(0, 60) + ") -> " + std::to_string(run.result.status) + ": " +
         run.result.err;
}

// What every run must show, whichever call failed: all the new files, or
// all the old ones, and no file of the run's left behind.
void expect_truthful(tool_folder& folder, const injected_run& run, const std::vector<watched_file>& files) {
  const run_result& result = run.result;
  // Only when removing an old file's second name failed, once every new
  // file is in place, may that name stay behind, holding an old text.
  bool removing_a_name = run.call.arguments.find(".tmp\"") != std::string::npos &&
                         (run.call.name == "unlink" || run.call.name == "newfstatat");
  for (const auto& entry : fs::directory_iterator(folder.as11)) {
    if (entry.path().extension() != ".tmp") continue;
    EXPECT_TRUE(removing_a_name && result.status == 0) << entry.path().filename() << " after " << describe(run);
    bool an_old_text = false;
    for (const watched_file& file : files) an_old_text = an_old_text || read_file(entry.path()) == file.old_text;
    EXPECT_TRUE(an_old_text) << entry.path().filename() << " after " << describe(run);
  }
  for (const watched_file& file : files) {
    // Compared whole, not shown: a disk is 161280 bytes.
    EXPECT_TRUE(text_at(file.path) == (result.status == 0 ? file.new_text : file.old_text))
        << file.path.filename() << (result.status == 0 ? " is not the new one" : " is not the old one") << " after "
        << describe(run);
  }
  if (result.status == 0) {
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.rfind("pokeloader: warning: ", 0), 0u) << describe(run);
    }
  } else {
    EXPECT_EQ(result.status, 1) << describe(run);
    EXPECT_EQ(result.err.rfind("pokeloader: ", 0), 0u) << describe(run);
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << describe(run);
  }
}

}  // namespace

TEST(FaultInjection, EveryFailingFileSystemCallIsReportedAndKeepsTheOldLoader) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  const std::string new_loader = read_file(fs::path(EXAMPLES_DIR) / "line.bas");
  write_file(folder.output, OLD_LOADER);
  std::vector<traced_call> calls = trace_of(folder);

  std::vector<injected_run> runs;
  for (const traced_call& call : calls) {
    if (is_process_call(call.name)) continue;
    runs.push_back(run_failing(folder, call, "EIO", loader_only(folder, new_loader)));
    expect_truthful(folder, runs.back(), loader_only(folder, new_loader));
  }
  // The calls that make the loader must each stop the run when they fail;
  // only flushing the folder, after the rename, is a warning.
  auto result_of = [&](const std::string& name, const std::string& part) -> run_result {
    traced_call wanted = first_call(calls, name, part);
    for (const injected_run& run : runs) {
      if (run.call.name == wanted.name && run.call.occurrence == wanted.occurrence) return run.result;
    }
    return {};
  };
  const std::string at = "pokeloader: c:/coco/as11/";
  EXPECT_EQ(result_of("openat", "M.OUT").err, "pokeloader: " + folder.home.path.string() +
                                                  "/c:/coco/as11/M.OUT: cannot open: Input/output error\n");
  EXPECT_EQ(result_of("read", "S0").err,
            at + "M.OUT: cannot read: Input/output error: copy M.OUT to a sound disk, or assemble again\n");
  // The old line.bas is read for the user's lines after 2050.
  const std::string unread = at + "line.bas: cannot read it to keep your lines after 2050: Input/output error\n";
  EXPECT_EQ(result_of("openat", "line.bas\", O_RDONLY").err, unread);
  EXPECT_EQ(result_of("read", "NEW").err, unread);
  EXPECT_EQ(result_of("openat", ".tmp").err, at + "line.bas: cannot write: Input/output error\n");
  EXPECT_EQ(result_of("write", "NEW").err, at + "line.bas: cannot write: Input/output error\n");
  EXPECT_EQ(result_of("rename", ".tmp").err, at + "line.bas: cannot replace: Input/output error\n");
  // The new file looked at once made: its failure says why as well.
  EXPECT_EQ(result_of("newfstatat", "st_size=0,").err, at + "line.bas: cannot write: Input/output error\n");
  std::vector<const injected_run*> fsyncs;
  for (const injected_run& run : runs) {
    if (run.call.name == "fsync") fsyncs.push_back(&run);
  }
  ASSERT_EQ(fsyncs.size(), 2u) << "the new file, then its folder";
  EXPECT_EQ(fsyncs[0]->result.err, at + "line.bas: cannot write: Input/output error\n");
  EXPECT_EQ(fsyncs[1]->result.status, 0);
  EXPECT_EQ(fsyncs[1]->result.err,
            "pokeloader: warning: c:/coco/as11/line.bas: the new loader is in place, but a power "
            "cut now may lose it: its folder was not flushed (Input/output error)\n");
  expect_fits(fsyncs[1]->result.err.substr(0, fsyncs[1]->result.err.size() - 1), "folder flush");
  // Opening the folder, on the way to its flush, failing is the same warning.
  EXPECT_EQ(result_of("openat", "as11\", O_RDONLY|O_CLOEXEC|O_DIRECTORY").status, 0);
  EXPECT_EQ(result_of("openat", "as11\", O_RDONLY|O_CLOEXEC|O_DIRECTORY").err,
            "pokeloader: warning: c:/coco/as11/line.bas: the new loader is in place, but a power "
            "cut now may lose it: its folder was not flushed (Input/output error)\n");

  // The folder's flush failing for want of room or on a disk made read-only
  // meanwhile is worth a warning; a file system that cannot flush a folder
  // at all loses nothing by it.
  struct folder_flush {
    const char* error;
    std::string err;
  };
  const folder_flush flushes[] = {
      {"ENOSPC", "pokeloader: warning: c:/coco/as11/line.bas: the new loader is in place, but a power cut now may "
                 "lose it: its folder was not flushed (No space left on device)\n"},
      {"EROFS", "pokeloader: warning: c:/coco/as11/line.bas: the new loader is in place, but a power cut now may "
                "lose it: its folder was not flushed (Read-only file system)\n"},
      {"EINVAL", ""},
      {"EOPNOTSUPP", ""},  // ENOTSUP on Linux
  };
  for (const folder_flush& flush : flushes) {
    injected_run run = run_failing(folder, fsyncs[1]->call, flush.error, loader_only(folder, new_loader));
    EXPECT_EQ(run.result.status, 0) << flush.error;
    EXPECT_EQ(run.result.err, flush.err) << flush.error;
    EXPECT_EQ(read_file(folder.output), new_loader) << flush.error;
  }

  // A write interrupted by a signal before it wrote anything is made again.
  injected_run interrupted = run_failing(folder, {"write", 1, ""}, "EINTR", loader_only(folder, new_loader));
  EXPECT_EQ(interrupted.result.status, 0) << describe(interrupted);
  EXPECT_EQ(interrupted.result.err, "");
  EXPECT_EQ(read_file(folder.output), new_loader);

  // A full disk, and a file too large for the process's limit.
  for (const char* error : {"ENOSPC", "EFBIG"}) {
    injected_run full = run_failing(folder, {"write", 1, ""}, error, loader_only(folder, new_loader));
    expect_truthful(folder, full, loader_only(folder, new_loader));
    EXPECT_EQ(full.result.status, 1) << error;
  }
}

namespace {

// The tape of an earlier run, of another program: pokeloader's own, so
// that a run writes over it.
const std::string OLD_TAPE = cas_image(tape_of(tape_program({0x39}, "", basic_dialect::extended)));
const std::string OLD_SOUND = wav_sound(tape_of(tape_program({0x39}, "", basic_dialect::extended)));
// A user's disk: the example with 2060 EXEC 14252 saved on the CoCo as
// LINE.BAS, with DONE.BAS beside it.
const std::string OLD_DISK = read_file(fs::path(TEST_DATA_DIR) / "basic" / "user-disk-before.dsk");
// Every file a run writes.
const char ALL_FILES[] = "--cas --wav --dsk";

// The bundled example's four files in folder, with the user's lines after
// 2050: the old texts planted, and the new ones taken from a run of its own
// in another folder.
std::vector<watched_file> tape_files(tool_folder& folder) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input, fs::copy_options::overwrite_existing);
  const std::string old_loader = read_file(fs::path(EXAMPLES_DIR) / "line.bas") + "2060 EXEC 14252\r\n";
  tool_folder clean;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", clean.input);
  write_file(clean.output, old_loader);
  write_file(clean.dsk, OLD_DISK);
  EXPECT_EQ(clean.run(ALL_FILES).status, 0);
  std::vector<watched_file> files = {{folder.output, old_loader, read_file(clean.output)},
                                     {folder.cas, OLD_TAPE, read_file(clean.cas)},
                                     {folder.wav, OLD_SOUND, read_file(clean.wav)},
                                     {folder.dsk, OLD_DISK, read_file(clean.dsk)}};
  for (const watched_file& file : files) put_text(file.path, file.old_text);
  return files;
}

void remove_temporaries(tool_folder& folder) {
  for (const auto& entry : fs::directory_iterator(folder.as11)) {
    if (entry.path().extension() == ".tmp") fs::remove(entry.path());
  }
}

}  // namespace

TEST(FaultInjection, EveryFailingCallOfARunWithEveryFileKeepsAllOldFilesOrPutsInAllNew) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  tool_folder folder;
  std::vector<watched_file> files = tape_files(folder);
  std::vector<traced_call> calls = trace_of(folder, ALL_FILES);
  std::map<std::string, run_result> results;  // by "<call> #<occurrence>"
  for (const traced_call& call : calls) {
    if (is_process_call(call.name)) continue;
    injected_run run = run_failing(folder, call, "EIO", files, ALL_FILES);
    expect_truthful(folder, run, files);
    results[call.name + " #" + std::to_string(call.occurrence)] = run.result;
    remove_temporaries(folder);
  }
  // line.bas is in place when line.cas or line.wav cannot follow it: it
  // gets its old text back.
  const std::string at = "pokeloader: c:/coco/as11/";
  EXPECT_EQ(results["rename #2"].err, at + "line.cas: cannot replace: Input/output error\n");
  EXPECT_EQ(results["rename #3"].err, at + "line.wav: cannot replace: Input/output error\n");
  EXPECT_EQ(results["rename #4"].err, at + "line.dsk: cannot replace: Input/output error\n");
  // Where the disk has no hard links, the old text is copied aside instead.
  EXPECT_EQ(results["link #1"].status, 0);
  EXPECT_EQ(results["link #2"].status, 0);
  EXPECT_EQ(results["link #3"].status, 0);
}

namespace {

// A run taking back the lines of coco-edited.dsk: line.bas, line.dsk and
// line.bas.bak (there from an earlier take-back) change, the new texts
// taken from a run of its own in another folder.
std::vector<watched_file> take_back_files(tool_folder& folder) {
  const std::string old_loader = read_file(fs::path(EXAMPLES_DIR) / "line.bas") + "2060 EXEC 14252\r\n";
  const std::string coco_disk = read_file(fs::path(TEST_DATA_DIR) / "basic" / "coco-edited.dsk");
  const fs::path backup = folder.as11 / "line.bas.bak";
  const fs::path second_backup = folder.as11 / "line.bas.1.bak";
  tool_folder clean;
  for (tool_folder* each : {&folder, &clean}) {
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", each->input, fs::copy_options::overwrite_existing);
    write_file(each->output, old_loader);
    write_file(each->dsk, coco_disk);
  }
  EXPECT_EQ(clean.run("--take-back").status, 0);
  std::vector<watched_file> files = {{folder.output, old_loader, read_file(clean.output)},
                                     {folder.dsk, coco_disk, read_file(clean.dsk)},
                                     {backup, "old backup\n", "old backup\n"},
                                     {second_backup, NO_FILE, read_file(clean.as11 / "line.bas.bak")}};
  for (const watched_file& file : files) put_text(file.path, file.old_text);
  return files;
}

}  // namespace

TEST(FaultInjection, EveryFailingCallOfATakeBackKeepsAllOldFilesOrPutsInAllNew) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  tool_folder folder;
  std::vector<watched_file> files = take_back_files(folder);
  std::vector<traced_call> calls = trace_of(folder, "--take-back");
  std::map<std::string, run_result> results;  // by "<call> #<occurrence>"
  for (const traced_call& call : calls) {
    if (is_process_call(call.name)) continue;
    injected_run run = run_failing(folder, call, "EIO", files, "--take-back");
    expect_truthful(folder, run, files);
    results[call.name + " #" + std::to_string(call.occurrence)] = run.result;
    remove_temporaries(folder);
  }
  // The disk is read whole before anything is written.
  const traced_call read_disk = first_call(calls, "openat", "line.dsk\", O_RDONLY");
  EXPECT_EQ(results[read_disk.name + " #" + std::to_string(read_disk.occurrence)].err,
            "pokeloader: c:/coco/as11/line.dsk: cannot read it to save LINE.BAS into it: Input/output error\n");
  // An earlier line.bas.bak is never replaced: the old line.bas goes in
  // first, as line.bas.1.bak; when the last file cannot go in, it goes again.
  EXPECT_EQ(results["renameat2 #1"].err, "pokeloader: c:/coco/as11/line.bas.1.bak: cannot write: Input/output error\n");
  EXPECT_EQ(results["rename #2"].err, "pokeloader: c:/coco/as11/line.dsk: cannot replace: Input/output error\n");
}

namespace {

// A tape run that must fail, after arrange (shell commands run in the
// home) and under wrapper: one message, and every file as it was.
struct tape_failure {
  const char* what;
  const char* arrange;
  std::string wrapper;
  const char* message;  // after "pokeloader: c:/coco/as11/"
};

void expect_nothing_changed(const tape_failure& c) {
  tool_folder folder;
  std::vector<watched_file> files = tape_files(folder);
  ASSERT_EQ(run_in(folder.home.path, c.arrange[0] ? c.arrange : "true").status, 0) << c.what;
  run_result result = folder.run_with(c.wrapper, ALL_FILES);
  run_in(folder.home.path, "chattr -i c:/coco/as11/line.cas 2>/dev/null");
  EXPECT_EQ(result.status, 1) << c.what;
  EXPECT_EQ(result.err, std::string("pokeloader: c:/coco/as11/") + c.message + "\n") << c.what;
  for (const watched_file& file : files) {
    if (fs::is_directory(file.path)) continue;
    EXPECT_TRUE(read_file(file.path) == file.old_text) << c.what << ": " << file.path.filename() << " changed";
  }
  EXPECT_FALSE(folder.temporary_left()) << c.what;
}

bool chattr_works() {
  tool_folder probe;
  write_file(probe.output, "x");
  return run_in(probe.home.path, "chattr +i c:/coco/as11/line.bas && chattr -i c:/coco/as11/line.bas").status == 0;
}

const char IMMUTABLE_CAS[] =
    "line.cas: cannot replace: line.cas is read-only or its folder c:/coco/as11 is not writable "
    "(Operation not permitted)";

}  // namespace

TEST(FileSafety, TheTapeAndDiskFilesAndTheLoaderChangeTogetherOrNotAtAll) {
  expect_nothing_changed({"a folder named line.wav", "rm c:/coco/as11/line.wav && mkdir c:/coco/as11/line.wav", "",
                          "line.wav: cannot replace: it is a folder, not a file"});
  expect_nothing_changed({"a folder named line.dsk", "rm c:/coco/as11/line.dsk && mkdir c:/coco/as11/line.dsk", "",
                          "line.dsk: cannot replace: it is a folder, not a file"});
  // line.bas is in place when line.cas cannot follow: it gets its old text back.
  if (!chattr_works()) GTEST_SKIP() << "chattr +i needs root and a file system that knows it";
  expect_nothing_changed({"an immutable line.cas", "chattr +i c:/coco/as11/line.cas", "", IMMUTABLE_CAS});
}

TEST(FaultInjection, TheTapeAndDiskFilesAndTheLoaderChangeTogetherWhenTheDiskFails) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  tool_folder traced;
  tape_files(traced);
  std::vector<traced_call> calls = trace_of(traced, ALL_FILES);
  traced_call sound = first_call(calls, "write", "RIFF");
  traced_call second = first_call(calls, "openat", "line.cas.");
  traced_call disk = first_call(calls, "openat", "line.dsk.");
  expect_nothing_changed({"a full disk", "",
                          strace() + " -o /dev/null -e inject=write:error=ENOSPC:when=" + std::to_string(sound.occurrence),
                          "line.wav: cannot write: the disk is full (No space left on device)"});
  expect_nothing_changed({"a failure after the first temporary file is written", "",
                          strace() + " -o /dev/null -e inject=openat:error=EIO:when=" + std::to_string(second.occurrence),
                          "line.cas: cannot write: Input/output error"});
  expect_nothing_changed({"a failure after the other temporary files are written", "",
                          strace() + " -o /dev/null -e inject=openat:error=EIO:when=" + std::to_string(disk.occurrence),
                          "line.dsk: cannot write: Input/output error"});
  if (!chattr_works()) GTEST_SKIP() << "chattr +i needs root and a file system that knows it";
  expect_nothing_changed({"an immutable line.cas on a disk without hard links", "chattr +i c:/coco/as11/line.cas",
                          strace() + " -o /dev/null -e inject=link:error=EPERM", IMMUTABLE_CAS});
}

namespace {

// The calls after the first of that name whose arguments hold part.
traced_call call_after(const std::vector<traced_call>& calls, const std::string& after, const std::string& name,
                       const std::string& part) {
  bool passed = false;
  for (const traced_call& call : calls) {
    if (passed && call.name == name && call.arguments.find(part) != std::string::npos) return call;
    passed = passed || call.name == after;
  }
  ADD_FAILURE() << "no " << name << " call with " << part << " after " << after;
  return {};
}

std::string inject(const traced_call& call, const char* error) {
  return " -e inject=" + call.name + ":error=" + error + ":when=" + std::to_string(call.occurrence);
}

// What a run over the bundled example with --cas leaves, when faults are
// injected as strace's options say.
struct leftovers {
  run_result result;
  std::string line_bas;  // "(none)" when there is none
  std::string line_cas;
  std::vector<std::string> temporaries;  // what each holds
};

leftovers run_injected(bool old_loader, const std::string& injected) {
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  if (old_loader) write_file(folder.output, OLD_LOADER);
  write_file(folder.cas, OLD_TAPE);
  leftovers left{folder.run_with(strace() + " -o /dev/null" + injected, "--cas"), "(none)", read_file(folder.cas), {}};
  if (fs::exists(folder.output)) left.line_bas = read_file(folder.output);
  for (const auto& entry : fs::directory_iterator(folder.as11)) {
    if (entry.path().extension() == ".tmp") left.temporaries.push_back(read_file(entry.path()));
  }
  return left;
}

}  // namespace

TEST(FaultInjection, TheOldTextCopiedAsideWhereLinksFailIsCopiedWholeOrTheRunStops) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  // Where the disk has no hard links, the old line.bas is copied aside
  // before line.cas goes in: opened, read and written to a new file of the
  // run's own. A copy that fails in any way stops the run, every file as it
  // was and the half-made copy removed, with the cause named.
  const std::string no_links = " -e inject=link:error=EPERM";
  tool_folder traced;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", traced.input);
  write_file(traced.output, OLD_LOADER);
  write_file(traced.cas, OLD_TAPE);
  const std::vector<traced_call> calls = trace_of(traced, "--cas", no_links);
  const traced_call open_old = call_after(calls, "link", "openat", "line.bas\", O_RDONLY");
  const traced_call read_old = call_after(calls, "link", "read", "10 DATA 1");
  const traced_call write_copy = call_after(calls, "link", "write", "10 DATA 1");
  const traced_call create_copy = call_after(calls, "link", "openat", "O_CREAT");
  const std::string at = "pokeloader: c:/coco/as11/line.bas: ";
  struct copy_case {
    const char* what;
    std::string injected;
    std::string err;
  };
  const std::vector<copy_case> cases = {
      {"the old file does not open", inject(open_old, "EIO"), at + "cannot write: Input/output error\n"},
      {"a read fails", inject(read_old, "EIO"), at + "cannot write: Input/output error\n"},
      {"the disk fills", inject(write_copy, "ENOSPC"), at + "cannot write: the disk is full (No space left on device)\n"},
      {"no copy can be made",  inject(create_copy, "EACCES"),
       at + "cannot write: the folder c:/coco/as11 is not writable (Permission denied)\n"},
  };
  for (const copy_case& c : cases) {
    leftovers left = run_injected(true, no_links + c.injected);
    EXPECT_EQ(left.result.status, 1) << c.what;
    EXPECT_EQ(left.result.err, c.err) << c.what;
    EXPECT_EQ(left.line_bas, OLD_LOADER) << c.what;
    EXPECT_EQ(left.line_cas, OLD_TAPE) << c.what;
    EXPECT_TRUE(left.temporaries.empty()) << c.what;
  }
  // A name someone took meanwhile is passed over for another.
  leftovers taken = run_injected(true, no_links + inject(create_copy, "EEXIST"));
  EXPECT_EQ(taken.result.status, 0) << taken.result.err;
  EXPECT_EQ(taken.line_bas, read_file(fs::path(EXAMPLES_DIR) / "line.bas"));
  EXPECT_NE(taken.line_cas, OLD_TAPE);
  EXPECT_TRUE(taken.temporaries.empty());
}

TEST(FaultInjection, WhenALaterFileCannotGoInTheFilesAlreadyInPlaceGoBack) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  // line.bas goes in first, then line.cas is refused its rename.
  const std::string at = "pokeloader: c:/coco/as11/line.cas: cannot replace: Input/output error\n";
  // A first line.bas is removed again: there was none.
  leftovers first = run_injected(false, " -e inject=rename:error=EIO:when=2");
  EXPECT_EQ(first.result.status, 1);
  EXPECT_EQ(first.result.err, at);
  EXPECT_EQ(first.line_bas, "(none)");
  EXPECT_EQ(first.line_cas, OLD_TAPE);
  EXPECT_TRUE(first.temporaries.empty());
  // An old line.bas gets its text back by renaming its second name over it;
  // should that rename fail too, the old text stays under its second name.
  leftovers back = run_injected(true, " -e inject=rename:error=EIO:when=2");
  EXPECT_EQ(back.result.err, at);
  EXPECT_EQ(back.line_bas, OLD_LOADER);
  EXPECT_TRUE(back.temporaries.empty());
  leftovers stuck = run_injected(true, " -e inject=rename:error=EIO:when=2+");
  EXPECT_EQ(stuck.result.status, 1);
  EXPECT_EQ(stuck.result.err, at);
  EXPECT_EQ(stuck.line_cas, OLD_TAPE);
  EXPECT_EQ(stuck.temporaries, std::vector<std::string>{OLD_LOADER});
}

TEST(FaultInjection, NoLoopOutlastsAFailingCall) {
  // A program that ends between the open and the read of its command line
  // (ESRCH), a write that fails, and one interrupted: each ends its loop,
  // the run going on, stopping, or trying again.
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  const std::string new_loader = read_file(fs::path(EXAMPLES_DIR) / "line.bas");
  ASSERT_EQ(folder.run("--dsk").status, 0);
  std::vector<traced_call> calls = trace_of(folder, "--dsk");
  // From that call on ("+"), every call of its name fails alike.
  auto failing = [&](const traced_call& call, const char* error, const char* from_on = "") {
    write_file(folder.output, OLD_LOADER);
    return folder.run_with("timeout 60 " + strace() + " -o /dev/null -e inject=" + call.name + ":error=" + error +
                               ":when=" + std::to_string(call.occurrence) + from_on,
                           "--dsk");
  };
  auto opened = std::find_if(calls.begin(), calls.end(), [](const traced_call& call) {
    return call.name == "openat" && call.arguments.find("/cmdline") != std::string::npos;
  });
  ASSERT_NE(opened, calls.end()) << "no command line read";
  auto read = std::find_if(opened, calls.end(), [](const traced_call& call) { return call.name == "read"; });
  ASSERT_NE(read, calls.end());
  run_result ended = failing(*read, "ESRCH", "+");
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(read_file(folder.output), new_loader);
  const traced_call write = first_call(calls, "write", "NEW");
  run_result full = failing(write, "ENOSPC");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "pokeloader: c:/coco/as11/line.bas: cannot write: the disk is full (No space left on device)\n");
  EXPECT_EQ(read_file(folder.output), OLD_LOADER);
  run_result interrupted = failing(write, "EINTR");
  EXPECT_EQ(interrupted.status, 0) << interrupted.err;
  EXPECT_EQ(read_file(folder.output), new_loader);
}

TEST(FaultInjection, OutputMessagesNameTheLoaderAndWhatToCheck) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  write_file(folder.output, OLD_LOADER);
  std::vector<traced_call> calls = trace_of(folder);
  struct output_case {
    traced_call call;
    const char* error;
    const char* message;
  };
  const traced_call create = first_call(calls, "openat", ".tmp");
  const traced_call write = first_call(calls, "write", "NEW");
  const traced_call rename = first_call(calls, "rename", ".tmp");
  const std::vector<output_case> cases = {
      {create, "EACCES", "cannot write: the folder c:/coco/as11 is not writable (Permission denied)"},
      {create, "EROFS", "cannot write: the folder c:/coco/as11 is on a read-only disk (Read-only file system)"},
      {create, "ENOSPC", "cannot write: the disk is full (No space left on device)"},
      {write, "ENOSPC", "cannot write: the disk is full (No space left on device)"},
      {write, "EDQUOT", "cannot write: the disk is full (Disk quota exceeded)"},
      {write, "EFBIG", "cannot write: the file would be larger than this system allows (File too large)"},
      {rename, "EACCES",
       "cannot replace: line.bas is read-only or its folder c:/coco/as11 is not writable (Permission denied)"},
      {rename, "EPERM",
       "cannot replace: line.bas is read-only or its folder c:/coco/as11 is not writable (Operation not "
       "permitted)"},
      {rename, "EBUSY", "cannot replace: line.bas is open in another program: close it there"},
  };
  for (const output_case& c : cases) {
    const std::string new_loader = read_file(fs::path(EXAMPLES_DIR) / "line.bas");
    injected_run run = run_failing(folder, c.call, c.error, loader_only(folder, new_loader));
    EXPECT_EQ(run.result.err, std::string("pokeloader: c:/coco/as11/line.bas: ") + c.message + "\n")
        << describe(run);
    expect_fits(std::string("pokeloader: c:/coco/as11/line.bas: ") + c.message, c.error);
    expect_truthful(folder, run, loader_only(folder, new_loader));
  }
}

TEST(FaultInjection, AKillInTheMiddleLeavesTheOldLoaderWhole) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  for (const char* call : {"write", "fsync", "close", "rename"}) {
    write_file(folder.output, OLD_LOADER);
    run_result killed = folder.run_with(strace() + " -o /dev/null -e inject=" + call +
                                        ":signal=KILL:when=1");
    EXPECT_NE(killed.status, 0) << call;
    EXPECT_EQ(read_file(folder.output), OLD_LOADER) << call;
    // A kill -9 may leave the run's own "line.bas.<unique>.tmp" behind, never more.
    EXPECT_LE(temporaries_in(folder.as11), 1) << call;
    for (const auto& entry : fs::directory_iterator(folder.as11)) {
      if (entry.path().extension() == ".tmp") fs::remove(entry.path());
    }
  }
}

TEST(FaultInjection, ARunKilledWhileAnotherRenamesCannotEmptyTheLoader) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  // The first run waits a second before its rename; meanwhile a second run
  // is killed in its first write. The first must still put a whole loader
  // in place and say so.
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  write_file(folder.output, OLD_LOADER);
  const std::string tool = "'" POKELOADER_BINARY "'";
  run_result result = run_in(
      folder.home.path,
      "{ (strace -o /dev/null -e inject=rename:delay_enter=1000000 " + tool + "; echo $? >slow.txt) & "
      "sleep 0.4; strace -o /dev/null -e inject=write:signal=KILL:when=1 " + tool + "; wait; }");
  EXPECT_NE(result.err.find("Killed"), std::string::npos) << "the second run was not killed";
  EXPECT_EQ(read_file(folder.home.path / "slow.txt"), "0\n");
  EXPECT_EQ(read_file(folder.output), read_file(fs::path(EXAMPLES_DIR) / "line.bas"));
}

namespace {

// Starts the tool in folder with its output and errors going to err_fd.
pid_t start_tool(const fs::path& folder, int err_fd) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    int null_fd = open("/dev/null", O_WRONLY);
    if (chdir(folder.c_str()) != 0 || null_fd < 0) _exit(125);
    dup2(null_fd, 1);
    dup2(err_fd, 2);
    execl(POKELOADER_BINARY, "pokeloader", static_cast<char*>(nullptr));
    _exit(126);
  }
  return pid;
}

int exit_status(pid_t pid, bool* killed = nullptr) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (killed != nullptr) *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Puts text at path in one step, as an editor saving M.OUT would.
void swap_in(const fs::path& path, const std::string& text) {
  write_file(path.string() + ".new", text);
  fs::rename(path.string() + ".new", path);
}

}  // namespace

TEST(FileSafety, OverlappingRunsOnlyEverShowAWholeLoader) {
  tool_folder folder;
  const std::string program_a = read_file(fs::path(EXAMPLES_DIR) / "M.OUT");
  // The larger the loader, the longer a run spends writing it: this is the
  // largest one that fits under any BASIC.
  const std::string program_b = repeated_byte_program(200, 2999);
  const std::string loader_a = convert_text(program_a);
  const std::string loader_b = convert_text(program_b);
  write_file(folder.output, OLD_LOADER);
  swap_in(folder.input, program_a);

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::string seen_broken;
  std::thread reader([&] {
    while (!stop) {
      std::string text = read_file(folder.output);
      if (text != OLD_LOADER && text != loader_a && text != loader_b && seen_broken.empty()) {
        seen_broken = text;
      }
      ++reads;
      // Now and then, as an editor or a viewer would: a reader that always
      // holds line.bas open keeps every run from replacing it.
      usleep(200);
    }
  });

  std::mt19937 random(14252);
  int kills = 0;
  int replaced = 0;
  // A run that finds line.bas open, in the reader or in another run reading
  // it, leaves it as it is and says so, as for any program holding it.
  const std::string held = "pokeloader: c:/coco/as11/line.bas: cannot replace: line.bas is open in another "
                           "program: close it there\n";
  for (int round = 0; round < 300; ++round) {
    // Four runs at once, M.OUT changing under them; one is killed.
    std::vector<pid_t> runs;
    std::vector<fs::path> errors;
    for (int i = 0; i < 4; ++i) {
      if (random() % 2) swap_in(folder.input, random() % 2 ? program_a : program_b);
      errors.push_back(folder.home.path / ("err" + std::to_string(i) + ".txt"));
      int err_fd = open(errors.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      runs.push_back(start_tool(folder.home.path, err_fd));
      close(err_fd);
    }
    std::size_t victim = random() % runs.size();
    // A run takes about a millisecond: kill within it.
    usleep(static_cast<useconds_t>(random() % 1500));
    kill(runs[victim], SIGKILL);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      bool killed = false;
      int status = exit_status(runs[i], &killed);
      replaced += status == 0;
      bool refused = status == 1 && read_file(errors[i]) == held;
      if (i == victim) {
        kills += killed;
        EXPECT_TRUE(killed || status == 0 || refused) << "round " << round << ": " << status;
      } else {
        EXPECT_TRUE(status == 0 || refused) << "round " << round << ": " << status << ": " << read_file(errors[i]);
      }
    }
    std::string now = read_file(folder.output);
    EXPECT_TRUE(now == loader_a || now == loader_b || (replaced == 0 && now == OLD_LOADER))
        << "round " << round << ":\n" << now;
  }
  stop = true;
  reader.join();
  EXPECT_EQ(seen_broken, "") << "a reader saw something that is not a whole loader";
  EXPECT_GT(reads.load(), 200);
  // Runs refuse each other while one reads line.bas, the more so in a slow
  // (sanitized) build: 280 of 1200 went in there, 916 in a plain one.
  // Enough must go in for the loaders seen to mean something.
  EXPECT_GT(replaced, 100) << "runs that put their loader in place";
  // Only a killed run can leave its temporary file behind.
  EXPECT_LE(temporaries_in(folder.as11), kills);
}

TEST(FileSafety, AFileSizeLimitIsReportedAndLeavesNothingBehind) {
  // ulimit -f counts 1024-byte blocks: the message fits, the loader does not.
  tool_folder folder;
  write_file(folder.input, repeated_byte_program(200, 600));
  write_file(folder.output, OLD_LOADER);
  run_result result = folder.run_with("ulimit -f 1;");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "pokeloader: c:/coco/as11/line.bas: cannot write: the file would be larger than this "
            "system allows (File too large)\n");
  EXPECT_EQ(read_file(folder.output), OLD_LOADER);
  EXPECT_FALSE(folder.temporary_left());
}

TEST(FileSafety, AnImmutableLoaderIsReportedAndKeptAsItWas) {
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  write_file(folder.output, OLD_LOADER);
  if (run_in(folder.home.path, "chattr +i c:/coco/as11/line.bas").status != 0) {
    GTEST_SKIP() << "chattr +i needs root and a file system that knows it";
  }
  run_result result = folder.run();
  run_in(folder.home.path, "chattr -i c:/coco/as11/line.bas");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "pokeloader: c:/coco/as11/line.bas: cannot replace: line.bas is read-only or its folder "
            "c:/coco/as11 is not writable (Operation not permitted)\n");
  EXPECT_EQ(read_file(folder.output), OLD_LOADER);
  EXPECT_FALSE(folder.temporary_left());
}

TEST(FileSafety, AConsoleThatStoppedListeningDoesNotTurnSuccessIntoFailure) {
  tool_folder folder;
  write_file(folder.input, EXAMPLE_RECORD);  // no end record: a warning is due
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);
  pid_t pid = start_tool(folder.home.path, pipe_fds[1]);
  close(pipe_fds[1]);
  EXPECT_EQ(exit_status(pid), 0);
  EXPECT_EQ(read_file(folder.output), EXAMPLE_LOADER);
}

TEST(FaultInjection, AnOldLoaderThatCannotBeOpenedStopsTheRunWithItsLinesKept) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  // Anything but "not found" when the old line.bas is opened to keep the
  // lines after 2050: the run stops, line.bas as it was. (The suite runs as
  // root, where permissions do not show this: the errors are injected.)
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  const std::string old_loader = read_file(fs::path(EXAMPLES_DIR) / "line.bas") + "2060 EXEC 14252\r\n";
  write_file(folder.output, old_loader);
  const traced_call open_old = first_call(trace_of(folder), "openat", "line.bas\", O_RDONLY");
  struct open_case {
    const char* error;
    const char* words;
  };
  const open_case cases[] = {
      {"EIO", "Input/output error"},
      {"EACCES", "Permission denied"},
      {"EPERM", "Operation not permitted"},
      {"EMFILE", "Too many open files"},
  };
  for (const open_case& c : cases) {
    run_result result = folder.run_with(strace() + " -o /dev/null" + inject(open_old, c.error));
    EXPECT_EQ(result.status, 1) << c.error;
    EXPECT_EQ(result.err, std::string("pokeloader: c:/coco/as11/line.bas: cannot read it to keep your lines after "
                                      "2050: ") + c.words + "\n");
    EXPECT_EQ(read_file(folder.output), old_loader) << c.error;
    EXPECT_FALSE(folder.temporary_left()) << c.error;
  }
}

TEST(FaultInjection, EveryDescriptorOfTheOldFilesIsClosedBeforeTheFirstRename) {
  if (!strace_works()) GTEST_SKIP() << "strace (Debian package strace) cannot run here";
  // Where links fail, the old line.bas is copied aside, read through a
  // descriptor of its own; on Windows a file still open there can block the
  // rename over it. Every descriptor opened on line.bas, line.cas or
  // line.dsk, to read it, check it or copy it, is closed before the first
  // rename.
  tool_folder folder;
  std::vector<watched_file> files = tape_files(folder);
  run_result traced = folder.run_with(strace() + " -o trace.txt -e trace=openat,close,rename,link -e inject=link:error=EPERM",
                                      ALL_FILES);
  ASSERT_EQ(traced.status, 0) << traced.err;
  std::istringstream trace(read_file(folder.home.path / "trace.txt"));
  const std::regex opened(R"re(^openat\(AT_FDCWD, "c:/coco/as11/line\.(bas|cas|wav|dsk)", .*\) = (\d+)$)re");
  const std::regex closed(R"(^close\((\d+)\) += 0$)");
  std::set<std::string> open_now;
  bool renamed = false;
  for (std::string line; std::getline(trace, line) && !renamed;) {
    std::smatch match;
    if (std::regex_match(line, match, opened)) open_now.insert(match[2]);
    if (std::regex_match(line, match, closed)) open_now.erase(match[1]);
    renamed = line.starts_with("rename(");
  }
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(open_now.empty()) << open_now.size() << " still open at the first rename, as descriptor "
                                << (open_now.empty() ? "" : *open_now.begin());
}

TEST(FileSafety, AnOldLoaderLeasedByAnotherRunIsReadOnceTheLeaseIsGiven) {
  // Another run asking whether line.bas is open holds a lease on it for a
  // moment: this run's opening waits for it, as the kernel asks the holder
  // to give it up, instead of failing. The holder here takes a second.
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  write_file(folder.output, OLD_LOADER);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    signal(SIGIO, SIG_IGN);
    int fd = open(folder.output.c_str(), O_RDONLY);
    char leased = fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
    if (write(ready[1], &leased, 1) != 1) _exit(1);
    usleep(1000000);
    // Closing gives the lease up and lets go of the file at once: giving
    // it up first would leave a moment in which the run, let through,
    // finds the file still open here.
    close(fd);
    _exit(0);
  }
  close(ready[1]);
  char leased = 'n';
  ASSERT_EQ(read(ready[0], &leased, 1), 1);
  close(ready[0]);
  if (leased != 'y') {
    exit_status(holder);
    GTEST_SKIP() << "this file system takes no leases";
  }
  run_result result = folder.run();
  EXPECT_EQ(exit_status(holder), 0);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(folder.output), read_file(fs::path(EXAMPLES_DIR) / "line.bas"));
}
