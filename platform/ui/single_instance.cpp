/*
 * Lets a further start of a program hand over to the instance already running, through a local
 * socket. Both sides derive the path from the same window class, so they meet without other
 * arrangement. The asking side blocks, up to its timeout at each step, while the listening side is
 * driven by signals: a connection leads to reading lines, and a matching line raises the window
 * and is answered.
 */
#include "platform/ui/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "platform/runtime_dir.h"

namespace platform::ui {
namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr char kRaiseAnswer[] = "ok\n";

}  // namespace

QString instanceSocketPath(const QString& windowClass,
                           const std::optional<std::filesystem::path>& directory) {
  const auto dir = directory ? directory : platform::userRuntimeDirectory();
  if (!dir) return {};
  const auto file = *dir / (platform::safeFileName(windowClass.toStdString()) + ".socket");
  return QString::fromStdString(file.string());
}

bool askRunningInstanceToRaise(const QString& windowClass,
                               const std::optional<std::filesystem::path>& directory,
                               int timeoutMs) {
  const QString path = instanceSocketPath(windowClass, directory);
  if (path.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kRaiseRequest);
  socket.waitForBytesWritten(timeoutMs);
  // Waiting for the answer lets the running instance act before this one ends; a busy
  // instance that answers late has still been found.
  socket.waitForReadyRead(timeoutMs);
  socket.disconnectFromServer();
  return true;
}

InstanceServer::InstanceServer(const QString& windowClass,
                               const std::optional<std::filesystem::path>& directory,
                               QObject* parent)
    : QObject(parent), socketPath_(instanceSocketPath(windowClass, directory)),
      server_(new QLocalServer(this)) {
  // The option takes effect when listening starts, so it is set before listen(); it limits the
  // socket to the user's own account.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &InstanceServer::onNewConnection);
}

InstanceServer::~InstanceServer() { server_->close(); }

bool InstanceServer::listen() {
  if (socketPath_.isEmpty()) return false;
  if (server_->listen(socketPath_)) return true;
  if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
  // Removing the name would cut off a live server too, so it happens only after the address was
  // reported in use, and a second failure is final.
  QLocalServer::removeServer(socketPath_);
  return server_->listen(socketPath_);
}

void InstanceServer::onNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Requests are one short line; anything else from the socket is ignored.
    auto serve = [this, socket] {
      // A request that has arrived only in part stays buffered until a later readyRead completes
      // its line.
      while (socket->canReadLine()) {
        if (socket->readLine(64) == kRaiseRequest) {
          raiseWindow();
          socket->write(kRaiseAnswer);
        }
      }
    };
    connect(socket, &QLocalSocket::readyRead, this, serve);
    serve();  // what arrived before the connection was taken
  }
}

void InstanceServer::raiseWindow() {
  // The QPointer becomes null when the window is destroyed; a request after that still emits the
  // signal.
  if (window_) {
    if (window_->isMinimized())
      window_->showNormal();
    else
      window_->show();
    window_->raise();
    window_->activateWindow();
  }
  emit raiseRequested();
}

}  // namespace platform::ui
