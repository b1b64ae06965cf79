/*
 * Checks where the application's data folder lies, that it is created on demand, and that
 * replaceFileContent swaps a file's content whole or not at all. The folder follows from
 * environment variables, so those tests set HOME and XDG_DATA_HOME for a scope and compare paths.
 * The replacement tests work in a temporary folder and look at content, permission bits, links and
 * leftover entries after each call. The harder cases use a mounted tmpfs that is full and a forked
 * writer that is killed. SaveFile appears as well, as a second writer in the same folder whose
 * unfinished work has to survive.
 */
#include "storage.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "save_file.h"
#include "test_support.h"

namespace getid {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

unsigned modeOf(const fs::path& file) {
  // Zeroed first, so if stat fails the mode reads as 0, which equals none of the modes expected
  // here. The mask keeps the permission bits together with setuid, setgid and sticky, and drops
  // the file type.
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mode & 07777;
}

// An empty or relative XDG_DATA_HOME counts as unset, as the XDG base directory rules ask. The
// test creates neither base folder, so the paths must follow from the variables alone.
TEST(StorageFolder, LiesInXdgDataHomeOrElseInHomeLocalShare) {
  TempDir temp;
  const fs::path home = temp.path() / "home";
  const fs::path xdg = temp.path() / "xdg";
  const fs::path homeShare = home / ".local" / "share";
  struct Case {
    const char* name;
    // No value means the variable is unset, which is a different case from one set to an empty
    // string.
    std::optional<std::string> xdgDataHome;
    fs::path base;
  };
  const std::vector<Case> cases = {
      {"absolute XDG_DATA_HOME", xdg.string(), xdg},
      {"XDG_DATA_HOME unset", std::nullopt, homeShare},
      {"XDG_DATA_HOME empty", "", homeShare},
      {"relative XDG_DATA_HOME is ignored", "relative/share", homeShare},
  };
  // HOME is set in every case, so the first one also shows that XDG_DATA_HOME wins over it.
  ScopedEnv homeEnv("HOME", home.string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgDataHome);
    const fs::path folder = c.base / "dornaly" / "dornaly.getid";
    EXPECT_EQ(storageFolder(), folder);
    EXPECT_EQ(preferencesFile(), folder / "preferences.json");
    EXPECT_EQ(documentsFolder(), folder / "Documents");
  }
}

TEST(StorageFolder, WithoutHomeUsesTheAccountsHomeFolder) {
  // The account database entry of the current user is the reference, since with both variables
  // unset the environment names no folder.
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  ScopedEnv homeEnv("HOME", std::nullopt);
  ScopedEnv xdgEnv("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(storageFolder(), fs::path(account->pw_dir) / ".local/share/dornaly/dornaly.getid");
}

TEST(EnsureStorageFolder, CreatesTheFoldersAndKeepsWhatIsThere) {
  TempDir temp;
  // Even "share" does not exist yet, so three levels have to be created.
  ScopedEnv xdgEnv("XDG_DATA_HOME", (temp.path() / "share").string());
  const fs::path folder = temp.path() / "share" / "dornaly" / "dornaly.getid";

  ASSERT_TRUE(ensureStorageFolder());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(folder / "Documents"));  // the save dialog's folder is the user's to make

  test::writeFile(folder / "preferences.json", "{}\n");
  // A folder that already exists counts as success, so the call can be repeated at each start.
  EXPECT_TRUE(ensureStorageFolder());
  EXPECT_EQ(test::readFile(folder / "preferences.json"), "{}\n");
}

TEST(EnsureStorageFolder, ReportsFailureWithoutThrowing) {
  TempDir temp;
  struct Case {
    const char* name;
    fs::path dataHome;
    // The blocker sits one level deeper in the second case, so both folder names are tried as the
    // obstacle.
    fs::path blocker;  // a regular file where a folder must go
  };
  const std::vector<Case> cases = {
      {"our folder is a file", temp.path() / "a", temp.path() / "a" / "dornaly"},
      {"the storage folder is a file", temp.path() / "b",
       temp.path() / "b" / "dornaly" / "dornaly.getid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the folders above the blocker are made. For the second case this includes "dornaly", so
    // creation gets past that level and fails at the last one.
    fs::create_directories(c.blocker.parent_path());
    test::writeFile(c.blocker, "x");
    ScopedEnv xdgEnv("XDG_DATA_HOME", c.dataHome.string());
    // Starts as true so that the check below passes only if the call really returned false; after
    // an exception it would still be true.
    bool created = true;
    EXPECT_NO_THROW(created = ensureStorageFolder());
    EXPECT_FALSE(created);
    EXPECT_EQ(test::readFile(c.blocker), "x");
  }
}

// The steps build on one file: created, emptied, then grown to 3 MiB. Unlike a new SaveFile, whose
// bits come from the umask, a file first made here gets 0600.
TEST(ReplaceFileContent, WritesOrReplacesAndLeavesNoTemporaryFile) {
  TempDir temp;
  const fs::path file = temp.path() / "preferences.json";

  ASSERT_TRUE(replaceFileContent(file, "{\"a\":1}\n").has_value());
  EXPECT_EQ(test::readFile(file), "{\"a\":1}\n");
  EXPECT_EQ(modeOf(file), 0600u);  // a new file holding a password stays private

  ::chmod(file.c_str(), 0640);
  // Empty content is a valid replacement and must leave an empty file, not the old text.
  ASSERT_TRUE(replaceFileContent(file, "").has_value());
  EXPECT_EQ(test::readFile(file), "");
  EXPECT_EQ(modeOf(file), 0640u);  // the replacement keeps the old file's permissions

  const std::string big(3 << 20, 'z');
  ASSERT_TRUE(replaceFileContent(file, big).has_value());
  EXPECT_EQ(test::readFile(file), big);
  EXPECT_EQ(test::entriesOf(temp.path()), std::vector<fs::path>{file});
}

TEST(ReplaceFileContent, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
  TempDir temp;
  fs::create_directory(temp.path() / "elsewhere");
  const fs::path real = temp.path() / "elsewhere" / "real.json";
  test::writeFile(real, "{\"old\":1}\n");
  struct Case {
    const char* name;
    fs::path link;
    // A relative target is resolved from the folder holding the link, not from the working
    // directory.
    fs::path pointsTo;  // as stored in the link
  };
  const std::vector<Case> cases = {
      {"relative link", temp.path() / "relative.json", fs::path("elsewhere") / "real.json"},
      {"absolute link", temp.path() / "absolute.json", real},
      {"link to a link", temp.path() / "chained.json", "relative.json"},
  };
  // The third link points at the first, so a write through it has to follow two steps to reach
  // real.json.
  for (const auto& c : cases) fs::create_symlink(c.pointsTo, c.link);
  // A dangling link gets its file made where it points.
  const fs::path dangling = temp.path() / "dangling.json";
  fs::create_symlink(fs::path("elsewhere") / "made.json", dangling);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text differs per case, as in {"via":"relative link"}, so content left by the previous
    // case cannot pass the check.
    const std::string content = std::string("{\"via\":\"") + c.name + "\"}\n";
    ASSERT_TRUE(replaceFileContent(c.link, content).has_value());
    EXPECT_TRUE(fs::is_symlink(c.link));
    // read_symlink returns the stored target without following it further, so the chained link
    // must still say "relative.json".
    EXPECT_EQ(fs::read_symlink(c.link), c.pointsTo);
    EXPECT_EQ(test::readFile(real), content);
  }
  ASSERT_TRUE(replaceFileContent(dangling, "{}\n").has_value());
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(test::readFile(temp.path() / "elsewhere" / "made.json"), "{}\n");
  // The two entries are real.json and made.json.
  EXPECT_EQ(test::entriesOf(temp.path() / "elsewhere").size(), 2u);  // no temporary left there
}

// What may be removed is decided by the name pattern and by whether a writer still holds the file,
// not by age: the file of zero seconds goes, while the lookalike of five minutes stays.
TEST(ReplaceFileContent, RemovesOnlyItsOwnStaleTemporaryFiles) {
  TempDir temp;
  const fs::path file = temp.path() / "preferences.json";
  // The time is set after writing, because writing would bring it back to now.
  const auto aged = [](const fs::path& path, std::chrono::seconds age) {
    test::writeFile(path, "left over");
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
  };
  const fs::path stale = temp.path() / ".getid-00c0ffee12ab34cd.part";
  const fs::path justLeft = temp.path() / ".getid-7e57ab1e0000ef01.part";  // killed a moment ago
  const fs::path usersOwn = temp.path() / "preferences.json.backup";
  const fs::path lookalike = temp.path() / ".getid-Ij56Kl.part";  // not 16 small hex digits
  aged(stale, std::chrono::minutes(5));
  aged(justLeft, std::chrono::seconds(0));
  aged(usersOwn, std::chrono::minutes(5));
  aged(lookalike, std::chrono::minutes(5));
  // A write under way beside it, as another process's would be: its temporary file stays.
  auto underWay = SaveFile::open(temp.path() / "other.json");
  ASSERT_TRUE(underWay.has_value()) << underWay.error().message;
  const std::string partial = "{\"signinPass";
  ASSERT_TRUE(underWay->write({reinterpret_cast<const std::uint8_t*>(partial.data()), partial.size()}));

  // The cleanup is a side effect of this replacement, which itself targets a different file.
  ASSERT_TRUE(replaceFileContent(file, "{}\n").has_value());

  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(justLeft));
  EXPECT_TRUE(fs::exists(usersOwn));
  EXPECT_TRUE(fs::exists(lookalike));
  EXPECT_EQ(test::readFile(file), "{}\n");
  // The rename in close needs the temporary file, so this would fail if the cleanup had taken it.
  ASSERT_TRUE(underWay->close().has_value());
  EXPECT_EQ(test::readFile(temp.path() / "other.json"), partial);
}

// On a disk that fills up during the write, the replacement fails with the system's reason and
// the old file stays whole, with no temporary file beside it. The disk is a small tmpfs mounted
// in a mount namespace of this test process's own.
TEST(ReplaceFileContent, OnAFullDiskTheOldFileStaysWhole) {
  // The test process stays in the new namespace afterwards, so later tests in the same run see it
  // too.
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << "needs root for a mount namespace: " << std::strerror(errno);
  // Where the root mount is shared, mounts would spread to the original namespace. Marking the
  // whole tree private keeps the tmpfs inside this one.
  ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
  TempDir temp;
  ASSERT_EQ(::mount("tmpfs", temp.path().c_str(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
  const fs::path file = temp.path() / "preferences.json";
  const std::string old = "{\"signinPassword\":\"old\"}\n";
  // Written before the filler, while there is still room for it.
  ASSERT_TRUE(replaceFileContent(file, old).has_value());
  {  // fill what is left but a little
    std::ofstream filler(temp.path() / "filler", std::ios::binary);
    // The flush after each block sends it to the disk at once. When the disk is full the stream
    // goes bad, and the next write ends the loop.
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  // 64 << 10 is 65536 bytes of password plus a little JSON, well under 256k. It would fit on the
  // empty disk, so the failure is due to the filler.
  const std::string bigger = "{\"signinPassword\":\"" + std::string(64 << 10, 'n') + "\"}\n";

  const auto written = replaceFileContent(file, bigger);

  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().message.find("No space left on device"), std::string::npos)
      << written.error().message;
  EXPECT_EQ(test::readFile(file), old);
  EXPECT_EQ(test::entriesOf(temp.path()).size(), 2u);  // the file and the filler, nothing else
  ::umount2(temp.path().c_str(), MNT_DETACH);
}

// Renaming over a file needs write permission on the folder, not on the file. A read-only file
// would therefore be replaced without complaint unless its own mode is looked at first.
TEST(ReplaceFileContent, RefusesAndKeepsWhatItCannotReplace) {
  TempDir temp;
  const fs::path readOnly = temp.path() / "read-only.json";
  test::writeFile(readOnly, "{\"keep\":true}\n");
  ::chmod(readOnly.c_str(), 0444);
  const fs::path folder = temp.path() / "a-folder";
  fs::create_directory(folder);
  // The entry inside would be lost if the folder were removed to make way.
  test::writeFile(folder / "inside", "x");
  const fs::path missingFolder = temp.path() / "missing" / "preferences.json";

  struct Case {
    const char* name;
    fs::path file;
  };
  const std::vector<Case> cases = {
      {"read-only file", readOnly},
      {"a folder in the way", folder},
      {"missing folder", missingFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto written = replaceFileContent(c.file, "{}\n");
    ASSERT_FALSE(written.has_value());
    // The message has to name the path, so that the user can tell which file was refused.
    EXPECT_NE(written.error().message.find(c.file.string()), std::string::npos);
  }
  EXPECT_EQ(test::readFile(readOnly), "{\"keep\":true}\n");
  EXPECT_EQ(modeOf(readOnly), 0444u);
  EXPECT_EQ(test::readFile(folder / "inside"), "x");
  // A missing parent folder is an error here and is not created on the way.
  EXPECT_FALSE(fs::exists(missingFolder.parent_path()));
  // The two entries are the read-only file and the folder.
  EXPECT_EQ(test::entriesOf(temp.path()).size(), 2u);  // no temporary file left behind
}

// A writer killed at an arbitrary moment must leave one whole version, never a truncated or
// mixed file.
TEST(ReplaceFileContent, AKilledWriterLeavesTheOldOrTheNewContent) {
  TempDir temp;
  const fs::path file = temp.path() / "preferences.json";
  // Both versions are 4 MiB long, so a truncated file shows in its size, while a mixed one shows
  // only when the whole content is compared.
  const std::string first(4 << 20, 'a');
  const std::string second(4 << 20, 'b');
  ASSERT_TRUE(replaceFileContent(file, first).has_value());

  // The delay before the kill grows by 7 ms a round, from 5 ms to 40 ms, so the writer is hit at
  // different points of its work.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    // The child loops until it is killed and does not return into the test framework, so it cannot
    // run this test's cleanup and delete the shared folder.
    if (writer == 0) {
      for (;;) {
        (void)replaceFileContent(file, second);
        (void)replaceFileContent(file, first);
      }
    }
    ::usleep(static_cast<useconds_t>(5000 + 7000 * round));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    // Read only after waitpid has confirmed the end of the writer, so nothing changes the file
    // meanwhile. Entries are not counted here, since a killed process cannot remove its temporary
    // file.
    const std::string content = test::readFile(file);
    EXPECT_TRUE(content == first || content == second)
        << "size " << content.size() << ", first byte " << (content.empty() ? '-' : content.front())
        << ", last byte " << (content.empty() ? '-' : content.back());
  }
}

}  // namespace
}  // namespace getid
