#include "cassette_tape.hpp"

#include "format.hpp"
#include "input_file.hpp"

#include <algorithm>
#include <cstdint>

namespace {

void append_leader(std::string& tape) { tape.append(LEADER_LENGTH, static_cast<char>(LEADER_BYTE)); }

// One block; its checksum lets CLOAD tell a bad read (?IO ERROR) from a
// good one.
void append_block(std::string& tape, std::uint8_t type, std::string_view data) {
  unsigned checksum = type + static_cast<unsigned>(data.size());
  for (char byte : data) checksum += static_cast<unsigned char>(byte);
  tape += static_cast<char>(LEADER_BYTE);
  tape += static_cast<char>(BLOCK_SYNC);
  tape += static_cast<char>(type);
  tape += static_cast<char>(data.size());
  tape += data;
  tape += static_cast<char>(checksum & 0xFF);
  tape += static_cast<char>(LEADER_BYTE);
}

std::string namefile() {
  std::string fields = TAPE_NAME;
  fields += static_cast<char>(FILE_TYPE_BASIC);
  fields += static_cast<char>(ASCII_FLAG_TOKENIZED);
  fields += static_cast<char>(GAP_FLAG_CONTINUOUS);
  fields.append(NAMEFILE_ADDRESS_BYTES, '\0');  // no start or load address for BASIC
  return fields;
}

// Far more than any tape of a program BASIC holds (about 13 KB).
constexpr std::size_t MAX_OLD_TAPE_SIZE = std::size_t{1} << 20;

// The namefile block's fields after the name.
constexpr std::size_t NAMEFILE_TYPE = sizeof TAPE_NAME - 1;
constexpr std::size_t NAMEFILE_ASCII_FLAG = NAMEFILE_TYPE + 1;
constexpr std::size_t NAMEFILE_SIZE = NAMEFILE_ASCII_FLAG + 2 + NAMEFILE_ADDRESS_BYTES;

unsigned char byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

// The block behind the leader at at, at passed over both; false where no
// whole block with its checksum right is there.
bool next_block(std::string_view cas, std::size_t& at, std::uint8_t& type, std::string_view& data) {
  std::size_t start = at;
  while (at < cas.size() && byte_at(cas, at) == LEADER_BYTE) ++at;
  if (at == start || at + 3 > cas.size() || byte_at(cas, at) != BLOCK_SYNC) return false;
  type = byte_at(cas, at + 1);
  std::size_t length = byte_at(cas, at + 2);
  if (at + 3 + length >= cas.size()) return false;
  data = cas.substr(at + 3, length);
  unsigned checksum = type + static_cast<unsigned>(length);
  for (char byte : data) checksum += static_cast<unsigned char>(byte);
  if (byte_at(cas, at + 3 + length) != (checksum & 0xFF)) return false;
  at += 4 + length;
  return true;
}

bool is_basic_namefile(std::uint8_t type, std::string_view data) {
  return type == BLOCK_NAMEFILE && data.size() == NAMEFILE_SIZE && byte_at(data, NAMEFILE_TYPE) == FILE_TYPE_BASIC &&
         byte_at(data, NAMEFILE_ASCII_FLAG) == ASCII_FLAG_TOKENIZED;
}

}  // namespace

cassette_tape tape_of(std::string_view stored) {
  cassette_tape tape;
  append_leader(tape.name_part);
  append_block(tape.name_part, BLOCK_NAMEFILE, namefile());
  append_leader(tape.data_part);
  for (std::size_t at = 0; at < stored.size(); at += MAX_BLOCK_DATA) {
    append_block(tape.data_part, BLOCK_DATA, stored.substr(at, MAX_BLOCK_DATA));
  }
  append_block(tape.data_part, BLOCK_END_OF_FILE, {});
  return tape;
}

std::string cas_image(const cassette_tape& tape) { return tape.name_part + tape.data_part; }

std::optional<std::string> program_on_tape(std::string_view cas) {
  std::size_t at = 0;
  std::uint8_t type = 0;
  std::string_view data;
  if (!next_block(cas, at, type, data) || !is_basic_namefile(type, data)) return std::nullopt;
  std::string program;
  while (next_block(cas, at, type, data)) {
    if (type == BLOCK_END_OF_FILE) {
      bool only_leader = cas.find_first_not_of(static_cast<char>(LEADER_BYTE), at) == std::string_view::npos;
      return data.empty() && only_leader ? std::optional<std::string>(program) : std::nullopt;
    }
    if (type != BLOCK_DATA) return std::nullopt;
    program += data;
  }
  return std::nullopt;
}

std::optional<file_error> read_old_tape(const std::string& path, std::optional<std::string>& tape) {
  return read_earlier_file(path, MAX_OLD_TAPE_SIZE, "take your lines from it",
                           "it is over 1 MB, no tape of pokeloader's: move it away", tape);
}
