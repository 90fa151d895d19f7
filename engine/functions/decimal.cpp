#include "engine/functions/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "engine/base/error.h"

namespace engine {

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

constexpr std::array<u128, 39> makePowersOfTen() {
  std::array<u128, 39> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}
constexpr std::array<u128, 39> kPow10 = makePowersOfTen();
constexpr u128 kLimit = kPow10[Decimal::MaxDigits];  // first magnitude that does not fit

// Intermediate results of 38-digit operands need up to 77 digits: 256 bits hold them.
// Limbs are little-endian.
struct U256 {
  std::array<std::uint64_t, 4> w{};

  static U256 from(u128 v) {
    U256 r;
    r.w[0] = static_cast<std::uint64_t>(v);
    r.w[1] = static_cast<std::uint64_t>(v >> 64);
    return r;
  }
  bool fitsU128() const { return w[2] == 0 && w[3] == 0; }
  u128 low() const { return (static_cast<u128>(w[1]) << 64) | w[0]; }
  bool isZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
};

int compare(const U256& a, const U256& b) {
  for (int i = 3; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

// Callers keep sums below 2^256: both operands have at most 77 digits.
U256 add(const U256& a, const U256& b) {
  U256 r;
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    u128 s = static_cast<u128>(a.w[i]) + b.w[i] + carry;
    r.w[i] = static_cast<std::uint64_t>(s);
    carry = s >> 64;
  }
  return r;
}

// a - b for a >= b.
U256 subtract(const U256& a, const U256& b) {
  U256 r;
  std::uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    u128 d = static_cast<u128>(a.w[i]) - b.w[i] - borrow;
    r.w[i] = static_cast<std::uint64_t>(d);
    borrow = (d >> 64) != 0 ? 1 : 0;
  }
  return r;
}

// False when the product does not fit in 256 bits.
bool multiplySmall(U256& a, std::uint64_t m) {
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    u128 p = static_cast<u128>(a.w[i]) * m + carry;
    a.w[i] = static_cast<std::uint64_t>(p);
    carry = p >> 64;
  }
  return carry == 0;
}

std::uint64_t divideSmall(U256& a, std::uint64_t d) {
  u128 rem = 0;
  for (int i = 3; i >= 0; --i) {
    u128 cur = (rem << 64) | a.w[i];
    a.w[i] = static_cast<std::uint64_t>(cur / d);
    rem = cur % d;
  }
  return static_cast<std::uint64_t>(rem);
}

U256 multiply(u128 a, u128 b) {
  const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  U256 r;
  const std::uint64_t as[2] = {a0, a1}, bs[2] = {b0, b1};
  for (int i = 0; i < 2; ++i) {
    u128 carry = 0;
    for (int j = 0; j < 2; ++j) {
      u128 cur = static_cast<u128>(as[i]) * bs[j] + r.w[i + j] + carry;
      r.w[i + j] = static_cast<std::uint64_t>(cur);
      carry = cur >> 64;
    }
    r.w[i + 2] = static_cast<std::uint64_t>(carry);
  }
  return r;
}

bool multiplyPow10(U256& a, int k) {
  while (k > 0) {
    const int step = std::min(k, 19);
    if (!multiplySmall(a, static_cast<std::uint64_t>(kPow10[step]))) return false;
    k -= step;
  }
  return true;
}

// Divides by 10^k; reports the first dropped digit and whether anything below it was non-zero,
// which is all that any of the four rounding modes needs.
struct Dropped {
  int firstDigit = 0;
  bool restNonZero = false;
  bool any() const { return firstDigit != 0 || restNonZero; }
};

Dropped dividePow10(U256& a, int k) {
  Dropped d;
  if (k <= 0) return d;
  int rest = k - 1;
  while (rest > 0) {
    const int step = std::min(rest, 19);
    if (divideSmall(a, static_cast<std::uint64_t>(kPow10[step])) != 0) d.restNonZero = true;
    rest -= step;
  }
  d.firstDigit = static_cast<int>(divideSmall(a, 10));
  return d;
}

int digitCount(U256 a) {
  int digits = 0;
  while (!a.fitsU128()) {
    divideSmall(a, static_cast<std::uint64_t>(kPow10[19]));
    digits += 19;
  }
  const u128 v = a.low();
  int n = 0;
  while (n < 39 && v >= kPow10[n]) ++n;
  return digits + n;
}

u128 magnitude(i128 v) { return v < 0 ? static_cast<u128>(-v) : static_cast<u128>(v); }

[[noreturn]] void throwOverflow() {
  throw Error(code::NumericOverflow,
              "numeric overflow: the result has more than 38 digits before the decimal point");
}

}  // namespace

struct DecimalBuilder {
  using Mode = Decimal::Rounding;

  static bool roundsUp(Mode mode, bool negative, const Dropped& d) {
    switch (mode) {
      case Mode::HalfAwayFromZero: return d.firstDigit >= 5;
      case Mode::TowardZero: return false;
      case Mode::Floor: return negative && d.any();
      case Mode::Ceiling: return !negative && d.any();
    }
    return false;
  }

  // Brings a magnitude and scale into range: at most 38 decimals and 38 digits, dropping
  // decimals by `mode`; throws when the whole part alone is too wide.
  static Decimal normalize(U256 mag, bool negative, int scale, Mode mode = Mode::HalfAwayFromZero) {
    if (scale < 0) {
      if (!multiplyPow10(mag, -scale)) throwOverflow();
      scale = 0;
    }
    for (;;) {
      int drop = std::max(scale - Decimal::MaxDigits, digitCount(mag) - Decimal::MaxDigits);
      if (drop <= 0) break;
      if (drop > scale) throwOverflow();
      const Dropped d = dividePow10(mag, drop);
      if (roundsUp(mode, negative, d)) mag = add(mag, U256::from(1));
      scale -= drop;  // a carry to 10^38 is caught by the next round
    }
    const i128 c = static_cast<i128>(mag.low());
    return Decimal(negative ? -c : c, scale);
  }

  static Decimal make(i128 c, int scale) { return Decimal(c, scale); }
};

namespace {

struct Aligned {
  U256 a, b;
  int scale;
};

Aligned align(i128 ca, int sa, i128 cb, int sb) {
  Aligned r{U256::from(magnitude(ca)), U256::from(magnitude(cb)), std::max(sa, sb)};
  // 38 digits times at most 10^38 stays below 2^256.
  multiplyPow10(r.a, r.scale - sa);
  multiplyPow10(r.b, r.scale - sb);
  return r;
}

}  // namespace

std::optional<Decimal> Decimal::parse(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  std::string digits;  // significant digits, leading zeros dropped
  long fractionDigits = 0;
  bool sawDigit = false, sawPoint = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      sawDigit = true;
      if (!digits.empty() || c != '0') digits.push_back(c);
      if (sawPoint) ++fractionDigits;
    } else if (c == '.' && !sawPoint) {
      sawPoint = true;
    } else {
      break;
    }
  }
  if (!sawDigit) return std::nullopt;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    if (i >= text.size()) return std::nullopt;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  if (digits.empty()) return Decimal(0, static_cast<int>(std::clamp(fractionDigits - exponent, 0L,
                                                                     long{MaxDigits})));

  long scale = fractionDigits - exponent;
  const long n = static_cast<long>(digits.size());
  // Whole part longer than 38 digits: n - scale digits before the point.
  if (n - scale > MaxDigits) throwOverflow();
  long drop = std::max({0L, scale - MaxDigits, n - MaxDigits});
  if (drop > n) {  // every digit lies beyond the 38th decimal
    return Decimal(0, MaxDigits);
  }
  u128 c = 0;
  for (long k = 0; k < n - drop; ++k) c = c * 10 + static_cast<u128>(digits[k] - '0');
  if (drop > 0 && digits[n - drop] >= '5') ++c;
  scale -= drop;
  U256 mag = U256::from(c);
  return DecimalBuilder::normalize(mag, negative, static_cast<int>(scale));
}

Decimal Decimal::fromText(std::string_view text) {
  if (auto d = parse(text)) return *d;
  throw Error(code::ConversionFailed,
              "'" + std::string(text) + "' is not a number");
}

Decimal Decimal::fromDouble(double value) {
  if (!std::isfinite(value)) {
    throw Error(code::ConversionFailed, "an infinite or undefined number has no decimal form");
  }
  // Most values are short decimals (3.5, 12.125): when value * 10^s is a whole number below
  // 10^15 that reads back as the value, that number at scale s is the shortest form, since two
  // decimals of at most 15 digits never read as the same double. It skips the text round trip.
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  for (int s = 0; s <= 8; ++s) {
    const double power = kPowers[s];
    const double scaled = value * power;
    if (!(std::fabs(scaled) < 1e15)) break;
    // Below 10^15 the cast is exact for whole numbers and far cheaper than nearbyint, which
    // SQL's SUM would pay up to nine times per row.
    auto coefficient = static_cast<std::int64_t>(scaled);
    if (static_cast<double>(coefficient) != scaled || scaled / power != value) continue;
    int scale = s;
    for (; scale > 0 && coefficient % 10 == 0; --scale) coefficient /= 10;
    return Decimal(coefficient, scale);
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return fromText(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

std::string Decimal::toText() const {
  u128 m = magnitude(coefficient_);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  while (static_cast<int>(digits.size()) < scale_ + 1) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  if (scale_ > 0) digits.insert(digits.end() - scale_, '.');
  if (coefficient_ < 0) digits.insert(digits.begin(), '-');
  return digits;
}

double Decimal::toDouble() const {
  // A coefficient below 2^53 and a power of ten up to 10^22 are both exact doubles, so one
  // division rounds correctly: the same double as reading the text.
  constexpr i128 kExactInDouble = i128(1) << 53;
  if (scale_ <= 22 && coefficient_ < kExactInDouble && coefficient_ > -kExactInDouble)
    return static_cast<double>(static_cast<std::int64_t>(coefficient_)) /
           static_cast<double>(kPow10[scale_]);
  const std::string t = toText();
  double v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);  // locale-independent, correctly rounded
  return v;
}

bool Decimal::isWhole() const { return coefficient_ % static_cast<i128>(kPow10[scale_]) == 0; }

int Decimal::wholeDigits() const {
  return digitCount(U256::from(magnitude(coefficient_) / kPow10[scale_]));
}

std::optional<std::int64_t> Decimal::toInt64() const {
  if (!isWhole()) return std::nullopt;
  const i128 whole = coefficient_ / static_cast<i128>(kPow10[scale_]);
  if (whole > INT64_MAX || whole < INT64_MIN) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

Decimal Decimal::operator-() const { return Decimal(-coefficient_, scale_); }
Decimal Decimal::abs() const { return coefficient_ < 0 ? -*this : *this; }

Decimal operator+(const Decimal& x, const Decimal& y) {
  Aligned al = align(x.coefficient_, x.scale_, y.coefficient_, y.scale_);
  const bool xn = x.coefficient_ < 0, yn = y.coefficient_ < 0;
  if (xn == yn) return DecimalBuilder::normalize(add(al.a, al.b), xn, al.scale);
  if (compare(al.a, al.b) >= 0) return DecimalBuilder::normalize(subtract(al.a, al.b), xn, al.scale);
  return DecimalBuilder::normalize(subtract(al.b, al.a), yn, al.scale);
}

Decimal operator-(const Decimal& x, const Decimal& y) { return x + (-y); }

void DecimalSum::add(const Decimal& value) {
  // Both terms below 10^37: their sum stays below 10^38, a coefficient's limit, and far inside
  // an i128 (whose limit, 1.7 * 10^38, two 38-digit terms could pass).
  constexpr u128 kTermLimit = kPow10[Decimal::MaxDigits - 1];
  const int gap = total_.scale_ - value.scale_;
  if (gap >= 0 && gap < Decimal::MaxDigits && magnitude(total_.coefficient_) < kTermLimit &&
      magnitude(value.coefficient_) < kPow10[Decimal::MaxDigits - 1 - gap]) {
    total_.coefficient_ +=
        gap == 0 ? value.coefficient_ : value.coefficient_ * static_cast<i128>(kPow10[gap]);
    return;
  }
  total_ = total_ + value;
}

Decimal operator*(const Decimal& x, const Decimal& y) {
  const U256 mag = multiply(magnitude(x.coefficient_), magnitude(y.coefficient_));
  return DecimalBuilder::normalize(mag, (x.coefficient_ < 0) != (y.coefficient_ < 0),
                                   x.scale_ + y.scale_);
}

Decimal operator/(const Decimal& x, const Decimal& y) {
  if (y.coefficient_ == 0) throw Error(code::DivisionByZero, "division by zero");
  const u128 a = magnitude(x.coefficient_), b = magnitude(y.coefficient_);
  const bool negative = (x.coefficient_ < 0) != (y.coefficient_ < 0);
  const int keepScale = std::max(x.scale_, y.scale_);
  const int target = std::max(keepScale, 18);
  // x / y = (a / b) * 10^(sy - sx); a coefficient at scale `target` needs
  // `target + sy - sx` decimals of a / b, generated digit by digit.
  const int wanted = target + y.scale_ - x.scale_;
  U256 c = U256::from(a / b);
  u128 r = a % b;
  const U256 fullWidth = U256::from(kPow10[Decimal::MaxDigits - 1]);
  const U256 divisor = U256::from(b);
  auto nextDigit = [&]() {
    U256 r10 = U256::from(r);
    multiplySmall(r10, 10);
    std::uint64_t digit = 0;
    while (compare(r10, divisor) >= 0) {
      r10 = subtract(r10, divisor);
      ++digit;
    }
    r = r10.low();
    return digit;
  };
  int produced = 0;
  while (produced < wanted && compare(c, fullWidth) < 0) {
    multiplySmall(c, 10);
    c = add(c, U256::from(nextDigit()));
    ++produced;
  }
  if (nextDigit() >= 5) c = add(c, U256::from(1));
  Decimal q = DecimalBuilder::normalize(c, negative, produced + x.scale_ - y.scale_);
  // Drop trailing zeros beyond the operands' own decimals.
  i128 coef = q.coefficient_;
  int scale = q.scale_;
  while (scale > keepScale && coef % 10 == 0) {
    coef /= 10;
    --scale;
  }
  return DecimalBuilder::make(coef, scale);
}

Decimal operator%(const Decimal& x, const Decimal& y) {
  if (y.coefficient_ == 0) throw Error(code::DivisionByZero, "division by zero");
  Aligned al = align(x.coefficient_, x.scale_, y.coefficient_, y.scale_);
  // Shift-subtract: the divisor is below 2^254, so the running remainder fits.
  U256 r;
  for (int bit = 255; bit >= 0; --bit) {
    U256 shifted;
    for (int i = 3; i > 0; --i) shifted.w[i] = (r.w[i] << 1) | (r.w[i - 1] >> 63);
    shifted.w[0] = (r.w[0] << 1) | ((al.a.w[bit / 64] >> (bit % 64)) & 1);
    r = shifted;
    if (compare(r, al.b) >= 0) r = subtract(r, al.b);
  }
  return DecimalBuilder::normalize(r, x.coefficient_ < 0, al.scale);
}

std::strong_ordering operator<=>(const Decimal& x, const Decimal& y) {
  const int sx = x.sign(), sy = y.sign();
  if (sx != sy) return sx <=> sy;
  Aligned al = align(x.coefficient_, x.scale_, y.coefficient_, y.scale_);
  int c = compare(al.a, al.b);
  if (sx < 0) c = -c;
  return c <=> 0;
}

Decimal Decimal::rounded(int decimals, Rounding mode) const {
  if (decimals >= scale_) return *this;
  const bool negative = coefficient_ < 0;
  U256 mag = U256::from(magnitude(coefficient_));
  const Dropped d = dividePow10(mag, scale_ - decimals);
  if (DecimalBuilder::roundsUp(mode, negative, d)) mag = add(mag, U256::from(1));
  // A negative `decimals` leaves a count of tens, hundreds, ...: normalize scales it back.
  return DecimalBuilder::normalize(mag, negative, decimals);
}

Decimal Decimal::round(int decimals) const { return rounded(decimals, Rounding::HalfAwayFromZero); }
Decimal Decimal::truncate(int decimals) const { return rounded(decimals, Rounding::TowardZero); }
Decimal Decimal::floor(int decimals) const { return rounded(decimals, Rounding::Floor); }
Decimal Decimal::ceiling(int decimals) const { return rounded(decimals, Rounding::Ceiling); }

Decimal Decimal::withScale(int decimals) const {
  decimals = std::clamp(decimals, 0, MaxDigits);
  if (decimals < scale_) return round(decimals);
  U256 mag = U256::from(magnitude(coefficient_));
  multiplyPow10(mag, decimals - scale_);
  if (compare(mag, U256::from(kLimit)) >= 0) throwOverflow();
  const i128 c = static_cast<i128>(mag.low());
  return Decimal(coefficient_ < 0 ? -c : c, decimals);
}

}  // namespace engine
