// The statements that make the objects of a dictionary again, read from its catalog: run on a
// new dictionary they create the same tables (fields, defaults, indexes, table and field
// properties), routines, views, triggers (timing, event, options, priority, switched off or
// on), integrity rules, users, rights and links. Passwords are not kept by a dictionary: a
// user's or a link's password is a parameter (:AdminPassword for AdsSys, :PublicPassword for
// public, :Password_<user> for anyone else).
#pragma once

#include <sqlite3.h>

#include <string>

namespace brvsql {

// The statements of the object `name` (a table, "table.TAG" of an index, a routine, view,
// trigger, integrity rule, user or link), or of the whole dictionary when `name` is empty.
// Throws engine::Error 5004 when there is no object of that name.
// `db` is the dictionary's store, read through the store's catalog interface.
std::string schemaText(sqlite3* db, const std::string& name);

}  // namespace brvsql
