// The native side of bench_stock: the stock bookkeeping the year dictionary does in its insert
// triggers and sp_KarEvs_Change, written as plain SQLite triggers on a plain SQLite file with
// the same tables, indexes and views, and fed the same lines. It is the bare store the
// dialect's bookkeeping is measured against.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/bench_common/bench_run.h"

namespace bench::stock {

using BalanceRows = std::vector<std::vector<std::string>>;

struct NativeRun {
  Times seconds;
  BalanceRows balances;  // kar_evs, kBalanceColumns in key order, values as valueText
};

// Creates `file` afresh with the year `rok` in cis_rok and inserts `lines` lines (half
// receipts, then half issues) in one transaction, each booked by the native triggers.
NativeRun runNative(const std::filesystem::path& file, int lines, const std::string& rok);

}  // namespace bench::stock
