#include "engine/dbf/ntx_check.h"

#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include "engine/base/content_sum.h"

namespace engine::dbf {
namespace {

constexpr KeyCollation kPreference[] = {KeyCollation::Binary, KeyCollation::Slovak,
                                        KeyCollation::SlovakNoDigraphs};

std::string shown(std::string_view key, platform::CodePage cp) {
  return "\"" + platform::oemToUtf8(key, cp) + "\"";
}

}  // namespace

KeyOrderTracker::KeyOrderTracker(bool textKeys, platform::CodePage cp) : cp_(cp) {
  if (!textKeys) possible_[1] = possible_[2] = false;
}

void KeyOrderTracker::add(std::string_view key) {
  // Keys without letters (codes, dates, numbers) sort alike in every order.
  bool letterFree = true;
  for (unsigned char c : key)
    if (c >= 'A') {
      letterFree = false;
      break;
    }
  if (!first_) {
    const bool alike = previousLetterFree_ && letterFree;
    const int binary = compareKeys(previous_, key, KeyCollation::Binary, cp_);
    for (int i = 0; i < 3; ++i)
      if (possible_[i] &&
          (alike || i == 0 ? binary : compareKeys(previous_, key, kPreference[i], cp_)) > 0)
        possible_[i] = false;
  }
  first_ = false;
  previous_.assign(key);
  previousLetterFree_ = letterFree;
}

std::optional<KeyCollation> KeyOrderTracker::order() const {
  for (int i = 0; i < 3; ++i)
    if (possible_[i]) return kPreference[i];
  return std::nullopt;
}

namespace {

// Tables from this many records on are keyed on a helper thread (see checkIndex).
constexpr std::uint32_t kKeyedBesideTheWalk = 50000;

// A 64-bit hash of one index entry. Summing them gives a fingerprint of a multiset of
// entries that does not depend on the order they are visited in, so the tree (in key order)
// and the table (in record order) can each be read in their own order.
std::uint64_t entryHash(std::uint32_t recno, std::string_view key) {
  RowHash h;
  h.integer(recno);
  h.text(key);
  return h.digest();
}

// Finds the first entry whose key differs from its record's, to name it.
std::optional<std::string> firstMismatch(NtxFile& index, const KeyExpression& expression,
                                         DosTable& table) {
  const NtxHeader& h = index.header();
  const platform::CodePage cp = table.codePage();
  std::optional<std::string> problem;
  std::string raw;
  index.walk([&](std::string_view key, std::uint32_t recno) {
    if (problem) return;
    table.read(recno, raw);
    const std::string actual = expression.keyOf(raw, h.keySize, h.keyDecimals);
    if (actual != key)
      problem = "record " + std::to_string(recno) + " has the key " + shown(key, cp) +
                " in the index but " + shown(actual, cp) + " in the table";
  });
  return problem;
}

}  // namespace

IndexVerdict checkIndex(NtxFile& index, const KeyExpression& expression, DosTable& table) {
  IndexVerdict verdict;
  const NtxHeader& h = index.header();
  const platform::CodePage cp = table.codePage();
  if (expression.type() != 'N' && h.keySize != expression.naturalSize()) {
    verdict.problem = "its key size " + std::to_string(h.keySize) + " differs from the " +
                      std::to_string(expression.naturalSize()) + " bytes its expression gives";
    return verdict;
  }
  const std::uint32_t count = table.recordCount();
  // The table in record order (sequential reads): every record's current key, summed. A large
  // table's records are keyed on a helper thread through a handle of their own while this one
  // walks the tree, since the two passes read different files; a small one is keyed after.
  const auto recordsSum = [&expression, &h, count](DosTable& records) {
    std::uint64_t sum = 0;
    std::string raw, key;
    for (std::uint32_t r = 1; r <= count; ++r) {
      records.read(r, raw);
      expression.keyInto(raw, h.keySize, h.keyDecimals, key);
      sum += entryHash(r, key);
    }
    return sum;
  };
  std::future<std::uint64_t> besideTheWalk;
  if (count >= kKeyedBesideTheWalk && std::thread::hardware_concurrency() > 1) {
    besideTheWalk = std::async(std::launch::async, [&recordsSum, path = table.path(),
                                                    cp = table.codePage()] {
      DosTable records(path, false, cp);
      return recordsSum(records);
    });
  }
  std::vector<bool> seen(std::size_t{count} + 1, false);
  std::uint32_t keyed = 0;
  std::uint64_t treeSum = 0;
  KeyOrderTracker order(expression.type() == 'C', cp);
  // The tree in key order: structure, record numbers, order.
  try {
    index.walk([&](std::string_view key, std::uint32_t recno) {
      if (verdict.problem) return;
      if (recno < 1 || recno > count) {
        verdict.problem = "it points to record " + std::to_string(recno) + " of a table of " +
                          std::to_string(count);
        return;
      }
      if (seen[recno]) {
        verdict.problem = "record " + std::to_string(recno) + " is keyed twice";
        return;
      }
      seen[recno] = true;
      ++keyed;
      treeSum += entryHash(recno, key);
      order.add(key);
    });
  } catch (const NtxDamage& e) {
    verdict.problem = e.what();
    return verdict;
  }
  if (verdict.problem) return verdict;
  if (keyed < count) {
    std::string missing;
    int listed = 0;
    for (std::uint32_t r = 1; r <= count && listed < 5; ++r)
      if (!seen[r]) missing += (listed++ ? ", " : "") + std::to_string(r);
    verdict.problem = std::to_string(count - keyed) + " record(s) have no key (" + missing +
                      (count - keyed > 5 ? ", ..." : "") + ")";
    return verdict;
  }
  std::optional<std::uint64_t> tableSum;
  if (besideTheWalk.valid()) {
    try {
      tableSum = besideTheWalk.get();
    } catch (const std::exception&) {
      // The helper's own handle failed: the table's handle reads again and reports what it meets.
    }
  }
  if (!tableSum) tableSum = recordsSum(table);
  if (*tableSum != treeSum) {
    verdict.problem = firstMismatch(index, expression, table)
                          .value_or("its keys differ from the records' keys");
    return verdict;
  }
  if (auto o = order.order())
    verdict.collation = *o;
  else
    verdict.problem = "its keys are in no known order";
  return verdict;
}

KeyCollation rebuildCollationOf(const std::filesystem::path& ntx, char keyType,
                                platform::CodePage cp) {
  KeyOrderTracker order(keyType == 'C', cp);
  try {
    NtxFile index(ntx);
    index.walk([&](std::string_view key, std::uint32_t) { order.add(key); });
  } catch (const std::exception&) {
    // What could be read still tells the order; an unreadable file tells nothing.
  }
  return order.order().value_or(KeyCollation::Binary);
}

}  // namespace engine::dbf
