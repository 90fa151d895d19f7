/*
 * Lists, in source order, the source fields whose name has no index in the destination; an empty
 * list means none is dropped.
 */
#include "import/field_pairing.h"

namespace brvimp {

std::vector<std::string> droppedSourceFields(const engine::Cursor& source,
                                             const engine::Cursor& destination) {
  std::vector<std::string> dropped;
  for (const engine::FieldDef& field : source.fields())
    if (destination.fieldIndex(field.name) < 0) dropped.push_back(field.name);
  return dropped;
}

}  // namespace brvimp
