// Start and stop: the program's exit status, preferences kept across a run and reloaded when
// changed on disk, and the light/dark colours following their settings.
#include <gtest/gtest.h>

#include <QProcess>
#include <atomic>
#include <fstream>
#include <optional>

#include "theme.h"
#include "window_test_support.h"

namespace getid::test {
namespace {

using namespace std::chrono_literals;

// The close event goes in through the window system interface, as a click on the title bar's close
// button would, and the wait runs the event loop until the window has hidden itself. A failed wait
// returns from this helper only, not from the test that called it.
void closeLikeTheUser(QWidget& window) {
  QWindowSystemInterface::handleCloseEvent(window.windowHandle());
  ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
}

TEST(WindowPreferences, ARunWritesBackWhatTheFileHeld) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> write;
    // Left empty, the file must come out byte for byte as it went in; only the case without a file
    // sets it.
    std::optional<std::string> after = std::nullopt;  // when not what the file held
  };
  const Case cases[] = {
      {"no file: an empty object and a line feed", [](const std::filesystem::path&) {}, "{}\n"},
      {"stored preferences", [](const std::filesystem::path& file) {
         Preferences stored;
         // The quote inside the password checks that escaping survives reading and writing back.
         stored.setString("signinPassword", "pa\"ss");
         stored.setString("viewMode", "list");
         ASSERT_TRUE(stored.save(file));
       }},
      {"a file we cannot parse is left alone",
       [](const std::filesystem::path& file) { std::ofstream(file) << "{\"signinPassword\": "; }},
      {"an empty file is left alone", [](const std::filesystem::path& file) { std::ofstream{file}; }},
      {"a file over 16 MiB is left alone",
       [](const std::filesystem::path& file) {
         // 17 << 20 is 17,825,792 characters of padding, above the limit of 16,777,216 bytes, in
         // otherwise valid JSON, so size is the only reason to leave it alone.
         std::ofstream(file) << "{\"signinPassword\":\"p\",\"pad\":\"" << std::string(17 << 20, 'x') << "\"}";
       }},
      {"a read-only file is left alone",
       [](const std::filesystem::path& file) {
         // Valid JSON with spacing of its own and no final line feed, so a rewrite in another
         // layout would show in the comparison.
         std::ofstream(file) << "{ \"signinPassword\": \"mine\" }";
         std::filesystem::permissions(file, std::filesystem::perms::owner_read);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const auto file = folder.path() / "preferences.json";
    c.write(file);
    // Read after the case has written its file and before the store opens it, so it holds the
    // untouched bytes.
    const std::string before = test::readFile(file);
    PreferencesStore store(file);
    LookupWindow window(store, ScriptedLookup().function(), folder.path() / "settings.json");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    closeLikeTheUser(window);
    // The store and the window still exist here, so the write has to come with the close and not
    // with their destruction.
    EXPECT_TRUE(test::readFile(file) == c.after.value_or(before));  // not EXPECT_EQ: one file is 17 MiB
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary file, nothing else written";
  }
}

TEST(WindowPreferences, AChangeOnDiskIsReloadedAndWrittenBackAtClose) {
  TempDir folder;
  const auto file = folder.path() / "preferences.json";
  Preferences first;
  first.setString("signinPassword", "old");
  ASSERT_TRUE(first.save(file));
  PreferencesStore store(file);
  LookupWindow window(store, ScriptedLookup().function(), folder.path() / "settings.json");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // A second, separate object saves to the same path, standing in for another process that changes
  // the file behind the store's back.
  Preferences changed;
  changed.setString("signinPassword", "new");
  ASSERT_TRUE(changed.save(file));
  // The wait keeps the event loop running so that the store can notice the change. Closing before
  // the reload could write the old password over the new one.
  ASSERT_TRUE(waitUntil([&] { return store.preferences().getString("signinPassword") == "new"; }));
  const std::string onDisk = test::readFile(file);

  closeLikeTheUser(window);
  EXPECT_EQ(test::readFile(file), onDisk);
}

// Returns an empty string when the variable is unset; the tests check for that before they start
// the program.
std::string getidProgram() {
  const char* binary = std::getenv("GETID_BINARY_DIR");
  return binary ? std::string(binary) + "/app/getid" : std::string();
}

#ifdef _WIN32
// The program links Windows' own platform only; the storage folder lies in the profile folder.
const QString kWindowPlatform = "windows";
std::filesystem::path storageFolderIn(const TempDir& home) {
  return home.path() / "AppData" / "Roaming" / "dornaly" / "dornaly.getid";
}
#else
const QString kWindowPlatform = "offscreen";
std::filesystem::path storageFolderIn(const TempDir& home) {
  return home.path() / "dornaly" / "dornaly.getid";
}
#endif

// This environment, with the given Qt platform and the storage folder under `home`.
QProcessEnvironment programEnvironment(const QString& platform, const TempDir& home) {
  // Starting from the current environment keeps what the program needs to run, such as library
  // paths. Both folder variables are set on every platform, so the storage folder lands under
  // `home` whichever one is read.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", platform);
  env.insert("XDG_DATA_HOME", QString::fromStdU16String(home.path().u16string()));
  env.insert("USERPROFILE", QString::fromStdU16String(home.path().u16string()));
  return env;
}

TEST(WindowProgram, ExitsWithStatusOneAndAMessageWhenNoWindowCanBeMade) {
  ASSERT_FALSE(getidProgram().empty()) << "GETID_BINARY_DIR is not set";
  TempDir home;
  QProcess program;
  // Qt itself aborts the process when it can't load a platform plugin, so a normal exit with
  // status 1 shows that the program dealt with the missing platform before Qt could.
  program.setProcessEnvironment(programEnvironment("getid-no-such-platform", home));
  program.start(QString::fromStdString(getidProgram()), {});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);  // no abort
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_TRUE(program.readAllStandardError().contains("Window creation error"));
}

TEST(WindowProgram, OpensItsWindowAndMakesTheStorageFolder) {
  ASSERT_FALSE(getidProgram().empty()) << "GETID_BINARY_DIR is not set";
  TempDir home;
  QProcess program;
  program.setProcessEnvironment(programEnvironment(kWindowPlatform, home));
  program.start(QString::fromStdString(getidProgram()), {"ignored", "--arguments"});
  ASSERT_TRUE(program.waitForStarted(10000));
  // A false result means the 1.5 seconds ran out with the process alive. The same pause gives it
  // time to make the folder checked next.
  EXPECT_FALSE(program.waitForFinished(1500));  // still running: the window is open
  EXPECT_TRUE(std::filesystem::is_directory(storageFolderIn(home)));
  program.kill();
  // Waits for the killed process to be gone before `home` is destroyed and its folder removed.
  program.waitForFinished(5000);
}

class WindowTheme : public ::testing::Test {
 protected:
  void writeSettings(const std::string& json) {
    // Through a rename, as editors and our own writers do.
    const auto temporary = folder.path() / "settings.json.new";
    // The stream closes at the end of this statement, so the rename puts a complete file in place
    // in one step and a reader never finds half of it. It also replaces the file itself, which a
    // watcher tied to the old one would miss.
    std::ofstream(temporary) << json;
    std::filesystem::rename(temporary, settings);
  }
  bool windowIsDark() const {
    return QApplication::palette().color(QPalette::Window) == darkPalette().color(QPalette::Window);
  }
  TempDir folder;
  // Built from `folder`, which must therefore stay declared above it.
  std::filesystem::path settings = folder.path() / "settings.json";
  std::atomic<bool> systemLight{true};
  // Reads the flag afresh at each call, so a test changes the system's answer just by assigning
  // `systemLight`. It captures the fixture, so a Theme using it must not outlive the test.
  Theme::SystemSetting system = [this] { return std::optional<bool>(systemLight.load()); };
};

TEST_F(WindowTheme, SettingsFileSwitchesTheColoursAtOnce) {
  // Written before the Theme exists, so the first check needs no wait. The system setting says
  // light throughout this test, so dark can come only from the file.
  writeSettings(R"({"theme":"dark"})");
  Theme theme(settings, system, false);
  ScriptedLookup lookup;
  TestWindow window(lookup.function());
  ASSERT_TRUE(window.showActive());
  EXPECT_TRUE(windowIsDark());
  EXPECT_EQ(window->consoleEntry()->palette().color(QPalette::Active, QPalette::Text),
            darkPalette().color(QPalette::Disabled, QPalette::Text));

  writeSettings(R"({"theme":"light"})");
  ASSERT_TRUE(waitUntil([&] { return !windowIsDark(); }, 5s));
  // The read-only entries wear the new disabled colours too.
  EXPECT_TRUE(waitUntil([&] {
    return window->consoleEntry()->palette().color(QPalette::Active, QPalette::Text) ==
           lightPalette().color(QPalette::Disabled, QPalette::Text);
  }, 2s));

  writeSettings(R"({"theme":"system"})");
  // The colours are light before and after this change, so there is no event to wait for; the
  // fixed pause gives a wrong switch to dark time to show.
  QTest::qWait(300);
  EXPECT_FALSE(windowIsDark());  // the system says light
}

TEST_F(WindowTheme, FollowsTheSystemSettingWhileRunning) {
  // No settings file is written in this test, so the system's answer alone decides the colours,
  // and both directions are tried.
  Theme theme(settings, system, true);
  EXPECT_FALSE(windowIsDark());
  systemLight = false;
  ASSERT_TRUE(waitUntil([&] { return windowIsDark(); }, 5s));
  systemLight = true;
  ASSERT_TRUE(waitUntil([&] { return !windowIsDark(); }, 5s));
}

}  // namespace
}  // namespace getid::test
