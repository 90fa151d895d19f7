/*
 * Reads, checks, navigates and writes Clipper .ntx files as B-trees of fixed-size pages. Opening
 * an index parses its header, and the sizes found there bound what page() later accepts from a
 * tree page. Both walk() and the cursor get their pages through page(), so a damaged page surfaces
 * as NtxDamage from the call that loads it. build() needs no open file: it turns sorted entries
 * into the bytes of a whole index, leaves first and header last.
 */
#include "engine/dbf/ntx_file.h"

#include <cstring>

namespace engine::dbf {
namespace {

constexpr int kPage = NtxHeader::kPageSize;
// The key expression fills bytes 22 to 277 of the header page (22 + 256 = 278), so the unique flag
// follows it directly.
constexpr int kExpressionOffset = 22;
constexpr int kExpressionSize = 256;
constexpr int kUniqueOffset = 278;
constexpr int kDescendOffset = 280;
constexpr int kForOffset = 282;
constexpr std::uint16_t kSignatureClassic = 0x0003;
constexpr std::uint16_t kSignature = 0x0006;

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened before its shift, as 0x80 or more shifted by 24 would not fit a signed
// int. The bytes 00 04 00 00 give 1024.
std::uint32_t u32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}
void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Stops at the first NUL or after max bytes, so a field filled to its end without a NUL is not
// read past.
std::string cString(const unsigned char* p, std::size_t max) {
  const char* c = reinterpret_cast<const char*>(p);
  return std::string(c, strnlen(c, max));
}

}  // namespace

// A key costs its own bytes, 8 for child pointer and record number, and 2 for its slot; room for
// one more item is kept for the right-most child. Key size 8 gives 1022 / 18 = 56, less 1 is 55,
// made even as 54, with 27 as the half page.
NtxHeader NtxHeader::forKey(const std::string& expression, int keySize, int keyDecimals) {
  NtxHeader h;
  h.expression = expression;
  h.keySize = static_cast<std::uint16_t>(keySize);
  h.keyDecimals = static_cast<std::uint16_t>(keyDecimals);
  h.itemSize = static_cast<std::uint16_t>(keySize + 8);
  int maxKeys = (kPage - 2) / (keySize + 10) - 1;
  if (maxKeys % 2 == 1 && maxKeys > 2) --maxKeys;
  h.maxKeys = static_cast<std::uint16_t>(maxKeys);
  h.halfPage = static_cast<std::uint16_t>(maxKeys / 2);
  return h;
}

// Skips the constructor's checks, so a file cut off inside the header can still give its
// expression. A file that cannot be opened gives nullopt as well.
std::optional<std::string> NtxFile::recoverExpression(const std::filesystem::path& path) {
  try {
    RandomFile file(path, RandomFile::Access::Read);
    unsigned char h[kExpressionOffset + kExpressionSize];
    const std::size_t got = file.readAt(0, h, sizeof h);
    if (got <= static_cast<std::size_t>(kExpressionOffset)) return std::nullopt;
    // A file of 40 bytes leaves 18 for the expression: 10 characters and a NUL are accepted, while
    // 18 characters without a NUL may have been cut and are refused.
    const std::size_t room = got - kExpressionOffset;
    const std::string expression = cString(h + kExpressionOffset, room);
    // Only an expression whose end mark is there is known to be complete.
    if (expression.empty() || expression.size() == room) return std::nullopt;
    return expression;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

NtxFile::NtxFile(const std::filesystem::path& path) : file_(path, RandomFile::Access::Read) {
  readHeader();
}

void NtxFile::readHeader() {
  unsigned char h[kPage];
  if (file_.readAt(0, h, kPage) != static_cast<std::size_t>(kPage))
    throw NtxDamage("the file of " + std::to_string(file_.size()) +
                    " bytes is shorter than an index header");
  header_.signature = u16(h);
  header_.version = u16(h + 2);
  header_.root = u32(h + 4);
  header_.freePage = u32(h + 8);
  header_.itemSize = u16(h + 12);
  header_.keySize = u16(h + 14);
  header_.keyDecimals = u16(h + 16);
  header_.maxKeys = u16(h + 18);
  header_.halfPage = u16(h + 20);
  header_.expression = cString(h + kExpressionOffset, kExpressionSize);
  header_.unique = h[kUniqueOffset] != 0;
  header_.descend = h[kDescendOffset] != 0;
  header_.forExpression = cString(h + kForOffset, kExpressionSize);
  if (header_.signature != kSignature && header_.signature != kSignatureClassic)
    throw NtxDamage("signature " + std::to_string(header_.signature) + " is not an .ntx index");
  // page() relies on this when it takes keySize bytes from offset 8 of an item.
  if (header_.keySize < 1 || header_.itemSize != header_.keySize + 8)
    throw NtxDamage("key size " + std::to_string(header_.keySize) + " and item size " +
                    std::to_string(header_.itemSize) + " disagree");
  // The limit is what forKey() computes before rounding to even, so an odd count is accepted too.
  const int fit = (kPage - 2) / (header_.keySize + 10) - 1;
  if (header_.maxKeys < 2 || header_.maxKeys > fit)
    throw NtxDamage(std::to_string(header_.maxKeys) + " keys per page do not fit a page");
  if (header_.expression.empty()) throw NtxDamage("the header holds no key expression");
}

const NtxFile::Page& NtxFile::page(std::uint32_t offset) {
  if (auto it = pages_.find(offset); it != pages_.end()) return it->second;
  // A bounded cache keeps memory independent of the index's size; callers hold a page only
  // until their next call.
  if (pages_.size() >= kCachedPages) pages_.clear();
  // Offsets below 1024 would hit the header page. The sum is taken in 64 bits so that an offset
  // near the 32-bit limit cannot wrap around.
  if (offset < static_cast<std::uint32_t>(kPage) || offset % kPage != 0 ||
      std::uint64_t{offset} + kPage > file_.size())
    throw NtxDamage("page offset " + std::to_string(offset) + " lies outside the file of " +
                    std::to_string(file_.size()) + " bytes");
  unsigned char raw[kPage];
  if (file_.readAt(offset, raw, kPage) != static_cast<std::size_t>(kPage))
    throw NtxDamage("page at " + std::to_string(offset) + " cannot be read");
  Page p;
  p.count = u16(raw);
  if (p.count > header_.maxKeys)
    throw NtxDamage("page at " + std::to_string(offset) + " holds " + std::to_string(p.count) +
                    " keys, more than " + std::to_string(header_.maxKeys));
  // Items may not overlap the count and the slot table: 3 keys have 4 slots, so items start at
  // byte 10 or later. The last slot needs room only for its child pointer, hence 4 bytes below.
  const int firstItem = 2 + 2 * (p.count + 1);
  for (int i = 0; i <= p.count; ++i) {
    const int at = u16(raw + 2 + 2 * i);
    const int need = i < p.count ? header_.itemSize : 4;
    if (at < firstItem || at + need > kPage)
      throw NtxDamage("slot " + std::to_string(i) + " of page at " + std::to_string(offset) +
                      " points outside the page");
    p.child.push_back(u32(raw + at));
    if (i < p.count) {
      p.recno.push_back(u32(raw + at + 4));
      p.key.emplace_back(reinterpret_cast<const char*>(raw + at + 8), header_.keySize);
    }
  }
  // Every child pointer of a page is set (inner page) or none is (leaf).
  bool anyChild = false, allChildren = true;
  for (auto c : p.child) {
    anyChild = anyChild || c != 0;
    allChildren = allChildren && c != 0;
  }
  // This rule lets walk() and the cursor recognise a leaf by child[0] == 0 alone.
  if (anyChild && !allChildren)
    throw NtxDamage("page at " + std::to_string(offset) + " mixes leaf and inner slots");
  return pages_.emplace(offset, std::move(p)).first->second;
}

// The order comes from the shape of the tree. Keys are not compared here, so a visitor that
// depends on sorted keys has to check them itself.
void NtxFile::walk(const std::function<void(std::string_view, std::uint32_t)>& visit) {
  std::vector<bool> seen(file_.size() / kPage + 1, false);  // by page number
  int leafDepth = -1;
  // Recursion depth is the tree's depth: no page is entered twice.
  std::function<void(std::uint32_t, int)> walkPage = [&](std::uint32_t offset, int depth) {
    const Page p = page(offset);  // a copy: walking the children may evict it from the cache
    // page() has already refused offsets outside the file, so the index into seen is in range.
    // This test also ends a loop of child pointers.
    if (seen[offset / kPage])
      throw NtxDamage("page at " + std::to_string(offset) + " is reached twice");
    seen[offset / kPage] = true;
    const bool leaf = p.child[0] == 0;
    if (leaf) {
      if (leafDepth >= 0 && leafDepth != depth)
        throw NtxDamage("leaf pages lie at different depths");
      leafDepth = depth;
    } else if (p.count == 0) {
      throw NtxDamage("inner page at " + std::to_string(offset) + " holds no keys");
    }
    for (int i = 0; i <= p.count; ++i) {
      if (!leaf) walkPage(p.child[i], depth + 1);
      if (i < p.count) visit(p.key[i], p.recno[i]);
    }
  };
  walkPage(header_.root, 0);
}

// Goes to the smallest entry below a page, stacking the path. In an inner frame, slot names the
// child being visited and also the key that follows that child.
void NtxFile::Cursor::descendLeft(std::uint32_t offset) {
  for (;;) {
    const Page& p = file_->page(offset);
    stack_.push_back({offset, 0});
    if (p.child[0] == 0) {
      if (p.count == 0) ascendForward();  // an empty leaf (or the empty tree)
      return;
    }
    offset = p.child[0];
  }
}

// An inner frame starts at slot count, the right-most child, which has no key after it. An empty
// leaf gets slot -1 until ascendBackward() removes it.
void NtxFile::Cursor::descendRight(std::uint32_t offset) {
  for (;;) {
    const Page& p = file_->page(offset);
    if (p.child[0] == 0) {
      stack_.push_back({offset, p.count - 1});
      if (p.count == 0) ascendBackward();
      return;
    }
    stack_.push_back({offset, p.count});
    offset = p.child[p.count];
  }
}

void NtxFile::Cursor::first() {
  stack_.clear();
  descendLeft(file_->header_.root);
}

void NtxFile::Cursor::last() {
  stack_.clear();
  descendRight(file_->header_.root);
}

// After an inner key comes the left-most entry of the child to its right. After a leaf's last key
// comes an ancestor's key.
void NtxFile::Cursor::next() {
  if (stack_.empty()) return;
  Frame& top = stack_.back();
  const Page& p = file_->page(top.page);
  if (p.child[0] != 0) {
    ++top.slot;
    descendLeft(p.child[top.slot]);
    return;
  }
  if (top.slot + 1 < p.count) {
    ++top.slot;
    return;
  }
  ascendForward();
}

// An ancestor whose slot equals its count has finished its right-most child and is popped too.
// Popping the root empties the stack, which makes the cursor invalid.
void NtxFile::Cursor::ascendForward() {
  stack_.pop_back();
  while (!stack_.empty()) {
    const Frame& f = stack_.back();
    if (f.slot < file_->page(f.page).count) return;  // the key after the child just finished
    stack_.pop_back();
  }
}

// The key before child i is key i - 1, so the slot steps back by one. At slot 0 nothing lies to
// the left and the climb goes on.
void NtxFile::Cursor::ascendBackward() {
  stack_.pop_back();
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (f.slot > 0) {
      --f.slot;
      return;
    }
    stack_.pop_back();
  }
}

void NtxFile::Cursor::prior() {
  if (stack_.empty()) return;
  Frame& top = stack_.back();
  const Page& p = file_->page(top.page);
  if (p.child[0] != 0) {
    // The entry before inner key i is the right-most one of child i, so unlike in next() the slot
    // stays as it is.
    descendRight(p.child[top.slot]);
    return;
  }
  if (top.slot > 0) {
    --top.slot;
    return;
  }
  ascendBackward();
}

// Each level stops at its first key not less than the search and enters the child before it, where
// equal keys may also lie. If the leaf has no such key, the nearest ancestor with a key at its
// slot gives the answer. With 10 and 20 in the root, a search for 15 stacks slot 1; if child 1
// holds only 12, the result is the root's 20.
bool NtxFile::Cursor::seek(
    std::string_view search,
    const std::function<int(std::string_view, std::string_view)>& compare) {
  stack_.clear();
  std::uint32_t offset = file_->header_.root;
  for (;;) {
    const Page& p = file_->page(offset);
    int i = 0;
    while (i < p.count && compare(p.key[i], search) < 0) ++i;
    stack_.push_back({offset, i});
    if (p.child[0] == 0) break;
    offset = p.child[i];
  }
  while (!stack_.empty()) {
    const Frame& f = stack_.back();
    if (f.slot < file_->page(f.page).count) return true;
    stack_.pop_back();
  }
  return false;
}

// Needs valid(), as an empty stack has no top. The view points into the page cache, so copy the
// key to keep it across further page loads.
std::string_view NtxFile::Cursor::key() const {
  const Frame& f = stack_.back();
  return file_->page(f.page).key[f.slot];
}

std::uint32_t NtxFile::Cursor::recno() const {
  const Frame& f = stack_.back();
  return file_->page(f.page).recno[f.slot];
}

// The entries must be sorted, and each key must hold at least keySize bytes, because that many are
// copied.
std::string NtxFile::build(NtxHeader header, const std::vector<NtxEntry>& sorted) {
  // Reserves the header page so that the first tree page lands at 1024. It is filled in last, when
  // the root is known.
  std::string out(kPage, '\0');
  const int maxKeys = header.maxKeys;
  const int itemSize = header.itemSize;
  const int firstItem = 2 + 2 * (maxKeys + 1);

  auto writePage = [&](const std::vector<const NtxEntry*>& keys,
                       const std::vector<std::uint32_t>& children) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    std::string page(kPage, '\0');
    put16(page, 0, static_cast<std::uint16_t>(keys.size()));
    // All slots are set, also those beyond the key count. With 50 keys of 10 bytes, items start at
    // 2 + 2 * 51 = 104 and slot 1 points to 122.
    for (int i = 0; i <= maxKeys; ++i)
      put16(page, 2 + 2 * i, static_cast<std::uint16_t>(firstItem + i * itemSize));
    for (std::size_t i = 0; i <= keys.size(); ++i) {
      const std::size_t at = firstItem + i * itemSize;
      put32(page, at, children.empty() ? 0 : children[i]);
      if (i < keys.size()) {
        put32(page, at + 4, keys[i]->recno);
        std::memcpy(page.data() + at + 8, keys[i]->key.data(), header.keySize);
      }
    }
    out += page;
    return offset;
  };

  // One level at a time: split the level's keys over as few pages as hold them, evenly, the
  // keys between pages moving up as the next level's keys.
  std::vector<const NtxEntry*> level;
  for (const auto& e : sorted) level.push_back(&e);
  std::vector<std::uint32_t> children;  // empty at the leaf level
  for (;;) {
    const std::size_t n = level.size();
    // A level that fits one page becomes the root, so an empty input still gives one empty leaf.
    if (n <= static_cast<std::size_t>(maxKeys)) {
      header.root = writePage(level, children);
      break;
    }
    // This is (n + 1) / (maxKeys + 1) rounded up, since a key moves up between each two pages. For
    // 10 keys at 4 per page it gives 3 pages: 2 keys move up and 8 stay, split 3, 3 and 2.
    const std::size_t pages = (n + 1 + maxKeys) / (maxKeys + 1);
    const std::size_t inPages = n - (pages - 1);
    std::vector<const NtxEntry*> upper;
    std::vector<std::uint32_t> upperChildren;
    std::size_t next = 0;
    for (std::size_t p = 0; p < pages; ++p) {
      const std::size_t count = inPages / pages + (p < inPages % pages ? 1 : 0);
      std::vector<const NtxEntry*> keys(level.begin() + next, level.begin() + next + count);
      std::vector<std::uint32_t> kids;
      // A page of 3 keys takes children 0 to 3. Stepping over the key moved up then puts next at
      // 4, the first child of the following page.
      if (!children.empty())
        kids.assign(children.begin() + next, children.begin() + next + count + 1);
      upperChildren.push_back(writePage(keys, kids));
      next += count;
      if (p + 1 < pages) upper.push_back(level[next++]);
    }
    level = std::move(upper);
    children = std::move(upperChildren);
  }

  put16(out, 0, kSignature);
  put16(out, 2, header.version);
  put32(out, 4, header.root);
  put32(out, 8, 0);
  put16(out, 12, header.itemSize);
  put16(out, 14, header.keySize);
  put16(out, 16, header.keyDecimals);
  put16(out, 18, header.maxKeys);
  put16(out, 20, header.halfPage);
  // At most 255 bytes are copied, so a zero byte still ends the field.
  std::memcpy(out.data() + kExpressionOffset, header.expression.data(),
              std::min<std::size_t>(header.expression.size(), kExpressionSize - 1));
  return out;
}

}  // namespace engine::dbf
