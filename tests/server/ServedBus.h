#pragma once
// The built program serving a simulated bus (--serve on a port the system picks) and
// clients that talk to it.

#include <regex>
#include <signal.h>

#include "../cli/ShellMode.h"
#include "OwClient.h"
#include "RomCodeDecoder.h"

namespace served_bus {

using namespace shell_test;

const RomCode kThermometer = code("28 EE 94 F7 27 16 01");  // 28EE94F72716018D
const RomCode kSwitch = code("3A 51 7C 21 00 00 00");

class ServedBus : public ShellMode {
 protected:
  ~ServedBus() override {
    if (server_) server_->signal(SIGTERM);
  }

  // Serves the bus that startBus made; false when no "Serving the bus" line came.
  bool serve(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--serve", "--listen", "127.0.0.1:0"});
    server_ = start(args);
    const std::regex serving("Serving the bus on (.*) at 127\\.0\\.0\\.1:(\\d+)\n");
    std::smatch match;
    if (!server_->waitForError([&](const std::string& err) { return std::regex_search(err, match, serving); }, 30s))
      return false;
    EXPECT_EQ(match[1].str(), terminal());
    port_ = std::stoi(match[2].str());
    return true;
  }

  void names(const std::string& lines) { std::ofstream(iniPath(), std::ios::app) << "[Names]\n" << lines; }

  // One request on a connection of its own, as ow-shell makes them.
  std::optional<OwReply> ask(int32_t type, const std::string& path, uint32_t flags = 0, const std::string& value = {},
                             int32_t size = 65536, int32_t offset = 0) {
    OwClient client(port_);
    if (!client.connected() || !client.request(type, path, flags, value, size, offset)) return std::nullopt;
    return client.reply();
  }
  // READ's text, or "error N".
  std::string read(const std::string& path, uint32_t flags = 0) {
    const auto reply = ask(ow::kRead, path, flags);
    if (!reply) return "no reply";
    if (reply->header.typeOrRet < 0) return "error " + std::to_string(reply->header.typeOrRet);
    return reply->payload.substr(0, static_cast<size_t>(reply->header.size));
  }
  int32_t ret(int32_t type, const std::string& path, const std::string& value = {}, uint32_t flags = 0) {
    const auto reply = ask(type, path, flags, value);
    return reply ? reply->header.typeOrRet : 999;
  }

  size_t wireCount(const std::string& bytes) const {
    const std::string wire = wireBytes();
    size_t count = 0;
    for (size_t at = wire.find(bytes); at != std::string::npos; at = wire.find(bytes, at + 1)) ++count;
    return count;
  }

  std::unique_ptr<SandboxedProgram> server_;
  int port_ = 0;
};

}  // namespace served_bus
