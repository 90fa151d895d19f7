/*
 * Turns the stored text of a routine into a ready-to-run form and keeps it under the routine's
 * name. A lookup hashes and compares names without regard to case, then checks the whole
 * definition against the kept one, so a changed definition is noticed without anyone clearing the
 * entry. On a mismatch the body and types are parsed afresh, and the result replaces the entry
 * only once everything has parsed.
 */
#include "engine/script/compiled_routines.h"

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/script/lexer.h"
#include "engine/script/parser.h"
#include "engine/script/script_error.h"
#include "engine/script/types.h"

namespace engine::script {

namespace {

FieldDef typeFromText(const std::string& text) {
  std::vector<Token> tokens = tokenize(text);
  std::size_t pos = 0;
  std::optional<FieldDef> type = readType(tokens, pos);
  // Tokens left after the type are refused too, so a valid type followed by a stray word fails.
  if (!type || tokens[pos].kind != TokenKind::End) {
    throw engine::Error(code::SyntaxError, "unknown type '" + text + "'");
  }
  return *type;
}

bool sameParams(const std::vector<RoutineParam>& a, const std::vector<RoutineParam>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Names compare with their case: a change of spelling alone recompiles, as the labels and
    // input columns keep the spelling.
    if (a[i].name != b[i].name || a[i].type != b[i].type) return false;
  }
  return true;
}

}  // namespace

std::size_t CompiledRoutines::NameHash::operator()(std::string_view name) const {
  std::size_t h = 14695981039346656037ull;  // FNV-1a over the lower-case letters
  for (char c : name) {
    // Must fold case as NameEqual does, or equal names would get different hashes: 'A' (65)
    // becomes 'a' (97).
    h ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    h *= 1099511628211ull;
  }
  return h;
}

bool CompiledRoutines::NameEqual::operator()(std::string_view a, std::string_view b) const {
  return engine::equalsIgnoreCase(a, b);
}

std::shared_ptr<const CompiledRoutine> CompiledRoutines::get(
    const std::string& name, const std::string& body, const std::vector<RoutineParam>& params,
    const std::string& returnType) {
  auto it = byName_.find(std::string_view(name));
  if (it != byName_.end() && it->second->body == body && it->second->returnType == returnType &&
      sameParams(it->second->declared, params)) {
    return it->second;
  }
  auto routine = std::make_shared<CompiledRoutine>();
  try {
    routine->statements = parseRoutineBody(body);
    for (const RoutineParam& p : params) routine->paramTypes.push_back(typeFromText(p.type));
    if (!returnType.empty()) routine->resultType = typeFromText(returnType);
  } catch (const engine::Error& e) {
    throw engine::Error(e.code(), name + ": " + e.what(), name);
  }
  routine->body = body;
  routine->declared = params;
  routine->returnType = returnType;
  for (const RoutineParam& p : params) {
    routine->variableNames.push_back(engine::toLowerAscii(p.name));
    routine->paramLabels.push_back(name + " parameter " + p.name);
    routine->inputColumns.push_back(p.name);
  }
  routine->resultLabel = name + " result";
  // A plain text search, so a mention in a string or comment counts as well; the lower-case copy
  // is made only when the first search fails.
  routine->readsInput = body.find("__input") != std::string::npos ||
                        engine::toLowerAscii(body).find("__input") != std::string::npos;
  // Callers still holding the replaced routine keep it alive through their shared_ptr.
  byName_.insert_or_assign(name, routine);
  return routine;
}

}  // namespace engine::script
