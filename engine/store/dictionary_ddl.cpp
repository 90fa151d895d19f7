// The definition of a dictionary's tables: creating and deleting them, their indexes, and
// their table and field properties, kept in the catalog, in the store's SQL tables and in
// the .adt/.adi files at once.
#include "engine/store/dictionary.h"

#include <algorithm>
#include <set>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/store/catalog.h"
#include "engine/store/catalog_tables.h"
#include "engine/store/collation.h"
#include "engine/store/property_text.h"
#include "engine/store/sqlite.h"
#include "engine/store/table_ddl.h"
#include "engine/store/table_files.h"
#include "platform/filelock.h"

namespace engine::store {

// A table named Orders has the files Orders.adt and Orders.adi in the dictionary's directory. The
// name is used exactly as given, so callers pass the spelling kept in the catalog (def.name from
// tableDef()) and not what a user typed.
std::filesystem::path Dictionary::adtPath(const std::string& table) const {
  return directory() / (table + ".adt");
}

std::filesystem::path Dictionary::adiPath(const std::string& table) const {
  return directory() / (table + ".adi");
}

bool Dictionary::hasTable(const std::string& name) {
  return storedTableName(db_, name).has_value();
}

std::vector<std::string> Dictionary::tableNames() {
  return store::tableNames(db_, true);
}

// Builds the definition from the catalog alone; the table's files are not read. The methods that
// change or open a table call this first, which both proves that the table exists and gives them
// the stored spelling in def.name for SQL, paths and messages.
TableDef Dictionary::tableDef(const std::string& nameText) {
  std::string name(trimBlanks(nameText));
  std::optional<std::string> stored = storedTableName(db_, name);
  if (!stored)
    throw Error(code::TableNotFound,
                "table " + name + " does not exist in dictionary " + file_.string(), name);
  TableDef def;
  def.name = *stored;
  // When the catalog gives no field list, def.fields stays empty and no error is raised here.
  if (auto fields = dictionaryTableFields(db_, "main", def.name)) def.fields = std::move(*fields);
  for (const IndexRecord& i : indexesOf(db_, def.name))
    def.indexes.push_back({i.tag, i.expression, i.options});
  return def;
}

// Checks a definition by itself, without looking at the dictionary. createTable() calls it before
// its transaction begins, so a refused definition has touched neither the database nor the files.
static void checkDefinition(const TableDef& def) {
  if (!isValidTableName(def.name))
    throw Error(code::UnusableArgument,
                "\"" + def.name + "\" is not a valid table name (letters, digits and _ only)",
                def.name);
  if (def.fields.empty())
    throw Error(code::UnusableArgument, "table " + def.name + " has no fields", def.name);
  // Names are collected in lower case, so Name and NAME count as the same field and the second one
  // is refused.
  std::set<std::string> seen;
  int autoIncs = 0;
  for (const FieldDef& f : def.fields) {
    std::string label = def.name + "." + f.name;
    if (!isValidFieldName(f.name))
      throw Error(code::UnusableArgument, "\"" + f.name + "\" is not a valid field name", label);
    if (!seen.insert(toLowerAscii(f.name)).second)
      throw Error(code::ObjectExists, "field " + label + " is declared twice", label);
    bool isText = f.type == FieldType::Char || f.type == FieldType::CIChar;
    if (isText && f.length <= 0)
      throw Error(code::UnusableArgument, "field " + label + " needs a length", label);
    // A scale above zero must leave at least two places of the width free: Numeric(6, 4) passes
    // because 4 < 5, while Numeric(6, 5) is refused because 5 >= 5. With scale 0 any positive
    // width will do.
    if (f.type == FieldType::Numeric &&
        (f.length <= 0 || f.decimals < 0 || (f.decimals > 0 && f.decimals >= f.length - 1)))
      throw Error(code::UnusableArgument,
                  "field " + label + ": Numeric(" + std::to_string(f.length) + ", " +
                      std::to_string(f.decimals) + ") is not a valid width and scale",
                  label);
    // The counter rises only for AutoInc fields, since the type is tested first; the second one
    // found makes it 2 and is refused.
    if (f.type == FieldType::AutoInc && ++autoIncs > 1)
      throw Error(code::UnusableArgument, "table " + def.name + " has more than one AutoInc field",
                  label);
  }
}

// Makes the SQL table, its catalog record, the not-null triggers, both files and then the indexes,
// all inside one atomically() call. The order matters: createIndex() looks the table up through
// tableDef(), so the catalog record has to be there before the first index is made.
void Dictionary::createTable(const TableDef& def) {
  if (!isAdmin_) throw Error(code::AccessDenied, "only the administrator may create tables");
  checkDefinition(def);
  if (hasTable(def.name))
    throw Error(code::ObjectExists, "table " + def.name + " already exists", def.name);
  atomically("create table", [&] {
    exec(db_, createTableSql(def));
    insertTable(db_, def);
    // Not null is enforced by triggers, the same ones modifyFieldProperty() creates and drops
    // later when the setting of a field changes.
    for (const FieldDef& fd : def.fields)
      if (!fd.canBeNull)
        for (const std::string& sql : notNullTriggersSql(def.name, fd.name)) exec(db_, sql);
    // The .adt is written from a copy without indexes, because indexes are described in the .adi.
    // openTable() compares only the name and the fields of the .adt.
    TableDef bare = def;
    bare.indexes.clear();
    journal_.write(adtPath(def.name), adtContent(bare), inTransaction());
    // The .adi starts with an empty index list. Each createIndex() below writes it again with one
    // index more, so a table with two indexes has its .adi content produced three times.
    journal_.write(adiPath(def.name), adiContent(def.name, {}, currentCollationStamp()),
                   inTransaction());
    // Passing the table's own .adi name satisfies the file check in createIndex(), and the empty
    // condition and collation pass its two refusals.
    for (const IndexDef& i : def.indexes)
      createIndex(def.name, def.name + ".adi", i.tag, i.expression, "", i.options, 512, "");
  });
}

// Removes the SQL table, its catalog records and both files as one unit, after asking whether
// somebody else holds the table.
void Dictionary::deleteTable(const std::string& nameText) {
  if (!isAdmin_) throw Error(code::AccessDenied, "only the administrator may delete tables");
  TableDef def = tableDef(nameText);
  std::error_code ec;
  // Openers lock the .adt (see openTable()), so a lock held by another on that file means the
  // table is in use. Asking before the transaction leaves nothing to undo.
  if (platform::isFileLockedByOther(adtPath(def.name)))
    throw Error(code::TableInUse, "table " + def.name + " is open and cannot be deleted",
                def.name);
  atomically("delete table", [&] {
    // The registered steps run first, while the SQL table and its catalog records still exist, so
    // that a step can still read them.
    for (const TableRemovalStep& step : removalSteps_) step(db_, def.name);
    exec(db_, "DROP TABLE " + quoteName(def.name));
    forgetTable(db_, def.name);
    journal_.remove(adtPath(def.name));
    journal_.remove(adiPath(def.name));
  });
}

// Steps run in the order they were added, once for each table deleted, inside the transaction of
// deleteTable(). A step that throws therefore stops the deletion before the table is dropped.
void Dictionary::addTableRemovalStep(TableRemovalStep step) {
  removalSteps_.push_back(std::move(step));
}

// Writes the .adi from the indexes the catalog holds at this moment. A caller that changes the
// index records must do so before calling this, or the file will describe the old set.
void Dictionary::writeAdi(const std::string& table, const CollationStamp& stamp) {
  TableDef def = tableDef(table);
  journal_.write(adiPath(def.name), adiContent(def.name, def.indexes, stamp), inTransaction());
}

// Checks everything about the index before the transaction, then builds it in SQL, records it in
// the catalog and writes the .adi. It is called on its own or from inside createTable()'s own
// atomically() call.
void Dictionary::createIndex(const std::string& tableText, const std::string& indexFile,
                             const std::string& tagText, const std::string& expression,
                             const std::string& condition, int options, int pageSize,
                             const std::string& collation) {
  if (!isAdmin_) throw Error(code::AccessDenied, "only the administrator may create indexes");
  TableDef def = tableDef(tableText);
  // An empty file name means the table's own .adi, the only file accepted.
  std::string file(trimBlanks(indexFile));
  if (!file.empty() && !equalsIgnoreCase(file, def.name + ".adi"))
    throw Error(code::UnusableArgument,
                "indexes of table " + def.name + " live in " + def.name + ".adi, not in " + file,
                def.name);
  // Tags are kept in upper case without brackets, so [name] and NAME are the same tag, and they
  // must follow the rules for field names.
  std::string tag = toUpperAscii(stripBrackets(tagText));
  if (!isValidFieldName(tag))
    throw Error(code::UnusableArgument, "\"" + tagText + "\" is not a valid index tag", def.name);
  for (const IndexDef& i : def.indexes)
    if (equalsIgnoreCase(i.tag, tag))
      throw Error(code::ObjectExists, "table " + def.name + " already has index " + tag,
                  def.name);
  if (!trimBlanks(condition).empty())
    throw Error(code::Unsupported, "index " + tag + ": conditional indexes are not supported",
                def.name);
  if (!trimBlanks(collation).empty())
    throw Error(code::Unsupported,
                "index " + tag + ": indexes use the fields' collation; \"" + collation +
                    "\" cannot be chosen",
                def.name);
  std::vector<std::string> keys;
  TableDef probe = def;
  // Each key must name a field of the table. The field's own spelling is kept instead of the
  // caller's, so the expression that is stored matches the field list.
  for (const std::string& key : splitKeyExpression(expression)) {
    auto it = std::find_if(def.fields.begin(), def.fields.end(),
                           [&](const FieldDef& f) { return equalsIgnoreCase(f.name, key); });
    if (it == def.fields.end())
      throw Error(code::ObjectNotFound,
                  "index " + tag + ": table " + def.name + " has no field \"" + key + "\"",
                  def.name);
    keys.push_back(it->name);
  }
  IndexDef index{tag, "", options};
  // The expression is rebuilt from the found names with semicolons between them: the keys Name and
  // City give "Name;City".
  for (std::size_t i = 0; i < keys.size(); ++i) index.expression += (i ? ";" : "") + keys[i];
  atomically("create index", [&] {
    try {
      exec(db_, createIndexSql(def.name, index, keys));
    } catch (const Error& e) {
      // Only a key violation is reworded, as it means that existing records clash under a unique
      // index. Other errors go on unchanged.
      if (e.code() == code::KeyViolation)
        throw Error(code::KeyViolation,
                    "unique index " + tag + " of table " + def.name +
                        " cannot be built: some records have equal keys",
                    def.name);
      throw;
    }
    // The record goes in before writeAdi(), which reads the index list back from the catalog; the
    // other way round the new index would be missing from the file.
    insertIndex(db_, IndexRecord{def.name, tag, index.expression, options, pageSize});
    writeAdi(def.name);
  });
}

// Finds the property in a fixed list, checks the value by the kind of property, and stores it
// under the list's spelling whatever case the caller used.
void Dictionary::modifyTableProperty(const std::string& tableText, const std::string& nameText,
                                     const std::string& value, const std::string& validation,
                                     const std::string& failTable) {
  if (!isAdmin_)
    throw Error(code::AccessDenied, "only the administrator may change table properties");
  TableDef def = tableDef(tableText);
  std::string name(trimBlanks(nameText));
  static const std::vector<std::string> known = {
      "Table_Auto_Create",      "Table_Primary_Key",     "Table_Default_Index",
      "Table_Permission_Level", "Table_Memo_Block_Size", "Triggers_Disabled"};
  auto it = std::find_if(known.begin(), known.end(),
                         [&](const std::string& k) { return equalsIgnoreCase(k, name); });
  if (it == known.end())
    throw invalidProperty("table " + def.name + ": unknown or unsupported property \"" + name +
                          "\"");
  const std::string& canonical = *it;
  std::string stored(trimBlanks(value));
  // The parsed flag serves only as a check: what is stored is the caller's text with the blanks
  // trimmed, not a fixed True or False.
  if (canonical == "Table_Auto_Create" || canonical == "Triggers_Disabled") {
    bool b = false;
    if (!parseBool(stored, b))
      throw invalidProperty("table " + def.name + ": " + canonical + " takes True or False");
  } else if (canonical == "Table_Primary_Key" || canonical == "Table_Default_Index") {
    stored = toUpperAscii(stripBrackets(stored));
    // An empty value skips the index lookup and is stored as it is, leaving the property without
    // an index.
    if (!stored.empty()) {
      auto idx = std::find_if(def.indexes.begin(), def.indexes.end(),
                              [&](const IndexDef& i) { return equalsIgnoreCase(i.tag, stored); });
      if (idx == def.indexes.end())
        throw invalidProperty("table " + def.name + ": " + canonical + " names index " + stored +
                              ", which the table does not have");
      if (canonical == "Table_Primary_Key" && !idx->unique())
        throw invalidProperty("table " + def.name + ": primary key " + stored +
                              " must be a unique index");
    }
  } else {
    int n = 0;
    int lo = canonical == "Table_Permission_Level" ? 1 : 1;
    // Two properties reach this branch: the permission level takes 1 to 3, so 4 is refused, and
    // the memo block size takes 1 to 65535.
    int hi = canonical == "Table_Permission_Level" ? 3 : 65535;
    if (!parseInt(stored, n) || n < lo || n > hi)
      throw invalidProperty("table " + def.name + ": " + canonical + " takes a number from " +
                            std::to_string(lo) + " to " + std::to_string(hi));
  }
  // The empty second member marks a property of the table itself; modifyFieldProperty() puts the
  // field's name there.
  putTableProperty(db_, PropertyRecord{def.name, "", canonical, stored, validation, failTable});
  settleFiles();
}

// Reading needs no administrator, and the table is not looked up first as it is when a property is
// changed.
std::string Dictionary::tableProperty(const std::string& table, const std::string& name) {
  return store::tableProperty(db_, std::string(trimBlanks(table)), std::string(trimBlanks(name)));
}

// Field_Can_Be_Null is the only property accepted. Changing it touches the triggers, the field's
// catalog record, the property record and the .adt, which have to agree afterwards, so all of it
// runs in one atomically() call.
void Dictionary::modifyFieldProperty(const std::string& tableText, const std::string& fieldText,
                                     const std::string& nameText, const std::string& value,
                                     const std::string& validation,
                                     const std::string& failTable) {
  if (!isAdmin_)
    throw Error(code::AccessDenied, "only the administrator may change field properties");
  TableDef def = tableDef(tableText);
  std::string fieldName(trimBlanks(fieldText));
  auto field = std::find_if(def.fields.begin(), def.fields.end(),
                            [&](const FieldDef& f) { return equalsIgnoreCase(f.name, fieldName); });
  if (field == def.fields.end())
    throw Error(code::ObjectNotFound, "table " + def.name + " has no field \"" + fieldName + "\"",
                def.name);
  std::string label = def.name + "." + field->name;
  std::string name(trimBlanks(nameText));
  if (!equalsIgnoreCase(name, "Field_Can_Be_Null"))
    throw invalidProperty("field " + label + ": unknown or unsupported property \"" + name + "\"");
  bool canBeNull = true;
  if (!parseBool(value, canBeNull))
    throw invalidProperty("field " + label + ": Field_Can_Be_Null takes True or False");
  atomically("field property", [&] {
    // Triggers act only on later writes, so nulls already stored are counted first, and a single
    // one refuses the change.
    if (!canBeNull) {
      Statement nulls(db_, "SELECT count(*) FROM " + quoteName(def.name) + " WHERE " +
                               quoteName(field->name) + " IS NULL");
      nulls.step();
      if (nulls.columnInt(0) > 0)
        throw Error(code::NullNotAllowed,
                    "field " + label + " cannot be made not null: " +
                        std::to_string(nulls.columnInt(0)) + " records hold null there",
                    label);
      for (const std::string& sql : notNullTriggersSql(def.name, field->name)) exec(db_, sql);
    } else {
      for (const std::string& sql : dropNotNullTriggersSql(def.name, field->name)) exec(db_, sql);
    }
    setFieldCanBeNull(db_, def.name, field->name, canBeNull);
    putFieldProperty(db_, PropertyRecord{def.name, field->name, "Field_Can_Be_Null",
                                         canBeNull ? "True" : "False", validation, failTable});
    // The iterator points into def.fields, so this updates def itself. It must come before the
    // copy below, or the .adt would keep the old setting and openTable() would report that the
    // file and the dictionary disagree.
    field->canBeNull = canBeNull;
    TableDef bare = def;
    bare.indexes.clear();
    journal_.write(adtPath(def.name), adtContent(bare), inTransaction());
  });
}

}  // namespace engine::store
