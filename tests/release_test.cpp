// What makes pokeloader released software, checked on the built artefacts:
// the version set once in CMakeLists.txt reaches the .exe's version resource
// and the man page, and the man page renders without a warning.
#include "temp_folder.hpp"
#include "test_support.hpp"
#include "tool_folder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Assembles four bytes from at onward, least significant first: bytes 02 00 01 00 give 0x00010002.
// Four bytes must exist from at.
std::uint32_t little_endian_word(const std::string& bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (int i = 3; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(bytes[at + i]);
  return word;
}

// The StringFileInfo of a raw VS_VERSIONINFO: its UTF-16 text holds each key
// followed, after padding, by its value.
std::map<std::string, std::string> version_strings(const std::string& resource) {
  // Starting with one empty word gives the first printable character a word to join.
  std::vector<std::string> words{""};
  // Reads the resource as 16-bit little-endian units and ignores an odd last byte. Printable ASCII
  // units extend the current word; any other unit, such as the NUL padding between key and value,
  // closes it. A run of such units opens only one new word, because an empty current word is left
  // as it is.
  for (std::size_t i = 0; i + 1 < resource.size(); i += 2) {
    char16_t c = static_cast<char16_t>(static_cast<unsigned char>(resource[i]) |
                                       (static_cast<unsigned char>(resource[i + 1]) << 8));
    if (c >= 0x20 && c < 0x7F) {
      words.back() += static_cast<char>(c);
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  std::map<std::string, std::string> strings;
  // Each word is paired with the one after it, so "FileVersion" maps to the text that follows it.
  // Values also become keys of the next key, but the lookups below never ask for them. emplace
  // keeps the first pairing when a word appears twice.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) strings.emplace(words[i], words[i + 1]);
  return strings;
}

}  // namespace

TEST(Release, TheWindowsProgramCarriesTheVersion) {
  // An empty POKELOADER_WINDOWS_EXE means no Windows build exists, so the test is skipped rather
  // than failed.
  if (std::string(POKELOADER_WINDOWS_EXE).empty()) {
    GTEST_SKIP() << "pokeloader.exe was not built (x86_64-w64-mingw32-g++ was not found)";
  }
  // command -v exits non-zero when wrestool is not on PATH, so the test stops with the install
  // hint.
  ASSERT_EQ(std::system("command -v wrestool >/dev/null"), 0)
      << "wrestool (Debian package icoutils) is needed to read the version resource";
  temp_folder folder;
  // --raw writes the version resource's bytes, unparsed, into a temporary folder. The single
  // quotes keep paths with spaces as one shell argument.
  std::string command = "wrestool -x --raw --type=16 '" POKELOADER_WINDOWS_EXE "' >'" +
                        (folder.path / "version.bin").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string resource = read_file(folder.path / "version.bin");

  // The numbers Explorer shows: VS_FIXEDFILEINFO after its signature.
  std::size_t fixed = resource.find("\xBD\x04\xEF\xFE");
  ASSERT_NE(fixed, std::string::npos);
  // POKELOADER_VERSION must hold three dot-separated numbers, or the test stops here.
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(POKELOADER_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
  // Offsets count from the signature. The file version is two words: the first holds major in its
  // high half and minor in its low half, the second holds patch in its high half and 0 below it,
  // so 1.2.3 gives 0x00010002 and 0x00030000. The word at +16 is the product version's high word
  // and must match.
  EXPECT_EQ(little_endian_word(resource, fixed + 8), (major << 16) | minor);
  EXPECT_EQ(little_endian_word(resource, fixed + 12), patch << 16);
  EXPECT_EQ(little_endian_word(resource, fixed + 16), (major << 16) | minor);

  // Strings are matched by key as text rather than by the resource's structure. operator[] yields
  // an empty value for a missing key, so an absent string fails its comparison.
  std::map<std::string, std::string> strings = version_strings(resource);
  EXPECT_EQ(strings["FileVersion"], POKELOADER_VERSION);
  EXPECT_EQ(strings["ProductVersion"], POKELOADER_VERSION);
  EXPECT_EQ(strings["ProductName"], "pokeloader");
  EXPECT_EQ(strings["OriginalFilename"], "pokeloader.exe");
  EXPECT_EQ(strings["LegalCopyright"], "Copyright (c) 2026 the pokeloader contributors");
  EXPECT_EQ(strings["FileDescription"], "S-record file to CoCo 2 BASIC DATA/POKE loader");
}

TEST(Release, TheManPageRendersWithoutWarningsAndNamesTheVersion) {
  ASSERT_EQ(std::system("command -v man >/dev/null"), 0) << "man (Debian package man-db) is needed";
  temp_folder folder;
  // MANWIDTH fixes the rendered width at 80 columns. --warnings makes the formatter report
  // problems on stderr, which is captured in warnings.txt, and -l renders the given file rather
  // than a page looked up by name.
  std::string command = "MANWIDTH=80 man --warnings -l '" MAN_PAGE "' >'" +
                        (folder.path / "page.txt").string() + "' 2>'" +
                        (folder.path / "warnings.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Any warning text at all fails the test.
  EXPECT_EQ(read_file(folder.path / "warnings.txt"), "");
  std::string page = read_file(folder.path / "page.txt");
  // The rendered page must carry the version spliced in at compile time and the fixed path
  // pokeloader reads.
  EXPECT_NE(page.find("pokeloader " POKELOADER_VERSION), std::string::npos) << page;
  EXPECT_NE(page.find("c:/coco/as11/M.OUT"), std::string::npos);
}

TEST(Release, TheReadmeDescribesThisVersion) {
  // The README sits in the folder above EXAMPLES_DIR. It must name this version and the matching
  // package file name.
  std::string readme = read_file(fs::path(EXAMPLES_DIR).parent_path() / "README.md");
  EXPECT_NE(readme.find("This README describes pokeloader " POKELOADER_VERSION " "), std::string::npos);
  EXPECT_NE(readme.find("pokeloader_" POKELOADER_VERSION "_amd64.deb"), std::string::npos);
}

namespace {

// Reads a file by its path relative to the project root, the folder above EXAMPLES_DIR.
std::string project_file(const std::string& name) {
  return read_file(fs::path(EXAMPLES_DIR).parent_path() / name);
}

}  // namespace

TEST(Release, EveryMessageIsDocumentedWithItsCauseAndFix) {
  // The fixed words of every message pokeloader prints, each to be found
  // in the table of messages the README leads to (and in the man page).
  const char* const stems[] = {
      // The command line.
      "pokeloader always reads c:/coco/as11/M.OUT: run it without arguments",
      "put the program in c:/coco/as11/M.OUT; options: --help",
      "options: --cas --wav --dsk --take-back --overwrite --coco3 --help --version",
      "--take-back and --overwrite contradict each other: give one of them",
      // Finding M.OUT.
      "instead: the name must be M.OUT", "one folder too high: it belongs in c:/coco/as11",
      "cd ../../.. and run pokeloader there", "is here: make c:/coco/as11 lead here once",
      "is here: assemble to M.OUT, and link once", "is here, but on Linux names differ in case",
      "this folder holds no c: folder: run pokeloader from the one that does",
      "does not exist: create it and have the assembler write M.OUT there",
      "have the assembler write the program (S-records or a CoCo binary) to c:/coco/as11/M.OUT",
      "cannot open: it is a folder, not a file",
      // What is in M.OUT.
      "copy M.OUT to a sound disk, or assemble again", "the file is empty: did the assembler fail?",
      "the file is saved as UTF-16 text", "a binary file, neither S-records nor a CoCo binary",
      "a line of Intel HEX, not a Motorola S-record", "expected a record starting with 'S'",
      "unknown record type", "record ends after 'S'", "is too small for an S1 record",
      "expected two hex digits for the", "record is shorter than its byte count",
      "after the checksum: remove it", "runs past $FFFF, the top of its address space: check the ORG",
      "the file ends inside this segment of", "the file ends without its end segment ($FF)",
      "follow the end segment: a damaged file, or two joined", "a segment of 0 bytes",
      "the end segment has length", "expected a segment ($00) or the end ($FF)",
      "runs past $FFFF, the top of memory: check the ORG", "are placed twice, here and on line",
      "data records, but 5 came before it: records were lost or added", "no program bytes: no S1, S2 or S3 record",
      "needs 200 DATA lines; only 199 fit (6368 bytes): make it smaller", "of them gaps) needs",
      "makes a loader of 12702 bytes, but at most 12701 fit below 14252: make it smaller",
      // The user's lines in line.bas.
      "is not after 2050: typed in, it would land in the loader or replace one of its lines; renumber it",
      "its line number is past 63999, the largest BASIC takes (?SN ERROR): renumber it",
      "characters long, but BASIC takes 249 from the keyboard and drops the rest: split it",
      "cannot be typed on the CoCo's keyboard: replace or remove it",
      "is above 2050, where each run writes the loader anew: move it after line 2050",
      "follows no \"2050 REM BEGIN CLIENT SECTION\": put that line back above it",
      "line 2050 must read exactly \"2050 REM BEGIN CLIENT SECTION\" to keep your lines after it: mend it",
      "saved as UTF-16 text: save it as plain text (ANSI or UTF-8)",
      "it holds $00 bytes, so it is no BASIC text", "it is over 1 MB, no loader with your lines",
      "and your lines and variables", "cannot read it to keep your lines after 2050",
      // The user's disk.
      "LINE.BAS is not the one pokeloader saved: --take-back puts its lines after 2050 in line.bas, --overwrite "
      "replaces it",
      "LINE.BIN is not the one pokeloader saved: --overwrite keeps it beside line.bas, then replaces it",
      "a 40-track disk, not the 35-track", "are not the ones pokeloader saved: --take-back puts their lines",
      "saved on the CoCo, hold different lines: choose with --take-back=LINE.BAS or --take-back=FAST.BAS",
      "--take-back=NAME, one of them", "RUN \"FAST\" needs none", "RUN \"FAST\" too",
      "is the CoCo 3's (?SN ERROR on a CoCo 2): for a CoCo 3, run with --coco3",
      "is the CoCo 3's WIDTH: for a CoCo 3, take the lines back with --coco3", "under Disk and Super Extended BASIC",
      "in the allocation table, which Disk BASIC cannot use", "granules run in a loop back to granule",
      "which is free", "both hold granule", "no room for LINE.BAS (?DF ERROR)",
      "LINE.BAS has no line 2050 to tell your lines from the loader's",
      "is no longer 1 LOADM\"LINE\", which tells your lines from it: put it back on the CoCo, or use --overwrite",
      "is not after 2050 (renumbered?): type RENUM 2060,20 on the CoCo, then save again",
      "holds REM BEGIN CLIENT SECTION, renumbered: type RENUM 2050,80 on the CoCo, then save again",
      "holds no BASIC program to take your lines from: --overwrite keeps it beside line.bas, then replaces it",
      "--take-back=FAST.BAS: line.dsk holds no FAST.BAS", "--take-back=line.cas: there is no line.cas",
      "--take-back found nothing to take your lines from: no LINE.BAS or FAST.BAS on line.dsk, no line.cas or "
      "line.wav",
      "--take-back= names LINE.BAS, FAST.BAS, line.cas or line.wav", "cannot read it to save LINE.BAS into it",
      "program and variables take", "Disk BASIC holds 9117 after PCLEAR 1",
      "is no keyword this BASIC has (LIST shows it as !): mend it on the CoCo, or use --overwrite",
      // The user's tape.
      "line.cas is not the one pokeloader saved: --take-back puts its lines after 2050 in line.bas",
      "it is no tape: it does not start with a leader ($55): --overwrite replaces it, kept as line.cas.bak",
      "it ends before its end-of-file block", "it ends inside block 2 (at byte 531)",
      "is neither leader nor a block's start", "block 2 (at byte 531) has a wrong checksum",
      "is of no kind CLOAD reads", "it is no tape of a file: its first block names none",
      "it holds a machine-code file, not a BASIC program", "it is no sound file (RIFF WAVE)",
      "it is no PCM sound of 8 or 16 bits, mono or stereo", "samples a second, is too far from a tape's",
      "it holds no samples", "no tape is heard in it", "it is over 1 MB, longer than any tape: move it away",
      "over 128 MB, longer than any tape's sound", "cannot read it to see whose tape it is",
      "tape program and variables: 9297 bytes; Disk BASIC holds 9131 after PCLEAR 1: shorten the program or "
      "your lines",
      // Kept copies.
      "no name is left to keep a copy under: line.bas.bak to line.bas.999.bak are taken; move some away",
      "cannot read it to keep a copy beside it",
      // Warnings.
      "expected $9C (1 record wrong)", "no S9 or S5 record at the end", "0 is POKEd there",
      "has no line number: the tape and disk leave it out",
      "lower case outside quotes, REM and DATA: keywords and names need capitals",
      "its number comes again below; BASIC keeps only the later line", "needs PCLEAR 1 under Disk BASIC",
      "is too large for Disk BASIC", "runs only under Color BASIC without Extended", "bytes to spare",
      "BASIC's stack may overwrite the last bytes", "runs past the end of RAM at 16383", "use ORG $37AC",
      "to run it, not EXEC 14252", "check the address after END",
      "differs from line.bas's loader (older, or patched): LINE.BAS is kept as LINE.BAS.txt",
      "line.bas had none of your lines after 2050, so", "were taken back into it",
      "it had no line \"2050 REM BEGIN CLIENT SECTION\" and was no loader: it is kept as line.bas.bak",
      "--overwrite wrote over what the CoCo saved; it is kept as",
      "--overwrite wrote over it; it is kept as line.cas.bak",
      "FAST.BAS holds other lines than LINE.BAS: it is kept beside line.bas as FAST.BAS.txt",
      "the name FORT reads as FOR T in BASIC: rename the variable", "reads as KILL S under Disk BASIC",
      "WRITE is Disk BASIC's: the tape needs Disk BASIC to run", "the tape needs the Disk BASIC cartridge to run",
      "; CLOAD needs no PCLEAR 1", "; CLOAD needs PCLEAR 1",
      "CLOAD needs no PCLEAR 1: the tape carries the machine code, not its DATA lines",
      "CLOAD needs PCLEAR 1 too: the tape's program and variables take",
      "which types in otherwise: mend it in line.bas",
      "your lines after 2050 there differed from LINE.BAS's: the old line.bas is kept as line.bas.bak",
      "a power cut now may lose it",
      // Writing the files.
      "is not writable", "is on a read-only disk", "the disk is full", "larger than this system allows",
      "every name tried for a new file beside it was taken", "cannot replace: it is a folder, not a file",
      "is read-only or its folder c:/coco/as11 is not writable", "is open in another program: close it there",
      "is write-protected (?WP ERROR): chmod u+w", "is read-only: chmod u+w", "to let pokeloader replace it",
      "has line.dsk on its command line: quit it, or eject it, first",
      "Too many levels of symbolic links"};
  // Each stem is searched as a substring of doc/messages.md, so a message counts as documented
  // wherever its words appear there. EXPECT_NE lets every missing stem be listed in one run.
  const std::string messages = project_file("doc/messages.md");
  for (const char* stem : stems) EXPECT_NE(messages.find(stem), std::string::npos) << "doc/messages.md lacks: " << stem;
}

namespace {

// The anchors of a Markdown page's headings, as GitHub makes them: lower
// case, spaces as hyphens, other punctuation left out.
std::set<std::string> anchors_of(const std::string& page) {
  std::set<std::string> anchors;
  std::istringstream lines(page);
  // Only lines beginning with '#' count as headings, and the anchor is built from the text after
  // the first space, so "## Finding M.OUT" gives "finding-mout". With no space, find returns npos
  // and npos + 1 wraps to 0, so the whole line is used, with its '#' signs dropped.
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("#")) continue;
    std::string anchor;
    for (char c : line.substr(line.find(' ') + 1)) {
      // Letters and digits are kept and lowered, and spaces and hyphens become hyphens; dots,
      // quotes and other characters are dropped.
      if (std::isalnum(static_cast<unsigned char>(c))) anchor += static_cast<char>(std::tolower(c));
      if (c == ' ' || c == '-') anchor += '-';
    }
    // Two headings with the same text give a single entry in the set.
    anchors.insert(anchor);
  }
  return anchors;
}

}  // namespace

TEST(Release, EveryLinkOfTheReadmeAndItsPagesLeadsSomewhere) {
  // Every page the README and the doc pages lead to is there, and so is
  // every heading they name, on another page or their own.
  for (const std::string name : {"README.md", "doc/messages.md", "doc/formats.md", "doc/your-files.md",
                                 "doc/emulators.md", "doc/coco3.md"}) {
    // Relative links resolve from the page's own folder: doc for the doc pages, empty for
    // README.md.
    const std::string text = project_file(name);
    const fs::path folder = fs::path(name).parent_path();
    // Every "](" starts a Markdown link target, which runs to the next ')'. Searching again from
    // at + 1 walks through the targets in order.
    for (std::size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 1)) {
      std::string link = text.substr(at + 2, text.find(')', at) - at - 2);
      // Web links are not followed.
      if (link.starts_with("http")) continue;
      std::string page = link.substr(0, link.find('#'));
      // A link of only "#heading" targets the page it is on. Otherwise the page part is joined to
      // the folder and normalised, so "formats.md#x" in doc/messages.md resolves to
      // doc/formats.md, and "../README.md" from a doc page resolves to README.md.
      std::string target = page.empty() ? name : (folder / page).lexically_normal().generic_string();
      // ASSERT ends the test at the first missing page, before its headings are looked up.
      ASSERT_TRUE(fs::exists(fs::path(EXAMPLES_DIR).parent_path() / target)) << name << ": " << link;
      if (link.find('#') == std::string::npos) continue;
      // The part after '#' must be one of the target page's anchors as anchors_of builds them; the
      // target page is read again for each such link.
      EXPECT_EQ(anchors_of(project_file(target)).count(link.substr(link.find('#') + 1)), 1u) << name << ": " << link;
    }
  }
}
