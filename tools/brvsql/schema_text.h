// The statements that make the objects of a dictionary again, read from its catalog: run on a
// new dictionary they create the same tables (fields, defaults, indexes, table and field
// properties), routines, views, triggers (timing, event, options, priority, switched off or
// on), integrity rules, users, rights and links. Passwords are not kept by a dictionary: a
// user's or a link's password is a parameter (:AdminPassword for AdsSys, :PublicPassword for
// public, :Password_<user> for anyone else).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/value.h"

namespace brvsql {

// The rows of a catalog query; `:name` in it stands for `name`.
using CatalogQuery =
    std::function<std::vector<std::vector<engine::Value>>(const std::string& sql,
                                                          const std::string& name)>;

// The statements of the object `name` (a table, "table.TAG" of an index, a routine, view,
// trigger, integrity rule, user or link), or of the whole dictionary when `name` is empty.
// Throws engine::Error 5004 when there is no object of that name.
std::string schemaText(const CatalogQuery& query, const std::string& name);

}  // namespace brvsql
