#pragma once
// Packet loss toward one address, by nftables rules in the network namespace of the calling
// process. Only for tests under support/run_in_netns: there the namespace is the test's own, so
// the rules touch nothing outside it. POSIX only.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.h"

namespace getid::test {

struct ProgramRun {
  int exitCode = -1;   // -1: did not start or did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs `argv` (argv[0] looked up in PATH) without a shell and waits for it.
inline ProgramRun runProgram(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ProgramRun run;
  if (pid < 0) {
    ::close(pipeFds[0]);
    return run;
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// Drops `percent` % of the IPv4 packets whose destination is `address`, chosen at random packet
// by packet, from construction to destruction. Two counters tell how many packets were seen and
// how many of them were dropped, so a test can tell that the loss really happened.
class PacketLoss {
 public:
  struct Counts {
    std::uint64_t seen = 0, dropped = 0;
  };

  PacketLoss(std::string address, int percent)
      : address_(std::move(address)), table_("getid_loss_" + std::to_string(::getpid())) {
    if (!inTestNetns()) throw std::runtime_error("packet loss only inside support/run_in_netns");
    nft({"add", "table", "inet", table_});
    nft({"add", "chain", "inet", table_, "out", "{ type filter hook output priority 0; }"});
    nft({"add", "rule", "inet", table_, "out", "ip", "daddr", address_, "counter"});
    std::vector<std::string> drop{"add", "rule", "inet", table_, "out", "ip", "daddr", address_};
    if (percent < 100)  // numgen's "< 100" is out of its range
      drop.insert(drop.end(), {"numgen", "random", "mod", "100", "<", std::to_string(percent)});
    drop.insert(drop.end(), {"counter", "drop"});
    nft(drop);
  }
  ~PacketLoss() { runProgram({"nft", "delete", "table", "inet", table_}); }
  PacketLoss(const PacketLoss&) = delete;
  PacketLoss& operator=(const PacketLoss&) = delete;

  Counts counts() const {
    const std::string listing = nft({"list", "chain", "inet", table_, "out"});
    static const std::regex counter(R"(counter packets (\d+) bytes)");
    std::vector<std::uint64_t> packets;
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), counter);
         it != std::sregex_iterator(); ++it)
      packets.push_back(std::stoull((*it)[1].str()));
    if (packets.size() != 2) throw std::runtime_error("unexpected nft listing:\n" + listing);
    return {packets[0], packets[1]};
  }

 private:
  std::string nft(std::vector<std::string> words) const {
    words.insert(words.begin(), "nft");
    const ProgramRun run = runProgram(words);
    if (run.exitCode != 0) {
      std::string command;
      for (const auto& w : words) command += w + " ";
      throw std::runtime_error(command + "failed (" + std::to_string(run.exitCode) + "): " + run.output);
    }
    return run.output;
  }

  std::string address_;
  std::string table_;
};

}  // namespace getid::test
