#include "tools/brvsql/schema_text.h"

#include "engine/error.h"
#include "engine/schema.h"
#include "engine/text.h"
#include "tools/brvsql/output.h"

namespace brvsql {

namespace {

using Row = std::vector<engine::Value>;

std::string text(const engine::Value& v) { return formatValue(v); }
std::int64_t number(const engine::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  if (const auto* s = std::get_if<std::string>(&v)) return std::stoll(*s);
  return 0;
}
std::string quoted(const std::string& s) { return sqlLiteral(s); }
std::string truth(const engine::Value& v) { return number(v) ? "TRUE" : "FALSE"; }

// A default as the declaration wrote it: a plain number bare, anything else as text.
std::string defaultLiteral(const std::string& value) {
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
  explicit SchemaWriter(const CatalogQuery& query) : query_(query) {}

  std::string object(const std::string& name) {
    std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
      if (index(name.substr(0, dot), name.substr(dot + 1))) return out_;
    } else if (table(name) || routine(name) || view(name) || trigger(name) || rule(name) ||
               user(name) || link(name)) {
      return out_;
    }
    throw engine::Error(engine::code::TableNotFound, "the dictionary has no object named " + name,
                        name);
  }

  std::string all() {
    for (const Row& r : rows("SELECT name, value FROM _dd_properties WHERE name NOT LIKE '\\_%' "
                             "ESCAPE '\\' ORDER BY rowid")) {
      out_ += "EXECUTE PROCEDURE sp_ModifyDatabase( " + quoted(text(r[0])) + ", " +
              quoted(text(r[1])) + " );\n";
    }
    // Functions before views and triggers that may call them; rules after the tables' keys.
    const char* kinds[][2] = {
        {"SELECT name FROM _dd_tables ORDER BY name", "table"},
        {"SELECT name FROM _dd_routines WHERE kind = 'function' ORDER BY name", "routine"},
        {"SELECT name FROM _dd_routines WHERE kind = 'procedure' ORDER BY name", "routine"},
        {"SELECT name FROM _dd_views ORDER BY rowid", "view"},
        {"SELECT name FROM _dd_triggers ORDER BY table_name, priority, name", "trigger"},
        {"SELECT name FROM _dd_ri_rules ORDER BY name", "rule"},
        {"SELECT name FROM _dd_users WHERE is_admin = 0 ORDER BY name", "user"},
        {"SELECT alias FROM _dd_links ORDER BY alias", "link"},
    };
    for (const auto& [sql, kind] : kinds) {
      for (const Row& r : rows(sql)) {
        const std::string name = text(r[0]);
        std::string k = kind;
        if (k == "table") table(name);
        if (k == "routine") routine(name);
        if (k == "view") view(name);
        if (k == "trigger") trigger(name);
        if (k == "rule") rule(name);
        if (k == "user") user(name);
        if (k == "link") link(name);
      }
    }
    return out_;
  }

 private:
  std::vector<Row> rows(const std::string& sql, const std::string& name = {}) {
    return query_(sql, name);
  }

  bool table(const std::string& name) {
    std::vector<Row> t = rows("SELECT name FROM _dd_tables WHERE name = :name", name);
    if (t.empty()) return false;
    const std::string table = text(t[0][0]);
    std::vector<Row> props = rows(
        "SELECT field_name, name, value, validation, fail_table FROM _dd_field_properties "
        "WHERE table_name = :name ORDER BY rowid",
        table);
    auto hasNullProperty = [&](const std::string& field) {
      for (const Row& p : props)
        if (text(p[0]) == field && text(p[1]) == "Field_Can_Be_Null") return true;
      return false;
    };
    out_ += "CREATE TABLE " + table + " (\n";
    std::vector<Row> fields = rows(
        "SELECT name, type, length, decimals, can_be_null, default_value FROM _dd_fields "
        "WHERE table_name = :name ORDER BY position",
        table);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Row& f = fields[i];
      const std::string field = text(f[0]), type = text(f[1]);
      out_ += "  " + field + " " + type;
      if (type == "Char" || type == "CIChar") out_ += "(" + text(f[2]) + ")";
      if (type == "Numeric") out_ += "(" + text(f[2]) + ", " + text(f[3]) + ")";
      // Field_Can_Be_Null set by its property is written as the property below.
      if (!number(f[4]) && !hasNullProperty(field)) out_ += " NOT NULL";
      if (!text(f[5]).empty()) out_ += " DEFAULT " + defaultLiteral(text(f[5]));
      out_ += i + 1 < fields.size() ? ",\n" : "\n";
    }
    out_ += ") IN DATABASE;\n";
    for (const Row& ix : rows("SELECT tag FROM _dd_indexes WHERE table_name = :name "
                              "ORDER BY position",
                              table)) {
      index(table, text(ix[0]));
    }
    for (const Row& p : rows("SELECT name, value, validation, fail_table FROM "
                             "_dd_table_properties WHERE table_name = :name ORDER BY rowid",
                             table)) {
      out_ += "EXECUTE PROCEDURE sp_ModifyTableProperty( " + quoted(table) + ", " +
              quoted(text(p[0])) + ", " + quoted(text(p[1])) + ", " + quoted(text(p[2])) + ", " +
              quoted(text(p[3])) + " );\n";
    }
    for (const Row& p : props) {
      out_ += "EXECUTE PROCEDURE sp_ModifyFieldProperty( " + quoted(table) + ", " +
              quoted(text(p[0])) + ", " + quoted(text(p[1])) + ", " + quoted(text(p[2])) + ", " +
              quoted(text(p[3])) + ", " + quoted(text(p[4])) + " );\n";
    }
    grants(table);
    return true;
  }

  bool index(const std::string& table, const std::string& tag) {
    std::vector<Row> r = rows(
        "SELECT table_name, tag, expression, options, page_size FROM _dd_indexes "
        "WHERE table_name || '.' || tag = :name COLLATE NOCASE",
        table + "." + tag);
    if (r.empty()) return false;
    const std::string name = text(r[0][0]);
    out_ += "EXECUTE PROCEDURE sp_CreateIndex90( " + quoted(name) + ", " + quoted(name + ".adi") +
            ", " + quoted("[" + text(r[0][1]) + "]") + ", " + quoted(text(r[0][2])) + ", '', " +
            text(r[0][3]) + ", " + text(r[0][4]) + ", '' );\n";
    return true;
  }

  bool routine(const std::string& name) {
    std::vector<Row> r = rows(
        "SELECT name, kind, params, return_type, body FROM _dd_routines WHERE name = :name", name);
    if (r.empty()) return false;
    const bool isFunction = text(r[0][1]) == "function";
    out_ += std::string(isFunction ? "CREATE FUNCTION " : "CREATE PROCEDURE ") + text(r[0][0]) +
            " (";
    // The catalog keeps one "name<TAB>type" line per parameter.
    const std::string params = text(r[0][2]);
    std::size_t start = 0;
    bool first = true;
    while (start < params.size()) {
      std::size_t end = std::min(params.find('\n', start), params.size());
      std::string line = params.substr(start, end - start);
      std::size_t tab = line.find('\t');
      if (tab != std::string::npos) {
        out_ += std::string(first ? " " : ", ") + line.substr(0, tab) + " " + line.substr(tab + 1);
        first = false;
      }
      start = end + 1;
    }
    out_ += first ? ")" : " )";
    if (isFunction) out_ += " RETURNS " + text(r[0][3]);
    out_ += "\n" + text(r[0][4]) + ";\n";
    grants(text(r[0][0]));
    return true;
  }

  bool view(const std::string& name) {
    std::vector<Row> r = rows("SELECT name, source_text FROM _dd_views WHERE name = :name", name);
    if (r.empty()) return false;
    out_ += text(r[0][1]) + ";\n";
    grants(text(r[0][0]));
    return true;
  }

  bool trigger(const std::string& name) {
    std::vector<Row> r = rows(
        "SELECT name, table_name, timing, event, body, no_memos, no_transaction, priority, "
        "enabled FROM _dd_triggers WHERE name = :name",
        name);
    if (r.empty()) return false;
    static const char* const timings[] = {"BEFORE", "AFTER", "INSTEAD OF"};
    static const char* const events[] = {"INSERT", "UPDATE", "DELETE"};
    std::int64_t timing = number(r[0][2]), event = number(r[0][3]);
    if (timing < 0 || timing > 2 || event < 0 || event > 2) {
      throw engine::Error(engine::code::TableNotFound,
                          "trigger " + name + ": the catalog names no known timing or event");
    }
    const std::string trigger = text(r[0][0]);
    out_ += "CREATE TRIGGER " + trigger + " ON " + text(r[0][1]) + " " + timings[timing] + " " +
            events[event] + "\n" + text(r[0][4]);
    if (number(r[0][5])) out_ += " NO MEMOS";
    if (number(r[0][6])) out_ += " NO TRANSACTION";
    out_ += " PRIORITY " + text(r[0][7]) + ";\n";
    if (!number(r[0][8])) {
      out_ += "EXECUTE PROCEDURE sp_DisableTriggers( " + quoted(trigger) + ", NULL, TRUE, 0 );\n";
    }
    return true;
  }

  bool rule(const std::string& name) {
    std::vector<Row> r = rows(
        "SELECT name, parent, child, tag, update_rule, delete_rule, fail_table, "
        "no_parent_message, cascade_failed_message FROM _dd_ri_rules WHERE name = :name",
        name);
    if (r.empty()) return false;
    const Row& x = r[0];
    std::string tag = text(x[3]);
    if (tag.empty() || tag.front() != '[') tag = "[" + tag + "]";
    out_ += "EXECUTE PROCEDURE sp_CreateReferentialIntegrity( " + quoted(text(x[0])) + ", " +
            quoted(text(x[1])) + ", " + quoted(text(x[2])) + ", " + quoted(tag) + ", " +
            text(x[4]) + ", " + text(x[5]) + ", " +
            (text(x[6]).empty() ? std::string("NULL") : quoted(text(x[6]))) + ",\n  " +
            quoted(text(x[7])) + ",\n  " + quoted(text(x[8])) + " );\n";
    return true;
  }

  bool user(const std::string& name) {
    std::vector<Row> r =
        rows("SELECT name, description, is_admin FROM _dd_users WHERE name = :name", name);
    if (r.empty()) return false;
    // The administrator comes with CREATE DATABASE.
    if (number(r[0][2])) return true;
    const std::string user = text(r[0][0]);
    out_ += "EXECUTE PROCEDURE sp_CreateUser( " + quoted(user) + ", " + passwordParameter(user) +
            ", " + quoted(text(r[0][1])) + " );\n";
    grants(user, true);
    return true;
  }

  bool link(const std::string& name) {
    std::vector<Row> r = rows(
        "SELECT alias, path, is_global, auth_active_user, static_path, user_name FROM _dd_links "
        "WHERE alias = :name",
        name);
    if (r.empty()) return false;
    const Row& x = r[0];
    out_ += "EXECUTE PROCEDURE sp_CreateLink( " + quoted(text(x[0])) + ", " + quoted(text(x[1])) +
            ", " + truth(x[2]) + ", " + truth(x[3]) + ", " + truth(x[4]) + ", " +
            quoted(text(x[5])) + ", " + passwordParameter(text(x[5])) + " );\n";
    return true;
  }

  // The rights granted on `object` (or, for a user, those granted to that user by name).
  void grants(const std::string& object, bool byGrantee = false) {
    std::string sql =
        "SELECT privilege, column_name, object, grantee FROM _dd_rights WHERE ";
    sql += byGrantee ? "grantee = :name" : "object = :name";
    sql += " ORDER BY rowid";
    for (const Row& g : rows(sql, object)) {
      // A user's own grants are written with the user (who must exist first); an object's
      // grants to PUBLIC with the object.
      bool toUser = !engine::equalsIgnoreCase(text(g[3]), "PUBLIC");
      if (toUser != byGrantee) continue;
      out_ += "GRANT " + text(g[0]) +
              (text(g[1]).empty() ? std::string() : " ( " + text(g[1]) + " )") + " ON " +
              text(g[2]) + " TO [" + text(g[3]) + "];\n";
    }
  }

  const CatalogQuery& query_;
  std::string out_;
};

}  // namespace

std::string schemaText(const CatalogQuery& query, const std::string& name) {
  SchemaWriter writer(query);
  return name.empty() ? writer.all() : writer.object(name);
}

}  // namespace brvsql
