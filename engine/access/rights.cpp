/*
 * Holds grants as flat text keys in an ordered set, so that each question about a right is a
 * lookup without a query. Loading turns each catalog record into keys, and the checks build the
 * same keys through the same function, which keeps letter case from mattering.
 */
#include "engine/access/rights.h"

#include "engine/base/text.h"
#include "engine/store/catalog_rights.h"

namespace engine::access {

namespace {

std::string key(std::string_view privilege, std::string_view object, std::string_view column) {
  return toLowerAscii(privilege) + "|" + toLowerAscii(object) + "|" + toLowerAscii(column);
}

}  // namespace

const char* privilegeName(Privilege p) {
  switch (p) {
    case Privilege::Select: return "select";
    case Privilege::Update: return "update";
    case Privilege::Insert: return "insert";
    case Privilege::Delete: return "delete";
    case Privilege::Execute: return "execute";
  }
  return "";
}

Rights Rights::all() {
  Rights r;
  // The set stays empty; onObject and onAnyPart test this flag before they look there, and
  // onColumn gets it through onObject.
  r.everything_ = true;
  return r;
}

Rights Rights::load(sqlite3* db, const std::string& schema, const std::string& user) {
  Rights r;
  for (const store::GrantRecord& g : store::grantsReaching(db, schema, user))
    r.add(g.object, g.column, g.privilege);
  return r;
}

void Rights::add(const std::string& object, const std::string& column,
                 const std::string& privilege) {
  if (equalsIgnoreCase(privilege, "ALL")) {
    // ALL is expanded when stored, because the lookups ask for one named privilege and would not
    // find a key beginning with "all".
    for (Privilege p : {Privilege::Select, Privilege::Update, Privilege::Insert,
                        Privilege::Delete, Privilege::Execute})
      grants_.insert(key(privilegeName(p), object, column));
    return;
  }
  grants_.insert(key(privilege, object, column));
}

bool Rights::onObject(Privilege p, std::string_view object) const {
  return everything_ || grants_.count(key(privilegeName(p), object, "")) != 0;
}

bool Rights::onColumn(Privilege p, std::string_view object, std::string_view column) const {
  return onObject(p, object) || grants_.count(key(privilegeName(p), object, column)) != 0;
}

bool Rights::onAnyPart(Privilege p, std::string_view object) const {
  if (everything_) return true;
  // The empty column makes a prefix such as "select|orders|". The first key not below it is the
  // whole-object grant or a column grant like "select|orders|price", if either exists; the closing
  // bar keeps "select|orders2|" from matching.
  std::string prefix = key(privilegeName(p), object, "");
  auto it = grants_.lower_bound(prefix);
  return it != grants_.end() && it->compare(0, prefix.size(), prefix) == 0;
}

}  // namespace engine::access
