// preferences.json over a run of the window: what a killed earlier run left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "preferences_store.h"
#include "save_file.h"
#include "test_support.h"

namespace getid {
namespace {

namespace fs = std::filesystem;

TEST(PreferencesStore, TheStartRemovesTheTemporaryFileOfAKilledWriteBack) {
  test::TempDir folder;
  const fs::path file = folder.path() / "preferences.json";
  test::writeFile(file, "{\"signinPassword\":\"kept\"}\n");
  const fs::path stale = folder.path() / ".getid-5a1e0c0ffee00001.part";
  test::writeFile(stale, "{\"signinPass");  // cut off by the kill a moment ago
  // Another instance writing its preferences right now keeps its temporary file.
  auto underWay = SaveFile::open(file);
  ASSERT_TRUE(underWay.has_value()) << underWay.error().message;

  PreferencesStore store(file);

  EXPECT_FALSE(fs::exists(stale));
  const auto left = test::entriesOf(folder.path());
  EXPECT_EQ(std::ranges::count_if(left, [](const fs::path& p) {
              return isTemporaryFileName(p.filename().string());
            }), 1);
  EXPECT_EQ(store.preferences().getString("signinPassword"), "kept");
  EXPECT_EQ(test::readFile(file), "{\"signinPassword\":\"kept\"}\n");
}

}  // namespace
}  // namespace getid
