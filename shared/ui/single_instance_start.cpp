#include "shared/ui/single_instance_start.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/message_box_dialogs.h"
#include "platform/ui/single_instance.h"
#include "shared/run/password_settings.h"

#include <exception>

namespace shared {

InstanceClaim claimInstance(const ProgramIdentity& program, const StartOptions& options) {
  InstanceClaim claim;
  if (platform::ui::askRunningInstanceToRaise(QString::fromStdString(program.windowClass),
                                              options.runtimeDirectory,
                                              options.raiseTimeoutMs)) {
    claim.check = InstanceCheck::RaisedRunningInstance;
    return claim;
  }
  claim.mutex =
      platform::NamedMutex::tryAcquire(program.mutexName, claim.error, options.runtimeDirectory);
  claim.check = claim.mutex ? InstanceCheck::First : InstanceCheck::AnotherHoldsMutex;
  return claim;
}

int runInstance(QApplication& app, InstanceClaim claim, const ProgramIdentity& program,
                const CreateMainWindow& create, const StartOptions& options) {
  if (claim.check != InstanceCheck::First) return kExitAnotherInstance;
  // The application name, not the display name: Qt would append a display name to every
  // window title, and the programs' captions are given as they are.
  QApplication::setApplicationName(QString::fromStdString(program.applicationTitle));

  platform::ui::MessageBoxDialogService messageBoxes;
  std::optional<platform::ui::ScopedDialogService> dialogs;
  if (options.useMessageBoxes) dialogs.emplace(messageBoxes);

  // The windows log in with the password settings: a refused settings file is said once and
  // ends the start, rather than escaping from the window's construction.
  if (const auto problem = runmodel::passwordSettingsProblem()) {
    platform::ui::showMessage(platform::ui::MessageKind::Error, *problem);
    return kExitRefusedSettings;
  }
  std::unique_ptr<QWidget> window;
  try {
    window = create();
  } catch (const std::exception& e) {
    platform::ui::showMessage(platform::ui::MessageKind::Error, e.what());
    return 1;
  }
  if (!window) return 1;
  window->setObjectName(QString::fromStdString(program.windowClass));

  // Listening only now: a start in between finds no instance, then the mutex held, and ends.
  platform::ui::InstanceServer server(QString::fromStdString(program.windowClass),
                                      options.runtimeDirectory);
  server.setWindow(window.get());
  server.listen();

  window->show();
  // A window that closed itself while being shown (a start that cannot go on) ends the
  // program at once; the event loop would otherwise wait for a window that never comes.
  const int code = window->isVisible() ? app.exec() : 0;
  window.reset();
  return code;  // `claim` ends here and releases the mutex
}

int runSingleInstanceProgram(int& argc, char** argv, const ProgramIdentity& program,
                             const CreateMainWindow& create, const StartOptions& options) {
  InstanceClaim claim = claimInstance(program, options);
  if (claim.check != InstanceCheck::First) return kExitAnotherInstance;
  QApplication app(argc, argv);
  return runInstance(app, std::move(claim), program, create, options);
}

}  // namespace shared
