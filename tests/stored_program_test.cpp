// The loader as Color BASIC stores it, held to what BASIC itself stored
// when the loaders were typed into the real ROM code
// (tests/data/cassette/README.md).
#include "stored_program.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string cassette_data(const std::string& name) {
  return read_file(fs::path(TEST_DATA_DIR) / "cassette" / name);
}

}  // namespace

TEST(StoredProgram, BothLoadersAreStoredAsBasicStoredThem) {
  struct stored_case {
    std::string loader;
    int start;
    std::string stored;  // BASIC's memory from the start to the end of the program
  };
  const stored_case cases[] = {
      {read_file(fs::path(EXAMPLES_DIR) / "line.bas"), 7681, cassette_data("example-stored-from-7681.bin")},
      {cassette_data("random-2000-line.bas"), 1537, cassette_data("random-2000-stored-from-1537.bin")},
  };
  for (const stored_case& c : cases) {
    EXPECT_EQ(stored_program(c.loader, c.start), c.stored) << c.start;
    EXPECT_EQ(stored_program_size(c.loader), static_cast<long long>(c.stored.size())) << c.start;
  }
}

TEST(StoredProgram, TheTapeCarriesTheLoaderPokeloaderWrites) {
  // The 2000-byte fixture program converts to the loader that was typed in,
  // so what goes on tape is what BASIC stored.
  const std::string loader = convert_text(cassette_data("random-2000.s19"));
  EXPECT_EQ(loader, cassette_data("random-2000-line.bas"));
  EXPECT_EQ(stored_program(loader, 1537), cassette_data("random-2000-stored-from-1537.bin"));
}
