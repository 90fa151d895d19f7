/*
 * Asks the engine for the password settings and turns a standard exception from that call into
 * text ending with the exception's own message.
 */
#include "shared/run/password_settings.h"

#include <exception>

#include "engine/settings/settings.h"

namespace runmodel {

std::optional<std::string> passwordSettingsProblem() {
  try {
    engine::passwords();
    return std::nullopt;
  } catch (const std::exception& e) {
    return "POZOR ! Nastavenia hesiel " + engine::defaultPasswordsFile().string() +
           " nie je možné použiť !\r\r" + e.what();
  }
}

}  // namespace runmodel
