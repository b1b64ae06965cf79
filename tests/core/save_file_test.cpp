/*
 * Runs the save path against the real file system: turning an id into a file name, opening a
 * SaveFile, writing bytes or a PNG into it, and closing it. The order matters throughout, because
 * open creates a hidden temporary file beside the target, write fills that file, and close renames
 * it over the target. The tests therefore look at the folder between and after these steps, and at
 * what remains when a step fails or close is not reached. Failures are provoked with a folder in
 * the way, the /dev/full device and a lowered file size limit. Error messages are compared whole,
 * so their wording is part of what is tested.
 */
#include "save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <vector>

#include "save_png_checks.h"
#include "test_support.h"

namespace getid {
namespace {

namespace fs = std::filesystem;

// Each unsuitable character becomes one underscore, and so does a leading dot. "../etc/passwd"
// thus gives "_._etc_passwd": the first dot and both slashes are replaced, while the second dot
// stays. Device names get an underscore in front instead, whatever their case and even when a dot
// or blanks follow.
TEST(ProposedFileName, IsTheNodeIdWithPngMadeSafeForAFileName) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because the control character case holds a NUL in the
    // middle.
    std::string nodeId;
    std::string expected;
  };
  const Case cases[] = {
      {"plain id unchanged", "a1B2-c3_d4", "a1B2-c3_d4.png"},
      {"utf-8 kept", "Gerät-Ü", "Gerät-Ü.png"},
      {"inner dots and blanks kept", "node 1.2", "node 1.2.png"},
      {"path separators", "../etc/passwd", "_._etc_passwd.png"},
      {"backslash and drive colon", "C:\\x", "C__x.png"},
      {"reserved characters", "a*b?c\"d<e>f|g", "a_b_c_d_e_f_g.png"},
      {"control characters", std::string("a\nb\tc\x7f") + '\0' + "d", "a_b_c__d.png"},
      {"dot-dot", "..", "_..png"},
      {"hidden name", ".hidden", "_hidden.png"},
      {"empty id keeps the extension", "", "_.png"},
      {"device names on Windows", "NUL", "_NUL.png"},
      {"device name in small letters", "com7", "_com7.png"},
      {"device name before a dot", "Lpt1.x", "_Lpt1.x.png"},
      {"device name with trailing blanks", "aux  ", "_aux  .png"},
      {"only alike, not device names", "CONSOLE", "CONSOLE.png"},
      {"COM0 is no device", "COM0", "COM0.png"},
      {"device name inside", "x.NUL", "x.NUL.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(proposedFileName(c.nodeId), c.expected);
  }
}

// Only the file itself: no temporary file of a save is left beside it.
std::vector<std::string> namesIn(const fs::path& folder) {
  // The directory iterator gives entries in no fixed order, so they are sorted to be comparable
  // with a literal list. A dot sorts before letters, which puts a hidden temporary file in front
  // of "a.png".
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A new file gets 0666 less the umask, so 022 gives 0644. A replacement is a new file too, yet it
// must end with the old bits: 0640 under umask 077 would drop to 0600 if the umask were applied to
// it.
TEST(SaveFile, ANewFileGetsTheUmasksBitsAndAReplacedOneKeepsItsOwn) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::optional<mode_t> existing;  // the old file's bits, unset for a new file
    mode_t umask;
    fs::perms expected;
  };
  const Case cases[] = {
      {"new, no umask", std::nullopt, 0, fs::perms(0666)},
      {"new, umask 022", std::nullopt, 022, fs::perms(0644)},
      {"new, umask 077", std::nullopt, 077, fs::perms(0600)},
      {"replaced 0640 under umask 077", 0640, 077, fs::perms(0640)},
      {"replaced 0604 under umask 022", 0604, 022, fs::perms(0604)},
      {"replaced 0666 under umask 022", 0666, 022, fs::perms(0666)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so the file is named after the case to keep them apart.
    const fs::path path = dir.path() / (std::string(c.name) + ".png");
    if (c.existing) {
      std::ofstream(path) << "old";
      // The bits are set by chmod because the umask applies to files being created but not to
      // chmod.
      ASSERT_EQ(::chmod(path.c_str(), *c.existing), 0);
    }
    // The umask belongs to the whole process, so it is changed only around open and put back
    // before an assertion can leave the test. This also shows that the umask at open decides, not
    // the one in force at close.
    const mode_t old = ::umask(c.umask);
    auto file = SaveFile::open(path);
    ::umask(old);
    ASSERT_TRUE(file.has_value()) << file.error().message;
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    ASSERT_TRUE(file->write(bytes).has_value());
    ASSERT_TRUE(file->close().has_value());
    // The permissions are masked so that bits outside the comparison cannot disturb it.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, c.expected);
    EXPECT_EQ(test::readFile(path), "new");
  }
}

TEST(SaveFile, TheNameGetsTheWholeNewContentOnlyAtClose) {
  struct Case {
    const char* name;
    std::optional<std::string> old;
  };
  // The old content is far longer than the three new bytes, so writing over it in place without
  // truncation would leave a tail of x's.
  const Case cases[] = {
      {"new name", std::nullopt},
      {"longer old content", std::string(100000, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path path = dir.path() / "a.png";
    if (c.old) std::ofstream(path) << *c.old;
    auto file = SaveFile::open(path);
    ASSERT_TRUE(file.has_value()) << file.error().message;
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    ASSERT_TRUE(file->write(bytes).has_value());
    // Until close the name holds what it held; the bytes are in one hidden file beside it.
    EXPECT_EQ(fs::exists(path), c.old.has_value());
    if (c.old) {
      EXPECT_EQ(test::readFile(path), *c.old);
    }
    const auto names = namesIn(dir.path());
    // With an old file there are two entries, the target and the temporary file; without one there
    // is only the temporary file.
    ASSERT_EQ(names.size(), c.old ? 2u : 1u);
    // The front entry is the temporary file because its leading dot sorts before "a.png". The
    // pattern asks for exactly 16 small hex digits, the form that the stale file cleanup in
    // storage_test.cpp also relies on.
    EXPECT_TRUE(std::regex_match(names.front(), std::regex(R"(\.getid-[0-9a-f]{16}\.part)"))) << names.front();
    ASSERT_TRUE(file->close().has_value());
    EXPECT_EQ(test::readFile(path), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.png"});
  }
}

// The link and its target lie in different folders, so a temporary file left in either one would
// show. Renaming over the link's own path would turn the link into a regular file and leave the
// target old.
TEST(SaveFile, ThroughALinkTheFileItLeadsToIsReplacedAndTheLinkStays) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "real");
  fs::create_directory(dir.path() / "links");
  const fs::path real = dir.path() / "real" / "a.png";
  const fs::path link = dir.path() / "links" / "a.png";
  std::ofstream(real) << "old";
  fs::create_symlink(real, link);
  auto file = SaveFile::open(link);
  ASSERT_TRUE(file.has_value()) << file.error().message;
  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  ASSERT_TRUE(file->write(bytes).has_value());
  ASSERT_TRUE(file->close().has_value());
  // is_symlink looks at the entry itself and does not follow it, unlike readFile below.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::readFile(real), "new");
  EXPECT_EQ(namesIn(dir.path() / "real"), std::vector<std::string>{"a.png"});
  EXPECT_EQ(namesIn(dir.path() / "links"), std::vector<std::string>{"a.png"});
}

// Dropping a SaveFile without close abandons the save: its destructor has to remove the temporary
// file and must not rename it.
TEST(SaveFile, ASaveNeverClosedLeavesTheOldFileOrNone) {
  test::TempDir dir;
  std::ofstream(dir.path() / "old.png") << "old";
  for (const char* name : {"old.png", "new.png"}) {
    SCOPED_TRACE(name);
    {
      // The inner block ends the file's life before the checks, with the bytes written but close
      // not called.
      auto file = SaveFile::open(dir.path() / name);
      ASSERT_TRUE(file.has_value()) << file.error().message;
      const std::uint8_t bytes[] = {'n', 'e', 'w'};
      ASSERT_TRUE(file->write(bytes).has_value());
    }
    // The same list holds for both names, since "new.png" must not have appeared.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"old.png"});
    EXPECT_EQ(test::readFile(dir.path() / "old.png"), "old");
  }
}

TEST(SaveFile, AFailedRenameIsTheCloseErrorAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const fs::path path = dir.path() / "a.png";
  auto file = SaveFile::open(path);
  ASSERT_TRUE(file.has_value()) << file.error().message;
  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  ASSERT_TRUE(file->write(bytes).has_value());
  // A folder that took the name meanwhile cannot be renamed over.
  fs::create_directories(path / "inside");
  // Opening and writing succeeded while the name was free, so the rename inside close is the first
  // step that can meet the folder.
  const auto closed = file->close();
  ASSERT_FALSE(closed.has_value());
  // The prefix tells which step failed: "save" for the rename, "open" and "write" for the other
  // two.
  EXPECT_EQ(closed.error().message, "save " + path.generic_string() + ": Is a directory");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.png"});
  EXPECT_TRUE(fs::is_directory(path / "inside"));
  EXPECT_TRUE(file->close().has_value());  // once ended, closing again is nothing to do
}

// Each case fails in open itself, so a caller learns of an unusable path before writing anything.
TEST(SaveFile, OpenFailuresCarryThePathAndTheSystemReason) {
  test::TempDir dir;
  const fs::path regular = dir.path() / "plain";
  std::ofstream(regular) << "x";
  fs::create_directory(dir.path() / "folder");
  struct Case {
    const char* name;
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {"parent is a regular file", regular / "a.png", "Not a directory"},
      {"missing folder", dir.path() / "missing" / "a.png", "No such file or directory"},
      {"a folder itself", dir.path() / "folder", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = SaveFile::open(c.path);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().message, "open " + c.path.generic_string() + ": " + c.reason);
    // The folder case does exist after the failure, so only a regular file at the path counts as a
    // leftover.
    EXPECT_FALSE(fs::exists(c.path) && fs::is_regular_file(c.path));
  }
}

// On Linux every write to /dev/full fails with ENOSPC, which gives a full disk without filling
// one. Close still succeeds after the failed write, since no temporary file stands behind a
// device.
TEST(SaveFile, AFailingWriteNamesThePathAndTheReason) {
  auto file = SaveFile::open("/dev/full");
  ASSERT_TRUE(file.has_value()) << file.error().message;
  const std::uint8_t bytes[] = {1, 2, 3};
  auto written = file->write(bytes);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, "write /dev/full: No space left on device");
  // A device is written in place: nothing to rename, and the device stays.
  EXPECT_TRUE(file->close().has_value());
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(SaveFile, MovingHandsOverTheOpenFileAndCloseIsIdempotent) {
  test::TempDir dir;
  const fs::path path = dir.path() / "moved";
  auto opened = SaveFile::open(path);
  ASSERT_TRUE(opened.has_value());
  SaveFile file = std::move(*opened);
  // Looking at the moved-from object is intended: it must count as closed, or two objects would
  // own one open file.
  EXPECT_FALSE(opened->isOpen());
  EXPECT_TRUE(file.isOpen());
  const std::uint8_t bytes[] = {'o', 'k'};
  ASSERT_TRUE(file.write(bytes).has_value());
  EXPECT_TRUE(file.close().has_value());
  EXPECT_TRUE(file.close().has_value());
  EXPECT_FALSE(file.isOpen());
  // Writing after close has to be reported as an error and must leave the saved content alone.
  EXPECT_FALSE(file.write(bytes).has_value());
  EXPECT_EQ(test::readFile(path), "ok");
}

TEST(WritePng, WritesTheQrImageAsAOneBitIndexedPng) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string qrText;
  };
  const Case cases[] = {
      {"short node id", "N1"},
      {"utf-8 node id", "Kn\xC3\xB6ten-\xE8\x8A\x82\xE7\x82\xB9"},
      {"binding link", "https://bind.tolvane.com/antbind?device_id=0123456789abcdef0123456789abcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // If no symbol can be made, this helper records a failure and returns an empty image, and the
    // test goes on.
    const IndexedImage image = test::qrImageFor(c.qrText);
    const fs::path path = dir.path() / (std::string(c.name) + ".png");
    auto file = SaveFile::open(path);
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(writePng(image, *file).has_value());
    ASSERT_TRUE(file->close().has_value());
    // The check runs pngcheck and zbarimg on the path, so both tools must be installed, and the
    // file must be closed first or the name does not exist yet.
    test::expectSavedQrCode(path, image, c.qrText);
  }
}

TEST(WritePng, TheFirstFailingWriteIsTheError) {
  auto file = SaveFile::open("/dev/full");
  ASSERT_TRUE(file.has_value());
  // The error from SaveFile::write must come through writePng unchanged, so the message is the
  // same as for a direct write.
  auto written = writePng(test::qrImageFor("N1"), *file);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, "write /dev/full: No space left on device");
}

// Limits the size of files this process writes, for the scope.
class FileSizeLimit {
 public:
  // The old limit is saved first, and the signal is ignored before the limit drops, so no write
  // can meet the new limit with the default action in place. The limit holds for every file the
  // process writes, so the scope should stay short.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of ending the process
    // Starting from the saved values keeps the hard limit. Only the soft limit is lowered, and a
    // process may raise that again without privileges.
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undone in reverse order: the limit goes back up before the signal can end the process again.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// A write that fails part way, as on a full disk: the old file keeps its content, a new name
// does not appear, and the part written is gone with its temporary file.
TEST(WritePng, AWriteFailureMidwayLeavesTheOldFileOrNone) {
  struct Case {
    const char* name;
    std::optional<std::string> old;
  };
  const Case cases[] = {
      {"new name", std::nullopt},
      {"old file", std::string(3000, 'o')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path path = dir.path() / "partial.png";
    if (c.old) std::ofstream(path) << *c.old;
    // Declared outside the block so that the assertions run after the limit is lifted.
    std::expected<void, Error> written, closed;
    {
      // Created before the file, so the limit is still in force when the file is destroyed. 100
      // bytes leave room for the 8-byte PNG signature and the 25-byte IHDR chunk, but not for the
      // whole image. The 3000-byte old file has to be written before this point.
      FileSizeLimit limit(100);
      auto file = SaveFile::open(path);
      ASSERT_TRUE(file.has_value());
      written = writePng(test::qrImageFor("N1"), *file);
      closed = file->close();
    }
    ASSERT_FALSE(written.has_value());
    const std::string expected = "write " + path.generic_string() + ": File too large";
    EXPECT_EQ(written.error().message, expected);
    // Close must repeat the write error instead of renaming the incomplete file over the target.
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(closed.error().message, expected);
    if (c.old) {
      EXPECT_EQ(test::readFile(path), *c.old);
      EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"partial.png"});
    } else {
      EXPECT_TRUE(namesIn(dir.path()).empty());
    }
  }
}

}  // namespace
}  // namespace getid
