#include "ServerSettings.h"

#include <stdexcept>

#include "IniFile.h"

ServerSettings ReadServerSettings(const std::string& iniPath) {
  const TIniFile ini(iniPath);
  return {ini.ReadString("Server", "Listen", "127.0.0.1:4304"), ini.ReadString("Server", "ReadOnly", "0") == "1"};
}

std::unique_ptr<OwServer> StartServer(BusWorkQueue& queue, const ServerSettings& settings, OwTree::Names names) {
  const auto address = ParseListenAddress(QString::fromStdString(settings.listen));
  if (!address) throw std::runtime_error("[Server] Listen= takes HOST:PORT, not '" + settings.listen + "'");
  auto server = std::make_unique<OwServer>(queue, std::move(names), settings.readOnly);
  if (!server->listen(*address))
    throw std::runtime_error("Cannot listen on " + settings.listen + ": " + server->errorString().toStdString());
  return server;
}

std::string ServingText(const OwServer& server) {
  const int clients = server.clientCount();
  return "Serving at " + server.addressText().toStdString() + ", " + std::to_string(clients) +
         (clients == 1 ? " client" : " clients");
}
