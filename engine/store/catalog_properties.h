// The dictionary properties (sp_ModifyDatabase) as the catalog keeps them. Names beginning
// with "_" are the engine's own (the catalog version) and never shown as properties.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::store {

// The stored value of a property, nullopt when it was never stored.
std::optional<std::string> storedProperty(sqlite3* db, const std::string& name);
void putProperty(sqlite3* db, const std::string& name, const std::string& value);
// The dictionary's properties (not the engine's own) with their values, in the order they
// were first stored.
std::vector<std::pair<std::string, std::string>> storedProperties(sqlite3* db);

}  // namespace engine::store
