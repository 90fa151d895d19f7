// The client-library calls that copy whole tables in one call: the records of one open table
// appended to another open table, and one open table copied into a new free table file.
//
// They report as the client library does: 0 on success, otherwise the engine error code, with
// the message of the last failure of the calling thread kept for AdsGetLastError.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/cursor.h"

using UNSIGNED16 = std::uint16_t;
using UNSIGNED32 = std::uint32_t;

// The filter option the programs pass. The engine keeps no record filters, so every option
// copies every record that is not deleted.
inline constexpr UNSIGNED16 ADS_COPY_ALL_RECORDS = 1;

// Appends every record of `source` (from its first, in its current order) to `destination`.
// Fields are paired by name, without regard to case: destination fields the source lacks get
// their defaults, source fields the destination lacks are not copied, and tables without a
// field in common are refused. Values are normalised and checked as every write is.
// A dictionary destination is filled in one piece (engine/store/bulk_append.h): its indexes
// are built after the load, and a record it refuses (message: record number, source table,
// field) or a unique key the records repeat (7057) leaves it exactly as it was. Other
// destinations (free tables) take the records one by one (Cursor::appendAll); those appended
// before a refused one stay.
// Leaves the source positioned past its last record.
UNSIGNED32 AdsCopyTableContents(engine::Cursor* source, engine::Cursor* destination,
                                UNSIGNED16 filterOption);
// The same, telling `progress` every few thousand records how many have been appended
// (engine::CopyProgress). An exception thrown by `progress` ends the copy as a failure.
UNSIGNED32 AdsCopyTableContents(engine::Cursor* source, engine::Cursor* destination,
                                UNSIGNED16 filterOption, const engine::CopyProgress& progress);
// The same, summing the records as the destination stores them into `copied`
// (ads_content_check.h), so that AdsCompareCopiedContents checks the copy by reading only the
// destination.
using TableContentSum = engine::ContentSum;
UNSIGNED32 AdsCopyTableContents(engine::Cursor* source, engine::Cursor* destination,
                                UNSIGNED16 filterOption, const engine::CopyProgress& progress,
                                TableContentSum* copied);

// Creates the free table `fileName` (a path; ".dbf" added when it has no extension) with the
// structure of `source` and copies every record into it. Refuses a file that exists; a copy
// that fails half-way removes the table it created.
UNSIGNED32 AdsCopyTable(engine::Cursor* source, UNSIGNED16 filterOption, const char* fileName);

// The code and message of the last failed call above on this thread; returns the code.
UNSIGNED32 AdsGetLastError(UNSIGNED32* code, std::string* message);
