// Registers the engine's scalar functions on a SQLite connection. Every connection that reads
// or writes a dictionary needs them: the dictionary's views, defaults and stored routines call
// them.
#pragma once

#include <sqlite3.h>

#include <string>

#include "engine/functions/environment.h"

namespace engine::functions {

// Registers every function of the library (library.h) under its name, and under its SQLite
// name where the dialect's name is a keyword of SQLite's grammar. Where SQLite has a function of
// the same name that behaves differently (LENGTH, ROUND, SUBSTR, UPPER, ...), the engine's
// replaces it on this connection. A failing function fails the statement with the engine's
// error code (sqlite3_extended_errcode) and message (sqlite3_errmsg). SUM, TOTAL and AVG
// become exact (exact_aggregates.h).
//
// `env` must outlive the connection. Throws engine::Error when SQLite refuses a registration.
void registerScalarFunctions(sqlite3* db, const FunctionEnvironment& env);

// SQLite's message about a call of one of these functions with a wrong number of arguments,
// in the dialect's words: the function as the dialect writes it (LEFT, not the name SQLite
// knows it by) and how many arguments it takes. Any other message is returned as it is.
std::string inDialectWords(const std::string& sqliteMessage);

}  // namespace engine::functions
