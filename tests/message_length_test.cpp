// Every message pokeloader can print must fit two lines of an 80-column
// console, counted as printed with the paths c:/coco/as11/..., each with
// the widest figures it can carry: lines past 100000, S3 addresses,
// counts of many digits. The exact texts are pinned elsewhere; this holds
// them all to the one limit. (Finding M.OUT and the command line are held
// to it by messages_test.cpp, which runs the tool for each; the warning
// after the rename by the fault injection test.)
#include "coco_checks.hpp"
#include "console_width.hpp"
#include "diagnostic.hpp"
#include "disk_image.hpp"
#include "disk_save.hpp"
#include "format.hpp"
#include "native_file.hpp"
#include "output_file.hpp"
#include "run.hpp"
#include "stored_program.hpp"
#include "test_support.hpp"
#include "user_disk.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a run prints for s_records over the old line.bas, line by line, as
// main prints it.
std::vector<std::string> printed_for(const std::string& s_records, const std::string& old_line_bas = "") {
  std::istringstream input(s_records);
  std::string loader;
  std::vector<std::string> lines;
  try {
    for (const conversion_warning& warning : make_loader(input, old_line_bas, loader)) {
      lines.push_back(warning_line(warning));
    }
  } catch (const conversion_error& error) {
    lines.push_back(error_line(path_of(error.about), error.place, error.message));
  }
  return lines;
}

// text preceded by blank lines, so its first record stands on line 100000.
std::string far_down(const std::string& text) { return std::string(99999, '\n') + text; }

std::vector<std::uint8_t> bytes_of(std::size_t count, std::uint8_t value) {
  return std::vector<std::uint8_t>(count, value);
}

// S3 records of 32 bytes from address, count of them.
std::string s3_records(std::uint32_t address, int count, std::uint8_t value = 200) {
  std::string text;
  for (int i = 0; i < count; ++i) text += s_record('3', address + 32 * i, bytes_of(32, value)) + "\n";
  return text;
}

}  // namespace

TEST(MessageLength, EveryMessageAboutWhatMOutHolds) {
  const std::string s3_high = s_record('3', 0xFFFFFFF0, bytes_of(16, 1));
  std::string many_gaps;  // 499 gaps of 4 bytes between 2-byte records, S3 addresses
  for (std::uint32_t i = 0; i < 500; ++i) many_gaps += s_record('3', 0xFFFF0000 + 6 * i, {1, 2}) + "\n";
  std::string all_damaged = s3_records(0xFFFF0000, 100, 1);
  for (std::size_t at = all_damaged.find('\n'); at != std::string::npos; at = all_damaged.find('\n', at + 1)) {
    all_damaged[at - 1] = all_damaged[at - 1] == '0' ? '1' : '0';
  }
  std::vector<std::string> inputs = {
      // The reader: each malformed record, far down the file.
      far_down(":0300300002337A1E"),
      far_down("S1\x01"),
      far_down("\xFF"),
      far_down("S4030000FC"),
      far_down("S"),
      far_down("S1"),
      far_down("S100FF"),
      far_down("S3040000000000"),
      far_down("S10537AC\xFF\xFF" "04F5"),
      far_down("S10537AC8E04\xFF\xFF"),
      far_down("S10537AC8E"),
      far_down("S10537AC8E04F5F5"),
      far_down("S10537AC8E04F5\xFF"),
      far_down(s_record('3', 0xFFFFFFF0, bytes_of(200, 1))),
      // The kind of file.
      "",
      "\xFF\xFEs\x001\x00",
      std::string("\x7F\x00S\x00", 4),
      "S00600004844521B\n",
      // Counts and the block.
      far_down(s_record('3', 0, {1}) + "\n" + s_record('6', 0xFFFFFF, {})),
      far_down(s3_high + "\n" + s_record('3', 0xFFFFFFF0, bytes_of(16, 2))),
      s_record('3', 0, {1}) + "\n" + s_record('3', 0xFFFFFFFF, {2}),
      s3_records(0xFFFF0000, 200),
      s3_records(0xFFFF0000, 100, 0) + s_record('3', 0xFFFF0000 + 6367, {200}),
      s3_records(0xFFFF0000, 94),
      // Warnings: damaged records, no end, gaps, and the CoCo's.
      all_damaged,
      far_down(many_gaps + s_record('7', 0xFFFF0000 + 2993, {})),
      far_down(s3_records(0xFFFF0000, 60, 1) + s_record('7', 0xFFFFFFFF, {})),
  };
  // A binary file, each damage after 100000 segments, near a megabyte in.
  std::string far_segments;
  for (int i = 0; i < 100000; ++i) far_segments += binary_segment_of(static_cast<std::uint16_t>(i % 60000), {1});
  const std::string end = binary_end(0xFFFF);
  for (const std::string& damage :
       {binary_segment_of(0x37AC, bytes_of(40, 1)).substr(0, 20), std::string("\0\x01", 2), std::string(),
        end.substr(0, 3), end + std::string(1000000, '\0'), binary_segment_of(0x37AC, {}) + end,
        binary_segment_of(0xFFFF, bytes_of(65535, 1)) + end, "\x42" + end, std::string("\xFF\xFF\xFF\xFF\xFF", 5)}) {
    inputs.push_back(far_segments + damage);
  }
  for (const std::string& input : inputs) {
    std::vector<std::string> lines = printed_for(input);
    EXPECT_FALSE(lines.empty()) << "no message for input of " << input.size() << " bytes";
    for (const std::string& line : lines) expect_fits(line, "M.OUT");
  }
}

TEST(MessageLength, TheWarningsAboutABinaryFileAtTheirWidest) {
  // An accepted program of 1-byte segments, the two that warnings name
  // last in the file, past byte 20000: the lowest at $1000, a gap of 2000
  // bytes, 1000 more gaps of 1 byte, then bytes up to 5000 in all (a
  // loader BASIC still holds); an entry point far in, and one outside.
  const std::uint16_t above_gap = 0x1000 + 1 + 2000;
  std::string middle;
  for (int i = 1; i <= 1000; ++i) middle += binary_segment_of(static_cast<std::uint16_t>(above_gap + 2 * i), {1});
  for (int at = above_gap + 2001; at < 0x1000 + 5000; ++at) {
    middle += binary_segment_of(static_cast<std::uint16_t>(at), {1});
  }
  middle += binary_segment_of(above_gap, {1}) + binary_segment_of(0x1000, {1});
  for (std::uint16_t entry : {0x1000 + 4999, 0xFFFF}) {
    std::vector<std::string> lines = printed_for(middle + binary_end(entry));
    // The loader's size, 16K, the gaps, the load address, the entry point.
    ASSERT_EQ(lines.size(), 5u) << entry << "\n" << (lines.empty() ? "" : lines[0]);
    EXPECT_NE(lines[0].find("nothing fills $1001-$17D0 (2000 bytes), nor 1000 more gaps (3000 bytes in all)"),
              std::string::npos)
        << lines[0];
    for (const std::string& line : lines) expect_fits(line, "binary warnings");
  }
  // Bytes placed twice, both segments far into the file.
  std::vector<std::string> overlap = printed_for(middle + binary_segment_of(0xFFF0, bytes_of(15, 1)) +
                                                 binary_segment_of(0xFFF0, bytes_of(15, 2)) + binary_end(0));
  ASSERT_EQ(overlap.size(), 1u);
  EXPECT_NE(overlap[0].find("are placed twice, here and at byte "), std::string::npos) << overlap[0];
  expect_fits(overlap[0], "bytes placed twice");
}


TEST(MessageLength, EveryFormOfTheCocoWarnings) {
  // The loader's size, alone and with the user's lines: every form at the
  // widest figures it takes.
  for (long long stored_size : {4510, 6557, 6558, 9117, 9118, 11165, 11166, 12701}) {
    for (long long client : {0, 1, 1000}) {
      stored_sizes sizes{stored_size - client, {client, client, client, client}};
      // A CoCo 3's BASICs, up to the largest program it holds.
      if (stored_size <= 11165) {
        stored_sizes coco3 = sizes;
        coco3.lines_for = basic_dialect::coco3;
        std::optional<std::string> warning = memory_warning(coco3);
        ASSERT_TRUE(warning) << stored_size;
        expect_fits(warning_line(*warning), "a CoCo 3's, stored size " + std::to_string(stored_size));
        coco3.fast = 9000;
        if (stored_size <= 9117) expect_fits(warning_line(memory_warning(coco3, disk_use::asked).value_or("")), "");
      }
      std::optional<std::string> warning = memory_warning(sizes);
      ASSERT_TRUE(warning) << stored_size;
      expect_fits(warning_line(*warning), "stored size " + std::to_string(stored_size));
      // With the disk (only what Disk BASIC holds after PCLEAR 1), RUN
      // "FAST" with or without the PCLEAR.
      if (stored_size > 9117) continue;
      for (long long fast : {15LL, 9000LL}) {
        sizes.fast = fast;
        std::optional<std::string> with_disk = memory_warning(sizes, disk_use::asked);
        ASSERT_TRUE(with_disk) << stored_size;
        expect_fits(warning_line(*with_disk), "with the disk, stored size " + std::to_string(stored_size));
      }
    }
  }
  // The 16K machine, the load address and the entry point, with S3
  // addresses and the largest program.
  for (long long bytes : {1871LL, 2000LL, 2133LL, 6368LL}) {
    program_summary program;
    program.byte_count = bytes;
    program.start = {100000, '3', 0xFFFF0000};
    for (std::uint32_t entry : {0xFFFF0000u + 6000, 0xFFFFFFFFu}) {
      program.end = record_mark{100001, '7', entry};
      std::vector<conversion_warning> warnings = coco_warnings(program, {12701});
      // The loader's size, 16K, the load address and the entry point.
      EXPECT_EQ(warnings.size(), 4u) << bytes << " bytes, entry " << entry;
      for (const conversion_warning& warning : warnings) {
        expect_fits(warning_line(warning), "coco warning for " + std::to_string(bytes) + " bytes");
      }
    }
  }
}

TEST(MessageLength, EveryMessageAboutTheUsersLines) {
  // Each at a line of line.bas past a million, in a file of almost a
  // megabyte, the most pokeloader reads.
  const std::string example = read_file(std::filesystem::path(EXAMPLES_DIR) / "M.OUT");
  const std::string loader = read_file(std::filesystem::path(EXAMPLES_DIR) / "line.bas");
  const std::string far = loader + std::string(1000000, '\n');
  const std::string widest_command = "PRINT" + std::string(200, '"');
  std::vector<std::string> olds = {
      far + "2050 END\n", far + "64000 END\n", far + "2060 REM" + std::string(300, 'X') + "\n",
      far + "2060 REM" + std::string(240, '_') + "\x80\n", far + widest_command + "\n" + widest_command + "\n",
      far + "2060 a=1\n2070 b=1\n", std::string(1000000, '\n') + "64000 END\n",
      std::string(1000000, '\n') + "63999 END\n", std::string(1000000, '\n') + "RUN\n" + loader,
      std::string(1000000, '\n') + "63999 END\n" + loader, std::string(1000000, '\n') + std::string(30, '\x93') +
      "\n" + loader, "\xFF\xFE", std::string("\0", 1)};
  for (const std::string& old : olds) {
    std::vector<std::string> lines = printed_for(example, old);
    EXPECT_FALSE(lines.empty()) << old.substr(old.size() - 20);
    for (const std::string& line : lines) expect_fits(line, "line.bas");
  }
  // Lines that tip the largest loader over every BASIC, at the widest.
  const std::string largest = repeated_byte_program(200, 2999);
  std::string lines;
  for (int line = 0; line < 200; ++line) lines += std::to_string(2060 + line) + " REM" + std::string(240, 'X') + "\n";
  std::vector<std::string> refusal = printed_for(largest, convert_text(largest) + lines);
  ASSERT_EQ(refusal.size(), 1u);
  expect_fits(refusal[0], "lines that do not fit");
}

TEST(MessageLength, EveryMessageAboutWritingLineBas) {
  // The system's own words, the longest POSIX gives and Windows' for the
  // same failures.
  struct failure_case {
    failure_kind kind;
    std::vector<const char*> texts;
  };
  const std::vector<failure_case> cases = {
      {failure_kind::not_found, {"No such file or directory", "The system cannot find the path specified"}},
      {failure_kind::not_permitted, {"Operation not permitted", "Access is denied"}},
      {failure_kind::read_only_disk, {"Read-only file system", "The media is write protected"}},
      {failure_kind::disk_full, {"No space left on device", "There is not enough space on the disk"}},
      {failure_kind::too_large, {"File too large"}},
      {failure_kind::in_use,
       {"Device or resource busy",
        "The process cannot access the file because another process has locked a portion of the file"}},
      {failure_kind::not_a_file, {"it is a FIFO (named pipe), not a file"}},
      {failure_kind::other,
       {"Too many levels of symbolic links", "every name tried for a new file beside it was taken",
        "The request could not be performed because of an I/O device error"}},
      {failure_kind::write_protected, {"its owner may not write it", "its read-only attribute is set"}},
      // A program's name as Linux keeps it, 15 characters, and the largest
      // process number it gives.
      {failure_kind::named_by_program, {"abcdefghijklmno (process 4194304)"}},
  };
  for (const failure_case& c : cases) {
    for (const char* text : c.texts) {
      for (output_step step : {output_step::write, output_step::replace}) {
        for (const char* path : {OUTPUT_PATH, CAS_PATH, WAV_PATH, DSK_PATH, BACKUP_PATH, "c:/coco/as11/LINE.BAS.txt",
                                 "c:/coco/as11/FAST.BAS.txt"}) {
          std::string message = output_failure_text(step, {c.kind, text}, path);
          expect_fits(error_line(path, 0, message), text);
        }
      }
    }
  }
}

namespace {

// What a run over the example's M.OUT prints with this line.dsk, as main
// prints it.
std::vector<std::string> printed_for_disk(const std::string& disk, const output_choice& choice,
                                          const std::string& old_line_bas = "") {
  std::istringstream m_out(read_file(std::filesystem::path(EXAMPLES_DIR) / "M.OUT"));
  std::vector<std::string> lines;
  try {
    for (const conversion_warning& warning : plan_run(m_out, {old_line_bas, disk, std::nullopt, std::nullopt}, choice).warnings) {
      lines.push_back(warning_line(warning));
    }
  } catch (const conversion_error& error) {
    lines.push_back(error_line(path_of(error.about), error.place, error.message));
  } catch (const option_error& error) {
    lines.push_back(error_line(path_of(error.about), 0, error.message));
  }
  return lines;
}

// A disk holding files whose names are 11 bytes the console shows as
// \xNN: the first on granule 66 and 67, the second on 65, as the
// allocation table and entries are then changed.
std::string disk_of_unprintable_names(const std::vector<std::pair<std::size_t, unsigned>>& changes) {
  std::string disk = blank_disk();
  const std::string name = "\x01\x02\x03\x04\x05\x06\x07\x08";
  const std::string other = "\x11\x12\x13\x14\x15\x16\x17\x18";
  save_file(disk, {name, "\x09\x0B\x0C", FILE_TYPE_BASIC, 0, std::string(20000, 'A')});
  save_file(disk, {other, "\x19\x1A\x1B", FILE_TYPE_BASIC, 0, std::string(10, 'A')});
  for (auto [at, byte] : changes) disk[at] = static_cast<char>(byte);
  return disk;
}

}  // namespace

TEST(MessageLength, EveryMessageAboutLineDsk) {
  const std::size_t table = allocation_table_offset();
  std::vector<std::string> disks = {
      std::string(3999999, '\0'),
      disk_of_unprintable_names({{table + 40, 0xBF}}),
      disk_of_unprintable_names({{directory_entry_offset(1) + 13, 255}}),
      disk_of_unprintable_names({{directory_entry_offset(1) + 13, 66}}),
  };
  // The first file's granules, each in turn, lead on to a free one, back
  // to the first, or into the second file's.
  std::vector<disk_entry> files = files_on(disk_of_unprintable_names({}));
  for (int granule : files[0].granules) {
    disks.push_back(disk_of_unprintable_names({{table + static_cast<std::size_t>(granule), 2}}));
    disks.push_back(disk_of_unprintable_names({{table + static_cast<std::size_t>(granule), 66}}));
    disks.push_back(disk_of_unprintable_names({{table + static_cast<std::size_t>(granule), 67}}));
    disks.push_back(disk_of_unprintable_names({{table + static_cast<std::size_t>(granule), files[1].granules[0]}}));
  }
  // A disk of one file on all but one granule: no room.
  std::string full = blank_disk();
  save_file(full, {"BIG     ", "DAT", 1, 0, std::string(67 * 2304 - 1, 'A')});
  disks.push_back(full);
  for (const std::string& disk : disks) {
    for (const std::string& line : printed_for_disk(disk, {})) expect_fits(line, "line.dsk");
  }
  // The CoCo's LINE.BAS, and each way with it.
  output_choice back;
  back.take_back = true;
  const std::string loader = stored_program(read_file(std::filesystem::path(EXAMPLES_DIR) / "line.bas"),
                                            basic_dialect::disk, DISK_PROGRAM_START);
  std::string widest_lines = loader.substr(0, loader.size() - 2);
  for (unsigned number = 65000; number < 65535; number += 10) {
    std::string line = std::string("\x01\x01", 2) + static_cast<char>(number >> 8) + static_cast<char>(number & 0xFF);
    widest_lines += line + "A\x87" + "b" + std::string(number % 20 == 0 ? 20000 : 1, '\x01') + '\0';
  }
  // Lines BASIC takes, at the widest: lower case in thousands of lines up
  // to 63999, then one line of 20000 characters.
  std::string lower_case = loader.substr(0, loader.size() - 2);
  for (unsigned number = 62000; number <= 63999; ++number) {
    lower_case += std::string("\x01\x01", 2) + static_cast<char>(number >> 8) + static_cast<char>(number & 0xFF) + "b" + '\0';
  }
  std::string long_line = lower_case.substr(0, lower_case.size() - 7) + std::string(20000, 'A') + std::string(3, '\0');
  // Two lines of each number from 62000 (as only another tool stores them):
  // a warning for the first of each, found by the fuzzer.
  std::string twice = loader.substr(0, loader.size() - 2);
  for (unsigned number = 63000; number <= 63999; ++number) {
    std::string line = std::string("\x01\x01", 2) + static_cast<char>(number >> 8) + static_cast<char>(number & 0xFF);
    twice += line + "B" + '\0' + line + "C" + '\0';
  }
  for (const std::string& stored :
       {loader, loader.substr(0, 200) + std::string(2, '\0'), widest_lines, lower_case + std::string(2, '\0'), long_line}) {
    std::string disk = blank_disk();
    save_file(disk, {"LINE    ", "BAS", FILE_TYPE_BASIC, 0, tokenized_file(stored)});
    disk.replace(directory_entry_offset(0) + ENTRY_UNUSED, 16, 16, '\0');
    for (const output_choice& choice : {output_choice{}, back}) {
      for (const std::string& line : printed_for_disk(disk, choice, "10 PRINT\r\n")) expect_fits(line, "LINE.BAS");
    }
  }
  for (const std::string& line : printed_for_disk(blank_disk(), back)) expect_fits(line, "take back");
  std::string disk = blank_disk();
  save_file(disk, {"LINE    ", "BAS", FILE_TYPE_BASIC, 0, tokenized_file(twice + std::string(2, '\0'))});
  disk.replace(directory_entry_offset(0) + ENTRY_UNUSED, 16, 16, '\0');
  std::vector<std::string> again = printed_for_disk(disk, back);
  ASSERT_FALSE(again.empty());
  EXPECT_NE(again[0].find("LINE.BAS line 63000: its number comes again below"), std::string::npos) << again[0];
  for (const std::string& line : again) expect_fits(line, "a number again");
  // A program whose variables Disk BASIC cannot hold, at the widest count
  // there is, whether line.dsk was asked for or is there.
  const std::string example = read_file(std::filesystem::path(EXAMPLES_DIR) / "line.bas");
  output_choice asked;
  asked.dsk = true;
  for (const output_choice& choice : {asked, output_choice{}}) {
    for (const char* lines : {"2060 DIM A(32767,32767,32767,32767)\r\n", "2060 DIM A(9000)\r\n"}) {
      std::vector<std::string> printed = printed_for_disk(blank_disk(), choice, example + lines);
      ASSERT_EQ(printed.size(), 1u) << lines;
      EXPECT_NE(printed[0].find("Disk BASIC holds 9117"), std::string::npos) << printed[0];
      expect_fits(printed[0], lines);
    }
  }
}

namespace {

// What a run over the example's M.OUT prints over these files, as main
// prints it.
std::vector<std::string> printed_over(const old_files& old, const output_choice& choice) {
  return plan_over(read_file(std::filesystem::path(EXAMPLES_DIR) / "M.OUT"), old, choice).printed;
}

// Every name a copy is kept under is taken, but the last one there is.
name_use last_name_free(const std::string& path, std::string_view) {
  return path.find(".999.") != std::string::npos ? name_use::free : name_use::taken;
}

// The old files of a run, every copy kept under the last name there is.
old_files files_of(const std::string& line_bas, const std::optional<std::string>& disk = std::nullopt,
                   const std::optional<std::string>& cas = std::nullopt,
                   const std::optional<std::string>& wav = std::nullopt) {
  return {line_bas, disk, cas, wav, last_name_free};
}

// A tape of a namefile block, then empty data blocks to past count bytes,
// and one whose checksum is wrong: the widest block number and byte.
std::string many_blocks_then_a_wrong_one(std::size_t count) {
  std::string cas = csave_image(std::string(2, '\0'));
  cas.resize(cas.find(std::string("\x55\x3C\x01", 3)));
  const std::string empty_block("\x55\x3C\x01\x00\x01\x55", 6);
  while (cas.size() < count) cas += empty_block;
  return cas + std::string("\x55\x3C\x01\x00\x02\x55", 6);
}

}  // namespace

TEST(MessageLength, EveryMessageAboutTheUsersFilesAndWhatIsKept) {
  const std::string example = read_file(std::filesystem::path(EXAMPLES_DIR) / "line.bas");
  auto lines = [&example](int n) { return example + "2060 PRINT " + std::to_string(n) + "\r\n"; };
  auto stored = [](const std::string& text) { return stored_program(text, basic_dialect::disk, DISK_PROGRAM_START); };
  // Four files the CoCo saved, each with other lines, LINE.BIN too.
  std::string disk = with_cocos_file(disk_of_run(std::nullopt, example), DISK_FILE_NAME, stored(lines(1)));
  disk = with_cocos_file(disk, DISK_FAST_NAME, fast_program(stored(lines(2)), basic_dialect::disk));
  save_file(disk, {DISK_FILE_NAME, DISK_BINARY_EXTENSION, FILE_TYPE_MACHINE_CODE, 0, line_bin_of(lines(3)) + "X"});
  const std::size_t binary = find_file(files_on(disk), DISK_FILE_NAME, DISK_BINARY_EXTENSION)->index;
  disk.replace(directory_entry_offset(binary) + ENTRY_UNUSED, 16, 16, '\0');
  const std::string cas = csave_image(tape_program_of(lines(4)));
  const std::string wav = read_file(std::string(TEST_DATA_DIR) + "/cassette/coco-saved/coco-csave.wav");
  const old_files all = files_of(lines(5), disk, cas, wav);
  output_choice take_back;
  take_back.take_back = true;
  output_choice overwrite;
  overwrite.overwrite = true;
  std::vector<std::pair<old_files, output_choice>> runs = {{all, {}}, {all, take_back}, {all, overwrite}};
  for (const char* name : {"LINE.BAS", "FAST.BAS", "line.cas", "line.wav"}) {
    output_choice picked = take_back;
    picked.take_from = name;
    runs.push_back({all, picked});
    runs.push_back({files_of(lines(5)), picked});
  }
  runs.push_back({files_of(lines(5)), take_back});
  // Renumbered on the CoCo, at the widest line numbers BASIC keeps.
  std::string renumbered = example;
  renumbered.replace(renumbered.find("2050 REM"), 4, "63999");
  for (const std::string& saved : {stored(renumbered), stored("63999 PRINT\r\n"), stored(example + "2050 PRINT\r\n")}) {
    for (const char* name : {DISK_FILE_NAME, DISK_FAST_NAME}) {
      runs.push_back({files_of(lines(5), with_cocos_file(disk_of_run(std::nullopt, example), name, saved)), take_back});
    }
  }
  // Tapes pokeloader cannot read, at the widest bytes a tape may have.
  const std::size_t most = 1024 * 1024;
  for (const std::string& tape :
       {many_blocks_then_a_wrong_one(most - 12), std::string(most - 1, '\x55') + "X", std::string(most - 1, '\x55'),
        std::string(most + 1, '\x55')}) {
    runs.push_back({files_of("", std::nullopt, tape), {}});
  }
  runs.push_back({files_of("", std::nullopt, std::nullopt, std::string("RIFF\0\0\0\0WAVEfmt ", 16)), {}});
  std::string all_printed;
  for (const auto& [old, choice] : runs) {
    for (const std::string& line : printed_over(old, choice)) {
      expect_fits(line, "the user's files");
      all_printed += line + "\n";
    }
  }
  // The widest forms were met.
  for (const char* form : {"LINE.BAS, FAST.BAS, line.cas and line.wav are not the ones", "--take-back=NAME, one of them",
                           "LINE.BAS.999.txt, FAST.BAS.999.txt and LINE.999.BIN", "line-csave.999.wav",
                           "FAST.BAS line 63999: is no longer", "LINE.BAS line 63999: holds REM BEGIN CLIENT SECTION",
                           "block 174717 (at byte 1048567)", "byte 1048575 is neither"}) {
    EXPECT_NE(all_printed.find(form), std::string::npos) << form;
  }
}
