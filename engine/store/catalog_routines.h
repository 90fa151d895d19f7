// The stored procedures and functions of a dictionary: their parameters (one "name<TAB>type"
// line each), return type and body as the dialect wrote them.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace engine::store {

inline constexpr const char* kProcedureKind = "procedure";
inline constexpr const char* kFunctionKind = "function";

struct RoutineRecord {
  std::string name;
  std::string kind;  // kProcedureKind or kFunctionKind
  std::string params;
  std::string returnType;
  std::string body;
};

// Adds a routine; KeyViolation when the name is taken.
void insertRoutine(sqlite3* db, const RoutineRecord& routine);
// The routine `name` of `kind` (of any kind when `kind` is empty); nullopt when there is none.
std::optional<RoutineRecord> findRoutine(sqlite3* db, const std::string& name,
                                         const std::string& kind = {});
// The names of the routines of `kind`, in name order.
std::vector<std::string> routineNames(sqlite3* db, const std::string& kind);

}  // namespace engine::store
