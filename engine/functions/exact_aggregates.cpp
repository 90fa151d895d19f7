#include "engine/functions/exact_aggregates.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "engine/base/error.h"
#include "engine/base/sqlite_value.h"
#include "engine/functions/decimal.h"
#include "engine/functions/scalar_value.h"

namespace engine::functions {

namespace {

enum class Kind { Sum, Total, Avg };

// Lives in SQLite's zeroed aggregate memory; `ready` tells a fresh block from a used one.
struct Accumulator {
  bool ready;
  bool beyondDecimal;          // a value or the sum no exact decimal holds: `approximate` rules
  std::int64_t count;          // values that are not null
  std::int64_t notIntegers;    // of them, those that were no integers (doubles, texts)
  double approximate;          // the floating-point sum, SQLite's way, for `beyondDecimal`
  DecimalSum exact;
};

Accumulator* accumulatorOf(sqlite3_context* ctx, bool create) {
  // SQLite's memory is aligned for 8 bytes, the 128-bit sum needs 16: the accumulator stands
  // at the first aligned place in it, the same place on every call.
  constexpr std::size_t kBytes = sizeof(Accumulator) + alignof(Accumulator);
  void* memory = sqlite3_aggregate_context(ctx, create ? static_cast<int>(kBytes) : 0);
  if (memory == nullptr) return nullptr;
  std::size_t room = kBytes;
  memory = std::align(alignof(Accumulator), sizeof(Accumulator), memory, room);
  auto* a = static_cast<Accumulator*>(memory);
  if (!a->ready) {
    a = new (memory) Accumulator{};
    a->ready = true;
  }
  return a;
}

// Adds (sign 1) or removes (sign -1, a window's row leaving the frame) one value.
void accumulate(sqlite3_context* ctx, sqlite3_value* v, int sign) {
  Accumulator* a = accumulatorOf(ctx, true);
  if (a == nullptr) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  // As SQLite's SUM: a text that reads as a number counts as that number, any other as 0.
  const int type = sqlite3_value_numeric_type(v);
  if (type == SQLITE_NULL) return;
  a->count += sign;
  if (type != SQLITE_INTEGER) a->notIntegers += sign;
  a->approximate += sign * sqlite3_value_double(v);
  if (a->beyondDecimal) return;
  try {
    const Decimal value = type == SQLITE_INTEGER ? Decimal(sqlite3_value_int64(v))
                                                 : Decimal::fromDouble(sqlite3_value_double(v));
    a->exact.add(sign > 0 ? value : -value);
  } catch (const Error&) {
    a->beyondDecimal = true;  // infinite, or more than 38 digits before the point
  }
}

void step(sqlite3_context* ctx, int, sqlite3_value** argv) { accumulate(ctx, argv[0], 1); }
void inverse(sqlite3_context* ctx, int, sqlite3_value** argv) { accumulate(ctx, argv[0], -1); }

double averageOf(const Decimal& total, std::int64_t count) {
  // Enough decimals that the quotient carries more digits than a double keeps.
  const int room = Decimal::MaxDigits - std::max(total.wholeDigits(), 1);
  const int scale = std::min(room, std::max(total.scale() + 20, 18));
  return (total.withScale(std::max(scale, total.scale())) / Decimal(count)).toDouble();
}

void result(sqlite3_context* ctx, Kind kind) {
  const Accumulator* a = accumulatorOf(ctx, false);
  const std::int64_t count = a != nullptr ? a->count : 0;
  if (count == 0) {
    if (kind == Kind::Total) {
      sqlite3_result_double(ctx, 0.0);
    } else {
      sqlite3_result_null(ctx);
    }
    return;
  }
  if (a->beyondDecimal) {
    const double sum = a->approximate;
    sqlite3_result_double(ctx, kind == Kind::Avg ? sum / static_cast<double>(count) : sum);
    return;
  }
  const Decimal& total = a->exact.total();
  switch (kind) {
    case Kind::Total: sqlite3_result_double(ctx, total.toDouble()); return;
    case Kind::Avg: sqlite3_result_double(ctx, averageOf(total, count)); return;
    case Kind::Sum:
      if (a->notIntegers == 0) {
        if (std::optional<std::int64_t> whole = total.toInt64()) {
          sqlite3_result_int64(ctx, *whole);
        } else {
          sqlite3_result_error(ctx, "integer overflow", -1);
        }
        return;
      }
      sqlite::setResult(ctx, toValue(total));
      return;
  }
}

template <Kind kind>
void value(sqlite3_context* ctx) {
  try {
    result(ctx, kind);
  } catch (const Error& e) {
    sqlite3_result_error(ctx, e.what(), -1);
    sqlite3_result_error_code(ctx, e.code());
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

void registerOne(sqlite3* db, const char* name, void (*valueOf)(sqlite3_context*)) {
  const int rc = sqlite3_create_window_function(
      db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, step, valueOf,
      valueOf, inverse, nullptr);
  if (rc != SQLITE_OK) {
    throw Error(engine::code::SqlError,
                std::string("the aggregate ") + name + " cannot be registered: " + sqlite3_errmsg(db),
                name);
  }
}

}  // namespace

void registerExactAggregates(sqlite3* db) {
  registerOne(db, "sum", value<Kind::Sum>);
  registerOne(db, "total", value<Kind::Total>);
  registerOne(db, "avg", value<Kind::Avg>);
}

}  // namespace engine::functions
