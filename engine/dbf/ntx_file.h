// Clipper .ntx index files: one key expression per file, a B-tree of 1024-byte pages.
//
// Page 0 is the header (signature, update counter, root page offset, item and key size, key
// decimals, keys per page, key expression). A tree page holds a key count n and n+1 slot
// offsets; slot i points to an item: child page offset (0 in a leaf), record number, key
// bytes; slot n holds only the right-most child. Inner pages hold real entries, so the
// in-order walk is child(0), key(0), child(1), ..., key(n-1), child(n). All integers are
// little-endian and page pointers are byte offsets.
//
// Reading checks the structure as it goes and reports a damaged file as NtxDamage; the
// free-table layer turns that into "index must be rebuilt" (5174).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf/random_file.h"

namespace engine::dbf {

class NtxDamage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NtxHeader {
  static constexpr int kPageSize = 1024;
  std::uint16_t signature = 6;
  std::uint16_t version = 1;
  std::uint32_t root = kPageSize;
  std::uint32_t freePage = 0;
  std::uint16_t itemSize = 0;
  std::uint16_t keySize = 0;
  std::uint16_t keyDecimals = 0;
  std::uint16_t maxKeys = 0;
  std::uint16_t halfPage = 0;
  std::string expression;
  bool unique = false;
  bool descend = false;
  std::string forExpression;

  // The page geometry an index of this key size gets: (1022 / (key size + 10)) - 1 keys,
  // made even when above 2.
  static NtxHeader forKey(const std::string& expression, int keySize, int keyDecimals);
};

// One entry of the tree: key bytes and record number.
struct NtxEntry {
  std::string key;
  std::uint32_t recno = 0;
};

class NtxFile {
 public:
  // Reads and checks the header. Throws NtxDamage for a short or inconsistent header, and
  // engine::Error 7008 when the file cannot be opened.
  explicit NtxFile(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return file_.path(); }
  const NtxHeader& header() const { return header_; }

  // The key expression of a damaged index whose header is cut short, when the part that holds
  // it is there; all a rebuild needs.
  static std::optional<std::string> recoverExpression(const std::filesystem::path& path);

  // Visits every entry in key order, checking the tree (pages inside the file and on page
  // boundaries, no page reached twice, leaves all at one depth, counts and slots in range).
  void walk(const std::function<void(std::string_view key, std::uint32_t recno)>& visit);

  // A position in the tree, for navigation in key order.
  class Cursor {
   public:
    explicit Cursor(NtxFile& file) : file_(&file) {}
    bool valid() const { return !stack_.empty(); }
    void first();
    void last();
    void next();
    void prior();
    // The first entry whose key is not less than `search` under `compare` (which compares a
    // stored key with the search key, e.g. on the search key's length only); false at end.
    bool seek(std::string_view search,
              const std::function<int(std::string_view stored, std::string_view search)>& compare);
    std::string_view key() const;
    std::uint32_t recno() const;

   private:
    struct Frame {
      std::uint32_t page;
      int slot;
    };
    void descendLeft(std::uint32_t page);
    void descendRight(std::uint32_t page);
    // Leave a finished page upwards, to the next (previous) key of an ancestor, or the end.
    void ascendForward();
    void ascendBackward();
    NtxFile* file_;
    std::vector<Frame> stack_;
  };

  // Builds the bytes of a complete index file from entries already in key order, the way a
  // sorted build lays it out: leaves filled evenly, bottom level first, root last.
  static std::string build(NtxHeader header, const std::vector<NtxEntry>& sorted);

 private:
  struct Page {
    int count = 0;
    std::vector<std::uint32_t> child;  // count + 1
    std::vector<std::uint32_t> recno;  // count
    std::vector<std::string> key;      // count
  };
  const Page& page(std::uint32_t offset);
  void readHeader();

  static constexpr std::size_t kCachedPages = 256;

  RandomFile file_;
  NtxHeader header_;
  std::map<std::uint32_t, Page> pages_;
};

}  // namespace engine::dbf
