/*
 * Accepts owserver clients on one listening socket and keeps each as an OwConnection answering
 * through the shared OwTree. A connection arriving at the cap first closes the idlest one, and a
 * connection's closed signal removes it from the list and deletes it later.
 */
#include "OwServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

#include "OwConnection.h"

// Splits at the last colon, so "[::1]:4304" gives host "::1" and port 4304, while "::1:4304" is
// refused because the unbracketed host still holds a colon. An empty host, a non-numeric port or
// one above 65535, or a host QHostAddress cannot read gives nullopt.
std::optional<ListenAddress> ParseListenAddress(const QString& text) {
  const qsizetype colon = text.lastIndexOf(':');
  if (colon <= 0) return std::nullopt;
  QString host = text.left(colon);
  if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
  else if (host.contains(':')) return std::nullopt;  // an IPv6 address goes in brackets
  bool ok = false;
  const uint port = text.mid(colon + 1).toUInt(&ok);
  ListenAddress address{QHostAddress(host), static_cast<quint16>(port)};
  if (!ok || port > 65535 || address.host.isNull()) return std::nullopt;
  return address;
}

QString ListenAddressText(const QHostAddress& host, quint16 port) {
  const QString name = host.toString();
  return (host.protocol() == QAbstractSocket::IPv6Protocol ? '[' + name + ']' : name) + ':' + QString::number(port);
}

OwServer::OwServer(BusWorkQueue& queue, OwTree::Names names, bool readOnly, QObject* parent)
    : QObject(parent), listener_(new QTcpServer(this)), tree_(queue, std::move(names), readOnly) {
  listener_->setMaxPendingConnections(kMostConnections);
  connect(listener_, &QTcpServer::newConnection, this, &OwServer::accept);
}

OwServer::~OwServer() {
  for (OwConnection* connection : connections_) {
    // Disconnected first so that nothing the connection emits while being deleted reaches closed()
    // and changes connections_ during this loop.
    disconnect(connection, nullptr, this, nullptr);
    delete connection;
  }
}

bool OwServer::listen(const ListenAddress& address) { return listener_->listen(address.host, address.port); }

QString OwServer::errorString() const { return listener_->errorString(); }

QString OwServer::addressText() const { return ListenAddressText(listener_->serverAddress(), listener_->serverPort()); }

void OwServer::accept() {
  while (QTcpSocket* socket = listener_->nextPendingConnection()) {
    if (clientCount() >= kMostConnections) closeIdlest();
    auto* connection = new OwConnection(socket, tree_);
    connections_.push_back(connection);
    connect(connection, &OwConnection::closed, this, &OwServer::closed);
    emit clientsChanged(clientCount());
  }
}

// One that waits for no reply, if there is one.
void OwServer::closeIdlest() {
  // A connection not waiting for a reply orders before a waiting one; within each group the
  // earliest lastActive() comes first, so min_element picks it.
  const auto idler = [](const OwConnection* a, const OwConnection* b) {
    if (a->waiting() != b->waiting()) return !a->waiting();
    return a->lastActive() < b->lastActive();
  };
  const auto idlest = std::min_element(connections_.begin(), connections_.end(), idler);
  if (idlest != connections_.end()) (*idlest)->close();
}

void OwServer::closed(OwConnection* connection) {
  const auto found = std::find(connections_.begin(), connections_.end(), connection);
  if (found == connections_.end()) return;
  connections_.erase(found);
  // deleteLater because this runs inside the connection's own closed signal; a second call for the
  // same connection finds nothing and returns.
  connection->deleteLater();
  emit clientsChanged(clientCount());
}
