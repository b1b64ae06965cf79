#include "save_target.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "png_writer.h"
#include "qr_symbol.h"
#include "test_support.h"

namespace getid::cli {
namespace {

namespace fs = std::filesystem;

IndexedImage qrImageFor(std::string_view text) { return renderQrImage(*makeQrSymbol(text)); }

TEST(SaveTarget, NumberGoesBeforeTheExtension) {
  struct Case {
    const char* name;
    int number;
    const char* numbered;
  };
  const std::vector<Case> cases = {
      {"ID.png", 1, "ID.png"},       {"ID.png", 2, "ID-2.png"},     {"ID.png", 10, "ID-10.png"},
      {"a.b.png", 3, "a.b-3.png"},   {"_hidden.png", 2, "_hidden-2.png"},
      {"noext", 2, "noext-2"},       {".png", 2, ".png-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.number));
    EXPECT_EQ(numberedFileName(c.name, c.number), c.numbered);
  }
}

TEST(SaveTarget, TakenNamesAreSkippedAndNeverTouched) {
  test::TempDir dir;
  test::writeFile(dir.path() / "ID.png", "first");
  test::writeFile(dir.path() / "ID-3.png", "third");

  const auto second = reserveSaveTarget(dir.path(), "ID.png");
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(second->filename(), "ID-2.png");
  const auto fourth = reserveSaveTarget(dir.path(), "ID.png");
  ASSERT_TRUE(fourth) << fourth.error().message;
  EXPECT_EQ(fourth->filename(), "ID-4.png");

  EXPECT_EQ(test::readFile(dir.path() / "ID.png"), "first");
  EXPECT_EQ(test::readFile(dir.path() / "ID-3.png"), "third");
  EXPECT_TRUE(fs::exists(*second));  // reserved: created empty
  EXPECT_EQ(fs::file_size(*second), 0u);
}

TEST(SaveTarget, ConcurrentReservationsNeverShareAName) {
  test::TempDir dir;
  constexpr int kThreads = 8, kEach = 12;
  std::vector<std::vector<fs::path>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto path = reserveSaveTarget(dir.path(), "SAME.png");
        if (path) got[t].push_back(*path);
      }
    });
  for (auto& thread : threads) thread.join();

  std::set<fs::path> distinct;
  for (const auto& paths : got)
    for (const auto& path : paths) distinct.insert(path);
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_TRUE(distinct.contains(dir.path() / "SAME.png"));
  EXPECT_TRUE(distinct.contains(dir.path() / ("SAME-" + std::to_string(kThreads * kEach) + ".png")));
}

TEST(SaveTarget, MissingFolderFailsWithTheOpenMessage) {
  test::TempDir dir;
  const auto path = reserveSaveTarget(dir.path() / "missing", "ID.png");
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().message,
            "open " + (dir.path() / "missing" / "ID.png").generic_string() + ": No such file or directory");
}

TEST(SaveQrCode, WritesTheSavesPngBytesAndNumbersDuplicates) {
  test::TempDir dir;
  const IndexedImage image = qrImageFor("N1");
  const std::string expected = *encodePngBytes(image);

  const auto first = saveQrCode(dir.path(), "N1", image);
  const auto second = saveQrCode(dir.path(), "N1", image);
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(*first, (dir.path() / "N1.png").generic_string());
  EXPECT_EQ(*second, (dir.path() / "N1-2.png").generic_string());
  EXPECT_EQ(test::readFile(*first), expected);
  EXPECT_EQ(test::readFile(*second), expected);
}

TEST(SaveQrCode, NamesAreTheWindowsProposalNumberedWhenTaken) {
  test::TempDir dir;
  const IndexedImage image = qrImageFor("https://bind.tolvane.com/antbind?device_id=");
  struct Case {
    std::string nodeId;
    const char* fileName;
  };
  // An empty node ID still has a QR code under OEM "Tolvane" (the bare link).
  const std::vector<Case> cases = {
      {"", "_.png"}, {"", "_-2.png"}, {"NUL", "_NUL.png"}, {"a/b", "a_b.png"}, {"a:b", "a_b-2.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    const auto saved = saveQrCode(dir.path(), c.nodeId, image);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(*saved, (dir.path() / c.fileName).generic_string());
    EXPECT_EQ(test::readFile(*saved), *encodePngBytes(image));
  }
}

TEST(SaveQrCode, DeviceChosenNamesStayInsideTheFolder) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "sub");
  const IndexedImage image = qrImageFor("x");
  for (const std::string nodeId : {"../../escape", "/etc/passwd", "sub/..", ".hidden", "a\nb"}) {
    SCOPED_TRACE(nodeId);
    const auto saved = saveQrCode(dir.path() / "sub", nodeId, image);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(fs::path(*saved).parent_path(), dir.path() / "sub");
  }
  // Nothing appeared outside the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(SaveQrCode, FailedWriteIsReportedAndLeavesNoPartialFile) {
  const IndexedImage image = qrImageFor("N1");
  const std::string png = *encodePngBytes(image);
  struct Case {
    const char* name;
    std::function<std::expected<std::string, Error>(const fs::path&)> save;
  };
  const std::vector<Case> cases = {
      {"from the image", [&](const fs::path& folder) { return saveQrCode(folder, "N1", image); }},
      {"from PNG bytes",
       [&](const fs::path& folder) -> std::expected<std::string, Error> {
         auto saved = savePngBytes(folder, "N1", png);
         if (!saved) return std::unexpected(saved.error());
         return saved->path;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // A file size limit makes the PNG write fail part way, as a full disk would.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const auto saved = c.save(dir.path());
    ::setrlimit(RLIMIT_FSIZE, &old);

    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message.rfind("write " + dir.path().generic_string() + "/.getid-", 0), 0u)
        << saved.error().message;
    // Neither the final name nor the temporary file is left behind.
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // Without the limit both write the same bytes under numbered names.
    const auto first = c.save(dir.path());
    const auto second = c.save(dir.path());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*second, (dir.path() / "N1-2.png").generic_string());
    EXPECT_EQ(test::readFile(*first), png);
    EXPECT_EQ(test::readFile(*second), png);
  }
}

TEST(SavePngBytes, MissingFoldersAreCreatedAndAFileInTheWayIsTheError) {
  test::TempDir dir;
  const std::string png = *encodePngBytes(qrImageFor("N1"));
  const auto saved = savePngBytes(dir.path() / "a" / "b", "N1", png);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->path, (dir.path() / "a" / "b" / "N1.png").generic_string());
  EXPECT_EQ(test::readFile(dir.path() / "a" / "b" / "N1.png"), png);

  test::writeFile(dir.path() / "file", "x");
  const auto blocked = savePngBytes(dir.path() / "file" / "sub", "N1", png);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message,
            "create folder " + (dir.path() / "file" / "sub").generic_string() + ": Not a directory");
}

TEST(SavePngBytes, AnExistingFileIsNumberedAroundReplacedOrKept) {
  const std::string png = *encodePngBytes(qrImageFor("N1"));
  struct Case {
    const char* name;
    ExistingPng existing;
    const char* savedAs;
    bool kept;
    const char* contentAfter;  // of N1.png
  };
  const std::vector<Case> cases = {
      {"number", ExistingPng::Number, "N1-2.png", false, "old"},
      {"overwrite", ExistingPng::Overwrite, "N1.png", false, nullptr},
      {"keep", ExistingPng::Keep, "N1.png", true, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::writeFile(dir.path() / "N1.png", "old");
    const auto saved = savePngBytes(dir.path(), "N1", png, c.existing);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(saved->path, (dir.path() / c.savedAs).generic_string());
    EXPECT_EQ(saved->keptExisting, c.kept);
    EXPECT_EQ(test::readFile(dir.path() / "N1.png"), c.contentAfter ? c.contentAfter : png);
    if (!c.kept) {
      EXPECT_EQ(test::readFile(dir.path() / c.savedAs), png);
    }
    // No temporary file stays behind.
    const auto entries = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    EXPECT_EQ(entries, c.existing == ExistingPng::Number ? 2 : 1);
  }
}

TEST(SavePngBytes, AProcessKilledMidWriteLeavesNoFileUnderTheFinalName) {
  test::TempDir dir;
  const std::string png = *encodePngBytes(qrImageFor("KILLED-1"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Past 16 bytes the write raises SIGXFSZ, whose default action ends the process there.
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit tight{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &tight);
    (void)savePngBytes(dir.path(), "KILLED-1", png);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut short";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_FALSE(fs::exists(dir.path() / "KILLED-1.png"));
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_TRUE(entry.path().filename().string().starts_with(".getid-")) << entry.path();
}

}  // namespace
}  // namespace getid::cli
