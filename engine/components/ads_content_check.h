// Whether a table copy carried the content over: the source's records, each value converted
// to its destination field as a copy stores it, against the destination's rows.
//
// Equal record counts do not show that the rows are the ones copied (a value stored in
// another field, a record lost and another doubled, a default where a value belonged). Both
// sides are summarised by an order-independent checksum: the sum of a 64-bit hash of each row
// over the fields the copy fills (destination fields with a source field of the same name).
// The sums are equal exactly when both sides hold the same rows, as a multiset, with
// overwhelming probability. Memory does not grow with the tables.
#pragma once

#include <cstdint>

#include "engine/base/cursor.h"
#include "engine/components/ads_copy.h"

struct TableContentComparison {
  TableContentSum source;       // the source's records as the destination would store them
  TableContentSum destination;  // the destination's rows
  bool equal() const { return source == destination; }
};

// Compares as above; reports as the copy calls do (0, or the engine error code with the
// message kept for AdsGetLastError). A source value the destination field cannot hold is an
// error, as it is for the copy.
UNSIGNED32 AdsCompareTableContents(engine::Cursor* source, engine::Cursor* destination,
                                   TableContentComparison* result);
// The same after a copy that summed what it stored (AdsCopyTableContents with `copied`): the
// source side is that sum, and only the destination is read, in any order. Rows changed, lost
// or doubled after the copy make the sums differ as above.
UNSIGNED32 AdsCompareCopiedContents(const TableContentSum& copied, engine::Cursor* source,
                                    engine::Cursor* destination, TableContentComparison* result);
