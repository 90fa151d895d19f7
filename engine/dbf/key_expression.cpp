/*
 * Turns the source text of an index key expression into a tree once, then evaluates that tree
 * against the raw bytes of each record to get the key. The constructor parses, evaluates a blank
 * record to learn the key's type and size, and splits a text concatenation into its top-level
 * terms. Later calls only read that state: each builds a short-lived evaluator over the record and
 * walks the tree. Text and dates are padded or cut to the key size, numbers go through
 * numericKey(). Whatever the grammar, the argument counts or the value types do not allow ends in
 * one kind of error that quotes the expression.
 */
#include "engine/dbf/key_expression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/base/error.h"
#include "engine/dbf/field_codec.h"
#include "engine/dbf/file_lookup.h"

namespace engine::dbf {

// One tree node; `kind` decides which members count. Field uses `field`, Text and Call use `text`,
// Number uses `number`. Plus and Minus have exactly two `args`, left then right, while a Call has
// one per argument written.
struct KeyExpression::Node {
  enum class Kind { Field, Text, Number, Call, Plus, Minus } kind = Kind::Field;
  // Index into the table's field vector, resolved while parsing so that evaluation needs no lookup
  // by name.
  int field = -1;
  std::string text;  // text literal, or the upper-case function name
  double number = 0;
  std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = KeyExpression::Node;

std::unique_ptr<Node> makeNode(Node::Kind kind) {
  auto n = std::make_unique<Node>();
  n->kind = kind;
  return n;
}

// No count or position in a key can go past the longest record a table may hold.
constexpr long kMaxCount = 65535;

// Never returns, so the callers need no value or fallback after it. `source` is also handed to the
// Error on its own, next to the message.
[[noreturn]] void unsupported(const std::string& source, const std::string& what) {
  throw Error(code::IndexExpressionUnsupported,
              "index key expression \"" + source + "\" is not supported: " + what, source);
}

// Recursive descent over the text: sum() reads operands through primary(), which returns to sum()
// for parentheses and, through call(), for arguments. `pos_` is the only state that moves. Both
// constructor arguments are held by reference and must outlive the parser.
class Parser {
 public:
  Parser(const std::string& source, const std::vector<DbfField>& fields)
      : s_(source), fields_(fields) {}

  std::unique_ptr<Node> parse() {
    auto n = sum();
    skipBlanks();
    // sum() simply stops at the first character it cannot continue with, so without this check
    // `NAME)` would pass as `NAME`.
    if (pos_ != s_.size()) unsupported(s_, "unexpected \"" + s_.substr(pos_) + "\"");
    return n;
  }

 private:
  void skipBlanks() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool accept(char c) {
    skipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!accept(c)) unsupported(s_, std::string("expected '") + c + "' at position " +
                                        std::to_string(pos_ + 1));
  }

  // Both operators have the same rank and group to the left: `a + b - c` becomes Minus(Plus(a, b),
  // c). The constructor's split into terms depends on this left-leaning shape. There is no unary
  // minus, so a negative argument has to be written like `0-3`.
  std::unique_ptr<Node> sum() {
    auto left = primary();
    for (;;) {
      Node::Kind kind;
      if (accept('+'))
        kind = Node::Kind::Plus;
      else if (accept('-'))
        kind = Node::Kind::Minus;
      else
        return left;
      auto n = makeNode(kind);
      n->args.push_back(std::move(left));
      n->args.push_back(primary());
      left = std::move(n);
    }
  }

  std::unique_ptr<Node> primary() {
    skipBlanks();
    if (pos_ >= s_.size()) unsupported(s_, "the expression ends too early");
    const char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      auto n = sum();
      expect(')');
      return n;
    }
    if (c == '"' || c == '\'') {
      // The literal ends at the next quote of the same sort. There is no escape, but the other
      // quote may stand inside, as in "it's".
      const auto end = s_.find(c, pos_ + 1);
      if (end == std::string::npos) unsupported(s_, "a text literal has no end");
      auto n = makeNode(Node::Kind::Text);
      n->text = s_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      return n;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      const std::size_t start = pos_;
      while (pos_ < s_.size() &&
             (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.'))
        ++pos_;
      auto n = makeNode(Node::Kind::Number);
      n->number = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
      return n;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const std::size_t start = pos_;
      while (pos_ < s_.size() &&
             (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
        ++pos_;
      const std::string name = s_.substr(start, pos_ - start);
      // The parenthesis decides before any field is looked up, so a field may share its name with
      // a function. Blanks before the parenthesis are allowed.
      if (accept('(')) return call(name);
      skipBlanks();
      // Tested before the field search so that `CUST->NAME` is refused as an alias and not as an
      // unknown field CUST.
      if (s_.compare(pos_, 2, "->") == 0) unsupported(s_, "aliased field \"" + name + "->\"");
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (equalsNoCase(fields_[i].name, name)) {
          if (fields_[i].type == 'L' || fields_[i].type == 'M')
            unsupported(s_, "field " + fields_[i].name + " of type " + fields_[i].type +
                                " cannot be a key");
          auto n = makeNode(Node::Kind::Field);
          n->field = static_cast<int>(i);
          return n;
        }
      }
      unsupported(s_, "the table has no field \"" + name + "\"");
    }
    unsupported(s_, std::string("unexpected \"") + c + "\"");
  }

  std::unique_ptr<Node> call(const std::string& name) {
    // Name, then the fewest and the most arguments. Every function takes at least one, which is
    // why the evaluator can read `args[0]` unchecked. A name added here also needs a branch in
    // Evaluator::call(); without one the call would return its first argument's text unchanged.
    static const std::vector<std::pair<std::string, std::pair<int, int>>> kFunctions = {
        {"STR", {1, 3}},   {"DTOS", {1, 1}},  {"UPPER", {1, 1}}, {"LOWER", {1, 1}},
        {"SUBSTR", {2, 3}}, {"LEFT", {2, 2}},  {"RIGHT", {2, 2}}, {"TRIM", {1, 1}},
        {"RTRIM", {1, 1}}, {"LTRIM", {1, 1}}, {"ALLTRIM", {1, 1}}, {"PADR", {2, 3}},
        {"PADL", {2, 3}},  {"VAL", {1, 1}},
    };
    std::string upper = name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto f = std::find_if(kFunctions.begin(), kFunctions.end(),
                                [&](const auto& e) { return e.first == upper; });
    if (f == kFunctions.end()) unsupported(s_, "function " + upper + "()");
    auto n = makeNode(Node::Kind::Call);
    n->text = upper;
    if (!accept(')')) {
      do n->args.push_back(sum());
      while (accept(','));
      expect(')');
    }
    const int argc = static_cast<int>(n->args.size());
    if (argc < f->second.first || argc > f->second.second)
      unsupported(s_, upper + "() with " + std::to_string(argc) + " arguments");
    return n;
  }

  const std::string& s_;
  const std::vector<DbfField>& fields_;
  std::size_t pos_ = 0;
};

// Changes the case of one OEM byte, to upper or to lower as `toUpper` says. ASCII is handled
// directly; other bytes go through their Unicode character and back. One byte always gives one
// byte, so the length of a key is not affected.
unsigned char upperByte(unsigned char b, platform::CodePage cp, bool toUpper) {
  if (b < 0x80) {
    if (toUpper && b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 32);
    if (!toUpper && b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
    return b;
  }
  const char32_t c = platform::oemCharacterOf(b, cp);
  // Excluded are the multiplication sign, the division sign and the sharp s, which have no partner
  // 0x20 away.
  char32_t other = c;
  // Latin-1 and Latin Extended-A, the ranges the DOS code pages draw their letters from.
  if (c >= 0xC0 && c <= 0xFE && c != 0xD7 && c != 0xF7 && c != 0xDF) {
    other = toUpper ? (c >= 0xE0 ? c - 0x20 : c) : (c < 0xE0 ? c + 0x20 : c);
  } else if (c >= 0x100 && c <= 0x17F && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Pairs are (even upper, odd lower) except in 0x139-0x148 and 0x179-0x17E.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // For example 0x10D is odd, hence lower case, and its upper case is 0x10C. In the reversed
    // range 0x13E is even, hence lower case, and its upper case is 0x13D.
    const bool isUpper = oddUpper ? (c % 2 == 1) : (c % 2 == 0);
    if (toUpper && !isUpper) other = c - 1;
    if (!toUpper && isUpper) other = c + 1;
  }
  if (other == c) return b;
  // A letter whose other case does not exist in the code page keeps its byte.
  return platform::oemByteOf(other, cp).value_or(b);
}

// If formatNumber() gives no text, the result is `width` asterisks, so the length stays what the
// caller asked for.
std::string strOf(double v, int width, int decimals) {
  if (auto t = formatNumber(v, width, decimals)) return *t;
  return std::string(width, '*');
}

}  // namespace

std::string numericKey(double number, int keySize, int keyDecimals) {
  std::string text = strOf(number, keySize, keyDecimals);
  // The sign has to be noted first, because the loop below overwrites it.
  const bool negative = text.find('-') != std::string::npos;
  for (char& c : text) {
    if (c == ' ' || c == '-') {
      c = '0';
    }
  }
  // Digits 0 to 9 become 0x2C down to 0x23, all below '0' (0x30), so negative keys precede
  // positive ones and a larger magnitude comes first. The text "  -12.50" becomes "00012.50" and
  // then ",,,+*.',"; the decimal point is left as it is.
  if (negative)
    for (char& c : text)
      if (c >= '0' && c <= '9') c = static_cast<char>(0x2C - (c - '0'));
  return text;
}

// Keeps a pointer to `fields`, not a copy: the vector must outlive the expression and keep its
// order, since the nodes hold indexes into it.
KeyExpression::KeyExpression(std::string source, const std::vector<DbfField>& fields,
                             platform::CodePage cp)
    : source_(std::move(source)), fields_(&fields), cp_(cp) {
  // An index header holds at most 255 characters of expression. The bound also bounds the
  // nesting the parser and the evaluator recurse through: thousands of parentheses or terms
  // would otherwise overflow the stack.
  if (source_.size() > kMaxLength)
    unsupported(source_.substr(0, 40) + "...", "it is longer than the " +
                                                   std::to_string(kMaxLength) +
                                                   " characters an index key expression holds");
  // Reads `source_`, because the parameter has been moved from by now.
  Parser parser(source_, fields);
  root_ = parser.parse();
  // Top-level terms of a concatenation, left to right.
  const Node* n = root_.get();
  // `a + b + c` is Plus(Plus(a, b), c), so the walk meets c, then b, then a, and inserting at the
  // front restores the written order. A parenthesised right operand, as in `a + (b + c)`, stays
  // one term.
  while (n->kind == Node::Kind::Plus) {
    terms_.insert(terms_.begin(), n->args[1].get());
    n = n->args[0].get();
  }
  terms_.insert(terms_.begin(), n);
  // Long enough to reach the end of the last field listed, so that substr() at a field's offset
  // stays in range; this relies on no earlier field ending further along.
  const std::string blank(1 + (fields.empty() ? 0 : fields.back().offset + fields.back().length),
                          ' ');
  // Also serves as the type check: the type of a node does not depend on the record, so text added
  // to a number is refused here and not at the first record.
  const KeyValue v = evaluate(blank);
  type_ = v.type;
  // A sum of numbers also has Plus at the top, but its operands are not pieces of the key, so the
  // whole expression counts as one term.
  if (type_ != 'C') terms_ = {root_.get()};
  if (v.type == 'N') {
    naturalSize_ = v.width;
    naturalDecimals_ = v.decimals;
  } else {
    naturalSize_ = static_cast<int>(v.text.size());
  }
  // A key that is empty on a blank record is refused: `TRIM(NAME)` alone loses all its blanks and
  // gives size 0.
  if (naturalSize_ < 1 || naturalSize_ > 256)
    unsupported(source_, "its key would be " + std::to_string(naturalSize_) + " bytes long");
}

// Defined here because destroying the unique_ptr needs the complete Node, which the header only
// declares.
KeyExpression::~KeyExpression() = default;
// The nodes stay where they are on the heap when `root_` moves, so the raw pointers in `terms_`
// remain valid.
KeyExpression::KeyExpression(KeyExpression&&) noexcept = default;
KeyExpression& KeyExpression::operator=(KeyExpression&&) noexcept = default;

namespace {

// Evaluates nodes for one record. It holds only references, so it is cheap to make per record but
// must not outlive the expression, the fields or `raw`.
struct Evaluator {
  const std::string& source;
  const std::vector<DbfField>& fields;
  platform::CodePage cp;
  const std::string& raw;

  KeyValue eval(const Node& n) const {
    switch (n.kind) {
      case Node::Kind::Field: return field(fields[n.field]);
      case Node::Kind::Text: return {'C', n.text};
      // A literal keeps KeyValue's default width of 10 and no decimals, which STR() uses when it
      // is given no width.
      case Node::Kind::Number: {
        KeyValue v;
    v.type = 'N';
        v.number = n.number;
        return v;
      }
      case Node::Kind::Plus:
      case Node::Kind::Minus: return arithmetic(n);
      case Node::Kind::Call: return call(n);
    }
    return {};
  }

  // Appends the text of a text-valued node to `out` without building a value for each of
  // its parts; false (with `out` as it was) for a node only eval() computes.
  bool appendText(const Node& n, std::string& out) const {
    switch (n.kind) {
      case Node::Kind::Field: {
        const DbfField& f = fields[n.field];
        if (f.type != 'C' && f.type != 'D') return false;
        out.append(std::string_view(raw).substr(f.offset, f.length));
        return true;
      }
      case Node::Kind::Text: out += n.text; return true;
      case Node::Kind::Plus: {
        // The left side may already be appended when the right side turns out not to be text;
        // cutting back to the mark keeps the promise that `out` is unchanged.
        const std::size_t mark = out.size();
        if (appendText(*n.args[0], out) && appendText(*n.args[1], out)) return true;
        out.resize(mark);
        return false;
      }
      case Node::Kind::Call: {
        if (n.text == "VAL") return false;  // the one call with a number for its value
        out += call(n).text;
        return true;
      }
      default: return false;
    }
  }

  KeyValue field(const DbfField& f) const {
    const std::string_view bytes = std::string_view(raw).substr(f.offset, f.length);
    if (f.type == 'C') return {'C', std::string(bytes)};
    if (f.type == 'D') return {'D', std::string(bytes)};
    KeyValue v;
    v.type = 'N';
    v.width = f.length;
    v.decimals = f.decimals;
    try {
      const Value number = decodeField(f, bytes, cp);
      // A decoded value that is neither an integer nor a double leaves the number at zero.
      if (auto i = std::get_if<std::int64_t>(&number)) v.number = static_cast<double>(*i);
      if (auto d = std::get_if<double>(&number)) v.number = *d;
    } catch (const FieldFormatError&) {
      // A number the table cannot read keys as zero; reading the record reports it.
    }
    return v;
  }

  KeyValue arithmetic(const Node& n) const {
    KeyValue a = eval(*n.args[0]), b = eval(*n.args[1]);
    // Dates join as text, so date + date gives type 'C'. Text or dates with '-' and any mix with a
    // number reach the error below.
    if (n.kind == Node::Kind::Plus && a.type != 'N' && b.type != 'N') {
      a.type = 'C';
      a.text += b.text;
      return a;
    }
    if (a.type == 'N' && b.type == 'N') {
      a.number = n.kind == Node::Kind::Plus ? a.number + b.number : a.number - b.number;
      // The result takes the larger width and the larger decimals: width 8 with 2 decimals plus
      // width 5 with none gives 8 and 2. The width does not grow for a carry.
      a.width = std::max(a.width, b.width);
      a.decimals = std::max(a.decimals, b.decimals);
      return a;
    }
    unsupported(source, std::string("'") + (n.kind == Node::Kind::Plus ? '+' : '-') +
                            "' on values of types " + a.type + " and " + b.type);
  }

  // Evaluates an argument that must not be a number. Dates pass, so LEFT() of a date field with 6
  // takes its first six bytes.
  KeyValue text(const Node& n, int arg) const {
    KeyValue v = eval(*n.args[arg]);
    if (v.type == 'N') unsupported(source, n.text + "() expects text");
    return v;
  }
  double number(const Node& n, int arg) const {
    KeyValue v = eval(*n.args[arg]);
    if (v.type != 'N') unsupported(source, n.text + "() expects a number");
    return v.number;
  }

  // A number that becomes a width, a position or a count. Converting a double outside the
  // integer's range is undefined, and a header can hold any literal, so the range is
  // checked first (a NaN fails the check too).
  long whole(const Node& n, int arg, long low, long high) const {
    const double d = number(n, arg);
    if (!(d >= static_cast<double>(low) && d <= static_cast<double>(high)))
      unsupported(source, n.text + "() with argument " + std::to_string(arg + 1) +
                              " outside " + std::to_string(low) + ".." + std::to_string(high));
    // Drops any fraction: 3.7 becomes 3.
    return static_cast<long>(d);
  }

  KeyValue call(const Node& n) const {
    const std::string& f = n.text;
    const int argc = static_cast<int>(n.args.size());
    if (f == "STR") {
      const KeyValue v = eval(*n.args[0]);
      if (v.type != 'N') unsupported(source, "STR() expects a number");
      // With a width but no decimals STR() rounds to none; with neither, both come from the value,
      // for a field its length and decimals. The check below covers that second case too, as
      // whole() has not seen those numbers.
      const int width = argc > 1 ? static_cast<int>(whole(n, 1, 1, 64)) : v.width;
      const int decimals =
          argc > 2 ? static_cast<int>(whole(n, 2, 0, 63)) : (argc > 1 ? 0 : v.decimals);
      if (width < 1 || width > 64 || decimals < 0 || decimals >= width)
        unsupported(source, "STR() with width " + std::to_string(width));
      return {'C', strOf(v.number, width, decimals)};
    }
    if (f == "DTOS") {
      const KeyValue v = eval(*n.args[0]);
      if (v.type != 'D') unsupported(source, "DTOS() expects a date");
      return {'C', v.text};
    }
    if (f == "VAL") {
      const KeyValue t = text(n, 0);
      KeyValue v;
    v.type = 'N';
      v.number = std::strtod(t.text.c_str(), nullptr);
      // Width and decimals follow the text itself: "12.345" gives width 10 and 3 decimals, and
      // blanks after the last digit count as decimals.
      v.width = std::max<int>(10, static_cast<int>(t.text.size()));
      const auto point = t.text.find('.');
      v.decimals = point == std::string::npos ? 0 : static_cast<int>(t.text.size() - point - 1);
      return v;
    }
    KeyValue v = text(n, 0);
    // The remaining functions return text even for a date argument. `s` refers into `v`, so the
    // branches edit the result in place.
    v.type = 'C';
    std::string& s = v.text;
    if (f == "UPPER" || f == "LOWER") {
      for (char& c : s)
        c = static_cast<char>(upperByte(static_cast<unsigned char>(c), cp, f == "UPPER"));
    } else if (f == "SUBSTR") {
      const long start = whole(n, 1, -kMaxCount, kMaxCount);
      const long size = static_cast<long>(s.size());
      // Positions count from 1, and 0 acts like 1. A negative start counts from the end: with 8
      // bytes, -3 gives offset 5, the last three bytes, and -10 stops at offset 0.
      long from = start > 0 ? start - 1 : (start < 0 ? std::max(0L, size + start) : 0);
      from = std::min(from, size);
      long count = argc > 2 ? whole(n, 2, -kMaxCount, kMaxCount) : size - from;
      // A count below zero or past the end is clamped, so substr() below cannot throw.
      count = std::max(0L, std::min(count, size - from));
      s = s.substr(from, count);
    } else if (f == "LEFT") {
      s = s.substr(0, static_cast<std::size_t>(std::max(0L, whole(n, 1, -kMaxCount, kMaxCount))));
    } else if (f == "RIGHT") {
      const auto count =
          static_cast<std::size_t>(std::max(0L, whole(n, 1, -kMaxCount, kMaxCount)));
      if (count < s.size()) s = s.substr(s.size() - count);
    } else if (f == "TRIM" || f == "RTRIM" || f == "ALLTRIM") {
      while (!s.empty() && s.back() == ' ') s.pop_back();
      if (f == "ALLTRIM") s.erase(0, s.find_first_not_of(' ') == std::string::npos
                                         ? s.size()
                                         : s.find_first_not_of(' '));
    } else if (f == "LTRIM") {
      // On text of blanks only, the search gives npos, the largest size_t; the minimum then is the
      // full length and everything is erased.
      s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
    } else if (f == "PADR" || f == "PADL") {
      const auto width =
          static_cast<std::size_t>(std::max(0L, whole(n, 1, -kMaxCount, kMaxCount)));
      // The appended blank makes `[0]` valid for an empty fill argument and is then the fill
      // itself. Of a longer argument only the first byte counts.
      const char fill = argc > 2 ? (text(n, 2).text + " ")[0] : ' ';
      // Both functions keep the first `width` bytes of text that is too long, PADL included. It
      // also keeps the subtractions below from wrapping around.
      if (s.size() > width) s.resize(width);
      if (f == "PADR")
        s.append(width - s.size(), fill);
      else
        s.insert(0, width - s.size(), fill);
    }
    return v;
  }
};

}  // namespace

KeyValue KeyExpression::evaluate(const std::string& raw) const {
  return Evaluator{source_, *fields_, cp_, raw}.eval(*root_);
}

std::string KeyExpression::keyOf(const std::string& raw, int keySize, int keyDecimals) const {
  std::string key;
  keyInto(raw, keySize, keyDecimals, key);
  return key;
}

void KeyExpression::keyInto(const std::string& raw, int keySize, int keyDecimals,
                            std::string& key) const {
  key.clear();
  const Evaluator evaluator{source_, *fields_, cp_, raw};
  // Fast path for text. Dates and numbers, and text that appendText() declines, go through eval()
  // below; `key` is still empty then.
  if (type_ == 'C' && evaluator.appendText(*root_, key)) {
    key.resize(static_cast<std::size_t>(keySize), ' ');
    return;
  }
  const KeyValue v = evaluator.eval(*root_);
  if (v.type == 'N') {
    key = numericKey(v.number, keySize, keyDecimals);
    return;
  }
  key = v.text;
  key.resize(static_cast<std::size_t>(keySize), ' ');
}

int KeyExpression::termCount() const { return static_cast<int>(terms_.size()); }

// Walks the tree of each term with its own stack. A term that uses one field twice still reports
// that field. `STR(QTY) + UPPER(NAME) + "X"` gives the index of QTY, the index of NAME and -1.
std::vector<int> KeyExpression::termFields() const {
  std::vector<int> out;
  for (const Node* t : terms_) {
    int field = -1;
    bool several = false;
    std::vector<const Node*> stack{t};
    while (!stack.empty()) {
      const Node* n = stack.back();
      stack.pop_back();
      if (n->kind == Node::Kind::Field) {
        if (field >= 0 && field != n->field) several = true;
        field = n->field;
      }
      for (const auto& a : n->args) stack.push_back(a.get());
    }
    out.push_back(several ? -1 : field);
  }
  return out;
}

// For a date or number key `terms` is ignored and the whole key returned. For text the result is
// neither padded nor cut, and a count beyond termCount() stops at the last term.
std::string KeyExpression::leadingTerms(const std::string& raw, int terms) const {
  if (type_ != 'C') return keyOf(raw, naturalSize_, naturalDecimals_);
  std::string out;
  const Evaluator e{source_, *fields_, cp_, raw};
  for (int i = 0; i < terms && i < termCount(); ++i) out += e.eval(*terms_[i]).text;
  return out;
}

}  // namespace engine::dbf
