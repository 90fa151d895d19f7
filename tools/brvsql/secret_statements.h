// Which typed statements must stay out of the history file: those that can carry a password.
#pragma once

#include <string>
#include <string_view>

namespace brvsql {

// True when `text` (one or more statements, as typed) may hold a password: a token that names
// a password (the PASSWORD of CREATE DATABASE, a property such as 'ADMIN_PASSWORD', a variable
// @password) or one of the system procedures that take one (sp_CreateUser, sp_CreateLink,
// sp_ModifyDatabase, sp_ModifyUserProperty), in a name or in a string literal that may be run
// as SQL. Judged on the dialect's tokens, so that quotes and comments cannot hide a keyword;
// text that does not split into tokens counts as holding one, since its literals cannot be
// told apart from the rest.
bool mayCarryPassword(std::string_view text);

// `text` with the content of every string literal written '***' when it may carry a password,
// as it is otherwise: what a report may quote of a statement. Text that does not split into
// tokens keeps only what stands before its first quote.
std::string withPasswordsMasked(std::string_view text);

}  // namespace brvsql
