#pragma once
// The TCP sockets of this network namespace that talk to one IPv4 address and port, from the
// kernel's table (Linux: /proc/net/tcp): which state each is in, and its timer.
#include <arpa/inet.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace getid::test {

struct TcpSocket {
  unsigned state = 0;  // 1 established, 4 and 5 closing, 6 time-wait
  int timer = 0;       // the "tr" column: 2 is the keep-alive timer
  long timerTicks = 0; // its remaining time in clock ticks
  unsigned long inode = 0;
};

// The sockets whose remote end is address:port: the client's side of its connections there.
inline std::vector<TcpSocket> tcpSocketsTo(const std::string& address, unsigned short port) {
  in_addr ip{};
  inet_pton(AF_INET, address.c_str(), &ip);
  char remote[32];
  std::snprintf(remote, sizeof remote, "%08X:%04X", ip.s_addr, port);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  std::vector<TcpSocket> sockets;
  while (std::getline(table, line)) {
    char local[64], rem[64], timer[64];
    TcpSocket socket;
    if (std::sscanf(line.c_str(), "%*d: %63s %63s %x %*s %63s %*s %*s %*s %lu", local, rem, &socket.state,
                    timer, &socket.inode) != 5 ||
        rem != std::string(remote))
      continue;
    std::sscanf(timer, "%x:%lx", &socket.timer, &socket.timerTicks);
    sockets.push_back(socket);
  }
  return sockets;
}

// Whether this process holds the socket: a process that ran earlier under the same process ID,
// and so the same loopback address, may have left a connection to it in a child of its own.
inline bool heldByThisProcess(const TcpSocket& socket) {
  const std::string name = "socket:[" + std::to_string(socket.inode) + "]";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError).string() == name) return true;
  }
  return false;
}

}  // namespace getid::test
