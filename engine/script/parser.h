// Reads scripts of the dialect into statement trees. Statements end with ";"; IF, WHILE, TRY
// and the BEGIN ... END bodies of routines nest, so a ";" inside them does not end the outer
// statement. Errors name the line, the column and the token where the text went wrong.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/script/ast.h"

namespace engine::script {

// A whole script.
Block parseScript(std::string_view text);

// The text of each top-level statement of a script, comments between them left out. A
// statement that holds others (TRY, IF, a CREATE PROCEDURE) is one piece.
std::vector<std::string> splitStatements(std::string_view text);

// The body of a stored routine or trigger: BEGIN ... END as the catalog keeps it.
Block parseRoutineBody(std::string_view body);

}  // namespace engine::script
