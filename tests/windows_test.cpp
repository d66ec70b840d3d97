// pokeloader.exe, the Windows console program, run under Wine in a private
// prefix: it must open the real C:\coco\as11 of a Windows machine and behave
// exactly as the native build does, byte for byte.
#include "tool_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string missing_windows_tools() {
  if (std::string(POKELOADER_WINDOWS_EXE).empty()) {
    return "x86_64-w64-mingw32-g++ (Debian g++-mingw-w64-x86-64) was not found when the build "
           "was configured, so pokeloader.exe was not built";
  }
  if (std::system("command -v wine >/dev/null 2>&1") != 0) {
    return "wine (Debian packages wine, wine64) is not installed";
  }
  return "";
}

// A Wine prefix in a temporary folder. Its drive_c is the C: drive the
// program sees, so it really opens "c:/coco/as11/M.OUT".
struct wine_prefix {
  temp_folder home;
  fs::path as11 = home.path / "drive_c" / "coco" / "as11";
  std::string environment = "env -u DISPLAY WINEPREFIX='" + home.path.string() +
                            "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";

  // The first start builds the prefix, takes some seconds and prints Wine's
  // own notes; doing it here keeps those out of the runs that are checked.
  wine_prefix() {
    run_in(home.path, environment + "wineboot -i");
    fs::create_directories(as11);
  }
  ~wine_prefix() { std::system((environment + "wineserver -k >/dev/null 2>&1").c_str()); }

  run_result run(const std::string& program = POKELOADER_WINDOWS_EXE, const std::string& arguments = "") {
    return run_in(home.path, environment + "wine '" + program + "' " + arguments);
  }
};

// Every LF or CR LF of text replaced by line_end.
std::string with_line_ends(std::string text, const std::string& line_end) {
  std::string converted;
  for (std::size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1)) {
    std::size_t end = at > 0 && text[at - 1] == '\r' ? at - 1 : at;
    converted += text.substr(0, end) + line_end;
  }
  return converted + text;
}

}  // namespace

TEST(WindowsBuild, UnderWineWritesWhatTheNativeBuildWrites) {
  if (std::string why = missing_windows_tools(); !why.empty()) GTEST_SKIP() << why;
  const std::string example = read_file(fs::path(EXAMPLES_DIR) / "M.OUT");  // lwasm's: CR LF
  const std::string first_record = std::string(EXAMPLE_RECORD) + "\r\n";
  struct windows_case {
    const char* name;
    std::string input;
    int status;
  };
  const std::vector<windows_case> cases = {
      {"the example, LF only", example, 0},
      {"the example, CR LF", with_line_ends(example, "\r\n"), 0},
      {"the example, CR only", with_line_ends(example, "\r"), 0},
      {"a loader large enough to warn", repeated_byte_program(200, 1043), 0},
      {"a bad pair", first_record + "S1XX\r\n", 1},
      {"no program bytes", "S9030000FC\r\n", 1},
      {"a gap, filled with a warning", first_record + s_record('1', 0x3800, {1}) + "\r\n", 0},
      {"bytes placed twice", first_record + first_record, 1},
      {"a loader that fits under no BASIC", program_records(loader_one_byte_too_large()), 1},
      {"a damaged record and no end record", first_record.substr(0, 72) + "00\r\n", 0},
      // Read as bytes: no CR LF or Ctrl-Z in it may be taken for text.
      {"lwasm's binary format", binary_segment_of(0x37AC, {0x0D, 0x0A, 0x1A, 0x00, 0xFF, 0x0D}) + binary_end(0x37AD), 0},
      {"a binary file cut short", binary_segment_of(0x37AC, {0x0D, 0x0A, 0x1A, 0x00}).substr(0, 7), 1},
  };
  const std::string old_loader = OLD_LOADER;
  wine_prefix windows;
  for (const windows_case& c : cases) {
    tool_folder native;
    write_file(native.input, c.input);
    write_file(native.output, old_loader);
    write_file(windows.as11 / "M.OUT", c.input);
    write_file(windows.as11 / "line.bas", old_loader);

    run_result expected = native.run();
    run_result actual = windows.run();
    EXPECT_EQ(expected.status, c.status) << c.name;
    EXPECT_EQ(actual.status, expected.status) << c.name;
    // Console text on Windows ends its lines in CR LF.
    EXPECT_EQ(with_line_ends(actual.err, "\n"), expected.err) << c.name;
    EXPECT_EQ(read_file(windows.as11 / "line.bas"), read_file(native.output)) << c.name;
    EXPECT_EQ(temporaries_in(windows.as11), 0) << c.name;
    if (c.status != 0) {
      EXPECT_EQ(read_file(windows.as11 / "line.bas"), old_loader) << c.name;
    }
  }
  // The tape and disk files, with the loader: the same bytes as the native
  // build's, and a folder in the way of one of them changes none.
  for (const char* input : {"the example", "a loader large enough to warn"}) {
    tool_folder native;
    write_file(native.input, input == std::string("the example") ? example : repeated_byte_program(200, 1043));
    write_file(windows.as11 / "M.OUT", read_file(native.input));
    // The disk of the run before is saved into, by both alike.
    if (fs::exists(windows.as11 / "line.dsk")) fs::copy_file(windows.as11 / "line.dsk", native.dsk);
    run_result expected = native.run("--cas --wav --dsk");
    run_result actual = windows.run(POKELOADER_WINDOWS_EXE, "--dsk --wav --cas");
    EXPECT_EQ(actual.status, 0) << input;
    EXPECT_EQ(with_line_ends(actual.err, "\n"), expected.err) << input;
    for (const char* name : {"line.bas", "line.cas", "line.wav", "line.dsk"}) {
      EXPECT_TRUE(read_file(windows.as11 / name) == read_file(native.as11 / name)) << input << ": " << name;
    }
  }
  // The user's lines after 2050, typed in with LF ends, are kept as the
  // native build keeps them, and one BASIC cannot take is refused alike.
  const std::string example_loader = read_file(fs::path(EXAMPLES_DIR) / "line.bas");
  for (const std::string& lines : {std::string("2060 EXEC 14252\nRUN\n"), std::string("2060 EXEC 14252\n2040 END\n")}) {
    tool_folder native;
    write_file(native.input, example);
    write_file(native.output, example_loader + lines);
    write_file(windows.as11 / "M.OUT", example);
    write_file(windows.as11 / "line.bas", example_loader + lines);
    std::vector<std::string> before;
    for (const char* name : {"line.cas", "line.wav", "line.dsk"}) before.push_back(read_file(windows.as11 / name));
    write_file(native.cas, before[0]);
    write_file(native.dsk, before[2]);
    // line.cas, line.wav and line.dsk are there from the runs above: they
    // are written again, line.dsk by saving LINE.BAS into it.
    run_result expected = native.run("--wav --dsk");
    run_result actual = windows.run();
    EXPECT_EQ(actual.status, expected.status) << lines;
    EXPECT_EQ(with_line_ends(actual.err, "\n"), expected.err) << lines;
    EXPECT_NE(expected.err, "") << lines;
    EXPECT_EQ(read_file(windows.as11 / "line.bas"), read_file(native.output)) << lines;
    int at = 0;
    for (const char* name : {"line.cas", "line.wav", "line.dsk"}) {
      EXPECT_TRUE(read_file(windows.as11 / name) == (expected.status == 0 ? read_file(native.as11 / name) : before[at]))
          << lines << ": " << name;
      ++at;
    }
  }
  const std::string tape_before = read_file(windows.as11 / "line.cas");
  const std::string sound_before = read_file(windows.as11 / "line.wav");
  write_file(windows.as11 / "line.bas", old_loader);
  fs::remove(windows.as11 / "line.dsk");
  fs::create_directory(windows.as11 / "line.dsk");
  write_file(windows.as11 / "M.OUT", example);
  run_result blocked_disk = windows.run(POKELOADER_WINDOWS_EXE, "--dsk");
  EXPECT_EQ(blocked_disk.status, 1);
  EXPECT_EQ(blocked_disk.err, "pokeloader: c:/coco/as11/line.dsk: cannot replace: it is a folder, not a file\r\n");
  EXPECT_EQ(read_file(windows.as11 / "line.bas"), old_loader);
  EXPECT_EQ(read_file(windows.as11 / "line.cas"), tape_before);
  EXPECT_EQ(read_file(windows.as11 / "line.wav"), sound_before);
  EXPECT_EQ(temporaries_in(windows.as11), 0);
  for (const char* name : {"line.cas", "line.wav", "line.dsk"}) fs::remove(windows.as11 / name);

  // Leftovers of older runs or of anybody else, a read-only file and a
  // folder under the old fixed temporary name among them, neither block a
  // run nor are touched by it.
  write_file(windows.as11 / "M.OUT", example);
  write_file(windows.as11 / "line.bas.tmp", "leftover");
  fs::permissions(windows.as11 / "line.bas.tmp", fs::perms::owner_read);
  fs::create_directory(windows.as11 / "line.bas.1-2.tmp");
  EXPECT_EQ(windows.run().status, 0);
  EXPECT_EQ(read_file(windows.as11 / "line.bas"), read_file(fs::path(EXAMPLES_DIR) / "line.bas"));
  EXPECT_EQ(read_file(windows.as11 / "line.bas.tmp"), "leftover");
  EXPECT_TRUE(fs::is_directory(windows.as11 / "line.bas.1-2.tmp"));
  fs::remove(windows.as11 / "line.bas.tmp");
  fs::remove(windows.as11 / "line.bas.1-2.tmp");

  // A read-only loader is left as it is, in the words of every system.
  fs::permissions(windows.as11 / "line.bas", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string read_only = read_file(windows.as11 / "line.bas");
  run_result protected_loader = windows.run();
  EXPECT_EQ(protected_loader.status, 1);
  EXPECT_EQ(protected_loader.err, "pokeloader: c:/coco/as11/line.bas: cannot replace: line.bas is read-only: clear its "
                                  "read-only attribute to let pokeloader replace it\r\n");
  EXPECT_EQ(read_file(windows.as11 / "line.bas"), read_only);
  EXPECT_EQ(temporaries_in(windows.as11), 0);
  fs::permissions(windows.as11 / "line.bas", fs::perms::owner_write, fs::perm_options::add);

  // A loader that cannot be replaced (a folder stands in its place): an
  // error, and the folder as it was.
  fs::remove(windows.as11 / "line.bas");
  fs::create_directory(windows.as11 / "line.bas");
  run_result blocked = windows.run();
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.err, "pokeloader: c:/coco/as11/line.bas: cannot replace: it is a folder, not a file\r\n");
  EXPECT_TRUE(fs::is_directory(windows.as11 / "line.bas"));
  EXPECT_EQ(temporaries_in(windows.as11), 0);
  fs::remove(windows.as11 / "line.bas");

  // A folder where M.OUT should be is named for what it is.
  fs::create_directory(windows.as11 / "M.OUT.dir");
  fs::rename(windows.as11 / "M.OUT", windows.as11 / "M.OUT.txt");
  fs::rename(windows.as11 / "M.OUT.dir", windows.as11 / "M.OUT");
  run_result folder_input = windows.run();
  EXPECT_EQ(folder_input.status, 1);
  EXPECT_EQ(folder_input.err, "pokeloader: c:/coco/as11/M.OUT: cannot open: it is a folder, not a file\r\n");
  fs::remove(windows.as11 / "M.OUT");
  fs::remove(windows.as11 / "M.OUT.txt");

  // And with no input at all: an error, and no loader made.
  fs::remove(windows.as11 / "M.OUT");
  run_result missing = windows.run();
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "pokeloader: c:/coco/as11/M.OUT: not found: have the assembler write the program "
            "(S-records or a CoCo binary) to c:/coco/as11/M.OUT\r\n");
  EXPECT_TRUE(fs::is_empty(windows.as11));

  // Notepad's habit of adding .txt is named; arguments are answered or
  // refused before any file is touched.
  write_file(windows.as11 / "M.OUT.txt", example);
  run_result text_file = windows.run();
  EXPECT_EQ(text_file.status, 1);
  EXPECT_EQ(text_file.err,
            "pokeloader: c:/coco/as11/M.OUT: not found: found c:/coco/as11/M.OUT.txt instead: the "
            "name must be M.OUT\r\n");
  fs::rename(windows.as11 / "M.OUT.txt", windows.as11 / "M.OUT");
  run_result version = windows.run(POKELOADER_WINDOWS_EXE, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "pokeloader " POKELOADER_VERSION "\r\n");
  run_result named = windows.run(POKELOADER_WINDOWS_EXE, "myprog.s19");
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(named.err.substr(0, 44), "pokeloader: unexpected argument \"myprog.s19\"");
  // The Windows way to ask for help, and help that points into the zip.
  run_result help = windows.run(POKELOADER_WINDOWS_EXE, "'/?'");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Every message, with its cause and fix: doc/messages.md, beside README.md\r\n"
                          "and pokeloader.exe in the zip it came in.\r\n"),
            std::string::npos)
      << help.out;
  EXPECT_EQ(help.out.find("/usr/share"), std::string::npos) << help.out;
  for (const char* input : {"'C:\\coco\\as11\\M.OUT'", "c:/coco/as11/m.out"}) {
    run_result own = windows.run(POKELOADER_WINDOWS_EXE, input);
    EXPECT_EQ(own.status, 2) << input;
    EXPECT_EQ(own.err, "pokeloader: pokeloader always reads c:/coco/as11/M.OUT: run it without arguments\r\n")
        << input;
  }
  EXPECT_FALSE(fs::exists(windows.as11 / "line.bas"));
}

TEST(WindowsBuild, FileCallsOfTheFailurePathsUnderWine) {
  if (std::string why = missing_windows_tools(); !why.empty()) GTEST_SKIP() << why;
  wine_prefix windows;
  fs::path check = fs::path(POKELOADER_WINDOWS_EXE).parent_path() / "native_file_check.exe";
  run_result result = windows.run(check.string());
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(read_file(windows.home.path / "old.bas"), "new");
}

namespace {

// A small disk of its own mounted on folder for the test's life, so that
// a write there really fails for want of space.
struct small_disk {
  std::filesystem::path folder;
  bool mounted;
  explicit small_disk(const std::filesystem::path& where)
      : folder(where),
        mounted(std::system(("mount -t tmpfs -o size=16k tmpfs '" + where.string() + "' 2>/dev/null").c_str()) == 0) {}
  ~small_disk() {
    if (mounted) std::system(("umount '" + folder.string() + "'").c_str());
  }
  small_disk(const small_disk&) = delete;
  small_disk& operator=(const small_disk&) = delete;
};

}  // namespace

TEST(WindowsBuild, AWriteThatFailsForWantOfSpaceLeavesNoTemporaryFile) {
  if (std::string why = missing_windows_tools(); !why.empty()) GTEST_SKIP() << why;
  wine_prefix windows;
  small_disk disk(windows.as11);
  if (!disk.mounted) GTEST_SKIP() << "mounting a 16 KB tmpfs for C:\\coco\\as11 needs root";
  // M.OUT and the old loader take three of its four pages; the new loader
  // (12 KB) does not fit in the last one.
  write_file(windows.as11 / "M.OUT", repeated_byte_program(200, 2999));
  write_file(windows.as11 / "line.bas", OLD_LOADER);
  run_result full = windows.run();
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err.rfind("pokeloader: c:/coco/as11/line.bas: cannot write: the disk is full (", 0), 0u) << full.err;
  EXPECT_EQ(read_file(windows.as11 / "line.bas"), OLD_LOADER);
  EXPECT_EQ(temporaries_in(windows.as11), 0);
}
