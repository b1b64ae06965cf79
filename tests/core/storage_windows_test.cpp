// The storage folder on Windows: %USERPROFILE%\AppData\Roaming\dornaly\dornaly.getid, made when
// missing, with preferences.json read and written there by the same rules as elsewhere.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "preferences.h"
#include "storage.h"
#include "test_support.h"

namespace getid {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// USERPROFILE with a wide value, restored at the end of the scope.
class ScopedWideProfile {
 public:
  // The old value is copied before the variable is set, because _wgetenv returns a pointer into
  // the environment that the change can invalidate.
  explicit ScopedWideProfile(const std::wstring& value) {
    if (const wchar_t* old = ::_wgetenv(L"USERPROFILE")) old_ = old;
    ::_wputenv_s(L"USERPROFILE", value.c_str());
  }
  // On Windows, setting a variable to an empty string removes it, so a profile that was unset
  // before becomes unset again.
  ~ScopedWideProfile() { ::_wputenv_s(L"USERPROFILE", old_ ? old_->c_str() : L""); }

 private:
  // Holds no value if the variable was not set.
  std::optional<std::wstring> old_;
};

TEST(WindowsStorageFolder, LiesInAppDataRoamingOfTheProfileAndNowhereElse) {
  TempDir temp;
  const fs::path profile = temp.path() / "profile";
  ScopedEnv userProfile("USERPROFILE", profile.string());
  // The POSIX variables mean nothing here.
  ScopedEnv xdg("XDG_DATA_HOME", (temp.path() / "xdg").string());
  // Both variables name folders other than the profile, so a lookup by the Linux rules would give
  // a visibly different path.
  ScopedEnv home("HOME", (temp.path() / "home").string());

  const fs::path folder = profile / "AppData" / "Roaming" / "dornaly" / "dornaly.getid";
  EXPECT_EQ(storageFolder(), folder);
  // Path comparison goes element by element and treats both slashes alike. Comparing the strings
  // also requires backslashes throughout.
  EXPECT_EQ(storageFolder().wstring(), profile.wstring() + L"\\AppData\\Roaming\\dornaly\\dornaly.getid");
  EXPECT_EQ(preferencesFile(), folder / "preferences.json");
  EXPECT_EQ(documentsFolder(), folder / "Documents");
}

// Without USERPROFILE the three paths are empty instead of relative, so nothing can end up in the
// working directory by accident, and creating the folder reports failure.
TEST(WindowsStorageFolder, WithoutAProfileThereIsNone) {
  ScopedEnv userProfile("USERPROFILE", std::nullopt);
  EXPECT_TRUE(storageFolder().empty());
  EXPECT_TRUE(preferencesFile().empty());
  EXPECT_TRUE(documentsFolder().empty());
  EXPECT_FALSE(ensureStorageFolder());
}

// A user name outside the ANSI code page must reach the file system unchanged.
TEST(WindowsStorageFolder, AProfileNameOutsideTheCodePageSurvives) {
  TempDir temp;
  const fs::path profile = temp.path() / L"\u67e5\u770b \u00e9";
  // Set through the wide API, since a narrow value would pass through the code page and could lose
  // characters before the tested code sees them.
  ScopedWideProfile userProfile(profile.wstring());

  ASSERT_TRUE(ensureStorageFolder());
  const fs::path folder = profile / L"AppData" / L"Roaming" / L"dornaly" / L"dornaly.getid";
  EXPECT_EQ(storageFolder(), folder);
  // Looks for the folder under its wide name on disk, which a path converted with loss would miss.
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(WindowsStorageFolder, IsCreatedWhenMissingAndKeepsWhatIsThere) {
  TempDir temp;
  const fs::path profile = temp.path() / "new-user";  // not even AppData exists
  ScopedEnv userProfile("USERPROFILE", profile.string());
  const fs::path folder = profile / "AppData" / "Roaming" / "dornaly" / "dornaly.getid";

  ASSERT_TRUE(ensureStorageFolder());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(folder / "Documents"));

  // Binary mode keeps the line feed from being turned into CR LF.
  std::ofstream(folder / "preferences.json", std::ios::binary) << "{\"signinPassword\":\"kept\"}\n";
  ASSERT_TRUE(ensureStorageFolder());
  // Reading the password back shows that the second call left the existing file alone.
  EXPECT_EQ(readSigninPassword(preferencesFile()), "kept");

  // A file where our folder must go: reported, not thrown, and left alone.
  const fs::path blocked = temp.path() / "blocked";
  fs::create_directories(blocked / "AppData" / "Roaming");
  std::ofstream(blocked / "AppData" / "Roaming" / "dornaly") << "x";
  // This second override of the same variable is destroyed first, so the profile goes back to
  // "new-user" and then to the original value.
  ScopedEnv blockedProfile("USERPROFILE", blocked.string());
  // Starts as true so that a call that throws cannot pass for one that returned false.
  bool created = true;
  EXPECT_NO_THROW(created = ensureStorageFolder());
  EXPECT_FALSE(created);
  EXPECT_EQ(test::readFile(blocked / "AppData" / "Roaming" / "dornaly"), "x");
}

TEST(WindowsPreferencesFile, IsWrittenAndReadBackInTheStorageFolder) {
  TempDir temp;
  ScopedEnv userProfile("USERPROFILE", (temp.path() / "user").string());
  ASSERT_TRUE(ensureStorageFolder());
  // The path is worked out from the profile set above, so this call must come after it.
  const fs::path file = preferencesFile();

  Preferences preferences = Preferences::load(file);
  // A file that does not exist yet counts as intact, so a first start may save.
  ASSERT_TRUE(preferences.loadedIntact());
  // The value has a letter outside ASCII and quotes, so both the encoding and the escaping are
  // exercised.
  preferences.setString("signinPassword", "p\u00e4ss \"1\"");
  ASSERT_TRUE(preferences.save(file).has_value());
  // UTF-8 with escapes and a line feed alone: the same bytes as on Linux, no CR.
  EXPECT_EQ(test::readFile(file), "{\"signinPassword\":\"p\u00e4ss \\\"1\\\"\"}\n");
  EXPECT_EQ(readSigninPassword(file), "p\u00e4ss \"1\"");
  // No temporary file left.
  EXPECT_EQ(test::entriesOf(file.parent_path()), std::vector<fs::path>{file});
}

TEST(WindowsPreferencesFile, TheReadOnlyAttributeKeepsTheFileAsItWas) {
  TempDir temp;
  const fs::path file = temp.path() / "preferences.json";
  const std::string content = "{\"signinPassword\":\"mine\"}\n";
  std::ofstream(file, std::ios::binary) << content;
  ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));

  Preferences preferences = Preferences::load(file);
  // The attribute blocks only writing; loading must still succeed, or the refusal below would have
  // another cause.
  ASSERT_TRUE(preferences.loadedIntact());
  preferences.setString("view", "Detail");
  const auto saved = preferences.save(file);
  ASSERT_FALSE(saved.has_value());
  EXPECT_NE(saved.error().message.find("read-only"), std::string::npos) << saved.error().message;
  // The refused save leaves the old bytes, and the entry list below shows that it leaves no
  // temporary file either.
  EXPECT_EQ(test::readFile(file), content);
  EXPECT_EQ(test::entriesOf(temp.path()), std::vector<fs::path>{file});

  ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
}

TEST(WindowsReplaceFileContent, ReplacesAFileAndRefusesAFolder) {
  TempDir temp;
  const fs::path file = temp.path() / "preferences.json";
  ASSERT_TRUE(replaceFileContent(file, "{\"a\":1}\n").has_value());
  // The second call meets an existing file, which a plain C rename on Windows refuses to
  // overwrite.
  ASSERT_TRUE(replaceFileContent(file, "{\"a\":2}\n").has_value());
  EXPECT_EQ(test::readFile(file), "{\"a\":2}\n");
  EXPECT_EQ(test::entriesOf(temp.path()), std::vector<fs::path>{file});

  fs::create_directory(temp.path() / "folder");
  const auto refused = replaceFileContent(temp.path() / "folder", "{}\n");
  ASSERT_FALSE(refused.has_value());
  // A folder is refused for what it is, with a message that says so.
  EXPECT_NE(refused.error().message.find("not a regular file"), std::string::npos);
}

}  // namespace
}  // namespace getid
