#include "cassette_tape.hpp"

#include "format.hpp"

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
