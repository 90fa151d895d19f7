// The export's organizations catalogue k___corg, opened and changed by a test before a run.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/components/ads_table.h"
#include "import/tests/import_layout.h"

namespace brvimp::test_support {

// Opens the catalogue of `layout`'s export into `t`, as the DOS module's table it is.
inline void openCatalogue(TAdsTable& t, const ImportLayout& layout) {
  t.TableType = ttAdsNTX;
  t.AdsTableOptions.AdsCharType = OEM;
  t.DatabaseName = layout.exportDir().string();
  t.TableName = "k___corg.dbf";
  t.Open();
}

// Keeps only the catalogue rows whose record number is in `keep` (1-based), and lets `edit`
// change each row kept (it edits and posts the row itself).
inline void editCatalogue(const ImportLayout& layout, const std::vector<int>& keep,
                          const std::function<void(TAdsTable&)>& edit = {}) {
  TAdsTable t;
  openCatalogue(t, layout);
  int recno = 0;
  for (t.First(); !t.Eof();) {
    ++recno;
    if (std::find(keep.begin(), keep.end(), recno) == keep.end()) {
      t.Delete();
      continue;
    }
    if (edit) edit(t);
    t.Next();
  }
  t.Close();
}

}  // namespace brvimp::test_support
