#pragma once
// A bare owserver client for the tests: POSIX sockets to 127.0.0.1, every wait bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "OwMessage.h"

struct OwReply {
  ow::Header header;
  std::string payload;
  int pings = 0;  // the ping headers that came before it
  // The longest time without a header, from the request on.
  std::chrono::steady_clock::duration longestSilence{};
};

class OwClient {
 public:
  explicit OwClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~OwClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwClient(const OwClient&) = delete;
  OwClient& operator=(const OwClient&) = delete;

  bool connected() const { return connected_; }

  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // A request as ow-shell and pyownet send them: the path with its NUL, a WRITE's value after it.
  bool request(int32_t type, const std::string& path, uint32_t flags = 0, const std::string& value = {},
               int32_t size = 65536, int32_t offset = 0) {
    const std::string payload = path + '\0' + value;
    const int32_t length = static_cast<int32_t>(payload.size());
    lastHeard_ = std::chrono::steady_clock::now();
    return send(ow::EncodeHeader({0, length, type, flags, type == ow::kWrite ? static_cast<int32_t>(value.size()) : size,
                                  offset}) +
                payload);
  }

  // The next reply that is no ping; nullopt when the connection closed or time ran out.
  std::optional<OwReply> reply(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    OwReply reply;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::string header;
      if (!read(header, ow::kHeaderBytes, deadline)) return std::nullopt;
      const auto now = std::chrono::steady_clock::now();
      reply.longestSilence = std::max(reply.longestSilence, now - lastHeard_);
      lastHeard_ = now;
      reply.header = ow::DecodeHeader(header);
      if (reply.header.payload == -1) {
        ++reply.pings;
        continue;
      }
      if (reply.header.payload < 0 || !read(reply.payload, static_cast<size_t>(reply.header.payload), deadline))
        return std::nullopt;
      return reply;
    }
  }

  // Whatever comes until the server closes the connection or the time is up.
  std::string rest(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string all;
    for (std::string part; read(part, 1, deadline); part.clear()) all += part;
    return all;
  }

  // True when the server closed the connection within the time.
  bool closedWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string ignored;
    while (read(ignored, 1, deadline)) ignored.clear();
    return eof_;
  }

 private:
  bool read(std::string& into, size_t count, std::chrono::steady_clock::time_point deadline) {
    while (into.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{fd_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, count - into.size()), 0);
      if (n <= 0) {
        eof_ = true;
        return false;
      }
      into.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  std::chrono::steady_clock::time_point lastHeard_ = std::chrono::steady_clock::now();
  int fd_ = -1;
  bool connected_ = false;
  bool eof_ = false;
};
