#include "save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <fstream>

#include "save_png_checks.h"
#include "test_support.h"

namespace getid {
namespace {

namespace fs = std::filesystem;

TEST(ProposedFileName, IsTheNodeIdWithPngMadeSafeForAFileName) {
  struct Case {
    const char* name;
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

TEST(SaveFile, CreatesAFileWithPermissionsLimitedOnlyByTheUmask) {
  test::TempDir dir;
  struct Case {
    mode_t umask;
    fs::perms expected;
  };
  const Case cases[] = {
      {0, fs::perms(0666)},
      {022, fs::perms(0644)},
      {077, fs::perms(0600)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    const fs::path path = dir.path() / ("f" + std::to_string(c.umask));
    const mode_t old = ::umask(c.umask);
    auto file = SaveFile::open(path);
    ::umask(old);
    ASSERT_TRUE(file.has_value()) << file.error().message;
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, c.expected);
  }
}

TEST(SaveFile, TruncatesAnExistingFileSoALongerOldContentIsGone) {
  test::TempDir dir;
  const fs::path path = dir.path() / "old.png";
  std::ofstream(path) << std::string(100000, 'x');
  auto file = SaveFile::open(path);
  ASSERT_TRUE(file.has_value()) << file.error().message;
  EXPECT_EQ(fs::file_size(path), 0u);
  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  ASSERT_TRUE(file->write(bytes).has_value());
  file->close();
  EXPECT_EQ(test::readFile(path), "new");
}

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
    EXPECT_FALSE(fs::exists(c.path) && fs::is_regular_file(c.path));
  }
}

TEST(SaveFile, AFailingWriteNamesThePathAndTheReason) {
  auto file = SaveFile::open("/dev/full");
  ASSERT_TRUE(file.has_value()) << file.error().message;
  const std::uint8_t bytes[] = {1, 2, 3};
  auto written = file->write(bytes);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, "write /dev/full: No space left on device");
}

TEST(SaveFile, MovingHandsOverTheOpenFileAndCloseIsIdempotent) {
  test::TempDir dir;
  const fs::path path = dir.path() / "moved";
  auto opened = SaveFile::open(path);
  ASSERT_TRUE(opened.has_value());
  SaveFile file = std::move(*opened);
  EXPECT_FALSE(opened->isOpen());
  EXPECT_TRUE(file.isOpen());
  const std::uint8_t bytes[] = {'o', 'k'};
  ASSERT_TRUE(file.write(bytes).has_value());
  file.close();
  file.close();
  EXPECT_FALSE(file.isOpen());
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
    const IndexedImage image = test::qrImageFor(c.qrText);
    const fs::path path = dir.path() / (std::string(c.name) + ".png");
    auto file = SaveFile::open(path);
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(writePng(image, *file).has_value());
    file->close();
    test::expectSavedQrCode(path, image, c.qrText);
  }
}

TEST(WritePng, TheFirstFailingWriteIsTheError) {
  auto file = SaveFile::open("/dev/full");
  ASSERT_TRUE(file.has_value());
  auto written = writePng(test::qrImageFor("N1"), *file);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, "write /dev/full: No space left on device");
}

// Limits the size of files this process writes, for the scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of ending the process
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(WritePng, AWriteFailureMidwayLeavesWhatWasWrittenBefore) {
  test::TempDir dir;
  const fs::path path = dir.path() / "partial.png";
  auto file = SaveFile::open(path);
  ASSERT_TRUE(file.has_value());
  std::expected<void, Error> written;
  {
    FileSizeLimit limit(100);
    written = writePng(test::qrImageFor("N1"), *file);
  }
  file->close();
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, "write " + path.generic_string() + ": File too large");
  const std::string partial = test::readFile(path);
  EXPECT_EQ(partial.size(), 100u);
  EXPECT_EQ(partial.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
}

}  // namespace
}  // namespace getid
