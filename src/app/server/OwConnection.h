#pragma once
// One client of the server: its requests read one at a time, each answered by the tree,
// with a ping at least once a second while the answer waits for the bus. A connection
// whose request is not whole within the time-out after it fell idle is closed (half a
// header held open, or a persistent one left silent), as is one that sends a header no
// request has. Without the persistence flag it closes after the reply.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

#include "OwMessage.h"

class OwTree;
class QTcpSocket;

class OwConnection : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kIdleTimeout{10};
  static constexpr std::chrono::milliseconds kPingInterval{500};
  using Clock = std::chrono::steady_clock;

  // Takes the socket over.
  OwConnection(QTcpSocket* socket, OwTree& tree, QObject* parent = nullptr);
  ~OwConnection() override;

  bool waiting() const { return waiting_; }
  // When it last sent or was sent a reply (or connected).
  Clock::time_point lastActive() const { return lastActive_; }
  void close();

 signals:
  void closed(OwConnection* connection);

 private:
  void takeBytes();
  void serve(const ow::Request& request);
  void replied(const std::string& bytes);
  void ping();

  QTcpSocket* socket_;
  OwTree& tree_;
  ow::RequestReader reader_;
  QTimer idle_;
  QTimer ping_;
  bool waiting_ = false;
  bool persistent_ = false;
  bool finishing_ = false;  // the reply goes out, then the connection closes
  bool closed_ = false;
  uint32_t flags_ = 0;  // of the request that waits
  Clock::time_point lastActive_;
};
