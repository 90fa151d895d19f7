// The SQL scripts of the three kinds of dictionary, one per query of the import program's data
// module, embedded at build time.
//
// The scripts take the administrator and "public" passwords as the parameters :AdminPassword
// and :PublicPassword; no script text holds a password.
#pragma once

#include <span>
#include <string_view>

namespace scripts {

// The script of a query ("qComCreate", "qComUpdate1", "qComUpdate2", "qIcoCreate",
// "qRokCreate", "qRokDefault", "qRokUpdate"), exactly as its file holds it (qComUpdate2 with
// the recipe catalogue in place of its marker line). Names are matched exactly.
// Throws std::out_of_range for any other name: a misspelt query name is a programming error
// that must not turn into an empty script that "runs" without doing anything.
std::string_view text(std::string_view queryName);

// The names of all embedded scripts, in the order above.
std::span<const std::string_view> names();

}  // namespace scripts
