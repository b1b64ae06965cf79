// getid-cli.exe as a Windows program: arguments outside the ANSI code page reach it whole, its
// output lines end in LF alone, and file paths in its messages use forward slashes.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "qr_command.h"
#include "test_support.h"

namespace getid::cli {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// The program of this build tree: cli\getid-cli.exe, two folders above this test's own folder.
fs::path cliProgram() {
  wchar_t own[MAX_PATH];
  const DWORD size = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
  return fs::path(std::wstring(own, size)).parent_path().parent_path().parent_path() / L"cli" /
         L"getid-cli.exe";
}

struct CliRun {
  DWORD exitCode = 0;
  std::string out, err;
};

std::string drain(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  return bytes;
}

// Runs getid-cli.exe with `arguments` (a wide command line tail), standard input empty.
CliRun runCli(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  EXPECT_TRUE(::CreatePipe(&outRead, &outWrite, &inherit, 0));
  EXPECT_TRUE(::CreatePipe(&errRead, &errWrite, &inherit, 0));
  ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + cliProgram().wstring() + L"\" " + arguments;
  CliRun run;
  const bool started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  EXPECT_TRUE(started) << "cannot start " << utf8(cliProgram()) << " (error " << ::GetLastError()
                       << ")";
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  ::CloseHandle(nul);
  if (started) {
    std::thread errReader([&] { run.err = drain(errRead); });
    run.out = drain(outRead);
    errReader.join();
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  ::CloseHandle(outRead);
  ::CloseHandle(errRead);
  return run;
}

TEST(CliOnWindows, ResultLinesEndInALineFeedAlone) {
  const CliRun run = runCli(L"127.0.0.1 8.8.8.8");
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(run.out, "127.0.0.1\tNot a private IP address\n8.8.8.8\tNot a private IP address\n");

  const CliRun json = runCli(L"--json 127.0.0.1");
  EXPECT_EQ(json.out, "{\"input\":\"127.0.0.1\",\"ok\":false,\"message\":\"Not a private IP address\"}\n");
}

// Text and file name outside the ANSI code page: the QR code carries the UTF-8 text and lands
// under the wide name, exactly as the same call inside this process writes it.
TEST(CliOnWindows, QrTextAndFileNameOutsideTheCodePageArriveWhole) {
  test::TempDir temp;
  const fs::path folder = temp.path() / L"\u67e5\u770b";
  fs::create_directory(folder);
  const fs::path out = folder / L"ID \u67e5\u770b \u00e9.png";
  const std::string text = "\xe6\x9f\xa5\xe7\x9c\x8b \xc3\xa9";  // 查看 é in UTF-8

  const CliRun run = runCli(L"--qr \"\u67e5\u770b \u00e9\" --out \"" + out.wstring() + L"\"");

  ASSERT_EQ(run.exitCode, 0u) << run.err;
  const fs::path expected = temp.path() / "expected.png";
  ASSERT_TRUE(writeQrPng(text, expected).has_value());
  EXPECT_EQ(test::readFile(out), test::readFile(expected));
}

TEST(CliOnWindows, AFileThatCannotBeOpenedIsNamedWithForwardSlashes) {
  test::TempDir temp;
  const fs::path out = temp.path() / L"missing \u00e9" / L"code.png";

  const CliRun run = runCli(L"--qr ID --out \"" + out.wstring() + L"\"");

  EXPECT_EQ(run.exitCode, 1u);
  const std::string shown = utf8(out);
  ASSERT_EQ(shown.find('\\'), std::string::npos);
  EXPECT_EQ(run.err.rfind("open " + shown + ": ", 0), 0u) << run.err;
  EXPECT_FALSE(fs::exists(out.parent_path()));
}

}  // namespace
}  // namespace getid::cli
