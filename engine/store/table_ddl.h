// The SQL that gives a dictionary table its shape in the store: the table with its column
// types and collations, one CHECK per table (_dd_fits over every field) that refuses values
// that do not fit or are not normalised, not-null triggers and indexes.
//
// Errors of the check and the triggers carry their engine code ("#7200#...") so that a
// failing statement reports the same error as the table component would.
#pragma once

#include <string>
#include <vector>

#include "engine/base/schema.h"

namespace engine::store {

// Letters, digits and "_", not starting with a digit, not the catalog's own "_dd_" prefix.
// Table names become file names, so nothing else is allowed in them.
bool isValidTableName(const std::string& name);
// Field and tag names are spliced into SQL only quoted, but still kept to plain names.
bool isValidFieldName(const std::string& name);

std::string createTableSql(const TableDef& def);
// SQL of `value` as `field` stores it: text right-trimmed, numbers rounded to the field's
// scale (statements that write fields wrap their values in it, engine/store/normalised_writes.h).
std::string normalisedValueSql(const FieldDef& field, const std::string& value);
std::vector<std::string> notNullTriggersSql(const std::string& table, const std::string& field);
std::vector<std::string> dropNotNullTriggersSql(const std::string& table,
                                                const std::string& field);
std::string indexSqlName(const std::string& table, const std::string& tag);
std::string createIndexSql(const std::string& table, const IndexDef& index,
                           const std::vector<std::string>& keyFields);

// The key fields of an index expression "Vek;Str" (blanks around names removed).
std::vector<std::string> splitKeyExpression(const std::string& expression);

}  // namespace engine::store
