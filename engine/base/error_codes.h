// The engine's error codes: one list, one name and one value each. The list makes the
// constants (engine::code::Name) and the registry (engine::errorCodes()) alike, so a code
// cannot be named here and missing there. Every code has a row in docs/errors.md; the test
// error_registry holds the two to each other. Add a code as a line here and a row there.
//
// The codes the programs test are fixed: 5004 table not found, 5174 index must be rebuilt,
// 5175 index collation mismatch, 7008 file cannot be opened, 7057 key violation.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

// X(name, value, short text)
#define BRV_ERROR_CODES(X)                                                                       \
  X(TableNotFound, 5004, "table not found")                                                      \
  X(IndexMustBeRebuilt, 5174, "index must be rebuilt")                                           \
  X(IndexCollationMismatch, 5175, "index built under another collation")                         \
  X(FileCannotBeOpened, 7008, "file cannot be opened")                                           \
  X(KeyViolation, 7057, "key violation")                                                         \
  /* Values refused on write (the message names table and field). */                             \
  X(ValueTooLong, 7200, "text longer than its Char field")                                       \
  X(ValueOutOfRange, 7201, "number wider than its field or out of range")                        \
  X(NullNotAllowed, 7202, "null in a field that must not be empty")                              \
  X(WrongValueType, 7203, "value of the wrong kind for its field")                               \
  /* Logging in. */                                                                              \
  X(LoginFailed, 7210, "unknown user or wrong password")                                         \
  X(UserLocked, 7211, "user locked after too many failed logins")                                \
  X(LoginsDisabled, 7212, "the dictionary refuses logins for now")                               \
  X(AccessDenied, 7213, "only the administrator may do this")                                    \
  /* Table files and opening. */                                                                 \
  X(TableFilesDisagree, 7220, ".adt/.adi damaged or not matching the catalog")                   \
  X(TableInUse, 7221, "table in use")                                                            \
  X(TableNotOpen, 7222, "table not open")                                                        \
  X(CatalogDamaged, 7223, "a stored table name that is no plain file name")                      \
  /* Statements and transactions. */                                                             \
  X(SqlError, 7230, "failure reported by the store")                                             \
  X(TransactionError, 7231, "nested BEGIN, COMMIT without BEGIN")                                \
  X(NotConnected, 7232, "used before its connection is connected")                               \
  /* Dictionary objects. */                                                                      \
  X(DictionaryExists, 7240, "CREATE DATABASE over an existing file")                             \
  X(NotADictionary, 7241, "not a dictionary of this engine")                                     \
  X(ObjectExists, 7242, "an object of that name exists")                                         \
  X(ObjectNotFound, 7243, "field, index tag, user or routine missing")                           \
  X(InvalidProperty, 7244, "unknown property or a value it cannot take")                         \
  X(UnusableArgument, 7245, "a system procedure or definition given unusable arguments")         \
  X(Unsupported, 7246, "a form the engine deliberately does not offer")                          \
  X(CursorState, 7247, "table operation in the wrong state")                                     \
  /* Settings. */                                                                                \
  X(InsecureSettingsFile, 7250, "password file readable by others")                              \
  /* DOS tables and Clipper indexes. */                                                          \
  X(DosTableDamaged, 7401, ".dbf header or records contradict the file")                         \
  X(DosMemoDamaged, 7402, ".dbt memo pointer or text outside the file")                          \
  X(IndexExpressionUnsupported, 7403, ".ntx key outside the supported subset")                   \
  X(TextNotRepresentable, 7404, "text has a character the code page lacks")                      \
  X(InvalidTableDefinition, 7405, "fields a dBASE table cannot hold")                            \
  X(DosFileWriteFailed, 7406, "writing a .dbf, .dbt or .ntx failed")                             \
  /* Rights, links and integrity rules. */                                                       \
  X(RightMissing, 7501, "a user who is not the administrator lacks the right")                   \
  X(LinkUnusable, 7510, "link target unusable")                                                  \
  X(LinkLoginFailed, 7511, "the link's user or password does not fit its target")                \
  X(TooManyLinks, 7512, "more linked dictionaries in use than can be attached")                  \
  X(ParentMissing, 7520, "a child row without its parent")                                       \
  X(CascadeFailed, 7521, "a cascade of an integrity rule failed")                                \
  X(ChildrenExist, 7522, "restrict rule: the parent still has children")                         \
  /* Scalar functions and exact decimals, the same in SQL and in the runtime. */                 \
  X(ConversionFailed, 2201, "a value that is no date, number or type asked")                     \
  X(NumericOverflow, 2202, "a result wider than 38 digits or its type")                          \
  X(DivisionByZero, 2203, "division or remainder by zero")                                       \
  X(FunctionArgumentInvalid, 2204, "an argument outside what the function takes")                \
  X(UnknownFunction, 2205, "no built-in function of that name")                                  \
  X(FunctionArgumentCount, 2206, "a function called with too few or too many arguments")         \
  /* The dialect: parsing, parameters, variables and the procedural runtime. */                  \
  X(SyntaxError, 2101, "the script does not parse")                                              \
  X(ParameterMissing, 2102, "a :name of the script has no value")                                \
  X(UnknownVariable, 2103, "a variable used before it is declared")                              \
  X(UnknownProcedure, 2105, "EXECUTE PROCEDURE of a name nobody defines")                        \
  X(NotAllowedHere, 2106, "a statement not allowed where it stands")                             \
  X(NothingToRaise, 2107, "RAISE; outside CATCH ALL")                                            \
  X(NestingTooDeep, 2108, "routines, blocks or expressions nested too deep")                     \
  X(RoutineArgumentCount, 2109, "a routine called with too few or too many values")              \
  X(TextTooLong, 2110, "a text longer than the runtime holds")                                   \
  X(OutOfMemory, 2111, "out of memory while running a script")

namespace engine {

namespace code {
#define BRV_ERROR_CODE_CONSTANT(name, value, text) inline constexpr int name = value;
BRV_ERROR_CODES(BRV_ERROR_CODE_CONSTANT)
#undef BRV_ERROR_CODE_CONSTANT
}  // namespace code

struct ErrorCodeEntry {
  int code;
  std::string_view name;
  std::string_view text;
};

namespace error_codes_detail {
#define BRV_ERROR_CODE_ENTRY(name, value, text) ErrorCodeEntry{value, #name, text},
inline constexpr ErrorCodeEntry kEntries[] = {BRV_ERROR_CODES(BRV_ERROR_CODE_ENTRY)};
#undef BRV_ERROR_CODE_ENTRY

// A name can be listed once only (the constants would clash); a value twice would compile.
constexpr bool valuesAreUnique() {
  for (std::size_t i = 0; i < std::size(kEntries); ++i)
    for (std::size_t j = i + 1; j < std::size(kEntries); ++j)
      if (kEntries[i].code == kEntries[j].code) return false;
  return true;
}
static_assert(valuesAreUnique(), "two error codes in BRV_ERROR_CODES have the same value");
}  // namespace error_codes_detail

// Every error code of the engine, in the order of the list above.
constexpr std::span<const ErrorCodeEntry> errorCodes() { return error_codes_detail::kEntries; }

// The entry of `code`, or nullptr when the engine has no such code.
constexpr const ErrorCodeEntry* findErrorCode(int code) {
  for (const ErrorCodeEntry& e : error_codes_detail::kEntries)
    if (e.code == code) return &e;
  return nullptr;
}

}  // namespace engine
