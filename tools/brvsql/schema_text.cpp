/*
 * Turns the catalog records of a dictionary into SQL text that builds the objects again.
 * schemaText makes one SchemaWriter per call and asks it for a single named object or for
 * everything. Both paths use the same per-kind methods, which look the name up in the store,
 * append statements to the shared out_ and tell by their bool whether the name was found. The
 * result is meant to run from top to bottom, so the order of appending matters, both between kinds
 * and within one object.
 */
#include "tools/brvsql/schema_text.h"

#include <algorithm>
#include <optional>

#include "engine/base/error.h"
#include "engine/base/schema.h"
#include "engine/base/text.h"
#include "engine/store/catalog.h"
#include "engine/store/catalog_links.h"
#include "engine/store/catalog_properties.h"
#include "engine/store/catalog_rights.h"
#include "engine/store/catalog_routines.h"
#include "engine/store/catalog_rules.h"
#include "engine/store/catalog_tables.h"
#include "engine/store/catalog_triggers.h"
#include "engine/store/catalog_users.h"
#include "engine/store/catalog_views.h"
#include "tools/brvsql/output.h"

namespace brvsql {

namespace {

namespace store = engine::store;

std::string quoted(const std::string& s) { return sqlLiteral(s); }
std::string truth(bool b) { return b ? "TRUE" : "FALSE"; }

// A default as the declaration wrote it: a plain number bare, anything else as text.
std::string defaultLiteral(const std::string& value) {
  // A minus counts only in first place: -5 stays bare, while 5-3 becomes '5-3'. One other
  // character, such as a letter or a blank, is enough to have the whole value quoted.
  bool plainNumber = !value.empty();
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (!((c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0))) plainNumber = false;
  }
  return plainNumber ? value : quoted(value);
}

// The password parameter for `user`: dictionaries keep only hashes.
std::string passwordParameter(const std::string& user) {
  if (engine::equalsIgnoreCase(user, "AdsSys")) return ":AdminPassword";
  if (engine::equalsIgnoreCase(user, "public")) return ":PublicPassword";
  return ":Password_" + user;
}

class SchemaWriter {
 public:
  explicit SchemaWriter(sqlite3* db) : db_(db) {}

  // The kinds are tried in a fixed order and the first match ends the search, so a table hides a
  // view of the same name. This relies on each method returning false before it has appended
  // anything to out_.
  std::string object(const std::string& name) {
    std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
      // "Orders.PK" is looked up as tag PK of table Orders. A name with a dot is not tried as
      // another kind: without such an index it ends in the error below.
      if (index(name.substr(0, dot), name.substr(dot + 1))) return out_;
    } else if (table(name) || routine(name) || view(name) || trigger(name) || rule(name) ||
               user(name) || link(name)) {
      return out_;
    }
    throw engine::Error(engine::code::TableNotFound, "the dictionary has no object named " + name,
                        name);
  }

  // Users come after the tables, routines and views because user() also writes the grants to that
  // user, and a GRANT needs its object to exist.
  std::string all() {
    for (const auto& [name, value] : store::storedProperties(db_)) {
      out_ += "EXECUTE PROCEDURE sp_ModifyDatabase( " + quoted(name) + ", " + quoted(value) +
              " );\n";
    }
    // Functions before views and triggers that may call them; rules after the tables' keys.
    for (const std::string& name : store::tableNames(db_, false)) table(name);
    for (const std::string& name : store::routineNames(db_, store::kFunctionKind)) routine(name);
    for (const std::string& name : store::routineNames(db_, store::kProcedureKind)) routine(name);
    for (const std::string& name : store::viewNames(db_, true)) view(name);
    for (const std::string& name : store::triggerNames(db_, true)) trigger(name);
    for (const std::string& name : store::ruleNames(db_)) rule(name);
    for (const std::string& name : store::userNames(db_, false)) user(name);
    for (const store::LinkRecord& l : store::links(db_)) link(l.alias);
    return out_;
  }

 private:
  // Writes the table first, then its indexes, properties and PUBLIC grants, which all refer to it.
  // From the lookup on, the name is the one the catalog returns, not the one the caller passed.
  bool table(const std::string& name) {
    std::optional<std::string> stored = store::storedTableName(db_, name);
    if (!stored) return false;
    const std::string& table = *stored;
    const std::vector<store::PropertyRecord> props = store::fieldProperties(db_, table);
    // The presence of the property counts, whatever its value: the sp_ModifyFieldProperty call
    // written further down then carries the setting, and the column gets no NOT NULL of its own.
    auto hasNullProperty = [&](const std::string& field) {
      for (const store::PropertyRecord& p : props)
        if (p.field == field && p.name == "Field_Can_Be_Null") return true;
      return false;
    };
    out_ += "CREATE TABLE " + table + " (\n";
    const std::vector<engine::FieldDef> fields =
        store::dictionaryTableFields(db_, "main", table).value_or(std::vector<engine::FieldDef>{});
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const engine::FieldDef& f = fields[i];
      const std::string type = engine::typeName(f.type);
      out_ += "  " + f.name + " " + type;
      if (type == "Char" || type == "CIChar") out_ += "(" + std::to_string(f.length) + ")";
      if (type == "Numeric")
        out_ += "(" + std::to_string(f.length) + ", " + std::to_string(f.decimals) + ")";
      // Field_Can_Be_Null set by its property is written as the property below.
      if (!f.canBeNull && !hasNullProperty(f.name)) out_ += " NOT NULL";
      if (!f.defaultValue.empty()) out_ += " DEFAULT " + defaultLiteral(f.defaultValue);
      out_ += i + 1 < fields.size() ? ",\n" : "\n";
    }
    out_ += ") IN DATABASE;\n";
    for (const store::IndexRecord& ix : store::indexesOf(db_, table)) writeIndex(ix);
    for (const store::PropertyRecord& p : store::tableProperties(db_, table)) {
      out_ += "EXECUTE PROCEDURE sp_ModifyTableProperty( " + quoted(table) + ", " +
              quoted(p.name) + ", " + quoted(p.value) + ", " + quoted(p.validation) + ", " +
              quoted(p.failTable) + " );\n";
    }
    for (const store::PropertyRecord& p : props) {
      out_ += "EXECUTE PROCEDURE sp_ModifyFieldProperty( " + quoted(table) + ", " +
              quoted(p.field) + ", " + quoted(p.name) + ", " + quoted(p.value) + ", " +
              quoted(p.validation) + ", " + quoted(p.failTable) + " );\n";
    }
    grants(store::grantsOn(db_, table), false);
    return true;
  }

  bool index(const std::string& table, const std::string& tag) {
    std::optional<std::string> stored = store::storedTableName(db_, table);
    if (!stored) return false;
    for (const store::IndexRecord& ix : store::indexesOf(db_, *stored)) {
      if (engine::equalsIgnoreCase(ix.tag, tag)) {
        writeIndex(ix);
        return true;
      }
    }
    return false;
  }

  // The tag goes out in brackets inside the literal, so tag CODE is written '[CODE]', and the
  // index file is named after the table with .adi added.
  void writeIndex(const store::IndexRecord& ix) {
    out_ += "EXECUTE PROCEDURE sp_CreateIndex90( " + quoted(ix.table) + ", " +
            quoted(ix.table + ".adi") + ", " + quoted("[" + ix.tag + "]") + ", " +
            quoted(ix.expression) + ", '', " + std::to_string(ix.options) + ", " +
            std::to_string(ix.pageSize) + ", '' );\n";
  }

  bool routine(const std::string& name) {
    std::optional<store::RoutineRecord> r = store::findRoutine(db_, name);
    if (!r) return false;
    const bool isFunction = r->kind == store::kFunctionKind;
    out_ += std::string(isFunction ? "CREATE FUNCTION " : "CREATE PROCEDURE ") + r->name + " (";
    // The catalog keeps one "name<TAB>type" line per parameter.
    const std::string& params = r->params;
    // Splits the parameter list by hand. With "id<TAB>Integer" and "name<TAB>Memo" on two lines
    // the result is "( id Integer, name Memo )"; an empty list gives "()".
    std::size_t start = 0;
    bool first = true;
    while (start < params.size()) {
      // The last line may lack its line break: find then gives npos, min turns that into the
      // text's size, and start moves past the end, which stops the loop.
      std::size_t end = std::min(params.find('\n', start), params.size());
      std::string line = params.substr(start, end - start);
      std::size_t tab = line.find('\t');
      // A line without a tab adds nothing and leaves first alone, so no stray comma appears.
      if (tab != std::string::npos) {
        out_ += std::string(first ? " " : ", ") + line.substr(0, tab) + " " + line.substr(tab + 1);
        first = false;
      }
      start = end + 1;
    }
    out_ += first ? ")" : " )";
    if (isFunction) out_ += " RETURNS " + r->returnType;
    out_ += "\n" + r->body + ";\n";
    grants(store::grantsOn(db_, r->name), false);
    return true;
  }

  bool view(const std::string& name) {
    std::optional<store::ViewRecord> v = store::findView(db_, name);
    if (!v) return false;
    out_ += v->sourceText + ";\n";
    grants(store::grantsOn(db_, v->name), false);
    return true;
  }

  bool trigger(const std::string& name) {
    std::optional<store::TriggerRecord> t = store::findTrigger(db_, name);
    if (!t) return false;
    static const char* const timings[] = {"BEFORE", "AFTER", "INSTEAD OF"};
    static const char* const events[] = {"INSERT", "UPDATE", "DELETE"};
    // Both numbers index the arrays above, so they must lie in 0 to 2; timing 1 with event 0 gives
    // AFTER INSERT. The check stands before the first append, so a bad record leaves no half
    // statement.
    if (t->timing < 0 || t->timing > 2 || t->event < 0 || t->event > 2) {
      throw engine::Error(engine::code::TableNotFound,
                          "trigger " + name + ": the catalog names no known timing or event");
    }
    out_ += "CREATE TRIGGER " + t->name + " ON " + t->table + " " + timings[t->timing] + " " +
            events[t->event] + "\n" + t->body;
    if (t->noMemos) out_ += " NO MEMOS";
    if (t->noTransaction) out_ += " NO TRANSACTION";
    out_ += " PRIORITY " + std::to_string(t->priority) + ";\n";
    // CREATE TRIGGER carries no disabled state here, so a switched-off trigger is created first
    // and disabled by a second statement, which must follow it.
    if (!t->enabled) {
      out_ += "EXECUTE PROCEDURE sp_DisableTriggers( " + quoted(t->name) + ", NULL, TRUE, 0 );\n";
    }
    return true;
  }

  bool rule(const std::string& name) {
    std::optional<store::RuleRecord> r = store::findRule(db_, name);
    if (!r) return false;
    std::string tag = r->tag;
    // The tag may be stored with or without brackets; PK and [PK] both end up as [PK], never
    // doubled.
    if (tag.empty() || tag.front() != '[') tag = "[" + tag + "]";
    // An empty fail table becomes NULL, whereas empty messages stay as empty literals.
    out_ += "EXECUTE PROCEDURE sp_CreateReferentialIntegrity( " + quoted(r->name) + ", " +
            quoted(r->parent) + ", " + quoted(r->child) + ", " + quoted(tag) + ", " +
            std::to_string(r->updateRule) + ", " + std::to_string(r->deleteRule) + ", " +
            (r->failTable.empty() ? std::string("NULL") : quoted(r->failTable)) + ",\n  " +
            quoted(r->noParentMessage) + ",\n  " + quoted(r->cascadeMessage) + " );\n";
    return true;
  }

  // An administrator counts as found but adds no text, neither a statement nor grants. Asking for
  // one by name therefore gives an empty result instead of the error for an unknown object.
  bool user(const std::string& name) {
    std::optional<store::UserRecord> u = store::findUser(db_, name);
    if (!u) return false;
    // The administrator comes with CREATE DATABASE.
    if (u->isAdmin) return true;
    out_ += "EXECUTE PROCEDURE sp_CreateUser( " + quoted(u->name) + ", " +
            passwordParameter(u->name) + ", " + quoted(u->description) + " );\n";
    grants(store::grantsTo(db_, u->name), true);
    return true;
  }

  // The password parameter follows the link's user name, not its alias, so links that log on under
  // the same name share one parameter, and share it with that user's sp_CreateUser.
  bool link(const std::string& name) {
    std::optional<store::LinkRecord> l = store::findLink(db_, name);
    if (!l) return false;
    out_ += "EXECUTE PROCEDURE sp_CreateLink( " + quoted(l->alias) + ", " + quoted(l->path) +
            ", " + truth(l->isGlobal) + ", " + truth(l->authenticatesActiveUser) + ", " +
            truth(l->staticPath) + ", " + quoted(l->userName) + ", " +
            passwordParameter(l->userName) + " );\n";
    return true;
  }

  // The rights granted on an object (or, for a user, those granted to that user by name).
  void grants(const std::vector<store::GrantRecord>& granted, bool byGrantee) {
    for (const store::GrantRecord& g : granted) {
      // A user's own grants are written with the user (who must exist first); an object's
      // grants to PUBLIC with the object.
      bool toUser = !engine::equalsIgnoreCase(g.grantee, "PUBLIC");
      // Each grant is written from one side only. For a table, byGrantee is false: a grant to
      // PUBLIC passes and one to a named user is skipped, to be written by user(). For a user
      // named public, byGrantee is true and its grants are skipped, as the objects have them
      // already.
      if (toUser != byGrantee) continue;
      out_ += "GRANT " + g.privilege + (g.column.empty() ? std::string() : " ( " + g.column + " )") +
              " ON " + g.object + " TO [" + g.grantee + "];\n";
    }
  }

  sqlite3* db_;
  std::string out_;
};

}  // namespace

std::string schemaText(sqlite3* db, const std::string& name) {
  SchemaWriter writer(db);
  return name.empty() ? writer.all() : writer.object(name);
}

}  // namespace brvsql
