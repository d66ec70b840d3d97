// The formats pokeloader deals in: the S-record text an assembler writes, or
// the CoCo's own binary format, the Color BASIC loader it turns that text into, that loader as BASIC
// stores it, and the cassette tape that carries it to the CoCo as an image
// and as sound. Every fixed value of these formats is named here and
// nowhere else.
#pragma once

#include <cstdint>

// ---- Files -----------------------------------------------------------------

// Compiled in on purpose: the tool has no arguments and no configuration.
// On Windows these are what they say; elsewhere the same text is a path
// relative to the working folder, which then holds a folder named "c:".
inline constexpr char INPUT_PATH[] = "c:/coco/as11/M.OUT";
inline constexpr char OUTPUT_PATH[] = "c:/coco/as11/line.bas";
// Written only when asked for (--cas, --wav): the loader on tape, for CLOAD.
inline constexpr char CAS_PATH[] = "c:/coco/as11/line.cas";
inline constexpr char WAV_PATH[] = "c:/coco/as11/line.wav";

// The new loader is written beside the old one, as "line.bas.<unique>" with
// this suffix, and then renamed over it, so an interrupted or failed run
// never leaves a half loader.
inline constexpr char TEMPORARY_SUFFIX[] = ".tmp";

// ---- S-record text ---------------------------------------------------------

// A record is one line: 'S', a type digit, a byte count pair, then address,
// data and checksum pairs. The byte count covers address, data and checksum.
inline constexpr char RECORD_START = 'S';
inline constexpr int CHECKSUM_SIZE = 1;

// Data records; their type also gives the width of the load address.
inline constexpr char TYPE_DATA_16 = '1';
inline constexpr char TYPE_DATA_24 = '2';
inline constexpr char TYPE_DATA_32 = '3';
// Records that carry no program bytes and are passed over.
inline constexpr char TYPE_HEADER = '0';
inline constexpr char TYPE_COUNT_16 = '5';
inline constexpr char TYPE_COUNT_24 = '6';
// Records that end the data; nothing after one of them is read.
inline constexpr char TYPE_END_32 = '7';
inline constexpr char TYPE_END_24 = '8';
inline constexpr char TYPE_END_16 = '9';

// DOS tools may close a text file with Ctrl-Z; where it stands, the text ends.
inline constexpr int DOS_END_OF_FILE = 0x1A;

// Editors may open a UTF-8 text file with a byte-order mark; it is no text.
inline constexpr char UTF8_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

// What an Intel HEX record starts with, told apart for a clearer message.
inline constexpr char INTEL_HEX_START = ':';

// ---- The CoCo's binary format (what LOADM reads; lwasm's default) ---------

// A series of segments, each SEGMENT_START, its length and its load address
// (2 bytes each, high byte first), then its bytes; then SEGMENT_END, a
// length of 0 (2 bytes) and the entry point (2 bytes, $0000 when none is
// given). Nothing follows. A file whose first byte is SEGMENT_START is read
// as one.
inline constexpr std::uint8_t SEGMENT_START = 0x00;
inline constexpr std::uint8_t SEGMENT_END = 0xFF;
inline constexpr int SEGMENT_HEADER_SIZE = 5;
// Its addresses are the 6809's: a segment must end at $FFFF or below.
inline constexpr long BINARY_ADDRESS_SPACE = 0x10000;

// ---- BASIC loader ----------------------------------------------------------

// The loader's line break is CR LF on every host, written byte for byte.
inline constexpr char LINE_BREAK[] = "\r\n";

inline constexpr char COCO_HEADER[] =
    "\r\n"
    "NEW\r\n"
    "\r\n"
    "1 REM COCO2 BASIC OUTPUT ENSURE CAPS LOCK OFF PC KEYBOARD MODE\r\n"
    "\r\n";

// Values on one DATA line, whatever length the assembler gave its records:
// the usual record length, and short enough for the line to be typed into
// Color BASIC. Only the program's last DATA line holds fewer.
inline constexpr int VALUES_PER_RECORD = 32;

// DATA lines are numbered 10, 20, 30, ...
inline constexpr int LINE_STEP = 10;

// The loop that POKEs the bytes starts here, so every DATA line must be
// numbered below it: a DATA line 2000 would replace the FOR line.
inline constexpr int FOR_LINE_NUMBER = 2000;
inline constexpr int MAX_DATA_LINES = (FOR_LINE_NUMBER - 1) / LINE_STEP;
// So the program, gaps included, holds at most this many bytes (6368).
inline constexpr int MAX_PROGRAM_BYTES = MAX_DATA_LINES * VALUES_PER_RECORD;

// Follows FOR_LINE_NUMBER; the loop's upper bound comes after it.
inline constexpr char FOR_LINE_TEXT[] = " FOR I=0 TO ";

inline constexpr char COCO_TRAILER[] =
    "2010 READ K\r\n"
    "\r\n"
    "2020 POKE 14252+I,K\r\n"
    "\r\n"
    "2030 NEXT I\r\n"
    "\r\n"
    "2050 REM BEGIN CLIENT SECTION\r\n"
    "\r\n";

// The POKE loop puts the program's first byte here (the 14252 of line 2020).
inline constexpr int LOAD_ADDRESS = 14252;

// ---- The loader as Color BASIC stores it -----------------------------------

// Once typed in, each numbered line is kept as a 2-byte link (the address of
// the next line), its 2-byte number, both high byte first, its text with
// keywords as one-byte tokens, and a 0 byte. Two 0 bytes end the program.
// Empty lines and NEW are not stored, nor the space after the line number.
inline constexpr int STORED_LINK_SIZE = 2;
inline constexpr int STORED_NUMBER_SIZE = 2;
inline constexpr int STORED_LINE_OVERHEAD = STORED_LINK_SIZE + STORED_NUMBER_SIZE + 1;
inline constexpr int STORED_PROGRAM_END = 2;

struct basic_token {
  const char* text;
  std::uint8_t token;
};
// The keywords and operators the loader uses, with the tokens Color BASIC
// stores for them.
inline constexpr basic_token LOADER_TOKENS[] = {
    {"FOR", 0x80},  {"REM", 0x82}, {"DATA", 0x86}, {"NEXT", 0x8B}, {"READ", 0x8D},
    {"POKE", 0x92}, {"TO", 0xA5},  {"+", 0xAB},    {"=", 0xB3},
};
// After these the rest of the line is stored as typed.
inline constexpr std::uint8_t TOKEN_REM = 0x82;
inline constexpr std::uint8_t TOKEN_DATA = 0x86;

// ---- The cassette tape (line.cas) -------------------------------------------

// The links a tape carries are those of a program at this address, where
// Extended BASIC keeps it; CLOAD computes them again for wherever it loads.
inline constexpr int TAPE_PROGRAM_START = 7681;

// A file on tape: a leader, the namefile block, a pause while BASIC takes
// the name in, a second leader, the data blocks and the end-of-file block.
inline constexpr std::uint8_t LEADER_BYTE = 0x55;
inline constexpr int LEADER_LENGTH = 128;

// Every block: LEADER_BYTE, BLOCK_SYNC, its type, its length, its data, a
// checksum (type + length + data, modulo 256), and LEADER_BYTE again.
inline constexpr std::uint8_t BLOCK_SYNC = 0x3C;
inline constexpr std::uint8_t BLOCK_NAMEFILE = 0x00;
inline constexpr std::uint8_t BLOCK_DATA = 0x01;
inline constexpr std::uint8_t BLOCK_END_OF_FILE = 0xFF;
inline constexpr int MAX_BLOCK_DATA = 255;

// The namefile block's 15 bytes: the name padded with spaces to 8, so that
// CLOAD and CLOAD "LINE" both find it; a tokenized BASIC program; blocks
// with no gaps between them; and two addresses, both 0 for BASIC.
inline constexpr char TAPE_NAME[] = "LINE    ";
inline constexpr std::uint8_t FILE_TYPE_BASIC = 0x00;
inline constexpr std::uint8_t ASCII_FLAG_TOKENIZED = 0x00;
inline constexpr std::uint8_t GAP_FLAG_CONTINUOUS = 0x00;
inline constexpr int NAMEFILE_ADDRESS_BYTES = 4;

// ---- The tape as sound (line.wav) -------------------------------------------

// Mono 8-bit unsigned PCM. Each bit is one full cycle, least significant
// bit first: a 0 at 1200 Hz, a 1 at 2400 Hz, exactly 8 and 4 samples at
// this rate. Each cycle is a sine of full swing that starts at the middle
// level and rises.
inline constexpr int SAMPLE_RATE = 9600;
inline constexpr std::uint8_t ZERO_BIT_CYCLE[] = {128, 218, 255, 218, 128, 38, 1, 38};
inline constexpr std::uint8_t ONE_BIT_CYCLE[] = {128, 255, 128, 1};
inline constexpr std::uint8_t SILENT_SAMPLE = 128;
// Half a second of silence: at the start, after the namefile block, and at
// the end.
inline constexpr int SILENCE_SAMPLES = SAMPLE_RATE / 2;
