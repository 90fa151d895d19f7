/*
 * Puts a run state back to its starting values and holds the fixed table lists for organization
 * and year dictionaries. The lists and the shared state are function-local statics, built on the
 * first call and handed out by reference.
 */
#include "reindex/run_state.h"

namespace reindex {

void RunState::reset() {
  xRunning = false;
  xRei = xOpr = xNeuspesne = 0;
  xDatVer.clear();
  xComplet = false;
  xListBox = nullptr;
  xListIco.clear();
  xListRok.clear();
}

RunState& runState() {
  static RunState state;
  return state;
}

const std::vector<std::string>& organizationTables() {
  static const std::vector<std::string> tables = {"com_use", "cis_obd", "cis_vyz"};
  return tables;
}

const std::vector<std::string>& yearTables() {
  static const std::vector<std::string> tables = {
      "cis_poh", "cis_dod", "cis_odo", "cis_nor", "cis_kat", "cis_kav", "cis_rec",
      "cis_ree", "cis_ret", "cis_ale", "kar_evi", "kar_evs", "kar_poh", "pri_evi",
      "pri_poh", "jed_evi", "nor_evi", "nor_poh", "vyd_evi", "vyd_poh"};
  return tables;
}

}  // namespace reindex
