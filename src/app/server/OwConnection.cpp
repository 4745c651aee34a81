#include "OwConnection.h"

#include <QTcpSocket>

#include "OwTree.h"

namespace {

// A whole request with its tokens and the start of the next, at most.
constexpr size_t kLongestBuffered =
    2 * (ow::kHeaderBytes + ow::kLongestPayload + ow::kMostTokens * ow::kTokenBytes);

// Replies a client does not take: beyond this it is closed rather than buffered on.
constexpr qint64 kMostUnsent = 1024 * 1024;

}  // namespace

OwConnection::OwConnection(QTcpSocket* socket, OwTree& tree, QObject* parent)
    : QObject(parent), socket_(socket), tree_(tree), lastActive_(Clock::now()) {
  socket_->setParent(this);
  socket_->setReadBufferSize(static_cast<qint64>(ow::kHeaderBytes + ow::kLongestPayload));
  idle_.setSingleShot(true);
  idle_.setInterval(kIdleTimeout);
  connect(&idle_, &QTimer::timeout, this, &OwConnection::close);
  ping_.setInterval(kPingInterval);
  connect(&ping_, &QTimer::timeout, this, &OwConnection::ping);
  connect(socket_, &QTcpSocket::readyRead, this, &OwConnection::takeBytes);
  connect(socket_, &QTcpSocket::disconnected, this, &OwConnection::close);
  connect(socket_, &QTcpSocket::errorOccurred, this, &OwConnection::close);
  idle_.start();
  takeBytes();
}

OwConnection::~OwConnection() = default;

void OwConnection::close() {
  if (closed_) return;
  closed_ = true;
  idle_.stop();
  ping_.stop();
  socket_->abort();
  emit closed(this);
}

// One request at a time: what follows it waits in the socket until it is answered.
void OwConnection::takeBytes() {
  while (!closed_ && !waiting_ && !finishing_) {
    const qint64 room = static_cast<qint64>(kLongestBuffered - reader_.size());
    const QByteArray bytes = socket_->read(std::min(room, socket_->bytesAvailable()));
    reader_.append(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    switch (reader_.state()) {
      case ow::RequestReader::State::Bad: return close();
      case ow::RequestReader::State::NeedMore: return;
      case ow::RequestReader::State::Ready: serve(reader_.take()); break;
    }
  }
}

void OwConnection::serve(const ow::Request& request) {
  waiting_ = true;
  idle_.stop();
  flags_ = request.flags();
  persistent_ = flags_ & ow::kPersistenceFlag;
  ping_.start();
  tree_.answer(request, [connection = QPointer<OwConnection>(this)](std::string bytes) {
    if (connection) connection->replied(bytes);
  });
}

void OwConnection::replied(const std::string& bytes) {
  if (closed_ || !waiting_) return;
  ping_.stop();
  waiting_ = false;
  lastActive_ = Clock::now();
  socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (socket_->bytesToWrite() > kMostUnsent) return close();
  if (!persistent_) {
    finishing_ = true;
    idle_.start();  // a peer that never takes the reply
    socket_->disconnectFromHost();  // after what was written has gone; then disconnected()
    if (socket_->state() == QAbstractSocket::UnconnectedState) close();
    return;
  }
  idle_.start();
  QMetaObject::invokeMethod(this, &OwConnection::takeBytes, Qt::QueuedConnection);
}

void OwConnection::ping() {
  const std::string bytes = ow::PingBytes(flags_);
  socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}
