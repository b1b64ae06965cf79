// The window killed (SIGKILL) while it writes its preferences back at close: the file must be
// the old or the new one, never a mix, and the next start must clear away what the killed
// write left beside it.
#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "window_test_support.h"

namespace getid::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTemporaryPrefix = ".getid-";

// The two versions the runs write in turn; the padding makes a write-back take milliseconds.
Preferences version(bool isNew) {
  Preferences preferences;
  preferences.setString("signinPassword", isNew ? "new" : "old");
  preferences.setString("padding", std::string(1 << 20, isNew ? 'n' : 'o'));
  return preferences;
}

std::string versionText(bool isNew) {
  TempDir scratch;
  const fs::path file = scratch.path() / "preferences.json";
  if (!version(isNew).save(file)) return {};
  return readFile(file);
}

// Child: a run of the window that changes its preferences to the other version, tells the test
// it has started ("started" on standard output), and closes when a byte comes on standard
// input: the close writes the preferences back.
int writeBackAtClose(int argc, char** argv) {
  if (argc < 4) return 2;
  const fs::path folder = argv[3];
  PreferencesStore store(folder / "preferences.json");
  if (!store.preferences().loadedIntact()) return 3;
  const bool isNew = store.preferences().getString("signinPassword") == "old";
  const Preferences flipped = version(isNew);
  for (const char* key : {"signinPassword", "padding"})
    store.preferences().setString(key, *flipped.getString(key));
  ScriptedLookup lookup;
  LookupWindow window(store, lookup.function(), folder / "settings.json");
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 4;
  std::cout << "started" << std::endl;
  char go = 0;
  if (::read(0, &go, 1) != 1) return 5;
  QWindowSystemInterface::handleCloseEvent(window.windowHandle());
  QTimer::singleShot(10000, [] { QCoreApplication::exit(6); });  // the close did not end it
  return QApplication::exec();
}
const bool writeBackRegistered = registerChildMode("write-back-at-close", writeBackAtClose);

// A run of the window in a child process, its standard input and output piped to the test.
class WindowRun {
 public:
  explicit WindowRun(const fs::path& folder) {
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string dir = folder.string();
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execl(self.c_str(), self.c_str(), "--child", "write-back-at-close", dir.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~WindowRun() {
    if (pid_ > 0 && !status_) kill();
    ::close(input_);
    ::close(output_);
  }
  WindowRun(const WindowRun&) = delete;
  WindowRun& operator=(const WindowRun&) = delete;

  // Whether it said it has started within 20 s.
  bool started() {
    std::string said;
    pollfd wait{output_, POLLIN, 0};
    char buffer[64];
    while (said.find('\n') == std::string::npos && ::poll(&wait, 1, 20000) == 1) {
      const ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
    return said == "started\n";
  }
  void close() { (void)!::write(input_, "c", 1); }
  void kill() {
    ::kill(pid_, SIGKILL);
    status();
  }
  // Waits for its end: the wait status.
  int status() {
    if (!status_) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = status;
    }
    return *status_;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  std::optional<int> status_;
};

// Files of the folder that a write-back made and left: its temporary files.
std::vector<fs::path> temporariesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(kTemporaryPrefix)) found.push_back(entry.path());
  return found;
}

// Waits up to `limit` for an event of `mask` on a file whose name starts with `prefix`.
bool waitForEvent(int inotify, uint32_t mask, std::string_view prefix, std::chrono::milliseconds limit) {
  const auto giveUp = Clock::now() + limit;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
    pollfd wait{inotify, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) != 1) return false;
    const ssize_t n = ::read(inotify, buffer, sizeof buffer);
    for (ssize_t at = 0; n > 0 && at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & mask) && event->len && std::string_view(event->name).starts_with(prefix))
        return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void drain(int inotify) {
  alignas(inotify_event) char buffer[4096];
  pollfd wait{inotify, POLLIN, 0};
  while (::poll(&wait, 1, 0) == 1 && ::read(inotify, buffer, sizeof buffer) > 0) {
  }
}

TEST(WindowKilled, DuringTheWriteBackLeavesTheOldOrTheNewFileAndTheNextStartClearsUp) {
  ASSERT_TRUE(writeBackRegistered);
  TempDir folder;
  const fs::path file = folder.path() / "preferences.json";
  const std::string texts[] = {versionText(false), versionText(true)};
  ASSERT_FALSE(texts[0].empty());
  writeFile(file, texts[0]);
  const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(inotify, 0);
  ASSERT_GE(::inotify_add_watch(inotify, folder.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);

  // Whole write-backs first, from the temporary file's creation to the rename: the kills then
  // fall at random moments of 1.5 times the shortest, most inside a write-back, some after.
  Clock::duration writeBack = Clock::duration::max();
  for (int run = 0; run < 3; ++run) {
    const bool beforeIsNew = readFile(file) == texts[1];
    WindowRun whole(folder.path());
    ASSERT_TRUE(whole.started());
    drain(inotify);
    whole.close();
    ASSERT_TRUE(waitForEvent(inotify, IN_CREATE, kTemporaryPrefix, 10s));
    const auto created = Clock::now();
    ASSERT_TRUE(waitForEvent(inotify, IN_MOVED_TO, "preferences.json", 10s));
    writeBack = std::min(writeBack, Clock::now() - created);
    const int status = whole.status();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_EQ(readFile(file), texts[beforeIsNew ? 0 : 1]);
  }
  const auto seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(
      0, std::max<long>(2000, std::chrono::duration_cast<std::chrono::microseconds>(writeBack).count() * 3 / 2));

  int killedBeforeTheRename = 0, killedAfterIt = 0;
  std::vector<fs::path> left;  // what the last killed write-back left beside the file
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
    const std::string before = readFile(file);
    const bool beforeIsNew = before == texts[1];
    WindowRun run(folder.path());
    ASSERT_TRUE(run.started());
    for (const fs::path& temporary : left) EXPECT_FALSE(fs::exists(temporary)) << temporary;
    drain(inotify);
    run.close();
    ASSERT_TRUE(waitForEvent(inotify, IN_CREATE, kTemporaryPrefix, 10s));
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    run.kill();

    const std::string after = readFile(file);
    EXPECT_TRUE(after == before || after == texts[beforeIsNew ? 0 : 1])
        << "size " << after.size() << " (the versions are " << texts[0].size() << ")";
    left = temporariesIn(folder.path());
    // Before the rename the temporary file is still there; after it, nothing is left over.
    EXPECT_EQ(left.empty(), after != before) << left.size() << " temporary files";
    if (after == before) ++killedBeforeTheRename;
    else ++killedAfterIt;
  }
  std::cout << "[ figures  ] 30 kills: " << killedBeforeTheRename << " before the rename, "
            << killedAfterIt << " after it; the shortest whole write-back took "
            << std::chrono::duration_cast<std::chrono::microseconds>(writeBack).count() << " us"
            << std::endl;
  EXPECT_GT(killedBeforeTheRename, 0) << "no kill landed inside a write-back";

  // The next start clears up the last kill's leftovers, and its own write-back completes.
  const bool lastIsNew = readFile(file) == texts[1];
  WindowRun run(folder.path());
  ASSERT_TRUE(run.started());
  for (const fs::path& temporary : left) EXPECT_FALSE(fs::exists(temporary)) << temporary;
  run.close();
  const int status = run.status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(readFile(file), texts[lastIsNew ? 0 : 1]);
  EXPECT_TRUE(temporariesIn(folder.path()).empty());
  ::close(inotify);
}

}  // namespace
}  // namespace getid::test
