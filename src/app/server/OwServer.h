#pragma once
// The bus served to the 1-Wire file system's clients over the owserver protocol: a
// listening socket, its connections (at most kMostConnections: at the cap the one idle
// longest is closed, so that a new client is always served) and the tree that answers
// them through the bus-work queue.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "OwTree.h"

class BusWorkQueue;
class OwConnection;
class QTcpServer;

// "127.0.0.1:4304", "[::]:4304"; nullopt for any other text.
struct ListenAddress {
  QHostAddress host;
  quint16 port = 0;
};
std::optional<ListenAddress> ParseListenAddress(const QString& text);
QString ListenAddressText(const QHostAddress& host, quint16 port);

class OwServer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMostConnections = 64;

  OwServer(BusWorkQueue& queue, OwTree::Names names, bool readOnly, QObject* parent = nullptr);
  ~OwServer() override;

  // False with errorString() when the address cannot be listened on.
  bool listen(const ListenAddress& address);
  QString errorString() const;
  // Where it listens, with the port the system chose for port 0.
  QString addressText() const;
  int clientCount() const { return static_cast<int>(connections_.size()); }

 signals:
  void clientsChanged(int count);

 private:
  void accept();
  void closeIdlest();
  void closed(OwConnection* connection);

  QTcpServer* listener_;
  OwTree tree_;
  std::vector<OwConnection*> connections_;
};
