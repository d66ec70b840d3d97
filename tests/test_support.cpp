/*
 * Helpers the tests share for building inputs and reading outputs. They make S-records,
 * machine-code segments and end markers; run the conversion and collect its warnings or error as
 * text; and parse a made loader back into its DATA values, checking every line's shape. They also
 * assemble cassette images block by block and build disks with a saved program, zeroing the
 * directory entry's unused bytes where a test asks for that. Finally they plan a whole run,
 * turning errors into a status and printed lines, and look up the planned files by path.
 */
#include "test_support.hpp"

#include "conversion_run.hpp"
#include "disk_image.hpp"
#include "disk_save.hpp"
#include "format.hpp"
#include "run.hpp"
#include "stored_program.hpp"
#include "tape_program.hpp"
#include "user_disk.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

const char EXAMPLE_LOADER[] =
    "\r\n"
    "NEW\r\n"
    "\r\n"
    "1 REM COCO2 BASIC OUTPUT ENSURE CAPS LOCK OFF PC KEYBOARD MODE\r\n"
    "\r\n"
    "10 DATA 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,"
    "26,27,28,29,30,31\r\n"
    "\r\n"
    "2000 FOR I=0 TO 31\r\n"
    "\r\n"
    "2010 READ K\r\n"
    "\r\n"
    "2020 POKE 14252+I,K\r\n"
    "\r\n"
    "2030 NEXT I\r\n"
    "\r\n"
    "2050 REM BEGIN CLIENT SECTION\r\n"
    "\r\n";

const char OLD_LOADER[] = "\r\nNEW\r\n\r\n10 DATA 1\r\n\r\n";

// Count 0x23 is 2 address bytes, 32 data bytes and the checksum; the address 37AC is 14252.
const char EXAMPLE_RECORD[] =
    "S12337AC000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F09";

std::string s_record(char type, std::uint32_t address, const std::vector<std::uint8_t>& data) {
  // The S-record type fixes the address width: S2, S6 and S8 take 3 bytes, S3 and S7 take 4, and
  // every other type takes 2.
  int address_size = type == '2' || type == '6' || type == '8' ? 3 : type == '3' || type == '7' ? 4 : 2;
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(address_size + data.size() + 1)};
  for (int shift = 8 * (address_size - 1); shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(address >> shift));
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (std::uint8_t byte : bytes) sum += byte;
  // The checksum is the ones' complement of the low byte of the sum: s_record('9', 0x37AC, {})
  // sums 03+37+AC to E6 and gives "S90337AC19".
  bytes.push_back(static_cast<std::uint8_t>(~sum));

  std::string line{'S', type};
  for (std::uint8_t byte : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    line += pair;
  }
  return line;
}

namespace {

std::string big_endian_word(unsigned word) {
  return {static_cast<char>((word >> 8) & 0xFF), static_cast<char>(word & 0xFF)};
}

}  // namespace

// Byte 0, then the length and load address as big-endian words, then the data: address 0x37AC with
// 3 bytes starts 00 00 03 37 AC.
std::string binary_segment_of(std::uint16_t address, const std::vector<std::uint8_t>& data) {
  std::string segment(1, '\0');
  segment += big_endian_word(static_cast<unsigned>(data.size()));
  segment += big_endian_word(address);
  segment.append(data.begin(), data.end());
  return segment;
}

// Byte $FF, a zero length word, then the entry address.
std::string binary_end(std::uint16_t entry) {
  std::string end(1, '\xFF');
  end += big_endian_word(0);
  end += big_endian_word(entry);
  return end;
}

std::string full_records(int count) {
  std::string text;
  for (int record = 0; record < count; ++record) {
    std::vector<std::uint8_t> data;
    // Record n holds n through n+31, wrapping at 256, and sits at 0x37AC+32n as an S2 record.
    for (int i = 0; i < 32; ++i) data.push_back(static_cast<std::uint8_t>(record + i));
    text += s_record('2', static_cast<std::uint32_t>(0x37AC + 32 * record), data) + "\r\n";
  }
  return text;
}

std::string program_records(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 32) {
    auto from = bytes.begin() + static_cast<long>(at);
    // The last record takes whatever is left, so 70 bytes give records of 32, 32 and 6; no bytes
    // give the S9 record alone.
    std::vector<std::uint8_t> data(from, from + static_cast<long>(std::min<std::size_t>(32, bytes.size() - at)));
    text += s_record('1', static_cast<std::uint32_t>(0x37AC + at), data) + "\r\n";
  }
  return text + s_record('9', 0x37AC, {}) + "\r\n";
}

std::vector<std::uint8_t> loader_one_byte_too_large() {
  // Every value but the first two has three digits; 10 and 5 have two and one.
  std::vector<std::uint8_t> bytes(3000, 200);
  bytes[0] = 10;
  bytes[1] = 5;
  return bytes;
}

std::string repeated_byte_program(std::uint8_t value, int count) {
  return program_records(std::vector<std::uint8_t>(static_cast<std::size_t>(count), value));
}

std::string place_label(const input_place& place) {
  // A place inside a binary segment is given as a byte offset; any other place is given as a line
  // number.
  return place.segment_offset >= 0 ? "byte " + std::to_string(place.segment_offset) : std::to_string(place.line);
}

namespace {

std::string file_label(message_about about) { return about == message_about::line_bas ? "line.bas " : ""; }

}  // namespace

std::string messages_of(const std::string& s_records, std::string* line_bas, const std::string& old_line_bas) {
  std::istringstream input(s_records);
  std::string made;
  std::string messages;
  try {
    for (const conversion_warning& warning : make_loader(input, old_line_bas, made)) {
      messages += file_label(warning.about) + place_label(warning.place) + ": " + warning.message + "\n";
    }
  } catch (const conversion_error& error) {
    // An error replaces any warnings collected so far, and the made text is cleared, so line_bas
    // then receives an empty string.
    messages = "error " + file_label(error.about) + place_label(error.place) + ": " + error.message + "\n";
    made.clear();
  }
  if (line_bas != nullptr) *line_bas = made;
  return messages;
}

long long stored_program_size(const std::string& text, basic_dialect basic) {
  return static_cast<long long>(stored_program(text, basic, 0).size());
}

std::string convert_text(const std::string& s_records, std::string* failure) {
  std::istringstream input(s_records);
  std::string loader;
  try {
    convert(input, loader);
  } catch (const conversion_error& error) {
    // With no failure string the error becomes a runtime_error, so a test that expects success
    // fails loudly.
    if (failure == nullptr) throw std::runtime_error(error.message);
    *failure = place_label(error.place) + ": " + error.message;
    return "";
  }
  if (failure != nullptr) failure->clear();
  return loader;
}

namespace {

// Splits on CR LF; a lone CR or LF is left inside a line, where the checks
// below then reject it.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last CR LF is dropped; parse_loader catches that by comparing the lines' total
  // length with the body's.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// "0,12,255" into values; false on anything else.
bool parse_values(const std::string& list, std::vector<int>& values) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = list.find(',', start);
    std::string item = list.substr(start, end == std::string::npos ? end : end - start);
    // Each item must be 1 to 3 digits with no leading zero, and at most 255: "0,12,255" passes,
    // while "012", "256" and "1,,2" fail.
    if (item.empty() || item.size() > 3 || item.find_first_not_of("0123456789") != std::string::npos ||
        (item.size() > 1 && item[0] == '0') || std::stoi(item) > 255) {
      return false;
    }
    values.push_back(std::stoi(item));
    ++count;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The count is of this one list; values from earlier lines are not counted against it.
  return count <= VALUES_PER_RECORD;
}

}  // namespace

parsed_loader parse_loader(const std::string& loader) {
  parsed_loader parsed;
  std::string header = COCO_HEADER;
  std::string trailer = COCO_TRAILER;
  if (loader.size() < header.size() + trailer.size() || loader.compare(0, header.size(), header) != 0 ||
      loader.compare(loader.size() - trailer.size(), trailer.size(), trailer) != 0) {
    parsed.problem = "header or trailer differs";
    return parsed;
  }
  std::string body = loader.substr(header.size(), loader.size() - header.size() - trailer.size());
  std::vector<std::string> lines = crlf_lines(body);
  std::size_t split_size = 0;
  for (const std::string& line : lines) split_size += line.size() + 2;
  // Each text line must be followed by an empty one, and there must be at least one text line.
  if (split_size != body.size() || lines.size() % 2 != 0 || lines.size() < 2) {
    parsed.problem = "body is not text lines each followed by an empty line";
    return parsed;
  }
  // The last text line is the FOR line, so 6 lines hold 2 DATA lines.
  std::size_t data_lines = lines.size() / 2 - 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (i % 2 == 1) {
      if (!line.empty()) parsed.problem = "missing empty line before: " + line;
    } else if (i / 2 < data_lines) {
      // The DATA lines are numbered LINE_STEP, 2*LINE_STEP and so on, in order.
      std::string prefix = std::to_string((i / 2 + 1) * LINE_STEP) + " DATA ";
      std::size_t before = parsed.values.size();
      if (line.compare(0, prefix.size(), prefix) != 0 ||
          !parse_values(line.substr(prefix.size()), parsed.values)) {
        parsed.problem = "bad DATA line: " + line;
      } else if (i / 2 + 1 < data_lines && parsed.values.size() - before != VALUES_PER_RECORD) {
        parsed.problem = "DATA line of fewer than 32 values before the last: " + line;
      }
    } else {
      std::string prefix = "2000 FOR I=0 TO ";
      std::string bound = line.substr(std::min(line.size(), prefix.size()));
      if (line.compare(0, prefix.size(), prefix) != 0 || bound.empty() ||
          bound.find_first_not_of("-0123456789") != std::string::npos) {
        parsed.problem = "bad FOR line: " + line;
      } else {
        parsed.for_bound = std::stoi(bound);
      }
    }
    if (!parsed.problem.empty()) return parsed;
  }
  if (data_lines > MAX_DATA_LINES) parsed.problem = "DATA lines reach the FOR line";
  return parsed;
}

namespace {

// What the loader in line_bas POKEs, and the lines after it.
std::vector<std::uint8_t> poked_by(const std::string& line_bas) {
  const std::string trailer = COCO_TRAILER;
  // The loader ends at the first trailer; whatever follows it is treated as the user's lines.
  std::string loader = line_bas.substr(0, line_bas.find(trailer) + trailer.size());
  std::vector<std::uint8_t> bytes;
  for (int value : parse_loader(loader).values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

std::string lines_after_loader(const std::string& line_bas) {
  const std::string trailer = COCO_TRAILER;
  return line_bas.substr(line_bas.find(trailer) + trailer.size());
}

}  // namespace

std::string csave_image(const std::string& program) {
  auto block = [](unsigned type, const std::string& data) {
    unsigned sum = type + static_cast<unsigned>(data.size());
    for (char c : data) sum += static_cast<unsigned char>(c);
    // Each block is $55 $3C, type, length, data, then checksum (type plus length plus data, modulo
    // 256) and a closing $55.
    return std::string("\x55\x3C") + static_cast<char>(type) + static_cast<char>(data.size()) + data +
           static_cast<char>(sum & 0xFF) + "\x55";
  };
  const std::string leader(128, '\x55');
  // The namefile data is 15 bytes: the name padded with spaces to 8, then 7 zero bytes.
  std::string tape = leader + block(0x00, std::string("LINE    \0\0\0\0\0\0\0", 15)) + leader;
  // A 600-byte program gives data blocks of 255, 255 and 90 bytes; an empty one gives none, only
  // the end-of-file block.
  for (std::size_t at = 0; at < program.size(); at += 255) tape += block(0x01, program.substr(at, 255));
  return tape + block(0xFF, "");
}

std::string with_mark_bytes(std::string cas, std::uint32_t mark) {
  // Skips the leader, the 4 bytes $55 $3C type length, and 11 namefile bytes. For the byte at
  // addresses+4 to be the checksum, the image must have a LEADER_LENGTH leader and a 15-byte
  // namefile.
  constexpr std::size_t addresses = LEADER_LENGTH + 4 + 11;
  unsigned checksum = static_cast<unsigned char>(cas[addresses + 4]);
  for (int i = 0; i < 4; ++i) {
    checksum -= static_cast<unsigned char>(cas[addresses + i]);
    cas[addresses + i] = static_cast<char>((mark >> (24 - 8 * i)) & 0xFF);
    // The checksum is kept right by taking out each old byte and adding the new one; mark
    // 0x01020304 writes 01 02 03 04.
    checksum += static_cast<unsigned char>(cas[addresses + i]);
  }
  cas[addresses + 4] = static_cast<char>(checksum & 0xFF);
  return cas;
}

std::string line_bin_of(const std::string& line_bas, long long entry) {
  // The entry is an offset from LOAD_ADDRESS, so 0 runs the code from its first byte.
  return machine_code_file(poked_by(line_bas), LOAD_ADDRESS, LOAD_ADDRESS + static_cast<int>(entry));
}

std::string tape_program_of(const std::string& line_bas, basic_dialect basic) {
  return tape_program(poked_by(line_bas), lines_after_loader(line_bas), basic);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary);
  file << contents;
  // Flushing before the test reports a failed write here rather than losing it when the stream
  // closes.
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string saved_into(const std::string& image, const std::string& stored, const std::optional<std::string>& binary,
                       bool overwrite) {
  return disk_with_program(user_disk_of(image, "", basic_dialect::disk), stored, binary, std::nullopt, overwrite);
}

std::string disk_of_run(const std::optional<std::string>& image, const std::string& line_bas, long long entry) {
  const std::string stored = stored_program(line_bas, basic_dialect::disk, DISK_PROGRAM_START);
  std::optional<user_disk> old;
  if (image) old = user_disk_of(*image, "", basic_dialect::disk);
  return disk_with_program(old, stored, line_bin_of(line_bas, entry), fast_program(stored, basic_dialect::disk));
}

std::string coco_saved_stored(const std::string& stored) {
  std::string disk = disk_with_program(std::nullopt, stored);
  // Only the first directory entry's 16 unused bytes are zeroed, so this expects the disk to hold
  // that one program.
  disk.replace(directory_entry_offset(0) + ENTRY_UNUSED, 16, 16, '\0');
  return disk;
}

std::string coco_saved(const std::string& text, int start) {
  return coco_saved_stored(stored_program(text, basic_dialect::disk, start));
}

std::string with_cocos_file(std::string disk, const char* name, const std::string& stored) {
  save_file(disk, {name, DISK_FILE_EXTENSION, FILE_TYPE_BASIC, ASCII_FLAG_TOKENIZED, tokenized_file(stored)});
  std::vector<disk_entry> files = files_on(disk);
  // The entry is found again by name after saving, so its unused bytes can be zeroed.
  disk.replace(directory_entry_offset(find_file(files, name, DISK_FILE_EXTENSION)->index) + ENTRY_UNUSED, 16, 16,
               '\0');
  return disk;
}

planned plan_over(const std::string& m_out, const old_files& old, const output_choice& choice) {
  std::istringstream input(m_out);
  planned result;
  try {
    result.plan = plan_run(input, old, choice);
    for (const conversion_warning& warning : result.plan.warnings) result.printed.push_back(warning_line(warning));
  } catch (const conversion_error& error) {
    // A conversion error gives status 1 and names its place; an option error gives status 2 with
    // place 0. Both leave the plan empty.
    result.status = 1;
    result.printed.push_back(error_line(path_of(error.about), error.place, error.message));
  } catch (const option_error& error) {
    result.status = 2;
    result.printed.push_back(error_line(path_of(error.about), 0, error.message));
  }
  return result;
}

const new_file* file_named(const run_plan& plan, const std::string& path) {
  for (const new_file& file : plan.files) {
    if (file.path == path) return &file;
  }
  // Returns the first planned file with that path, or nullptr when the run plans none.
  return nullptr;
}
