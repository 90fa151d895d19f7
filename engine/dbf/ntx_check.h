// Does an .ntx index still describe its table? The format records no record count, date or
// collation, so the only test is the records themselves: every record (deleted ones
// included, as Clipper keeps them keyed) appears exactly once with the key its current
// values give, the keys are in order, and the tree is sound.
//
// The order of text keys is told from the keys: an index is in byte order, or in one of the
// two Slovak orders (key_collation.h), whichever its keys do not contradict. When several
// fit, byte order is preferred (the keys cannot tell, and byte order is what a DOS program
// without a national sort module uses), then the Slovak order with digraphs.
#pragma once

#include <optional>
#include <string>

#include "engine/dbf/dos_table.h"
#include "engine/dbf/key_collation.h"
#include "engine/dbf/key_expression.h"
#include "engine/dbf/ntx_file.h"

namespace engine::dbf {

// Narrows down the orders a sequence of keys can be in.
class KeyOrderTracker {
 public:
  KeyOrderTracker(bool textKeys, platform::CodePage cp);
  // Feeds the next key in index order.
  void add(std::string_view key);
  // The preferred order the keys so far agree with; nullopt when they agree with none.
  std::optional<KeyCollation> order() const;

 private:
  bool possible_[3] = {true, true, true};  // Binary, Slovak, SlovakNoDigraphs
  platform::CodePage cp_;
  std::string previous_;
  bool previousLetterFree_ = true;
  bool first_ = true;
};

struct IndexVerdict {
  std::optional<std::string> problem;  // why the index must be rebuilt; empty when sound
  KeyCollation collation = KeyCollation::Binary;
};

IndexVerdict checkIndex(NtxFile& index, const KeyExpression& expression, DosTable& table);

// The order to rebuild an index in: the one its readable keys are in, else byte order.
KeyCollation rebuildCollationOf(const std::filesystem::path& ntx, char keyType,
                                platform::CodePage cp);

}  // namespace engine::dbf
