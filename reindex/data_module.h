// The reindex program's data module: the connection to one dictionary at a time and the
// table that each table of it is opened through, exclusively, to be reindexed.
#pragma once

#include "engine/components/ads_connection.h"
#include "engine/components/ads_settings.h"
#include "engine/components/ads_table.h"

namespace reindex {

class TfData {
 public:
  TfData();
  TfData(const TfData&) = delete;
  TfData& operator=(const TfData&) = delete;

  // Logged in as "AdsSys" with the configured administrator password; its ConnectPath is
  // set to one dictionary file at a time.
  TAdsConnection ConNew;
  // On ConNew, exclusive, the table's default index; its TableName is set per table.
  TAdsTable TabNew;
  TAdsSettings AdsSet;
};

}  // namespace reindex
