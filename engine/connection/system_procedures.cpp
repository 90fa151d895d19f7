/*
 * Runs a system procedure by finding its name in a fixed table, checking the argument count where
 * the row states one, and calling the row's handler with the session's dictionary. The handlers
 * unpack positional arguments and pass them on to the store, links or integrity code, which does
 * the work. A failure at any step leaves as an exception, so a normal return means that the
 * handler ran to its end.
 */
#include "engine/connection/system_procedures.h"

#include <charconv>
#include <optional>

#include "engine/access/procedure_args.h"
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/connection/session.h"
#include "engine/integrity/referential_integrity.h"
#include "engine/integrity/trigger_switch.h"
#include "engine/links/links.h"
#include "engine/script/script_error.h"
#include "engine/store/dictionary.h"

namespace engine::connection {

namespace {

// The arguments of one call, read by position under the procedure's name.
class Args {
 public:
  // Keeps a reference to the values, not a copy, so an Args must not outlive the vector it was
  // made from.
  Args(const char* procedure, const std::vector<Value>& values)
      : procedure_(procedure), values_(values) {}

  // A string is returned as it stands and a number as text, so the integer 5 gives "5". Any other
  // kind of value gives an empty string, as does a position past the end, so a handler cannot tell
  // these cases from an empty argument.
  std::string text(std::size_t i) const {
    if (i >= values_.size()) return {};
    const Value& v = values_[i];
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
    if (auto* d = std::get_if<double>(&v)) {
      char buf[64];
      // Writes the shortest form that reads back as the same double, whatever the locale. No
      // terminating zero is written, so r.ptr marks the end.
      auto r = std::to_chars(buf, buf + sizeof buf, *d);
      return std::string(buf, r.ptr);
    }
    return {};
  }
  int whole(std::size_t i) const {
    return access::ProcedureArgs(procedure_, values_, 0, values_.size()).whole(i);
  }
  const std::vector<Value>& all() const { return values_; }

 private:
  const char* procedure_;
  const std::vector<Value>& values_;
};

using Handler = void (*)(Session& session, store::Dictionary& dictionary, const Args& args);

// The handler is a plain function pointer, so the lambdas in the rows cannot capture and get all
// they need through their parameters.
struct SystemProcedure {
  const char* name;  // as the messages write it
  // The number of arguments, checked before the handler runs; none where the owning layer
  // checks them itself (it names optional ones).
  std::optional<std::size_t> argumentCount;
  Handler handler;
};

// Every system procedure needs a dictionary.
const SystemProcedure kSystemProcedures[] = {
    {"sp_ModifyDatabase", 2,
     [](Session&, store::Dictionary& d, const Args& a) { d.modifyDatabase(a.text(0), a.text(1)); }},
    {"sp_CreateIndex90", 8,
     [](Session&, store::Dictionary& d, const Args& a) {
       d.createIndex(a.text(0), a.text(1), a.text(2), a.text(3), a.text(4), a.whole(5),
                     a.whole(6), a.text(7));
     }},
    {"sp_ModifyTableProperty", 5,
     [](Session&, store::Dictionary& d, const Args& a) {
       d.modifyTableProperty(a.text(0), a.text(1), a.text(2), a.text(3), a.text(4));
     }},
    {"sp_ModifyFieldProperty", 6,
     [](Session&, store::Dictionary& d, const Args& a) {
       d.modifyFieldProperty(a.text(0), a.text(1), a.text(2), a.text(3), a.text(4), a.text(5));
     }},
    {"sp_CreateUser", 3,
     [](Session&, store::Dictionary& d, const Args& a) {
       d.createUser(a.text(0), a.text(1), a.text(2));
     }},
    {"sp_CreateLink", std::nullopt,
     [](Session& s, store::Dictionary& d, const Args& a) {
       links::createLink(d, a.all());
       // Comes after the link is created, so the session is not told of a link whose creation
       // threw.
       s.linksChanged();
     }},
    {"sp_CreateReferentialIntegrity", std::nullopt,
     [](Session&, store::Dictionary& d, const Args& a) {
       integrity::createReferentialIntegrity(d, a.all());
     }},
    {"sp_EnableTriggers", std::nullopt,
     [](Session&, store::Dictionary& d, const Args& a) {
       integrity::switchTriggers(d, a.all(), true);
     }},
    {"sp_DisableTriggers", std::nullopt,
     [](Session&, store::Dictionary& d, const Args& a) {
       integrity::switchTriggers(d, a.all(), false);
     }},
};

// Three values for sp_ModifyDatabase give "sp_ModifyDatabase takes 2 arguments, not 3". A row
// without a count accepts any number here.
void requireArgumentCount(const SystemProcedure& p, std::size_t given) {
  if (!p.argumentCount || *p.argumentCount == given) return;
  const std::size_t n = *p.argumentCount;
  throw Error(code::UnusableArgument, std::string(p.name) + " takes " + std::to_string(n) +
                                         (n == 1 ? " argument, not " : " arguments, not ") +
                                         std::to_string(given));
}

}  // namespace

void callSystemProcedure(Session& session, const std::string& nameText,
                         const std::vector<Value>& args) {
  const std::string_view name = trimBlanks(nameText);
  for (const SystemProcedure& p : kSystemProcedures) {
    if (!equalsIgnoreCase(name, p.name)) continue;
    requireArgumentCount(p, args.size());
    // The dictionary is asked for only after the count has passed, so a wrong number of arguments
    // is reported first. The name handed on is the table's spelling, not the caller's.
    p.handler(session, session.requireDictionary(p.name), Args(p.name, args));
    return;
  }
  throw Error(code::UnknownProcedure,
              "system procedure " + std::string(name) + " does not exist", std::string(name));
}

}  // namespace engine::connection
