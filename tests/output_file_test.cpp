/*
 * Tests `replace_file`, which writes a loader to a path through a temporary file beside it. Each
 * test runs in its own `temp_folder`, calls `replace_file` with the path and new text, and then
 * checks the result's `error` and `warning`, what the folder holds afterwards, permissions and
 * links. A `name_source` can be passed to choose the temporary names, which take the form
 * `line.bas.<name>.tmp`. The tests at the end exercise the pieces beneath it directly:
 * `create_new_file`, `remove_own_file` and `unique_text`.
 */
#include "output_file.hpp"

#include "native_file.hpp"
#include "temp_folder.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sorted, so the result can be compared with a fixed vector whatever order the directory lists its
// entries in; links are listed by their own names and not followed.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Hands out the given names in turn, then "free".
name_source names(std::vector<std::string> list) {
  // The counter lives in the mutable lambda, so each call moves on one place; names({"a"}) yields
  // "a", then "free" on every later call.
  return [list, next = std::size_t{0}]() mutable { return next < list.size() ? list[next++] : "free"; };
}

mode_t permissions_of(const fs::path& path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  // EXPECT rather than ASSERT, because ASSERT returns void and cannot be used in a function that
  // returns a value; the mask keeps only the rwx bits, dropping the file type.
  return status.st_mode & 0777;
}

}  // namespace

TEST(OutputFile, ReplacesTheOldFileAndLeavesNoTemporary) {
  temp_folder folder;
  fs::path target = folder.path / "line.bas";
  write_file(target, "old loader\r\n");
  replace_result result = replace_file(target.string(), "new\r\nloader\r\n");
  EXPECT_FALSE(result.error);
  EXPECT_FALSE(result.warning);
  EXPECT_EQ(read_file(target), "new\r\nloader\r\n");
  // Only the target is left, so the temporary file was not left beside it.
  EXPECT_EQ(names_in(folder.path), std::vector<std::string>{"line.bas"});
}

TEST(OutputFile, WhatStandsWhereTheLoaderGoesIsNeverOverwritten) {
  struct blocked_case {
    const char* what;
    void (*plant)(const fs::path&);
    std::string message;
  };
  // Each case plants a thing of a different kind at the target's name and expects a message naming
  // that kind.
  const std::vector<blocked_case> cases = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "cannot replace: it is a folder, not a file"},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "cannot replace: it is a FIFO (named pipe), not a file"},
  };
  for (const blocked_case& c : cases) {
    temp_folder folder;
    fs::path target = folder.path / "line.bas";
    c.plant(target);
    replace_result result = replace_file(target.string(), "new");
    ASSERT_TRUE(result.error) << c.what;
    EXPECT_EQ(result.error->path, target.string());
    EXPECT_EQ(result.error->message, c.message);
    EXPECT_EQ(names_in(folder.path), std::vector<std::string>{"line.bas"}) << c.what;
    // symlink_status looks at the name itself, confirming that what was planted still stands with
    // its own type.
    EXPECT_EQ(fs::symlink_status(target).type(),
              c.what == std::string("folder") ? fs::file_type::directory : fs::file_type::fifo);
  }
}

TEST(OutputFile, MissingFolderCreatesNothing) {
  temp_folder folder;
  fs::path target = folder.path / "as11" / "line.bas";
  replace_result result = replace_file(target.string(), "new");
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->path, target.string());
  // The message names the missing parent folder and ends with the system's error text.
  EXPECT_EQ(result.error->message,
            "cannot write: the folder " + target.parent_path().string() + " does not exist (No such file or directory)");
  // Neither the missing folder nor any temporary file was created in the outer folder.
  EXPECT_TRUE(names_in(folder.path).empty());
}

TEST(OutputFile, NamesOthersHoldAreSkippedAndLeftAsTheyWere) {
  temp_folder folder;
  fs::path target = folder.path / "line.bas";
  fs::path notes = folder.path / "notes.txt";
  fs::path other = folder.path / "other.txt";
  write_file(target, "old");
  write_file(notes, "my notes");
  write_file(other, "someone's file");
  // Builds the temporary name `replace_file` would use for a name from the source, so each of the
  // six names below is already taken by a different kind of thing; the seventh call yields "free".
  auto at = [&](const char* name) { return folder.path / ("line.bas." + std::string(name) + ".tmp"); };
  fs::create_symlink(notes, at("link"));
  fs::create_symlink(folder.path / "nowhere", at("dangling"));
  fs::create_hard_link(other, at("hard"));
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
  fs::create_directory(at("folder"));
  write_file(at("readonly"), "read-only");
  fs::permissions(at("readonly"), fs::perms::owner_read);
  // A file named with no middle part is also left untouched.
  write_file(folder.path / "line.bas.tmp", "the old fixed name");

  replace_result result =
      replace_file(target.string(), "new", names({"link", "dangling", "hard", "fifo", "folder", "readonly"}));
  EXPECT_FALSE(result.error) << result.error->message;
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(read_file(notes), "my notes");
  EXPECT_EQ(read_file(other), "someone's file");
  EXPECT_EQ(read_file(at("hard")), "someone's file");
  EXPECT_TRUE(fs::is_symlink(at("link")));
  EXPECT_TRUE(fs::is_symlink(at("dangling")));
  EXPECT_FALSE(fs::exists(folder.path / "nowhere"));
  EXPECT_TRUE(fs::is_fifo(at("fifo")));
  EXPECT_TRUE(fs::is_directory(at("folder")));
  EXPECT_EQ(read_file(at("readonly")), "read-only");
  EXPECT_EQ(read_file(folder.path / "line.bas.tmp"), "the old fixed name");
  // The free name was used and then renamed onto the target, so nothing remains under it.
  EXPECT_FALSE(fs::exists(at("free")));
}

TEST(OutputFile, GivesUpWhenEveryNameIsTaken) {
  temp_folder folder;
  fs::path target = folder.path / "line.bas";
  write_file(target, "old");
  fs::create_directory(folder.path / "line.bas.taken.tmp");
  int tried = 0;
  replace_result result = replace_file(target.string(), "new", [&] {
    ++tried;
    return "taken";
  });
  // The source is called exactly 100 times before `replace_file` gives up.
  EXPECT_EQ(tried, 100) << "names tried, as the README says";
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->message, "cannot write: every name tried for a new file beside it was taken");
  EXPECT_EQ(read_file(target), "old");
  // The folder that held the name was not written into.
  EXPECT_TRUE(fs::is_empty(folder.path / "line.bas.taken.tmp"));
}

TEST(OutputFile, KeepsTheOldLoadersPermissions) {
  // Includes 0200, a write-only mode, so the mode is carried over even when it has no read bit.
  for (mode_t mode : {0600, 0644, 0755, 0200}) {
    temp_folder folder;
    fs::path target = folder.path / "line.bas";
    write_file(target, "old");
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    EXPECT_FALSE(replace_file(target.string(), "new").error);
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(permissions_of(target), mode);
  }
  // A new loader gets what any new file gets.
  temp_folder folder;
  // umask can only be read by setting it, so it is set to 0 and then put back; with a mask of 022,
  // a new file is expected at 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_FALSE(replace_file((folder.path / "line.bas").string(), "new").error);
  EXPECT_EQ(permissions_of(folder.path / "line.bas"), 0666 & ~mask);
}

TEST(OutputFile, AFileItsOwnerMayNotWriteIsLeftAsItIs) {
  // The user's way of protecting a file (chmod a-w), kept to as Windows
  // keeps to a read-only file, whoever runs pokeloader, root included; a
  // disk in the CoCo's words. A link leads to the file it protects.
  struct protected_case {
    const char* name;
    mode_t mode;
    const char* message;
  };
  // 0464 gives the group write access but not the owner, and is still refused, so only the owner's
  // write bit counts; a .dsk file gets its own wording.
  const protected_case cases[] = {
      {"line.bas", 0444, "line.bas is read-only: chmod u+w <folder>/line.bas to let pokeloader replace it"},
      {"line.bas", 0464, "line.bas is read-only: chmod u+w <folder>/line.bas to let pokeloader replace it"},
      {"line.dsk", 0555,
       "line.dsk is write-protected (?WP ERROR): chmod u+w <folder>/line.dsk to let pokeloader replace it"},
  };
  for (const protected_case& c : cases) {
    for (bool through_a_link : {false, true}) {
      temp_folder folder;
      // Through a link the real file is "mine." plus the extension (c.name + 5 skips "line."), so
      // "line.dsk" becomes "mine.dsk", and the path is a relative link to it.
      fs::path file = folder.path / (through_a_link ? std::string("mine.") + (c.name + 5) : c.name);
      write_file(file, "old");
      ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
      fs::path path = folder.path / c.name;
      if (through_a_link) fs::create_symlink(file.filename(), path);
      replace_result result = replace_file(path.string(), "new");
      ASSERT_TRUE(result.error) << c.name;
      std::string expected = std::string("cannot replace: ") + c.message;
      // Swaps the 8-character "<folder>" placeholder for the real folder path before comparing.
      expected.replace(expected.find("<folder>"), 8, folder.path.string());
      EXPECT_EQ(result.error->message, expected);
      EXPECT_EQ(read_file(file), "old");
      EXPECT_EQ(permissions_of(file), c.mode);
      // The file alone, or the file and its link: no temporary file is left either way.
      EXPECT_EQ(names_in(folder.path).size(), through_a_link ? 2u : 1u) << "a temporary file was left";
    }
  }
}

TEST(OutputFile, ALinkStaysALinkAndItsFileIsReplacedInItsOwnFolder) {
  temp_folder folder;
  fs::path project = folder.path / "project";
  fs::path as11 = folder.path / "as11";
  fs::create_directories(project);
  fs::create_directories(as11);
  write_file(project / "loader.bas", "old");
  ASSERT_EQ(chmod((project / "loader.bas").c_str(), 0600), 0);
  // line.bas -> middle.bas (relative) -> project/loader.bas (absolute)
  fs::create_symlink(project / "loader.bas", as11 / "middle.bas");
  // Two hops: a relative link to a link that holds an absolute path.
  fs::create_symlink("middle.bas", as11 / "line.bas");

  EXPECT_FALSE(replace_file((as11 / "line.bas").string(), "new").error);
  EXPECT_TRUE(fs::is_symlink(as11 / "line.bas"));
  EXPECT_TRUE(fs::is_symlink(as11 / "middle.bas"));
  EXPECT_EQ(read_file(project / "loader.bas"), "new");
  // The file at the end of the chain keeps its mode, and project holds only it, so the temporary
  // file was made in the target's own folder.
  EXPECT_EQ(permissions_of(project / "loader.bas"), 0600u);
  EXPECT_EQ(names_in(project), std::vector<std::string>{"loader.bas"});
  EXPECT_EQ(names_in(as11), (std::vector<std::string>{"line.bas", "middle.bas"}));

  // A link to a file not made yet: the file is made where it points.
  fs::create_symlink(project / "new.bas", as11 / "fresh.bas");
  EXPECT_FALSE(replace_file((as11 / "fresh.bas").string(), "fresh").error);
  EXPECT_TRUE(fs::is_symlink(as11 / "fresh.bas"));
  EXPECT_EQ(read_file(project / "new.bas"), "fresh");

  // A loop of links is an error, not a hang.
  fs::create_symlink("loop2", as11 / "loop1");
  fs::create_symlink("loop1", as11 / "loop2");
  replace_result loop = replace_file((as11 / "loop1").string(), "x");
  ASSERT_TRUE(loop.error);
  // The message is the system's text for a link loop.
  EXPECT_EQ(loop.error->message, "cannot replace: Too many levels of symbolic links");
}

TEST(OutputFile, FortyLinksAreFollowedAndTheFortyFirstIsALoop) {
  // As the system itself counts: a chain of 40 links leads to the file, one
  // of 41 is refused as if it went in a circle.
  for (int links : {40, 41}) {
    temp_folder folder;
    write_file(folder.path / "loader.bas", "old");
    std::string next = "loader.bas";
    // Built backwards: link(n-1) points at loader.bas, each lower link at the one above, and
    // line.bas at link1, so the chain has exactly `links` links (39 plus line.bas for 40).
    for (int i = links - 1; i >= 1; --i) {
      std::string name = "link" + std::to_string(i);
      fs::create_symlink(next, folder.path / name);
      next = name;
    }
    fs::create_symlink(next, folder.path / "line.bas");
    replace_result result = replace_file((folder.path / "line.bas").string(), "new");
    if (links == 40) {
      EXPECT_FALSE(result.error) << result.error->message;
      EXPECT_EQ(read_file(folder.path / "loader.bas"), "new");
    } else {
      ASSERT_TRUE(result.error);
      EXPECT_EQ(result.error->message, "cannot replace: Too many levels of symbolic links");
      EXPECT_EQ(read_file(folder.path / "loader.bas"), "old");
    }
    // In both cases line.bas itself is still a link.
    EXPECT_TRUE(fs::is_symlink(folder.path / "line.bas"));
  }
}

TEST(OutputFile, AHardLinkedLoaderLeavesItsOtherNameAlone) {
  temp_folder folder;
  fs::path target = folder.path / "line.bas";
  write_file(target, "old");
  // backup.bas shares the old file; because line.bas gets a new file rather than new contents,
  // backup.bas keeps "old".
  fs::create_hard_link(target, folder.path / "backup.bas");
  EXPECT_FALSE(replace_file(target.string(), "new").error);
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(read_file(folder.path / "backup.bas"), "old");
}

TEST(OutputFile, RemovesOnlyTheFileItCreated) {
  temp_folder folder;
  fs::path path = folder.path / "line.bas.x.tmp";
  native_file file;
  system_failure reason;
  // Creation is exclusive: the first call makes the file, and a second call on the same name
  // reports name_taken.
  ASSERT_EQ(create_new_file(path.string(), file, reason), create_result::created);
  EXPECT_EQ(create_new_file(path.string(), file, reason), create_result::name_taken);
  close_quietly(file);
  // Someone puts another file under that name: it is theirs, and stays.
  write_file(folder.path / "theirs", "theirs");
  // Another file now stands under the name; although `file` is closed, `remove_own_file` tells it
  // apart from the one it made and leaves it.
  fs::rename(folder.path / "theirs", path);
  remove_own_file(path.string(), file);
  EXPECT_EQ(read_file(path), "theirs");

  native_file own;
  fs::path own_path = folder.path / "own.tmp";
  ASSERT_EQ(create_new_file(own_path.string(), own, reason), create_result::created);
  close_quietly(own);
  remove_own_file(own_path.string(), own);
  // When the name still holds the file that was created, it is removed.
  EXPECT_FALSE(fs::exists(own_path));
}

TEST(OutputFile, ATemporaryNameCarriesTheProcessIdAndIsNewEachTime) {
  // "line.bas.<process>-<random>.tmp", as the README names leftovers.
  const std::string process = std::to_string(getpid()) + "-";
  std::string first = unique_text();
  std::string second = unique_text();
  // Checks the process id and dash come first, followed by exactly 8 lowercase hex digits, and
  // that two calls give different text.
  EXPECT_EQ(first.rfind(process, 0), 0u) << first;
  EXPECT_EQ(first.size(), process.size() + 8) << first;
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef", process.size()), std::string::npos) << first;
  EXPECT_NE(first, second);
}
