// The dialog service on the desktop: modal Qt message boxes with the Slovak titles and
// buttons, parented to the active window.
#pragma once

#include "platform/ui/dialogs.h"

namespace platform::ui {

class MessageBoxDialogService : public DialogService {
 public:
  MessageAnswer show(const Message& message) override;
};

}  // namespace platform::ui
