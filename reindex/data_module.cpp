/*
 * Configures the connection, the table bound to it and the settings in one constructor.
 */
#include "reindex/data_module.h"

#include "engine/settings/settings.h"

namespace reindex {

// ConNew is declared before TabNew, so it is already constructed when its address is passed here.
TfData::TfData() : TabNew(&ConNew) {
  ConNew.AdsServerTypes = "stADS_LOCAL";
  ConNew.LoginPrompt = false;
  ConNew.Username = "AdsSys";
  ConNew.Password = engine::passwords().admin;
  TabNew.Exclusive = true;
  TabNew.SetIndexName("ADS_DEFAULT");
  TabNew.AdsTableOptions.AdsIndexPageSize = 512;
  TabNew.AdsTableOptions.AdsPreserveSpaces = true;
  AdsSet.AdsServerTypes = "stADS_LOCAL";
  AdsSet.SetDateFormat("dd.MM.ccyy");
}

}  // namespace reindex
