// Finding a running instance of a program and asking it to raise its main window.
//
// The running instance listens on a local socket named after its main window's class in the
// user's runtime directory; a new start connects to it and sends "raise". Together with the
// named mutex (platform/named_mutex.h) this keeps one instance per user.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>

class QLocalServer;

namespace platform::ui {

// The socket of the instance whose main window has class `windowClass`, in `directory` or
// else in the user's runtime directory. Empty when there is no safe runtime directory.
QString instanceSocketPath(const QString& windowClass,
                           const std::optional<std::filesystem::path>& directory = std::nullopt);

// Asks a running instance to raise its main window. True when one was found (its socket
// accepted the connection), whether or not it has answered within `timeoutMs`.
bool askRunningInstanceToRaise(const QString& windowClass,
                               const std::optional<std::filesystem::path>& directory = std::nullopt,
                               int timeoutMs = 2000);

// The running instance's side: listens for starts of further instances and raises the
// window given to it when one asks.
class InstanceServer : public QObject {
  Q_OBJECT

 public:
  explicit InstanceServer(const QString& windowClass,
                          const std::optional<std::filesystem::path>& directory = std::nullopt,
                          QObject* parent = nullptr);
  ~InstanceServer() override;

  // Starts listening. A socket file left behind by a crashed instance is replaced: the caller
  // holds the program's named mutex, so no live instance can be using it.
  bool listen();

  // The window to bring to the front on request (may be null: then only the signal).
  void setWindow(QWidget* window) { window_ = window; }

 signals:
  void raiseRequested();

 private:
  void onNewConnection();
  void raiseWindow();

  QString socketPath_;
  QLocalServer* server_ = nullptr;
  QPointer<QWidget> window_;
};

}  // namespace platform::ui
