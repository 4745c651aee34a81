#pragma once
// Where the Devices window serves the bus: [Server] of Tessik.INI, Listen= (default
// 127.0.0.1:4304, another address only when named) and ReadOnly= (1 refuses every write).

#include <memory>
#include <string>

#include "OwServer.h"

struct ServerSettings {
  std::string listen;
  bool readOnly = false;
};

ServerSettings ReadServerSettings(const std::string& iniPath);

// Listening already; throws std::runtime_error with the reason when it cannot.
std::unique_ptr<OwServer> StartServer(BusWorkQueue& queue, const ServerSettings& settings, OwTree::Names names);

// "Serving at 127.0.0.1:4304, 2 clients".
std::string ServingText(const OwServer& server);
