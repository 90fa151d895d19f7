/*
 * Thin forwarding layer: both factories hand their arguments unchanged to the session code and
 * return the connection it yields, while script checking and password preparation go to the parser
 * and the store.
 */
#include "engine/connection/connection.h"

#include "engine/connection/session.h"
#include "engine/store/passwords.h"
#include "engine/script/parser.h"

namespace engine {

std::unique_ptr<Connection> Connection::toDictionary(const std::filesystem::path& file,
                                                     const std::string& user,
                                                     const std::string& password) {
  return connection::Session::toDictionary(file, user, password);
}

std::unique_ptr<Connection> Connection::toDirectory(const std::filesystem::path& dir) {
  return connection::Session::toDirectory(dir);
}

// Parses without running anything; the result is dropped, so an exception from the parser is the
// only way a caller can learn of a bad script.
void Connection::checkScript(const std::string& text) { (void)script::parseScript(text); }

void Connection::prepareUserPassword(const std::string& password, std::size_t count) {
  store::hashPasswordAhead(password, count);
}

}  // namespace engine
