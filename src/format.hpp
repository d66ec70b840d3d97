// The formats pokeloader deals in: the S-record text an assembler writes, or
// the CoCo's own binary format, the Color BASIC loader it turns that text
// into, the program as BASIC stores it, and the cassette tape (an image and
// its sound) and the Disk BASIC disk that carry it to the CoCo. Every fixed
// value of these formats is named here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// ---- Files -----------------------------------------------------------------

// Compiled in on purpose: the tool has no arguments and no configuration.
// On Windows these are what they say; elsewhere the same text is a path
// relative to the working folder, which then holds a folder named "c:".
inline constexpr char INPUT_PATH[] = "c:/coco/as11/M.OUT";
inline constexpr char OUTPUT_PATH[] = "c:/coco/as11/line.bas";
// Written when asked for (--cas, --wav, --dsk), or when already there: the
// whole program on tape, for CLOAD, and on a disk, for LOAD.
inline constexpr char CAS_PATH[] = "c:/coco/as11/line.cas";
inline constexpr char WAV_PATH[] = "c:/coco/as11/line.wav";
inline constexpr char DSK_PATH[] = "c:/coco/as11/line.dsk";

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

// The trailer's last line. What follows it in line.bas is the user's own,
// the client section, kept from run to run below the new loader.
inline constexpr char CLIENT_SECTION_LINE[] = "2050 REM BEGIN CLIENT SECTION";
inline constexpr unsigned CLIENT_SECTION_LINE_NUMBER = 2050;
// (Sized views and a plain comparison: a search is no constant expression
// to GCC once the sanitizers are on.)
static_assert(std::string_view(COCO_TRAILER, sizeof COCO_TRAILER - 1)
                  .substr(sizeof COCO_TRAILER - sizeof CLIENT_SECTION_LINE - 4, sizeof CLIENT_SECTION_LINE - 1) ==
              std::string_view(CLIENT_SECTION_LINE, sizeof CLIENT_SECTION_LINE - 1));
// What the loader writes above that line, and rewrites on every run: NEW,
// the empty lines, the banner line 1, the DATA lines and the loop.
inline constexpr char LOADER_COMMAND[] = "NEW";
inline constexpr unsigned LOADER_LINE_NUMBERS[] = {1, 2000, 2010, 2020, 2030};

// ---- A program as BASIC stores it ------------------------------------------

// The BASICs a program may be typed into, each up to coco3 holding every
// keyword of the one before it: those of a CoCo 2, Color BASIC, Extended
// Color BASIC, Disk Extended Color BASIC; a CoCo 3's Super Extended Color
// BASIC 2.0 with Disk BASIC (coco3), as the lines for a CoCo 3 are stored;
// and last the CoCo 3 without the Disk BASIC cartridge (super_extended),
// all of coco3's keywords but Disk BASIC's (measured: it stores every line
// as coco3 does, but where those stand).
enum class basic_dialect { color, extended, disk, coco3, super_extended };
inline constexpr std::size_t BASIC_DIALECTS = 5;

// Whether basic has the keywords a BASIC adds: a keyword added_by lacks is
// letters to it.
constexpr bool has_keywords_of(basic_dialect basic, basic_dialect added_by) {
  if (basic == basic_dialect::super_extended) return added_by != basic_dialect::disk;
  return added_by <= basic;
}

// Once typed in, each numbered line is kept as a 2-byte link (the address of
// the next line), its 2-byte number, both high byte first, its text with
// keywords as tokens, and a 0 byte. Two 0 bytes end the program.
// Lines without a number (NEW, RUN) are run, not stored; empty ones do
// nothing.
inline constexpr int STORED_LINK_SIZE = 2;
inline constexpr int STORED_NUMBER_SIZE = 2;
inline constexpr int STORED_LINE_OVERHEAD = STORED_LINK_SIZE + STORED_NUMBER_SIZE + 1;
inline constexpr int STORED_PROGRAM_END = 2;

// The keyboard: each key's code is kept to 7 bits, and codes outside
// FIRST_TYPED_CODE..LAST_TYPED_CODE ($20-$7A, lower case included) never
// reach a line. A line takes at most MAX_TYPED_LINE keys, its number and
// every space counted; the rest are ignored.
inline constexpr unsigned char FIRST_TYPED_CODE = 0x20;
inline constexpr unsigned char LAST_TYPED_CODE = 0x7A;
inline constexpr int MAX_TYPED_LINE = 249;
// Read digit by digit: a number above MAX_LINE_NUMBER_BEFORE_DIGIT before
// one more digit is ?SN ERROR, so 63999 is the largest line number.
inline constexpr unsigned MAX_LINE_NUMBER_BEFORE_DIGIT = 6399;
inline constexpr unsigned MAX_LINE_NUMBER = 63999;

// The keyword tables of the ROMs. A keyword's token is its table's first
// token plus its place in the table; a function's is stored after
// FUNCTION_TOKEN_PREFIX.
inline constexpr const char* COLOR_COMMANDS[] = {
    "FOR",  "GO",    "REM",  "'",     "ELSE",  "IF",    "DATA",  "PRINT",   "ON",     "INPUT", "END",
    "NEXT", "DIM",   "READ", "RUN",   "RESTORE", "RETURN", "STOP", "POKE",  "CONT",   "LIST",  "CLEAR",
    "NEW",  "CLOAD", "CSAVE", "OPEN", "CLOSE", "LLIST", "SET",   "RESET",   "CLS",    "MOTOR", "SOUND",
    "AUDIO", "EXEC", "SKIPF", "TAB(", "TO",    "SUB",   "THEN",  "NOT",     "STEP",   "OFF",   "+",
    "-",    "*",     "/",    "^",     "AND",   "OR",    ">",     "=",       "<"};
inline constexpr const char* EXTENDED_COMMANDS[] = {
    "DEL",   "EDIT",   "TRON",   "TROFF", "DEF",    "LET",   "LINE", "PCLS", "PSET",
    "PRESET", "SCREEN", "PCLEAR", "COLOR", "CIRCLE", "PAINT", "GET",  "PUT",  "DRAW",
    "PCOPY", "PMODE",  "PLAY",   "DLOAD", "RENUM",  "FN",    "USING"};
inline constexpr const char* DISK_COMMANDS[] = {
    "DIR",  "DRIVE", "FIELD",  "FILES",  "KILL",   "LOAD",   "LSET", "MERGE", "RENAME", "RSET",
    "SAVE", "WRITE", "VERIFY", "UNLOAD", "DSKINI", "BACKUP", "COPY", "DSKI$", "DSKO$",  "DOS"};
inline constexpr const char* COLOR_FUNCTIONS[] = {
    "SGN", "INT",  "ABS", "USR",    "RND",   "SIN",    "PEEK", "LEN",   "STR$",   "VAL",
    "ASC", "CHR$", "EOF", "JOYSTK", "LEFT$", "RIGHT$", "MID$", "POINT", "INKEY$", "MEM"};
inline constexpr const char* EXTENDED_FUNCTIONS[] = {
    "ATN", "COS", "TAN", "EXP", "FIX", "LOG", "POS", "SQR", "HEX$", "VARPTR", "INSTR", "TIMER", "PPOINT",
    "STRING$"};
inline constexpr const char* DISK_FUNCTIONS[] = {"CVN", "FREE", "LOC", "LOF", "MKN$", "AS"};
// The CoCo 3's, right after Disk BASIC's last command ($E1) and function
// ($FF $A7; $FF $A8 is never used).
inline constexpr const char* COCO3_COMMANDS[] = {
    "WIDTH", "PALETTE", "HSCREEN", "LPOKE", "HCLS",   "HCOLOR", "HPAINT", "HCIRCLE", "HLINE", "HGET", "HPUT", "HBUFF",
    "HPRINT", "ERR",    "BRK",     "LOCATE", "HSTAT", "HSET",   "HRESET", "HDRAW",   "CMP",   "RGB",  "ATTR"};
inline constexpr const char* COCO3_FUNCTIONS[] = {"LPEEK", "BUTTON", "HPOINT", "ERNO", "ERLIN"};

struct keyword_table {
  basic_dialect added_by;
  bool functions;
  std::uint8_t first_token;
  std::span<const char* const> words;
};
inline constexpr std::uint8_t FUNCTION_TOKEN_PREFIX = 0xFF;
// A typed line is searched for keywords through the tables in this order,
// the first match winning (so ASC is found before AS, and the CoCo 3's
// LOCATE before Disk BASIC's function LOC). A BASIC searches only the tables
// it has: a keyword it lacks stays letters.
inline constexpr keyword_table KEYWORD_TABLES[] = {
    {basic_dialect::color, false, 0x80, COLOR_COMMANDS},
    {basic_dialect::extended, false, 0xB5, EXTENDED_COMMANDS},
    {basic_dialect::disk, false, 0xCE, DISK_COMMANDS},
    {basic_dialect::coco3, false, 0xE2, COCO3_COMMANDS},
    {basic_dialect::color, true, 0x80, COLOR_FUNCTIONS},
    {basic_dialect::extended, true, 0x94, EXTENDED_FUNCTIONS},
    {basic_dialect::disk, true, 0xA2, DISK_FUNCTIONS},
    {basic_dialect::coco3, true, 0xA9, COCO3_FUNCTIONS},
};

// Tokens the crunching of a line treats on their own: after REM (or ') the
// rest of the line is kept as typed, after DATA everything up to a : outside
// quotes; ' and ELSE are stored after a :, and ? is PRINT.
inline constexpr std::uint8_t TOKEN_REM = 0x82;
inline constexpr std::uint8_t TOKEN_APOSTROPHE = 0x83;
inline constexpr std::uint8_t TOKEN_ELSE = 0x84;
inline constexpr std::uint8_t TOKEN_DATA = 0x86;
inline constexpr std::uint8_t TOKEN_PRINT = 0x87;
inline constexpr char STATEMENT_SEPARATOR = ':';
// Tokens the count of a program's variables treats on their own: DIM gives
// its arrays their bounds, a name after FN is a function's, not an array.
inline constexpr std::uint8_t TOKEN_DIM = 0x8C;
inline constexpr std::uint8_t TOKEN_FN = 0xCC;
inline constexpr std::uint8_t TOKEN_PLUS = 0xAB;
inline constexpr std::uint8_t TOKEN_MINUS = 0xAC;
// Tokens that tell where a statement starts, and what it is: after THEN
// (and ELSE) a statement may start; ON ERR GOTO and ON BRK GOTO are the
// CoCo 3's; a name, its subscripts, then = give a variable its value.
inline constexpr std::uint8_t TOKEN_ON = 0x88;
inline constexpr std::uint8_t TOKEN_THEN = 0xA7;
inline constexpr std::uint8_t TOKEN_EQUALS = 0xB3;
inline constexpr std::uint8_t TOKEN_ERR = 0xEF;
inline constexpr std::uint8_t TOKEN_BRK = 0xF0;
// Statements whose keyword may stand right before a name and = as meant
// (LET A=1, FOR I=1 TO 9, IF A=1 THEN, DEF FNA(X)=), and the functions that
// are statements too (MID$(A$,1)=, TIMER=).
inline constexpr std::uint8_t TOKEN_FOR = 0x80;
inline constexpr std::uint8_t TOKEN_GO = 0x81;
inline constexpr std::uint8_t TOKEN_IF = 0x85;
inline constexpr std::uint8_t TOKEN_TO = 0xA5;
inline constexpr std::uint8_t TOKEN_SUB = 0xA6;
inline constexpr std::uint8_t TOKEN_DEF = 0xB9;
inline constexpr std::uint8_t TOKEN_LET = 0xBA;
inline constexpr std::uint8_t FUNCTION_MID = 0x90;
inline constexpr std::uint8_t FUNCTION_TIMER = 0x9F;

// ---- BASIC's variables -------------------------------------------------------

// A running program's variables follow its text: each simple variable (a
// DEF FN name too) takes SIMPLE_VARIABLE_SIZE bytes; an array
// ARRAY_HEADER_SIZE, ARRAY_DIMENSION_SIZE a dimension and
// ARRAY_ELEMENT_SIZE an element, a dimension of bound n holding n + 1. An
// array used without DIM has DEFAULT_ARRAY_BOUND in each dimension. Names
// are told apart by their first NAME_LENGTH characters and their type.
inline constexpr int SIMPLE_VARIABLE_SIZE = 7;
inline constexpr int ARRAY_HEADER_SIZE = 5;
inline constexpr int ARRAY_DIMENSION_SIZE = 2;
inline constexpr int ARRAY_ELEMENT_SIZE = 5;
inline constexpr int DEFAULT_ARRAY_BOUND = 10;
inline constexpr int NAME_LENGTH = 2;
inline constexpr char STRING_TYPE = '$';

// ---- The cassette tape (line.cas) -------------------------------------------

// The links a tape carries are those of a program at this address, where
// Extended BASIC keeps it; CLOAD computes them again for wherever it loads.
inline constexpr int TAPE_PROGRAM_START = 7681;

// A file on tape: a leader, the namefile block, a pause while BASIC takes
// the name in, a second leader, the data blocks and the end-of-file block.
// Each leader is LEADER_LENGTH bytes of LEADER_BYTE, then the block's own
// first LEADER_BYTE: 256 in all. CSAVE writes 128, but a real tape has
// blank tape before them while the motor starts, which an image cannot
// hold: the ROM waits 0.586 s after the motor starts, then for 96 leader
// cycles, and a shorter first leader gives ?IO ERROR in emulators that read
// the tape in real time. 256 leave room to spare, also for the user to
// press play after typing CLOAD.
inline constexpr std::uint8_t LEADER_BYTE = 0x55;
inline constexpr int LEADER_LENGTH = 255;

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

// ---- The tape's program -----------------------------------------------------

// line.cas and line.wav hold one BASIC program: line 1 a REM that carries
// a copy routine and the machine code, line 2 the EXEC of that routine,
// then the user's lines after 2050. CLOAD then RUN: the routine copies the
// code to LOAD_ADDRESS and returns, and BASIC goes on with the user's
// lines. The REM starts with CARRIER_WORD, for LIST to show.
inline constexpr int CARRIER_LINE_NUMBER = 1;
inline constexpr char CARRIER_WORD[] = " POKELOADER ";
// Where BASIC keeps the address of the program's first line (TXTTAB, high
// byte first): line 2 EXECs the routine right after line 1's REM and word,
// wherever BASIC put the program.
inline constexpr int TXTTAB_ADDRESS = 0x19;
inline constexpr int EXEC_LINE_NUMBER = 2;

// No byte in the carrier line is one a stored line or RENUM treats on its
// own: 0 ends a line; RENUM reads 1, 2 and 3 anywhere as the start of a
// packed line number, and packs the digits after GO ($81) TO or SUB, ELSE
// ($84) and THEN ($A7). Each such value v in the machine code is the
// escape byte, then CARRIER_FIRST_CODE plus its place in this list; the
// escape byte itself is the code after them, and CARRIER_END ends the code.
inline constexpr std::uint8_t CARRIER_ESCAPED[] = {0x00, 0x01, 0x02, 0x03, 0x81, 0x84, 0xA7};
inline constexpr std::uint8_t CARRIER_FIRST_CODE = 0x10;
inline constexpr std::uint8_t CARRIER_END = 0x1F;

// The copy routine, position-independent 6809 code holding none of those
// bytes, the escape byte at CARRIER_ESCAPE_AT; after it a table of the
// complements of the escaped values and of the escape byte, then the code:
//         LEAX  code,PCR      30 8C 22
//         LDU   #14252        CE 37 AC
//  next   LDB   ,X+           E6 80
//         CMPB  #escape       C1 ..
//         BNE   store         26 0C
//         LDB   ,X+           E6 80
//         CMPB  #CARRIER_END  C1 1F
//         BEQ   done          27 0A
//         LEAY  table-$10,PCR 31 8C F8
//         LDB   B,Y           E6 A5
//         COMB                53
//  store  STB   ,U+           E7 C0
//         BRA   next          20 EA
//  done   RTS                 39
inline constexpr std::uint8_t CARRIER_ROUTINE[] = {
    0x30, 0x8C, 0x22, 0xCE, 0x37, 0xAC, 0xE6, 0x80, 0xC1, 0x00, 0x26, 0x0C, 0xE6, 0x80, 0xC1,
    CARRIER_END, 0x27, 0x0A, 0x31, 0x8C, 0xF8, 0xE6, 0xA5, 0x53, 0xE7, 0xC0, 0x20, 0xEA, 0x39};
inline constexpr std::size_t CARRIER_ESCAPE_AT = 9;
static_assert(CARRIER_ROUTINE[4] * 256 + CARRIER_ROUTINE[5] == LOAD_ADDRESS);

// ---- The tape as sound (line.wav) -------------------------------------------

// Mono 8-bit unsigned PCM. Each bit is one full cycle, least significant
// bit first: a 0 at 1200 Hz, a 1 at 2400 Hz, exactly 8 and 4 samples at
// this rate. Each cycle is a sine of full swing, rising, sampled half a
// sample after its start (sample k of n at 128 + 127 sin(2 pi (k + 0.5) / n),
// rounded): no sample sits at the middle level, every cycle is half above
// it and half below, and the wave loads the right way up and upside down
// alike, as a sound card, cable or editor may turn it.
inline constexpr int SAMPLE_RATE = 9600;
inline constexpr std::uint8_t ZERO_BIT_CYCLE[] = {177, 245, 245, 177, 79, 11, 11, 79};
inline constexpr std::uint8_t ONE_BIT_CYCLE[] = {218, 218, 38, 38};
inline constexpr std::uint8_t SILENT_SAMPLE = 128;
// A second of silence at the start, taken up by the motor's blip in an
// emulator that reads the wave as pulses; then half a second after the
// namefile block, and at the end.
inline constexpr int LEADING_SILENCE_SAMPLES = SAMPLE_RATE;
inline constexpr int SILENCE_SAMPLES = SAMPLE_RATE / 2;

// After the samples, a chunk of pokeloader's own (RIFF lets every reader
// skip a chunk it does not know): SOUND_MARK_TAG, its length (8), the
// tape's mark (4 bytes, high first, as on the tape) and the length of the
// samples it vouches for (4 bytes, as RIFF's numbers, low first).
inline constexpr char SOUND_MARK_TAG[] = "pkld";
inline constexpr int SOUND_MARK_SIZE = 8;

// The rates a recording of a tape is read at: a tone of 2400 Hz takes at
// least 2.5 samples a cycle.
inline constexpr unsigned LOWEST_SOUND_RATE = 6000;
inline constexpr unsigned HIGHEST_SOUND_RATE = 192000;

// ---- The Disk BASIC disk (line.dsk) ---------------------------------------

// SAVE writes the program's links for where Disk BASIC keeps it; LOAD
// computes them again for wherever it loads.
inline constexpr int DISK_PROGRAM_START = 9729;

// 35 tracks of 18 sectors of 256 bytes, one side, as a plain sector dump:
// sector s (from 1) of track t (from 0) at (t * 18 + s - 1) * 256. DSKINI
// fills every byte with FORMATTED_BYTE. An image of any other size is not
// one Disk BASIC's drive 0 reads as this disk.
inline constexpr int DISK_TRACKS = 35;
inline constexpr int SECTORS_PER_TRACK = 18;
inline constexpr int SECTOR_SIZE = 256;
inline constexpr long DISK_IMAGE_SIZE = long{DISK_TRACKS} * SECTORS_PER_TRACK * SECTOR_SIZE;
inline constexpr unsigned char FORMATTED_BYTE = 0xFF;

// Track 17 holds the allocation table (sector 2) and the directory
// (sectors 3-11, 8 entries of 32 bytes each); files are kept elsewhere.
inline constexpr int DIRECTORY_TRACK = 17;
inline constexpr int ALLOCATION_TABLE_SECTOR = 2;
inline constexpr int FIRST_DIRECTORY_SECTOR = 3;
inline constexpr int DIRECTORY_SECTORS = 9;
inline constexpr int DIRECTORY_ENTRY_SIZE = 32;
inline constexpr int DIRECTORY_ENTRIES = DIRECTORY_SECTORS * SECTOR_SIZE / DIRECTORY_ENTRY_SIZE;

// Files are kept in granules of 9 sectors, two a track, track 17 left out:
// granule g is on track g / 2 (one further from 34 on), in sectors 1-9
// when g is even and 10-18 when odd. SAVE looks for a file's first free
// granule from FIRST_GRANULE_SAVED, each later one from the one before.
inline constexpr int GRANULES = 68;
inline constexpr int SECTORS_PER_GRANULE = 9;
inline constexpr int GRANULE_SIZE = SECTORS_PER_GRANULE * SECTOR_SIZE;
inline constexpr int FIRST_GRANULE_SAVED = 32;

// The allocation table: a byte per granule, FREE_GRANULE, the number of
// the file's next granule, or LAST_GRANULE plus the sectors the file uses
// of its last one (0 to 9). SAVE writes the whole sector, the rest of it 0.
inline constexpr unsigned char FREE_GRANULE = 0xFF;
inline constexpr unsigned char LAST_GRANULE = 0xC0;
inline constexpr unsigned char LAST_GRANULE_MOST = LAST_GRANULE + SECTORS_PER_GRANULE;

// A directory entry: the name and extension padded with spaces, the file
// type and ASCII flag (those of the tape's namefile), the first granule,
// the bytes used of the last sector (2 bytes, high first), then bytes the
// ROM clears when it saves the file and never reads. The first byte of the
// name is KILLED_ENTRY for a file killed, NEVER_USED_ENTRY for an entry
// never used: Disk BASIC looks no further than the first of those.
inline constexpr int ENTRY_NAME = 0;
inline constexpr int ENTRY_NAME_SIZE = 8;
inline constexpr int ENTRY_EXTENSION = 8;
inline constexpr int ENTRY_EXTENSION_SIZE = 3;
inline constexpr int ENTRY_TYPE = 11;
inline constexpr int ENTRY_ASCII_FLAG = 12;
inline constexpr int ENTRY_FIRST_GRANULE = 13;
inline constexpr int ENTRY_LAST_SECTOR_BYTES = 14;
inline constexpr int ENTRY_UNUSED = 16;
inline constexpr unsigned char KILLED_ENTRY = 0x00;
inline constexpr unsigned char NEVER_USED_ENTRY = 0xFF;

// pokeloader's mark, in the bytes of an entry the ROM never reads: the
// file is still exactly as pokeloader last saved it there. DISK_MARK_TAG,
// then the CRC-32 of the file's bytes and their count, 4 bytes each, high
// first. Any SAVE of that file on the CoCo clears it.
inline constexpr char DISK_MARK_TAG[] = "POKELOAD";
inline constexpr int DISK_MARK_CRC = ENTRY_UNUSED + 8;
inline constexpr int DISK_MARK_LENGTH = DISK_MARK_CRC + 4;
static_assert(DISK_MARK_LENGTH + 4 == DIRECTORY_ENTRY_SIZE);

// The program's file: LINE.BAS, a tokenized BASIC file. Beside it the
// machine code alone, LINE.BIN, a machine-language file (what SAVEM
// writes, LOADM's default extension): one segment of the CoCo's binary
// format from LOAD_ADDRESS, then its end with the exec address.
inline constexpr char DISK_FILE_NAME[] = "LINE    ";
inline constexpr char DISK_FILE_EXTENSION[] = "BAS";
inline constexpr char DISK_BINARY_EXTENSION[] = "BIN";
inline constexpr std::uint8_t ASCII_FLAG_ASCII = 0xFF;
inline constexpr std::uint8_t FILE_TYPE_MACHINE_CODE = 0x02;

// FAST.BAS, a tokenized BASIC file beside them: FAST_FIRST_LINE, then the
// user's lines after 2050 stored as in LINE.BAS. RUN "FAST" loads the
// machine code with LOADM, a statement that goes on with the next line,
// and runs the lines: at disk speed, without the loader's DATA in memory.
inline constexpr char DISK_FAST_NAME[] = "FAST    ";
inline constexpr char FAST_FIRST_LINE[] = "1 LOADM\"LINE\"";

// A tokenized BASIC file: TOKENIZED_FILE_MARK, the program's length (2
// bytes, high first), the program. Its last sector holds 0 to 255 of its
// bytes: a file that fills its sectors exactly takes one more, empty.
inline constexpr unsigned char TOKENIZED_FILE_MARK = 0xFF;
inline constexpr int TOKENIZED_FILE_HEADER = 3;

// An ASCII BASIC file (SAVE "LINE",A) is LIST's text, each line after a
// CR; LOAD types it in line by line.
inline constexpr char ASCII_FILE_LINE_END = '\r';

// Where the CoCo's own lines are taken back from a LINE.BAS that is not
// pokeloader's, the old line.bas is kept under this name when its lines
// after 2050 differ from them.
inline constexpr char BACKUP_PATH[] = "c:/coco/as11/line.bas.bak";
