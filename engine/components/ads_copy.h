// The client-library calls that copy whole tables in one call: the records of one open table
// appended to another open table, and one open table copied into a new free table file.
//
// They report as the client library does: 0 on success, otherwise the engine error code, with
// the message of the last failure of the calling thread kept for AdsGetLastError.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cursor.h"

using UNSIGNED16 = std::uint16_t;
using UNSIGNED32 = std::uint32_t;

// The filter option the programs pass. The engine keeps no record filters, so every option
// copies every record that is not deleted.
inline constexpr UNSIGNED16 ADS_COPY_ALL_RECORDS = 1;

// Appends every record of `source` (from its first, in its current order) to `destination`.
// Fields are paired by name, without regard to case; destination fields the source lacks get
// their defaults. A record the destination refuses stops the copy with that error; the
// records appended before it stay (run it inside a transaction to make it all or nothing).
// Leaves the source positioned past its last record.
UNSIGNED32 AdsCopyTableContents(engine::Cursor* source, engine::Cursor* destination,
                                UNSIGNED16 filterOption);

// Creates the free table `fileName` (a path; ".dbf" added when it has no extension) with the
// structure of `source` and copies every record into it. Refuses a file that exists; a copy
// that fails half-way removes the table it created.
UNSIGNED32 AdsCopyTable(engine::Cursor* source, UNSIGNED16 filterOption, const char* fileName);

// The code and message of the last failed call above on this thread; returns the code.
UNSIGNED32 AdsGetLastError(UNSIGNED32* code, std::string* message);
