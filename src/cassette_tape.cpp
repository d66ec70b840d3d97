/*
 * Builds a cassette tape from a stored BASIC program and reads one back. tape_of writes a leader
 * and a namefile block, then a leader, the program in data blocks and an end-of-file block, all
 * laid out by append_block. blocks_of_cas splits a .cas image into blocks, checking each checksum.
 * contents_of_tape then requires a whole namefile, data and end-of-file sequence holding a BASIC
 * program, and joins the data. pokeloader's mark is the CRC-32 of the program, stored high byte
 * first where the namefile keeps its addresses.
 */
#include "cassette_tape.hpp"

#include "crc32.hpp"
#include "stored_program.hpp"

#include <algorithm>
#include <cstdint>

namespace {

void append_leader(std::string& tape) { tape.append(LEADER_LENGTH, static_cast<char>(LEADER_BYTE)); }

// One block; its checksum lets CLOAD tell a bad read (?IO ERROR) from a
// good one.
void append_block(std::string& tape, std::uint8_t type, std::string_view data) {
  // The sum covers the type, the length and every data byte, and only its low byte is written. For
  // example, type 1 with the data $10 $20 gives 1 + 2 + $10 + $20 = $33.
  unsigned checksum = type + static_cast<unsigned>(data.size());
  for (char byte : data) checksum += static_cast<unsigned char>(byte);
  // The layout is $55, sync, type, length, data, checksum, $55; blocks_of_cas reads back exactly
  // this, 4 + length bytes from the sync on.
  tape += static_cast<char>(LEADER_BYTE);
  tape += static_cast<char>(BLOCK_SYNC);
  tape += static_cast<char>(type);
  tape += static_cast<char>(data.size());
  tape += data;
  tape += static_cast<char>(checksum & 0xFF);
  tape += static_cast<char>(LEADER_BYTE);
}

// The namefile block's fields after the name.
constexpr std::size_t NAMEFILE_TYPE = sizeof TAPE_NAME - 1;
// The gap flag sits between the ASCII flag and the addresses, hence the + 2.
constexpr std::size_t NAMEFILE_ASCII_FLAG = NAMEFILE_TYPE + 1;
constexpr std::size_t NAMEFILE_ADDRESSES = NAMEFILE_ASCII_FLAG + 2;
constexpr std::size_t NAMEFILE_SIZE = NAMEFILE_ADDRESSES + NAMEFILE_ADDRESS_BYTES;

// Its fields are the name, the file type, the ASCII flag, the gap flag, then the mark in place of
// the addresses.
std::string namefile(std::string_view program) {
  std::string fields = TAPE_NAME;
  fields += static_cast<char>(FILE_TYPE_BASIC);
  fields += static_cast<char>(ASCII_FLAG_TOKENIZED);
  fields += static_cast<char>(GAP_FLAG_CONTINUOUS);
  fields += tape_mark_bytes(tape_mark_of(program));
  return fields;
}

unsigned byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

}  // namespace

std::uint32_t tape_mark_of(std::string_view program) { return crc32_of(program); }

std::string tape_mark_bytes(std::uint32_t mark) {
  std::string bytes;
  // The mark $12345678 becomes the bytes $12 $34 $56 $78.
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((mark >> shift) & 0xFF);
  return bytes;
}

cassette_tape tape_of(std::string_view stored) {
  cassette_tape tape;
  tape.mark = tape_mark_of(stored);
  append_leader(tape.name_part);
  append_block(tape.name_part, BLOCK_NAMEFILE, namefile(stored));
  append_leader(tape.data_part);
  // substr clips the last piece. An empty program gets no data blocks, only the end-of-file block.
  for (std::size_t at = 0; at < stored.size(); at += MAX_BLOCK_DATA) {
    append_block(tape.data_part, BLOCK_DATA, stored.substr(at, MAX_BLOCK_DATA));
  }
  append_block(tape.data_part, BLOCK_END_OF_FILE, {});
  return tape;
}

std::string cas_image(const cassette_tape& tape) { return tape.name_part + tape.data_part; }

tape_blocks blocks_of_cas(std::string_view cas) {
  tape_blocks tape;
  // An empty image is refused here, before any byte is read.
  if (cas.empty() || byte_at(cas, 0) != LEADER_BYTE) {
    tape.problem = "it is no tape: it does not start with a leader ($55)";
    return tape;
  }
  for (std::size_t at = 0;;) {
    const std::size_t leader_start = at;
    while (at < cas.size() && byte_at(cas, at) == LEADER_BYTE) ++at;
    // Either the bytes ran out inside a leader, or a byte after the leader is not the sync.
    if (at == cas.size() || byte_at(cas, at) != BLOCK_SYNC) {
      tape.problem = at == cas.size() ? "it ends before its end-of-file block"
                                      : "byte " + std::to_string(at) + " is neither leader nor a block's start";
      return tape;
    }
    tape_block block;
    // Counts every $55 before the sync, the block's own first one included; where names that last
    // $55's position.
    block.leader = at - leader_start;
    block.where = "at byte " + std::to_string(at - 1);
    // The sync is at at, the type at at+1, the length at at+2, the data from at+3 and the checksum
    // after it. The first test makes sure the length byte exists before the second test reads it.
    if (at + 3 > cas.size() || at + 4 + byte_at(cas, at + 2) > cas.size()) {
      block.whole = false;
      tape.blocks.push_back(block);
      return tape;
    }
    block.type = static_cast<std::uint8_t>(byte_at(cas, at + 1));
    const std::size_t length = byte_at(cas, at + 2);
    block.data = cas.substr(at + 3, length);
    unsigned checksum = block.type + static_cast<unsigned>(length);
    for (char byte : block.data) checksum += static_cast<unsigned char>(byte);
    block.checksum_right = byte_at(cas, at + 3 + length) == (checksum & 0xFF);
    tape.blocks.push_back(block);
    at += 4 + length;
    // Only a sound end-of-file block stops the scan. One with a wrong checksum is kept and the
    // scan goes on; contents_of_tape then reports it.
    if (block.type == BLOCK_END_OF_FILE && block.checksum_right) return tape;
  }
}

namespace {

// What is wrong with the block at place, if anything: numbered from 1,
// the namefile block first.
std::string block_problem(const tape_block& block, std::size_t place) {
  const std::string named = "block " + std::to_string(place + 1) + " (" + block.where + ")";
  if (!block.whole) return "it ends inside " + named;
  if (!block.checksum_right) return named + " has a wrong checksum";
  return "";
}

std::string file_kind(unsigned type) {
  return type == FILE_TYPE_MACHINE_CODE ? "a machine-code file" : "a data file";
}

}  // namespace

tape_contents contents_of_tape(const tape_blocks& tape, basic_dialect basic) {
  tape_contents contents;
  const std::vector<tape_block>& blocks = tape.blocks;
  // Only the first damaged block is reported.
  for (std::size_t i = 0; i < blocks.size() && contents.problem.empty(); ++i) {
    contents.problem = block_problem(blocks[i], i);
  }
  if (!contents.problem.empty()) return contents;
  // Without blocks, the reason is whatever blocks_of_cas recorded.
  if (blocks.empty() || blocks[0].type != BLOCK_NAMEFILE || blocks[0].data.size() != NAMEFILE_SIZE) {
    contents.problem = blocks.empty() ? tape.problem : "it is no tape of a file: its first block names none";
    return contents;
  }
  std::string data;
  bool ended = false;
  for (std::size_t i = 1; i < blocks.size() && !ended; ++i) {
    // The end-of-file block's data is appended as well, which is empty on tapes tape_of writes.
    ended = blocks[i].type == BLOCK_END_OF_FILE;
    if (!ended && blocks[i].type != BLOCK_DATA) {
      contents.problem = "block " + std::to_string(i + 1) + " (" + blocks[i].where + ") is of no kind CLOAD reads";
      return contents;
    }
    data += blocks[i].data;
  }
  if (!ended) {
    contents.problem = tape.problem.empty() ? "it ends before its end-of-file block" : tape.problem;
    return contents;
  }
  const std::string& name = blocks[0].data;
  if (byte_at(name, NAMEFILE_TYPE) != FILE_TYPE_BASIC) {
    contents.problem = "it holds " + file_kind(byte_at(name, NAMEFILE_TYPE)) + ", not a BASIC program";
    return contents;
  }
  // Any flag other than tokenized is taken as ASCII text and crunched through stored_program.
  const bool ascii = byte_at(name, NAMEFILE_ASCII_FLAG) != ASCII_FLAG_TOKENIZED;
  contents.program = ascii ? stored_program(ascii_file_text(data), basic, TAPE_PROGRAM_START) : data;
  const std::string mark = name.substr(NAMEFILE_ADDRESSES);
  const bool unmarked = mark == std::string(NAMEFILE_ADDRESS_BYTES, '\0');
  // A mark counts only on a tokenized program, and only when it equals the CRC-32 of the joined
  // data.
  contents.marked = !ascii && !unmarked && mark == tape_mark_bytes(tape_mark_of(data));
  // The leader before the namefile and before the first data block, as
  // long as pokeloader wrote them (CSAVE writes 128), with no mark there,
  // as 1.3 and 1.4 wrote it: a mark that is not the program's is no
  // longer pokeloader's tape, whatever its leaders.
  constexpr std::size_t LONG_LEADER = 200;
  // Both of the first two blocks need 200 or more leader bytes, and the address field must be
  // unmarked.
  contents.long_leaders =
      unmarked && blocks.size() > 1 && blocks[0].leader >= LONG_LEADER && blocks[1].leader >= LONG_LEADER;
  return contents;
}

std::optional<std::string> program_on_tape(std::string_view cas) {
  // Reads as Disk BASIC and drops the program whenever any problem was found.
  tape_contents contents = contents_of_tape(blocks_of_cas(cas), basic_dialect::disk);
  return contents.problem.empty() ? contents.program : std::nullopt;
}
