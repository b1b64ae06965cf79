// The save action in the real window after lookups that failed at different steps: the proposed
// name follows lastNodeId, the saved image follows what qrImage shows.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>

#include "save_png_checks.h"
#include "save_test_support.h"
#include "window_test_support.h"

namespace getid::test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kHomeVariable = "USERPROFILE";  // the profile folder is the home folder
#else
constexpr const char* kHomeVariable = "HOME";
#endif

// The saved file is the QR code of `text`. Windows has neither pngcheck nor a QR code reader:
// there the chunks are read here, and the pixels are compared with the code's image as anywhere.
void expectSavedCode(const fs::path& path, const std::string& text) {
#ifdef _WIN32
  SCOPED_TRACE(path.string());
  const std::vector<std::uint8_t> png = readBytes(path);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(png.size(), sizeof signature);
  ASSERT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  std::vector<std::string> chunks;
  std::vector<std::uint8_t> header;
  for (std::size_t at = sizeof signature; at + 12 <= png.size();) {
    const std::uint32_t length = std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
                                 std::uint32_t(png[at + 2]) << 8 | png[at + 3];
    ASSERT_LE(at + 12 + length, png.size());
    chunks.emplace_back(png.begin() + at + 4, png.begin() + at + 8);
    if (chunks.back() == "IHDR") header.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
    at += 12 + length;
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  // 256 x 256, 1 bit per pixel, palette, no interlacing.
  EXPECT_EQ(header, (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0, 1, 0, 1, 3, 0, 0, 0}));
  expectDecodesTo(path, qrImageFor(text));
#else
  expectSavedQrCode(path, qrImageFor(text), text);
#endif
}

// Answers each lookup at once with the next scripted result.
class Answers {
 public:
  void push(device::GetIdResult result) { answers_.push_back(std::move(result)); }
  DeviceLookup function() {
    return [this](std::string, std::function<void(device::GetIdResult)> done) {
      device::GetIdResult next = device::DeviceIdentity{"X", "UNSCRIPTED"};
      if (!answers_.empty()) {
        next = std::move(answers_.front());
        answers_.pop_front();
      }
      done(std::move(next));
    };
  }

 private:
  std::deque<device::GetIdResult> answers_;
};

class SaveAfterLookups : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window.showActive()); }
  void TearDown() override {
    for (auto* message : visible<MessageDialog>()) message->reject();
    for (auto* dialog : visible<SaveDialog>()) dialog->reject();
    settle();
  }

  void lookUp(const QString& address, std::optional<device::GetIdResult> answer = std::nullopt) {
    if (answer) answers.push(std::move(*answer));
    window->ipEntry()->setText(address);
    window->getIdButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !window->lookupRunning(); }));
  }

  // Presses "Save QR Code", checks the proposed name and saves under it.
  void saveExpecting(const QString& proposed) {
    window->saveButton()->click();
    SaveDialog* dialog = onlySaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileNameField()->text(), proposed);
    dialog->saveButton()->click();
    settle();
    EXPECT_TRUE(visible<SaveDialog>().empty());
    EXPECT_TRUE(visible<MessageDialog>().empty());
  }

  TempDir home;
  TempDir data;
  ScopedEnv homeEnv{kHomeVariable, home.path().string()};
  ScopedEnv dataEnv{"XDG_DATA_HOME", data.path().string()};
  Answers answers;
  TestWindow window{answers.function()};
};

TEST_F(SaveAfterLookups, LookupsThatFailBeforeTheQrStepLeaveTheEarlierNameAndImage) {
  lookUp("10.0.0.1", device::DeviceIdentity{"X", "EARLIER-123456"});
  struct Case {
    const char* name;
    QString address;
    std::optional<device::GetIdResult> answer;
  };
  const Case cases[] = {
      {"empty address", "  ", std::nullopt},
      {"invalid address", "10.0.0.256", std::nullopt},
      {"public address", "8.8.8.8", std::nullopt},
      {"device failure", "10.0.0.2", std::unexpected(Error{"401 Unauthorized"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lookUp(c.address, c.answer);
    ASSERT_NE(window->statusLabel()->text(), "");
    const QString statusBefore = window->statusLabel()->text();
    saveExpecting("EARLIER-123456.png");
    expectSavedCode(home.path() / "EARLIER-123456.png", "EARLIER-123456");
    EXPECT_EQ(window->statusLabel()->text(), statusBefore);  // a save reports nothing
    fs::remove(home.path() / "EARLIER-123456.png");
  }
}

TEST_F(SaveAfterLookups, ALookupThatFailsAtTheQrStepLeavesTheNameWithTheImageItBelongsTo) {
  // The newer node ID is in lastNodeId, but the image held is the earlier device's: the file
  // proposed and written is the earlier device's code under the earlier device's name, so no
  // label ever carries one device's name and another's code.
  struct Case {
    const char* name;
    std::string newerNodeId;
  };
  const Case cases[] = {{"too long for a QR code", std::string(2400, 'l')}, {"empty node ID", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lookUp("10.0.0.1", device::DeviceIdentity{"X", "EARLIER-123456"});
    lookUp("10.0.0.2", device::DeviceIdentity{"X", c.newerNodeId});
    ASSERT_TRUE(window->statusLabel()->text().startsWith("Failed to generate QR code: "));
    ASSERT_EQ(window->lastNodeId(), c.newerNodeId);
    window->saveButton()->click();
    SaveDialog* dialog = onlySaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileNameField()->text(), "EARLIER-123456.png");
    dialog->saveButton()->click();
    settle();
    expectSavedCode(home.path() / "EARLIER-123456.png", "EARLIER-123456");
    fs::remove(home.path() / "EARLIER-123456.png");
  }
}

TEST(SaveViewAcrossRuns, TheWindowsPreferencesFileCarriesTheViewChoiceToTheNextRun) {
  TempDir folder, home, data;
  ScopedEnv homeEnv{kHomeVariable, home.path().string()};
  ScopedEnv dataEnv{"XDG_DATA_HOME", data.path().string()};
  const fs::path file = folder.path() / "preferences.json";
  Answers answers;
  for (const bool gridExpected : {true, false, false}) {
    SCOPED_TRACE(gridExpected ? "first run" : "later run");
    PreferencesStore store(file);
    LookupWindow window(store, answers.function(), folder.path() / "settings.json");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    answers.push(device::DeviceIdentity{"X", "VIEW-123456"});
    window.ipEntry()->setText("10.0.0.1");
    window.getIdButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !window.lookupRunning(); }));
    for (int dialogs = 0; dialogs < 2; ++dialogs) {  // every dialog of the run, not just the first
      window.saveButton()->click();
      SaveDialog* dialog = onlySaveDialog();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->isGridView(), gridExpected);
      if (gridExpected && dialogs == 1) dialog->viewButton()->click();  // the choice for later runs
      dialog->reject();
      settle();
    }
    QWindowSystemInterface::handleCloseEvent(window.windowHandle());
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  }
}

TEST(SaveViewAcrossRuns, TheViewChosenInThisRunSurvivesAnotherProgramReplacingTheFile) {
  TempDir folder, home, data;
  ScopedEnv homeEnv{kHomeVariable, home.path().string()};
  ScopedEnv dataEnv{"XDG_DATA_HOME", data.path().string()};
  const fs::path file = folder.path() / "preferences.json";
  Answers answers;
  PreferencesStore store(file);
  LookupWindow window(store, answers.function(), folder.path() / "settings.json");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  answers.push(device::DeviceIdentity{"X", "VIEW-123456"});
  window.ipEntry()->setText("10.0.0.1");
  window.getIdButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !window.lookupRunning(); }));
  window.saveButton()->click();
  SaveDialog* dialog = onlySaveDialog();
  ASSERT_NE(dialog, nullptr);
  const bool chosen = !dialog->isGridView();
  dialog->viewButton()->click();
  dialog->reject();
  settle();

  // Another program writes its own file over ours, without the view.
  Preferences theirs;
  theirs.setString("signinPassword", "theirs");
  ASSERT_TRUE(theirs.save(file));
  ASSERT_TRUE(waitUntil([&] { return store.preferences().getString("signinPassword") == "theirs"; }));

  window.saveButton()->click();
  dialog = onlySaveDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->isGridView(), chosen);
  dialog->reject();
  settle();
  QWindowSystemInterface::handleCloseEvent(window.windowHandle());
  ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  // Written back at close: their password and our view.
  const Preferences written = Preferences::load(file);
  EXPECT_EQ(written.getString("signinPassword"), "theirs");
  EXPECT_TRUE(written.getString("saveDialogView").has_value());
}

}  // namespace
}  // namespace getid::test
