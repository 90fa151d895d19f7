// Enumerations and small settings shared by the table, query and connection components.
#pragma once


enum TAdsTableTypes { ttAdsADT, ttAdsNTX, ttAdsCDX, ttAdsVFP };

enum TAdsCharTypes { ANSI, OEM };

// What opening a table does when its indexes were built under another collation.
enum TAdsIndexCollationMismatchOption { icmError, icmReindex };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

struct TAdsTableOptions {
  TAdsCharTypes AdsCharType = ANSI;
  int AdsIndexPageSize = 512;
  bool AdsPreserveSpaces = false;
};
