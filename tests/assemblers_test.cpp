// Files that real assemblers and S-record tools wrote (tests/data/assemblers,
// whose README says what each holds): every layout they use, and lwasm's
// default binary format, must give the loader of the program's one block,
// packed 32 values to a DATA line, with reserved space as zeros, and only
// the messages that are due.
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<std::uint8_t>;

std::string assembled(const std::string& name) {
  return read_file(fs::path(TEST_DATA_DIR) / "assemblers" / name);
}

bytes from_hex(const std::string& hex) {
  bytes data;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    data.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)));
  }
  return data;
}

bytes joined(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

bytes text_bytes(const std::string& text) { return bytes(text.begin(), text.end()); }

}  // namespace

TEST(Assemblers, EachFileGivesTheLoaderOfItsPackedZeroFilledBlock) {
  struct file_case {
    const char* name;
    bytes program;         // the block, as the file's README describes it
    std::string messages;  // what the run prints besides the loader
  };
  const bytes ldx_screen = {0x8E, 0x04, 0x00};  // LDX #$400
  const std::vector<file_case> cases = {
      {"lwasm-fill-103.s19", joined({ldx_screen, bytes(100, 0x12)}), ""},
      {"lwasm-rmb-gap.s19",
       joined({from_hex("8E37CB8D1539"), bytes(20, 0), from_hex("A68026FC39484900")}),
       "4: nothing fills $37B2-$37C5 (20 bytes): 0 is POKEd there\n"},
      {"lwasm-entry-10-bytes-in.s19",
       joined({bytes(10, 0x39), from_hex("8E0500318D000FA6A0270A814024028A40A78020F239"),
               text_bytes("ENTRY 14252+10 RAN"), {0}}),
       "7: the program starts 10 bytes in, at $37B6: type EXEC 14252+10 to run it, not EXEC "
       "14252\n"},
      {"lwasm-screen-example.s19",
       joined({from_hex("8E0400866AA7808C060026F98E04EB318C09A6A02704A78020F839"),
               text_bytes("POKELOADER"), {0}}),
       ""},
      {"lwasm-4000-bytes.s19", joined({ldx_screen, bytes(3996, 1), {0x39}}),
       "0: the loader (8894 bytes) needs PCLEAR 1 under Disk and Extended BASIC, leaving 223 "
       "(Disk) or 2271 (Extended) bytes after line 2050\n"
       "0: on a 16K CoCo 2 the program (to 18251, $474B) runs past the end of RAM at 16383: it "
       "needs 32K or 64K\n"},
      // An S5 count and no S9: complete all the same.
      {"srec_cat-default-40.s19",
       from_hex("90A23E450AE7CC5F115D24C4522776113E2F839D3EEA02E3C3A33D24ED3E2454F64CF7B8080068A0"), ""},
  };
  for (const file_case& c : cases) {
    std::string loader;
    EXPECT_EQ(messages_of(assembled(c.name), &loader), c.messages) << c.name;
    parsed_loader parsed = parse_loader(loader);
    EXPECT_EQ(parsed.problem, "") << c.name;
    EXPECT_EQ(parsed.values, std::vector<int>(c.program.begin(), c.program.end())) << c.name;
    // Byte for byte the loader of the same block in 32-byte records.
    EXPECT_EQ(loader, convert_text(program_records(c.program))) << c.name;
  }
}

TEST(Assemblers, TheBundledExampleIsLwasmsOutputForItsSource) {
  // examples/M.OUT is what lwasm wrote for examples/screen.asm; in objcopy's
  // 32-byte records the same 38 bytes give the same loader, the bundled one.
  const std::string example = read_file(fs::path(EXAMPLES_DIR) / "M.OUT");
  EXPECT_EQ(example, assembled("lwasm-screen-example.s19"));
  const std::string in_32_byte_records =
      "S00600004844521B\r\n"
      "S12337AC8E0400866AA7808C060026F98E04EB318C09A6A02704A78020F839504F4B454CF8\r\n"
      "S10937CC4F414445520088\r\n"
      "S90337AC19\r\n";
  const std::string loader = read_file(fs::path(EXAMPLES_DIR) / "line.bas");
  EXPECT_EQ(convert_text(example), loader);
  EXPECT_EQ(convert_text(in_32_byte_records), loader);
}

namespace {

// "<place>: <message>" lines without their places.
std::vector<std::string> without_places(const std::string& messages) {
  std::vector<std::string> texts;
  for (std::size_t start = 0, end; (end = messages.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = messages.substr(start, end - start);
    texts.push_back(line.substr(line.find(": ") + 2));
  }
  return texts;
}

}  // namespace

TEST(Assemblers, LwasmsBinaryFilesGiveWhatTheSameProgramInSRecordsGives) {
  struct segment {
    std::uint16_t address;
    bytes data;
  };
  struct binary_case {
    const char* name;
    std::vector<segment> segments;  // as the file's README and source describe them
    std::uint16_t entry;
    bytes program;         // the block
    std::string messages;  // naming segments by their offsets
  };
  // lwasm-decb-gap-entry.asm: the message, then LDX #$0400, LEAY msg,PCR,
  // LDA ,Y+, BEQ done, STA ,X+, BRA loop, RTS.
  const bytes message_and_code = joined({text_bytes("GAP AND ENTRY"), {0}, from_hex("8E0400318CECA6A02704A78020F839")});
  const bytes example = joined({from_hex("8E0400866AA7808C060026F98E04EB318C09A6A02704A78020F839"),
                                text_bytes("POKELOADER"), {0}});
  const std::vector<binary_case> cases = {
      {"lwasm-decb-example.bin", {{0x37AC, example}}, 0x37AC, example, ""},
      {"lwasm-decb-gap-entry.bin",
       {{0x37AC, message_and_code}, {0x382D, {1, 2, 3}}, {0x3A00, {9, 8, 7}}},
       0x37BA,
       joined({message_and_code, bytes(100, 0), {1, 2, 3}, bytes(464, 0), {9, 8, 7}}),
       "byte 34: nothing fills $37C9-$382C (100 bytes), nor 1 more gap (564 bytes in all): 0 is POKEd "
       "there\n"
       "byte 50: the program starts 14 bytes in, at $37BA: type EXEC 14252+14 to run it, not EXEC "
       "14252\n"},
  };
  for (const binary_case& c : cases) {
    std::string file = assembled(c.name);
    std::string written;
    for (const segment& part : c.segments) written += binary_segment_of(part.address, part.data);
    ASSERT_EQ(file, written + binary_end(c.entry)) << c.name << " is not laid out as its README says";

    std::string loader;
    std::string messages = messages_of(file, &loader);
    EXPECT_EQ(messages, c.messages) << c.name;
    EXPECT_EQ(parse_loader(loader).values, std::vector<int>(c.program.begin(), c.program.end())) << c.name;
    // The same program as S-records, a record a segment: the same loader,
    // and the same warnings but for where they point.
    std::string s_records;
    for (const segment& part : c.segments) s_records += s_record('1', part.address, part.data) + "\r\n";
    s_records += s_record('9', c.entry, {}) + "\r\n";
    std::string loader_from_s_records;
    std::string s_record_messages = messages_of(s_records, &loader_from_s_records);
    EXPECT_EQ(loader, loader_from_s_records) << c.name;
    EXPECT_EQ(without_places(messages), without_places(s_record_messages)) << c.name;
  }
  EXPECT_EQ(convert_text(assembled("lwasm-decb-example.bin")), read_file(fs::path(EXAMPLES_DIR) / "line.bas"));
}
