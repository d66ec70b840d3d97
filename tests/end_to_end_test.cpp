// Runs the built pokeloader the way a user does: from a folder that holds
// c:/coco/as11, with nothing on the command line that matters.
#include "cassette_sound.hpp"
#include "cassette_tape.hpp"
#include "format.hpp"
#include "stored_program.hpp"
#include "tape_program.hpp"
#include "tape_reading.hpp"
#include "test_support.hpp"
#include "tool_folder.hpp"
#include "user_disk.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string BLANK_DISK = read_file(fs::path(TEST_DATA_DIR) / "basic" / "blank.dsk");
// The tape of an earlier run, of another program: pokeloader's own, so
// that a run writes over it.
const std::string EARLIER_TAPE = cas_image(tape_of(tape_program({0x39}, "", basic_dialect::extended)));
const std::string EARLIER_SOUND = wav_sound(tape_of(tape_program({0x39}, "", basic_dialect::extended)));

}  // namespace

TEST(EndToEnd, ConvertsTheBundledExampleSilently) {
  // As S-records, and as lwasm's default binary format.
  for (const fs::path& input : {fs::path(EXAMPLES_DIR) / "M.OUT",
                                fs::path(TEST_DATA_DIR) / "assemblers" / "lwasm-decb-example.bin"}) {
    tool_folder folder;
    fs::copy_file(input, folder.input);
    run_result result = folder.run();
    EXPECT_EQ(result.status, 0) << input;
    EXPECT_EQ(result.out, "") << input;
    EXPECT_EQ(result.err, "") << input;
    EXPECT_EQ(read_file(folder.output), read_file(fs::path(EXAMPLES_DIR) / "line.bas")) << input;
  }
}

TEST(EndToEnd, WritesTheExampleLoaderByteForByteOverAnOldOne) {
  tool_folder folder;
  write_file(folder.input, std::string(EXAMPLE_RECORD) + "\r\nS90337AC19\r\n");
  write_file(folder.output, OLD_LOADER);
  run_result result = folder.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(folder.output), EXAMPLE_LOADER);
  EXPECT_FALSE(folder.temporary_left());
}

TEST(EndToEnd, BadInputFailsAndKeepsTheLastGoodLoader) {
  struct bad_input {
    std::string text;
    std::string message;
  };
  std::string full = std::string(EXAMPLE_RECORD) + "\r\n";
  std::string too_many;
  for (int i = 0; i < 200; ++i) too_many += s_record('1', 0x37AC + 32 * i, std::vector<std::uint8_t>(32, 1)) + "\n";
  const std::vector<bad_input> cases = {
      {":0300300002337A1E\r\n",
       "pokeloader: c:/coco/as11/M.OUT:1: a line of Intel HEX, not a Motorola S-record: set the "
       "assembler to write S-records (S19)\n"},
      {full + "S12337CC0001\r\n",
       "pokeloader: c:/coco/as11/M.OUT:2: record is shorter than its byte count $23 says: the line was cut; assemble again, or mend it\n"},
      {"", "pokeloader: c:/coco/as11/M.OUT: the file is empty: did the assembler fail? Look at its "
           "messages and assemble again\n"},
      {"\xFF\xFEs\x001\x00", "pokeloader: c:/coco/as11/M.OUT: the file is saved as UTF-16 text: save it "
                             "as plain text (ANSI or UTF-8) or set the assembler to write plain "
                             "S-records\n"},
      {too_many,
       "pokeloader: c:/coco/as11/M.OUT: program of 6400 bytes needs 200 DATA lines; only 199 fit "
       "(6368 bytes): make it smaller\n"},
      {program_records(loader_one_byte_too_large()),
       "pokeloader: c:/coco/as11/M.OUT: program of 3000 bytes makes a loader of 12702 bytes, but "
       "at most 12701 fit below 14252: make it smaller\n"},
      {full + s_record('5', 2, {}) + "\r\nS90337AC19\r\n",
       "pokeloader: c:/coco/as11/M.OUT:2: the S5 record counts 2 data records, but 1 came before "
       "it: records were lost or added; assemble again\n"},
      {full + s_record('1', 0x37C0, {1, 2}) + "\r\n",
       "pokeloader: c:/coco/as11/M.OUT:2: bytes $37C0-$37C1 are placed twice, here and on line "
       "1: move the ORG that goes back over them\n"},
      {binary_segment_of(0x37AC, std::vector<std::uint8_t>(16, 0x12)).substr(0, 12) ,
       "pokeloader: c:/coco/as11/M.OUT: segment at byte 0: the file ends inside this segment of 16 bytes: it was "
       "cut short; assemble again\n"},
      {full + s_record('1', 0xC000, {0x39}) + "\r\n",
       "pokeloader: c:/coco/as11/M.OUT: program of 34901 bytes (34868 of them gaps) needs 1091 "
       "DATA lines; only 199 fit (6368 bytes): close the gaps\n"},
  };
  for (const bad_input& c : cases) {
    for (bool old_loader : {true, false}) {
      tool_folder folder;
      write_file(folder.input, c.text);
      if (old_loader) write_file(folder.output, OLD_LOADER);
      run_result result = folder.run();
      EXPECT_EQ(result.status, 1) << c.message;
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, c.message);
      if (old_loader) {
        EXPECT_EQ(read_file(folder.output), OLD_LOADER) << c.message;
      } else {
        EXPECT_FALSE(fs::exists(folder.output)) << c.message;
      }
      EXPECT_FALSE(folder.temporary_left()) << c.message;
    }
  }
}

TEST(EndToEnd, ConvertsWithStandardInputClosed) {
  // The S-record file then opens as descriptor 0; that changes nothing. An
  // empty data record at $0000 ahead of the program takes no place.
  tool_folder folder;
  write_file(folder.input, "S1030000FC\r\n" + std::string(EXAMPLE_RECORD) + "\r\nS90337AC19\r\n");
  run_result result = run_in(folder.home.path, "'" POKELOADER_BINARY "' <&-");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(folder.output), EXAMPLE_LOADER);
}

namespace {

// Peak memory of a run of the built tool in folder, in KB, with its exit
// status and error output. GNU time measures it from a process of its own:
// a child forked straight from this test would count the test's own memory
// too, as a process keeps its peak across exec.
long peak_memory_of_run(const fs::path& folder, run_result& result) {
  result = run_in(folder, "/usr/bin/time -f %M -o peak.txt '" POKELOADER_BINARY "'");
  // After a failed run, time puts a line about the exit status first.
  std::string peak = read_file(folder / "peak.txt");
  return std::stol(peak.substr(peak.find_last_of('\n', peak.size() - 2) + 1));
}

}  // namespace

TEST(EndToEnd, MemoryStaysBoundedWhateverTheInput) {
  ASSERT_EQ(std::system("test -x /usr/bin/time"), 0) << "GNU time (Debian package time) is needed";
  tool_folder folder;
  write_file(folder.input, read_file(fs::path(EXAMPLES_DIR) / "M.OUT"));
  run_result small;
  long small_peak = peak_memory_of_run(folder.home.path, small);
  ASSERT_EQ(small.status, 0) << small.err;

  // Two bytes 4 GB apart: the block is refused before it is made.
  write_file(folder.input, s_record('3', 0, {1}) + "\r\n" + s_record('3', 0xFFFFFFFF, {2}) + "\r\n");
  run_result far_apart;
  long far_apart_peak = peak_memory_of_run(folder.home.path, far_apart);
  EXPECT_EQ(far_apart.status, 1);
  EXPECT_EQ(far_apart.err,
            "pokeloader: c:/coco/as11/M.OUT: program of 4294967296 bytes (4294967294 of them "
            "gaps) needs 134217728 DATA lines; only 199 fit (6368 bytes): close the gaps\n");
  EXPECT_LT(far_apart_peak - small_peak, 4096) << "KB more than for the bundled example";

  // 16 MB of program in 40 MB of records: read to the end, never held.
  const int records = 500000;
  write_file(folder.input, full_records(records));
  run_result large;
  long large_peak = peak_memory_of_run(folder.home.path, large);
  EXPECT_EQ(large.status, 1);
  EXPECT_EQ(large.err, "pokeloader: c:/coco/as11/M.OUT: program of 16000000 bytes needs 500000 "
                       "DATA lines; only 199 fit (6368 bytes): make it smaller\n");
  EXPECT_LT(large_peak - small_peak, 4096) << "KB more than for the bundled example";
}

TEST(EndToEnd, MissingInputCreatesNoLoader) {
  tool_folder folder;
  run_result result = folder.run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "pokeloader: " + folder.home.path.string() +
                            "/c:/coco/as11/M.OUT: not found: have the assembler write the "
                            "program (S-records or a CoCo binary) to c:/coco/as11/M.OUT\n");
  EXPECT_TRUE(fs::is_empty(folder.as11));
}

TEST(EndToEnd, InputThatIsNoFileIsRefusedAtOnce) {
  struct input_case {
    const char* what;
    void (*plant)(const fs::path&);
    const char* message;
  };
  const input_case cases[] = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); },
       "/c:/coco/as11/M.OUT: cannot open: it is a folder, not a file\n"},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "/c:/coco/as11/M.OUT: cannot open: it is a FIFO (named pipe), not a file\n"},
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "/c:/coco/as11/M.OUT: cannot open: it is a device, not a file\n"},
      {"socket",
       [](const fs::path& p) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(p.string().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, p.c_str());
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(fd);
       },
       "/c:/coco/as11/M.OUT: cannot open: it is a socket, not a file\n"},
  };
  for (const input_case& c : cases) {
    tool_folder folder;
    c.plant(folder.input);
    write_file(folder.output, OLD_LOADER);
    // A run that waited on the FIFO would be stopped here and fail the test.
    run_result result = folder.run_with("timeout -s KILL 10");
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.err, "pokeloader: " + folder.home.path.string() + c.message);
    EXPECT_EQ(read_file(folder.output), OLD_LOADER) << c.what;
  }
  // A link to a file is the file.
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.home.path / "program.s19");
  fs::create_symlink(folder.home.path / "program.s19", folder.input);
  EXPECT_EQ(folder.run().status, 0);
  EXPECT_EQ(read_file(folder.output), read_file(fs::path(EXAMPLES_DIR) / "line.bas"));
}

TEST(EndToEnd, LoaderThatCannotBeReplacedIsAFailure) {
  tool_folder folder;
  write_file(folder.input, EXAMPLE_RECORD);
  fs::create_directory(folder.output);
  run_result result = folder.run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "pokeloader: c:/coco/as11/line.bas: cannot replace: it is a folder, not a file\n");
  EXPECT_TRUE(fs::is_directory(folder.output));
  EXPECT_FALSE(folder.temporary_left());
}

TEST(EndToEnd, WarningsComeAfterTheLoaderIsReplacedInAFixedOrder) {
  // 1900 bytes assembled for $4000, one record damaged, one missing (a gap
  // of 32 zeros, 64 bytes shorter in BASIC than 32 values of 200), no end
  // record: the file's problems first, then the CoCo's, each on a line of
  // its own.
  std::string text;
  for (int at = 0; at < 1900; at += 32) {
    if (at == 320) continue;
    text += s_record('1', static_cast<std::uint32_t>(0x4000 + at),
                     std::vector<std::uint8_t>(static_cast<std::size_t>(std::min(32, 1900 - at)), 200)) +
            "\r\n";
  }
  text.replace(text.find("\r\n") - 2, 2, "00");
  tool_folder folder;
  write_file(folder.input, text);
  write_file(folder.output, OLD_LOADER);
  run_result result = folder.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "pokeloader: warning: c:/coco/as11/M.OUT:1: checksum $00, expected $9C (1 record "
            "wrong): M.OUT may be damaged; assemble again unless you patched it\n"
            "pokeloader: warning: c:/coco/as11/M.OUT: no S9 or S5 record at the end: M.OUT may be "
            "cut short; check that the program's last bytes are in the last DATA line\n"
            "pokeloader: warning: c:/coco/as11/M.OUT:11: nothing fills $4140-$415F (32 bytes): "
            "0 is POKEd there\n"
            "pokeloader: warning: the loader (8037 bytes) needs PCLEAR 1 under Disk and Extended "
            "BASIC, leaving 1080 (Disk) or 3128 (Extended) bytes after line 2050\n"
            "pokeloader: warning: on a 16K CoCo 2 BASIC's stack may overwrite the last bytes (to "
            "16151, $3F17) or crash the loader: the program needs 32K or 64K\n"
            "pokeloader: warning: c:/coco/as11/M.OUT:1: assembled for $4000, but loaded at $37AC: "
            "use ORG $37AC unless the code is position-independent\n");
  // The loader holds the 1900 bytes, the missing record's 32 as zeros.
  parsed_loader loader = parse_loader(read_file(folder.output));
  std::vector<int> program(1900, 200);
  std::fill(program.begin() + 320, program.begin() + 352, 0);
  EXPECT_EQ(loader.problem, "");
  EXPECT_EQ(loader.values, program);
  EXPECT_EQ(loader.for_bound, 1899);
  EXPECT_FALSE(folder.temporary_left());
}

TEST(EndToEnd, EntryPointWarningNamesTheEndRecordsLine) {
  tool_folder folder;
  write_file(folder.input, std::string(EXAMPLE_RECORD) + "\r\n" + s_record('9', 0x37B6, {}) + "\r\n");
  run_result result = folder.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "pokeloader: warning: c:/coco/as11/M.OUT:2: the program starts 10 bytes in, at $37B6: "
            "type EXEC 14252+10 to run it, not EXEC 14252\n");
  EXPECT_EQ(read_file(folder.output), EXAMPLE_LOADER);
}

TEST(EndToEnd, TapeAndDiskAreWrittenWhenAskedForOrAlreadyThereAndChangeNothingElse) {
  struct input_case {
    const char* name;
    std::string text;
    long long entry;  // how far in the program starts
  };
  const std::vector<input_case> inputs = {
      {"the example", read_file(fs::path(EXAMPLES_DIR) / "M.OUT"), 0},
      {"a program that warns", std::string(EXAMPLE_RECORD) + "\r\n" + s_record('9', 0x37B6, {}) + "\r\n", 10},
      {"a refused program", std::string(EXAMPLE_RECORD) + "\r\nS1XX\r\n", 0},
  };
  struct option_case {
    const char* arguments;
    bool cas;
    bool wav;
    bool dsk;
  };
  const option_case options[] = {
      {"", false, false, false},          {"--cas", true, false, false},      {"--wav", false, true, false},
      {"--dsk", false, false, true},      {"--cas --wav", true, true, false}, {"--dsk --wav --cas", true, true, true},
      {"--cas --cas", true, false, false},
  };
  for (const input_case& input : inputs) {
    tool_folder plain;
    write_file(plain.input, input.text);
    write_file(plain.output, OLD_LOADER);
    run_result without = plain.run();
    for (const option_case& c : options) {
      // Each file not asked for is planted from an earlier run, or not.
      for (bool planted : {false, true}) {
        std::string context =
            std::string(input.name) + ", \"" + c.arguments + "\"" + (planted ? ", old files there" : "");
        tool_folder folder;
        write_file(folder.input, input.text);
        write_file(folder.output, OLD_LOADER);
        const std::pair<fs::path, bool> outputs[] = {{folder.cas, c.cas}, {folder.wav, c.wav}, {folder.dsk, c.dsk}};
        // An old disk must be one: a blank disk, as DSKINI leaves it; an
        // old tape an earlier run's.
        auto old_text = [](const fs::path& path) {
          return path.extension() == ".dsk" ? BLANK_DISK : path.extension() == ".cas" ? EARLIER_TAPE : EARLIER_SOUND;
        };
        for (const auto& [path, asked] : outputs) {
          if (planted || asked) write_file(path, old_text(path));
        }
        run_result result = folder.run(c.arguments);
        // line.bas, the messages and the exit status are those of a run
        // without options.
        EXPECT_EQ(result.status, without.status) << context;
        EXPECT_EQ(result.err, without.err) << context;
        EXPECT_EQ(read_file(folder.output), read_file(plain.output)) << context;
        EXPECT_FALSE(folder.temporary_left()) << context;
        // Every file asked for or already there carries line.bas as BASIC
        // stores it: none is left older than line.bas.
        bool written = result.status == 0;
        for (const auto& [path, asked] : outputs) {
          if (written && (asked || planted)) continue;
          if (asked || planted) {
            EXPECT_EQ(read_file(path), old_text(path)) << context;
          } else {
            EXPECT_FALSE(fs::exists(path)) << context << ": " << path.filename();
          }
        }
        if (!written) continue;
        const std::string line_bas = read_file(folder.output);
        const std::string stored = tape_program_of(line_bas);
        if (c.cas || planted) {
          read_tape tape = read_cas(read_file(folder.cas));
          EXPECT_EQ(tape.problem, "") << context;
          EXPECT_EQ(tape.namefile.substr(0, 8), "LINE    ") << context;
          EXPECT_EQ(tape.program, stored) << context;
        }
        if (c.wav || planted) {
          decoded_sound sound = decode_wav(read_file(folder.wav));
          EXPECT_EQ(sound.problem, "") << context;
          EXPECT_EQ(read_cas(sound.bytes).program, stored) << context;
        }
        if (c.dsk || planted) {
          EXPECT_TRUE(read_file(folder.dsk) == disk_of_run(std::nullopt, line_bas, input.entry)) << context;
        }
      }
    }
  }
}

namespace {

const std::string EXAMPLE_LINE_BAS = read_file(fs::path(EXAMPLES_DIR) / "line.bas");
const char USER_LINES[] = "2060 EXEC 14252\r\n2070 PRINT \"DONE\"\r\n";

}  // namespace

TEST(EndToEnd, TheUsersLinesAreKeptAndTravelWithTheLoader) {
  // The user's lines, typed after 2050 with LF ends, come back below the
  // new loader with CR LF, and the tape holds them too: CLOAD, then RUN.
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  write_file(folder.output, OLD_LOADER + std::string("2050 REM BEGIN CLIENT SECTION\n2060 EXEC 14252\n2070 PRINT \"DONE\""));
  run_result result = folder.run("--cas");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(folder.output), EXAMPLE_LINE_BAS + USER_LINES);
  read_tape tape = read_cas(read_file(folder.cas));
  EXPECT_EQ(tape.problem, "");
  EXPECT_EQ(tape.program, tape_program_of(EXAMPLE_LINE_BAS + USER_LINES));
  EXPECT_NE(tape.program.find("\xA2 14252"), std::string::npos) << "EXEC 14252 is not on the tape";
  // A second run over the same M.OUT changes nothing.
  const std::string before = read_file(folder.output);
  EXPECT_EQ(folder.run().status, 0);
  EXPECT_EQ(read_file(folder.output), before);
}

TEST(EndToEnd, LinesThatCannotBeKeptChangeNoFile) {
  struct client_case {
    std::string old_line_bas;
    int status;
    std::string err;
  };
  const std::string at = "pokeloader: c:/coco/as11/line.bas:";
  const std::vector<client_case> cases = {
      {EXAMPLE_LINE_BAS + USER_LINES + "2040 END\r\n", 1,
       at + "22: line 2040 is not after 2050: typed in, it would land in the loader or replace one of its lines; "
            "renumber it\n"},
      {EXAMPLE_LINE_BAS + USER_LINES + "2080 REM \t\r\n", 1,
       at + "22: column 10: a tab cannot be typed on the CoCo's keyboard: replace or remove it\n"},
      {"2055 X=1\r\n" + EXAMPLE_LINE_BAS + USER_LINES, 1,
       at + "1: line 2055 is above 2050, where each run writes the loader anew: move it after line 2050\n"},
      {OLD_LOADER + std::string(USER_LINES), 1,
       at + "6: line 2060 follows no \"2050 REM BEGIN CLIENT SECTION\": put that line back above it\n"},
      {EXAMPLE_LINE_BAS + USER_LINES + "RUN\r\n", 0,
       "pokeloader: warning: c:/coco/as11/line.bas:22: \"RUN\" has no line number: the tape and disk leave it "
       "out\n"},
  };
  for (const client_case& c : cases) {
    tool_folder folder;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
    write_file(folder.output, c.old_line_bas);
    write_file(folder.cas, EARLIER_TAPE);
    write_file(folder.wav, EARLIER_SOUND);
    run_result result = folder.run("--cas --wav");
    EXPECT_EQ(result.status, c.status) << c.err;
    EXPECT_EQ(result.err, c.err);
    if (c.status == 0) {
      EXPECT_EQ(read_file(folder.output), c.old_line_bas);
      EXPECT_EQ(read_cas(read_file(folder.cas)).program, tape_program_of(c.old_line_bas));
    } else {
      EXPECT_EQ(read_file(folder.output), c.old_line_bas) << c.err;
      EXPECT_TRUE(read_file(folder.cas) == EARLIER_TAPE) << c.err;
      EXPECT_TRUE(read_file(folder.wav) == EARLIER_SOUND) << c.err;
    }
    EXPECT_FALSE(folder.temporary_left()) << c.err;
  }
}

TEST(EndToEnd, AnOldLineBasOverOneMegabyteIsLeftAsItIs) {
  // Blank lines, which hold nothing to keep: at 1 MB the file is read and
  // replaced; a byte more and it is taken for another file under its name.
  for (std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
    tool_folder folder;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
    const std::string old_line_bas(size, ' ');
    write_file(folder.output, old_line_bas);
    run_result result = folder.run();
    if (size == std::size_t{1} << 20) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(read_file(folder.output), EXAMPLE_LINE_BAS);
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pokeloader: c:/coco/as11/line.bas: it is over 1 MB, no loader with your lines: move it "
                          "away, or cut it down\n");
    EXPECT_EQ(read_file(folder.output), old_line_bas);
    EXPECT_FALSE(folder.temporary_left());
  }
}

TEST(EndToEnd, AnOldLoaderIsReadOnlyWhenItIsAFileOrALinkToOne) {
  // A FIFO is refused at once, never waited on; a device is never read.
  struct blocked_case {
    const char* what;
    void (*plant)(const fs::path&);
    const char* message;
  };
  const blocked_case cases[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "cannot replace: it is a FIFO (named pipe), not a file"},
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "cannot replace: it is a device, not a file"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "cannot replace: it is a folder, not a file"},
  };
  for (const blocked_case& c : cases) {
    tool_folder folder;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
    c.plant(folder.output);
    run_result result = folder.run_with("timeout -s KILL 10");
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.err, std::string("pokeloader: c:/coco/as11/line.bas: ") + c.message + "\n");
    EXPECT_FALSE(folder.temporary_left()) << c.what;
  }
  // A link is followed to the user's lines, and stays a link.
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  write_file(folder.home.path / "mine.bas", EXAMPLE_LINE_BAS + USER_LINES);
  fs::create_symlink(folder.home.path / "mine.bas", folder.output);
  EXPECT_EQ(folder.run().status, 0);
  EXPECT_TRUE(fs::is_symlink(folder.output));
  EXPECT_EQ(read_file(folder.home.path / "mine.bas"), EXAMPLE_LINE_BAS + USER_LINES);
}

namespace {

const std::string BASIC_DATA = std::string(TEST_DATA_DIR) + "/basic/";
// The lines coco-edited.dsk holds after 2050, as the ROM's LIST printed them.
const char COCO_LINES[] =
    "2060 CLS\r\n"
    "2070 PRINT \"HELLO, \";A$:IF A>1 THEN PRINT \"BIG\" ELSE PRINT \"SMALL\" ' NOTE\r\n"
    "2080 DATA 1,2,\"PRINT\"\r\n";

// The file named (padded to 11) on the disk, as the directory gives it,
// with its first granule's first sector: enough to tell it is there and
// unchanged.
std::string entry_and_first_sector(const std::string& disk, const std::string& name) {
  for (std::size_t entry = 78848; entry < 78848 + 72 * 32 && disk[entry] != '\xFF'; entry += 32) {
    if (disk.compare(entry, 11, name) != 0) continue;
    unsigned granule = static_cast<unsigned char>(disk[entry + 13]);
    std::size_t sector = (granule / 2 + (granule >= 34 ? 1 : 0)) * 18 * 256 + (granule % 2) * 9 * 256;
    return disk.substr(entry, 32) + disk.substr(sector, 256);
  }
  return "(no " + name + ")";
}

std::string line_bas_program(const std::string& disk) {
  for (std::size_t entry = 78848; entry < 78848 + 72 * 32 && disk[entry] != '\xFF'; entry += 32) {
    if (disk.compare(entry, 11, "LINE    BAS") != 0) continue;
    unsigned granule = static_cast<unsigned char>(disk[entry + 13]);
    std::size_t sector = (granule / 2 + (granule >= 34 ? 1 : 0)) * 18 * 256 + (granule % 2) * 9 * 256;
    std::size_t length = static_cast<unsigned char>(disk[sector + 1]) * 256u + static_cast<unsigned char>(disk[sector + 2]);
    return disk.substr(sector + 3, length);  // the example's programs fit one granule
  }
  return "(no LINE.BAS)";
}

// Every file in the folder with what it holds.
std::map<std::string, std::string> files_in(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

}  // namespace

TEST(EndToEnd, TheUsersDiskKeepsWhatTheCocoSavedAndGivesBackItsLines) {
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  // A disk the CoCo wrote on: LINE.BAS as 1.2.0 left it, DONE.BAS beside it.
  write_file(folder.output, EXAMPLE_LINE_BAS + "2060 EXEC 14252\r\n");
  fs::copy_file(BASIC_DATA + "user-disk-before.dsk", folder.dsk);
  const std::string done = entry_and_first_sector(read_file(folder.dsk), "DONE    BAS");
  run_result first = folder.run();
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(entry_and_first_sector(read_file(folder.dsk), "DONE    BAS"), done);

  // line.bas edited on the PC between runs, the usual loop: no refusal.
  write_file(folder.output, EXAMPLE_LINE_BAS + USER_LINES);
  run_result edited = folder.run("--dsk");
  EXPECT_EQ(edited.status, 0);
  EXPECT_EQ(edited.err, "");
  EXPECT_EQ(line_bas_program(read_file(folder.dsk)),
            stored_program(EXAMPLE_LINE_BAS + USER_LINES, basic_dialect::disk, DISK_PROGRAM_START));

  // Lines typed on the CoCo and saved there: never written over unasked.
  write_file(folder.dsk, read_file(BASIC_DATA + "coco-edited.dsk"));
  const auto before = files_in(folder.as11);
  run_result refused = folder.run("--cas");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "pokeloader: c:/coco/as11/line.dsk: LINE.BAS is not the one pokeloader saved: --take-back "
                         "puts its lines after 2050 in line.bas, --overwrite replaces it\n");
  EXPECT_TRUE(files_in(folder.as11) == before);

  // Taken back: line.bas, the disk and the tape hold the CoCo's lines, the
  // old line.bas is kept aside.
  run_result taken = folder.run("--take-back --cas");
  EXPECT_EQ(taken.status, 0);
  EXPECT_EQ(taken.err, "pokeloader: warning: c:/coco/as11/line.bas: your lines after 2050 there differed from "
                       "LINE.BAS's: the old line.bas is kept as line.bas.bak\n");
  const std::string line_bas = EXAMPLE_LINE_BAS + COCO_LINES;
  EXPECT_EQ(read_file(folder.output), line_bas);
  EXPECT_EQ(read_file(folder.as11 / "line.bas.bak"), EXAMPLE_LINE_BAS + USER_LINES);
  EXPECT_EQ(line_bas_program(read_file(folder.dsk)), stored_program(line_bas, basic_dialect::disk, DISK_PROGRAM_START));
  EXPECT_EQ(read_cas(read_file(folder.cas)).program, tape_program_of(line_bas));
  EXPECT_FALSE(folder.temporary_left());

  // Nothing left to take back: the run goes on as without the option.
  run_result again = folder.run("--take-back");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(read_file(folder.output), line_bas);

  // Written over when asked, DONE.BAS and all else on the disk kept.
  write_file(folder.dsk, read_file(BASIC_DATA + "user-disk-after.dsk"));
  const std::string kept = entry_and_first_sector(read_file(folder.dsk), "DONE    BAS");
  run_result overwritten = folder.run("--overwrite");
  EXPECT_EQ(overwritten.status, 0);
  EXPECT_EQ(overwritten.err, "pokeloader: warning: c:/coco/as11/line.dsk: --overwrite wrote over what the CoCo saved; "
                             "it is kept as LINE.BAS.txt\n");
  // The 2000-byte program's loader the CoCo saved there, as LIST prints it.
  std::string listed;
  std::istringstream loader(read_file(fs::path(TEST_DATA_DIR) / "cassette" / "random-2000-line.bas"));
  for (std::string line; std::getline(loader, line);) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) listed += line + "\n";
  }
  EXPECT_EQ(read_file(folder.as11 / "LINE.BAS.txt"), listed);
  EXPECT_EQ(read_file(folder.output), line_bas);
  EXPECT_EQ(line_bas_program(read_file(folder.dsk)), stored_program(line_bas, basic_dialect::disk, DISK_PROGRAM_START));
  EXPECT_EQ(entry_and_first_sector(read_file(folder.dsk), "DONE    BAS"), kept);
}

TEST(EndToEnd, EditsOnBothSidesPileUpInKeptCopiesAndNoneIsLost) {
  // A line added to line.bas on the PC, then two edits on the CoCo, each
  // brought home: each take-back keeps the line.bas it replaces, the
  // second beside the first.
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  write_file(folder.output, EXAMPLE_LINE_BAS + USER_LINES);
  ASSERT_EQ(folder.run("--dsk").status, 0);
  const std::string pc_edit = EXAMPLE_LINE_BAS + USER_LINES + "2080 PRINT \"ADDED ON THE PC\"\r\n";
  write_file(folder.output, pc_edit);
  std::string texts_kept;
  for (int edit = 1; edit <= 2; ++edit) {
    const std::string on_the_coco = EXAMPLE_LINE_BAS + "2060 PRINT " + std::to_string(edit) + "\r\n";
    write_file(folder.dsk, coco_saved(on_the_coco));
    run_result taken = folder.run("--take-back");
    ASSERT_EQ(taken.status, 0) << taken.err;
    const std::string name = edit == 1 ? "line.bas.bak" : "line.bas.1.bak";
    EXPECT_EQ(taken.err, "pokeloader: warning: c:/coco/as11/line.bas: your lines after 2050 there differed from "
                         "LINE.BAS's: the old line.bas is kept as " + name + "\n");
    EXPECT_EQ(read_file(folder.output), on_the_coco);
  }
  EXPECT_EQ(read_file(folder.as11 / "line.bas.bak"), pc_edit);
  EXPECT_EQ(read_file(folder.as11 / "line.bas.1.bak"), EXAMPLE_LINE_BAS + "2060 PRINT 1\r\n");
  // The same copy again: left as it is, and named.
  write_file(folder.output, pc_edit);
  write_file(folder.dsk, coco_saved(EXAMPLE_LINE_BAS + "2060 PRINT 3\r\n"));
  run_result same = folder.run("--take-back");
  EXPECT_EQ(same.err, "pokeloader: warning: c:/coco/as11/line.bas: your lines after 2050 there differed from "
                      "LINE.BAS's: the old line.bas is kept as line.bas.bak\n");
  EXPECT_FALSE(fs::exists(folder.as11 / "line.bas.2.bak"));
  EXPECT_FALSE(folder.temporary_left());
}

TEST(EndToEnd, TakeBackWithNothingToTakeBackChangesNothing) {
  struct nothing_case {
    const char* what;
    const char* disk;  // a fixture, or none
    const char* err;
  };
  const char nothing[] = "pokeloader: --take-back found nothing to take your lines from: no LINE.BAS or FAST.BAS "
                         "on line.dsk, no line.cas or line.wav\n";
  const nothing_case cases[] = {
      {"no line.dsk", nullptr, nothing},
      {"a blank disk", "blank.dsk", nothing},
  };
  for (const nothing_case& c : cases) {
    tool_folder folder;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
    write_file(folder.output, EXAMPLE_LINE_BAS + USER_LINES);
    if (c.disk != nullptr) fs::copy_file(BASIC_DATA + c.disk, folder.dsk);
    const auto before = files_in(folder.as11);
    run_result result = folder.run("--take-back --dsk");
    EXPECT_EQ(result.status, 2) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_TRUE(files_in(folder.as11) == before) << c.what;
  }
}

TEST(EndToEnd, ATapeNoBasicHoldsIsRefusedAndChangesNoFile) {
  // 4600 zeros, each escaped in two bytes, and a line that needs Disk
  // BASIC: the tape's program is past what Disk BASIC holds even after
  // PCLEAR 1, though line.bas fits Extended BASIC. Without that line the
  // tape runs under Extended BASIC, after PCLEAR 1 as the loader does.
  tool_folder folder;
  write_file(folder.input, repeated_byte_program(0, 4600));
  ASSERT_EQ(folder.run().status, 0);
  const std::string loader = read_file(folder.output);
  write_file(folder.output, loader + "2060 WRITE #1,1\r\n");
  const auto before = files_in(folder.as11);
  for (const char* option : {"--cas", "--wav"}) {
    run_result refused = folder.run(option);
    EXPECT_EQ(refused.status, 1) << option;
    const std::string file = option == std::string("--cas") ? "line.cas" : "line.wav";
    EXPECT_EQ(refused.err, "pokeloader: c:/coco/as11/" + file + ": tape program and variables: 9297 bytes; Disk "
                           "BASIC holds 9131 after PCLEAR 1: shorten the program or your lines\n")
        << option;
    EXPECT_TRUE(files_in(folder.as11) == before) << option;
  }
  write_file(folder.output, loader + "2060 PRINT 1\r\n");
  run_result written = folder.run("--cas");
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.err.substr(0, written.err.find('\n', written.err.find('\n') + 1) + 1),
            "pokeloader: warning: the BASIC program (10213 bytes) is too large for Disk BASIC, and needs PCLEAR 1 "
            "under Extended BASIC, leaving 952 bytes to spare\n"
            "pokeloader: warning: CLOAD needs PCLEAR 1 too: the tape's program and variables take 9294 bytes\n");
}

TEST(EndToEnd, TheTapeIsTheUsersAsTheDiskIs) {
  // The emulator's tape after CLOAD, a line typed and CSAVE "LINE":
  // refused unasked, every file as it was; taken back with no disk; then
  // pokeloader's own, and silent. And a recording of it, the same.
  const std::string saved = std::string(TEST_DATA_DIR) + "/cassette/coco-saved/";
  const std::string pc_lines = "2060 READ A:PRINT \"READ\";A\r\n2070 PRINT PEEK(14252);PEEK(14427)\r\n2080 DATA 42\r\n";
  const std::string coco_line = "2075 PRINT \"EDITED ON THE COCO\"\r\n";
  for (const char* tape : {"coco-csave.cas", "coco-csave-44k-noisy.wav"}) {
    tool_folder folder;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
    write_file(folder.output, EXAMPLE_LINE_BAS + pc_lines);
    const fs::path path = std::string(tape).ends_with(".cas") ? folder.cas : folder.wav;
    fs::copy_file(saved + tape, path);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    const auto before = files_in(folder.as11);
    run_result refused = folder.run();
    EXPECT_EQ(refused.status, 1) << tape;
    const std::string name = path.filename().string();
    EXPECT_EQ(refused.err, "pokeloader: c:/coco/as11/" + name + ": " + name + " is not the one pokeloader saved: "
                           "--take-back puts its lines after 2050 in line.bas, --overwrite replaces it\n");
    EXPECT_TRUE(files_in(folder.as11) == before) << tape;
    run_result taken = folder.run("--take-back");
    EXPECT_EQ(taken.status, 0) << tape << ": " << taken.err;
    const std::string line_bas = EXAMPLE_LINE_BAS + "2060 READ A:PRINT \"READ\";A\r\n2070 PRINT PEEK(14252);PEEK(14427)\r\n" +
                                 coco_line + "2080 DATA 42\r\n";
    EXPECT_EQ(read_file(folder.output), line_bas) << tape;
    EXPECT_EQ(read_file(folder.as11 / "line.bas.bak"), EXAMPLE_LINE_BAS + pc_lines) << tape;
    run_result again = folder.run();
    EXPECT_EQ(again.status, 0) << tape;
    EXPECT_EQ(again.err, "") << tape;
  }
}

TEST(EndToEnd, AFileAnotherProgramHoldsOpenIsLeftAsItIsWithEveryOther) {
  // As an emulator holds a mounted disk (read and write) or tape (read):
  // the run is refused as Windows refuses it, every file as it was; once
  // the other program lets go, the run goes through.
  for (const char* held : {"line.dsk 3<>", "line.cas 3<"}) {
    tool_folder folder;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
    write_file(folder.output, OLD_LOADER);
    ASSERT_EQ(folder.run("--dsk --cas").status, 0);
    write_file(folder.output, OLD_LOADER);
    const auto before = files_in(folder.as11);
    const std::string name = std::string(held).substr(0, 8);
    const std::string redirect = std::string(held).substr(9);
    run_result result = run_in(folder.home.path, "(sleep 10 " + redirect + "c:/coco/as11/" + name +
                                                      " & holder=$!; sleep 0.3; '" POKELOADER_BINARY
                                                      "'; status=$?; kill $holder; exit $status)");
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.err, "pokeloader: c:/coco/as11/" + name + ": cannot replace: " + name +
                              " is open in another program: close it there\n");
    EXPECT_TRUE(files_in(folder.as11) == before) << name;
    EXPECT_EQ(folder.run().status, 0) << name;
    EXPECT_EQ(read_file(folder.output), EXAMPLE_LINE_BAS) << name;
  }
}

TEST(EndToEnd, ADiskIsWrittenOnlyForAProgramDiskBasicCanRun) {
  // 2200 values of 200: a loader of 9355 bytes, too large for Disk BASIC
  // even after PCLEAR 1, which Extended BASIC runs after PCLEAR 1 from tape.
  const std::string m_out = repeated_byte_program(200, 2200);
  struct disk_case {
    const char* what;
    const char* arguments;
    bool disk_there;
    int status;
    std::string err;
  };
  const std::string at = "pokeloader: c:/coco/as11/line.dsk: program and variables take 9355 bytes; Disk BASIC holds "
                         "9117 after PCLEAR 1: ";
  const disk_case cases[] = {
      {"--dsk", "--dsk --cas", false, 1, at + "shorten the program or your lines\n"},
      {"a disk there", "--cas", true, 1, at + "shorten it, or move line.dsk away for tape\n"},
      {"no disk", "--cas", false, 0,
       "pokeloader: warning: the loader (9355 bytes) is too large for Disk BASIC, and needs PCLEAR 1 under Extended "
       "BASIC, leaving 1810 bytes after line 2050\n"
       "pokeloader: warning: CLOAD needs no PCLEAR 1: the tape carries the machine code, not its DATA lines\n"
       "pokeloader: warning: on a 16K CoCo 2 the program (to 16451, $4043) runs past the end of RAM at 16383: it "
       "needs 32K or 64K\n"},
  };
  for (const disk_case& c : cases) {
    tool_folder folder;
    write_file(folder.input, m_out);
    write_file(folder.output, OLD_LOADER);
    write_file(folder.cas, EARLIER_TAPE);
    if (c.disk_there) fs::copy_file(BASIC_DATA + "blank.dsk", folder.dsk);
    const auto before = files_in(folder.as11);
    run_result result = folder.run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    if (c.status != 0) {
      EXPECT_TRUE(files_in(folder.as11) == before) << c.what;
    }
    EXPECT_FALSE(folder.temporary_left()) << c.what;
  }
}

TEST(EndToEnd, TheOnlyCopyOfYourLinesOnTheDiskOrTheTapeIsTakenBack) {
  // A run with the lines after 2050, then line.bas deleted or emptied, as
  // in a new folder with the user's disk or tape: the next run takes them
  // back into line.bas, says so, and the run after that is silent.
  struct lost_case {
    const char* what;
    const char* first_run;
    bool empty_line_bas;  // emptied, not deleted
    const char* warning;
  };
  const lost_case cases[] = {
      {"the disk, line.bas deleted", "--dsk", false,
       "pokeloader: warning: c:/coco/as11/line.dsk: line.bas had none of your lines after 2050, so LINE.BAS's "
       "(2060-2070) were taken back into it\n"},
      {"the disk, line.bas emptied", "--dsk --cas", true,
       "pokeloader: warning: c:/coco/as11/line.dsk: line.bas had none of your lines after 2050, so LINE.BAS's "
       "(2060-2070) were taken back into it\n"},
      {"the tape", "--cas", false,
       "pokeloader: warning: c:/coco/as11/line.cas: line.bas had none of your lines after 2050, so the tape's "
       "(2060-2070) were taken back into it\n"},
  };
  for (const lost_case& c : cases) {
    tool_folder folder;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
    write_file(folder.output, EXAMPLE_LINE_BAS + USER_LINES);
    ASSERT_EQ(folder.run(c.first_run).status, 0) << c.what;
    if (c.empty_line_bas) {
      write_file(folder.output, "");
    } else {
      fs::remove(folder.output);
    }
    run_result taken = folder.run();
    EXPECT_EQ(taken.status, 0) << c.what;
    EXPECT_EQ(taken.err, c.warning) << c.what;
    EXPECT_EQ(read_file(folder.output), EXAMPLE_LINE_BAS + USER_LINES) << c.what;
    if (fs::exists(folder.dsk)) {
      EXPECT_EQ(line_bas_program(read_file(folder.dsk)),
                stored_program(EXAMPLE_LINE_BAS + USER_LINES, basic_dialect::disk, DISK_PROGRAM_START))
          << c.what;
    }
    run_result again = folder.run();
    EXPECT_EQ(again.status, 0) << c.what;
    EXPECT_EQ(again.err, "") << c.what;
  }
}

TEST(EndToEnd, ALineBasThatIsNoLoaderIsKeptAsLineBasBak) {
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  const std::string program = "10 PRINT \"MY PROGRAM\"\r\n20 GOTO 10\r\n";
  write_file(folder.output, program);
  run_result result = folder.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "pokeloader: warning: c:/coco/as11/line.bas: it had no line \"2050 REM BEGIN CLIENT SECTION\" "
                        "and was no loader: it is kept as line.bas.bak\n");
  EXPECT_EQ(read_file(folder.output), EXAMPLE_LINE_BAS);
  EXPECT_EQ(read_file(folder.as11 / "line.bas.bak"), program);
  EXPECT_FALSE(folder.temporary_left());
}

TEST(EndToEnd, AWriteProtectedFileIsLeftAsItIsWithEveryOther) {
  // As a user protects a disk image (chmod a-w): the CoCo's ?WP ERROR, as
  // on Windows a read-only file is refused; whoever runs pokeloader.
  struct protected_case {
    fs::path (*file)(tool_folder&);
    const char* err;
  };
  const protected_case cases[] = {
      {[](tool_folder& f) { return f.dsk; },
       "pokeloader: c:/coco/as11/line.dsk: cannot replace: line.dsk is write-protected (?WP ERROR): chmod u+w "
       "c:/coco/as11/line.dsk to let pokeloader replace it\n"},
      {[](tool_folder& f) { return f.output; },
       "pokeloader: c:/coco/as11/line.bas: cannot replace: line.bas is read-only: chmod u+w c:/coco/as11/line.bas to "
       "let pokeloader replace it\n"},
      {[](tool_folder& f) { return f.wav; },
       "pokeloader: c:/coco/as11/line.wav: cannot replace: line.wav is read-only: chmod u+w c:/coco/as11/line.wav to "
       "let pokeloader replace it\n"},
  };
  for (const protected_case& c : cases) {
    tool_folder folder;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
    write_file(folder.output, EXAMPLE_LINE_BAS + USER_LINES);
    ASSERT_EQ(folder.run("--dsk --cas --wav").status, 0);
    write_file(folder.output, EXAMPLE_LINE_BAS + "2060 END\r\n");
    fs::permissions(c.file(folder), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto before = files_in(folder.as11);
    run_result result = folder.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(files_in(folder.as11) == before) << c.err;
    EXPECT_FALSE(folder.temporary_left());
  }
}

TEST(EndToEnd, AFileARunningProgramNamesOnItsCommandLineIsLeftAsItIs) {
  // XRoar reads the disk whole when it starts and holds no file open; it
  // writes its copy back when it quits. A program of the user's whose
  // command line leads to line.dsk (line.cas, line.wav), from its own
  // working folder and however it is spelled, is found; one naming
  // another file, and the script that runs pokeloader, are not in the way.
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  ASSERT_EQ(folder.run("--dsk --cas --wav").status, 0);
  fs::copy_file("/bin/sh", folder.home.path / "xroar");
  // A scan that never ends is a failure of its own, not a wait.
  const std::string tool = "timeout 30 '" POKELOADER_BINARY "'";
  auto with_program_naming = [&](const std::string& arguments) {
    return run_in(folder.home.path, "((cd c:/coco && exec ../../xroar -c 'sleep 10; :' xroar " + arguments +
                                        ") & emulator=$!; sleep 0.3; " + tool + "; status=$?; echo $emulator >pid.txt; "
                                        "kill $emulator; exit $status)");
  };
  const auto before = files_in(folder.as11);
  run_result refused = with_program_naming("-load-fd0 as11/line.dsk");
  EXPECT_EQ(refused.status, 1);
  std::string pid = read_file(folder.home.path / "pid.txt");
  pid.pop_back();
  EXPECT_EQ(refused.err, "pokeloader: c:/coco/as11/line.dsk: cannot replace: xroar (process " + pid +
                             ") has line.dsk on its command line: quit it, or eject it, first\n");
  EXPECT_TRUE(files_in(folder.as11) == before);
  fs::create_symlink("as11/line.dsk", folder.home.path / "c:" / "coco" / "mydisk.img");
  fs::create_hard_link(folder.wav, folder.home.path / "c:" / "coco" / "sound");
  struct naming_case {
    const char* arguments;
    const char* named;  // the file refused; none when the run goes through
  };
  const naming_case cases[] = {
      // As an option's value, after its '='; the tapes as the disk.
      {"--flop1=as11/line.dsk", "line.dsk"},
      {"-load-tape as11/line.cas", "line.cas"},
      {"-load-tape as11/line.wav", "line.wav"},
      // Links of other names, and other spellings of the path.
      {"-load-fd0 mydisk.img", "line.dsk"},
      {"-tape=sound", "line.wav"},
      {"-load-fd0 ./as11/../as11//line.dsk", "line.dsk"},
      // Empty arguments and many of them: the scan goes on to the end.
      {"'' '' -type 'RUN \"FAST\"\\r' '' -machine coco2bus as11/line.dsk", "line.dsk"},
      {"-load-fd0 as11/other.dsk", nullptr},
      // line.bas is typed in, never written back: no emulator's medium.
      {"-load-text as11/line.bas", nullptr},
  };
  write_file(folder.as11 / "other.dsk", BLANK_DISK);
  for (const naming_case& c : cases) {
    run_result result = with_program_naming(c.arguments);
    EXPECT_EQ(result.status, c.named ? 1 : 0) << c.arguments << ": " << result.err;
    if (c.named) {
      EXPECT_NE(result.err.find("has " + std::string(c.named) + " on its command line"), std::string::npos)
          << c.arguments << ": " << result.err;
    }
  }
  run_result from_a_script =
      run_in(folder.home.path, "sh -c \"" + tool + " --dsk; :\" script c:/coco/as11/line.dsk c:/coco/as11/line.bas");
  EXPECT_EQ(from_a_script.status, 0) << from_a_script.err;
  EXPECT_EQ(from_a_script.err, "");
}

TEST(EndToEnd, AnOldLineDskOverFourMegabytesIsNamedByThatAlone) {
  // Read whole up to 4 MB, then refused for its size; a byte more is not
  // read at all. Either way every file stays as it was.
  const std::string what = ", not the 35-track one-sided disk Disk BASIC formats (161280 bytes): move it away\n";
  for (std::size_t size : {std::size_t{4} << 20, (std::size_t{4} << 20) + 1}) {
    tool_folder folder;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
    write_file(folder.output, OLD_LOADER);
    write_file(folder.dsk, std::string(size, '\xFF'));
    const auto before = files_in(folder.as11);
    run_result result = folder.run();
    EXPECT_EQ(result.status, 1) << size;
    EXPECT_EQ(result.err, "pokeloader: c:/coco/as11/line.dsk: it is " +
                              (size == std::size_t{4} << 20 ? std::string("4194304 bytes") : "over 4 MB") + what);
    EXPECT_TRUE(files_in(folder.as11) == before) << size;
  }
}

TEST(EndToEnd, ACoco3sDiskIsTakenBackWithCoco3) {
  // A disk the CoCo 3 saved its keywords on: refused without --coco3,
  // every file as it was; taken back with it; then the runs with --coco3
  // go on silently, and one without it warns.
  tool_folder folder;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "M.OUT", folder.input);
  write_file(folder.output, EXAMPLE_LINE_BAS + "2060 EXEC 14252\r\n");
  fs::copy_file(BASIC_DATA + "coco3-edited.dsk", folder.dsk);
  fs::permissions(folder.dsk, fs::perms::owner_write, fs::perm_options::add);
  const auto before = files_in(folder.as11);
  run_result refused = folder.run("--take-back");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "pokeloader: c:/coco/as11/line.dsk: LINE.BAS line 2060: $E2 is the CoCo 3's WIDTH: for a "
                         "CoCo 3, take the lines back with --coco3\n");
  EXPECT_TRUE(files_in(folder.as11) == before);
  run_result taken = folder.run("--coco3 --take-back");
  EXPECT_EQ(taken.status, 0) << taken.err;
  EXPECT_NE(read_file(folder.output).find("2060 WIDTH 40:PALETTE 0,63:LOCATE 5,5:PRINT \"HI\"\r\n"), std::string::npos);
  run_result again = folder.run("--coco3");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  run_result without = folder.run();
  EXPECT_EQ(without.status, 0);
  EXPECT_NE(without.err.find("WIDTH is the CoCo 3's (?SN ERROR on a CoCo 2): for a CoCo 3, run with --coco3"),
            std::string::npos)
      << without.err;
}
