// What a field accepts: the normalisation and checks every write goes through. Text loses its
// trailing blanks, a number is rounded half away from zero to its field's scale, and a value
// that does not fit is refused with an error naming table and field; nothing is cut silently.
//
// The same rules exist twice: here for writes through the table component, and as the row
// check and a normalising trigger in the store (table_ddl.cpp) for writes through SQL.
#pragma once

#include <string>

#include "engine/base/schema.h"
#include "engine/base/value.h"

namespace engine {

// x rounded half away from zero to `scale` decimals, taking x as the decimal number it is
// written as (2.675 -> 2.68, not the 2.67 its binary neighbour would give).
double roundHalfAwayFromZero(double x, int scale);

// The largest and smallest value a Numeric(width, scale) field holds; the width counts the
// digits, the decimal point and a minus sign.
double numericMax(int width, int scale);
double numericMin(int width, int scale);

// The value as the field stores it, or an engine::Error naming `table` and the field.
Value normalizeForField(const std::string& table, const FieldDef& field, const Value& v);
// The same for a value the caller gives away: text that fits keeps its buffer (a bulk load
// normalises every value of every row).
Value normalizeForField(const std::string& table, const FieldDef& field, Value&& v);

}  // namespace engine
