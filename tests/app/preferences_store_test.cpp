// preferences.json over a run of the window: what a killed earlier run left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "preferences_store.h"
#include "test_support.h"

namespace getid {
namespace {

namespace fs = std::filesystem;

TEST(PreferencesStore, TheStartRemovesTheTemporaryFileOfAKilledWriteBack) {
  test::TempDir folder;
  const fs::path file = folder.path() / "preferences.json";
  test::writeFile(file, "{\"signinPassword\":\"kept\"}\n");
  const fs::path stale = folder.path() / ".getid-5a1e0c0ffee00001.part";
  const fs::path underWay = folder.path() / ".getid-5a1e0c0ffee00002.part";
  test::writeFile(stale, "{\"signinPass");  // cut off by the kill
  test::writeFile(underWay, "{\"signinPass");
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::minutes(3));

  PreferencesStore store(file);

  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(underWay));  // another instance may be writing it right now
  EXPECT_EQ(store.preferences().getString("signinPassword"), "kept");
  EXPECT_EQ(test::readFile(file), "{\"signinPassword\":\"kept\"}\n");
}

}  // namespace
}  // namespace getid
