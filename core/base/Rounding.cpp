#include "core/base/Rounding.h"
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace {

using Int = __int128;

// Beyond this many decimals a number is cut to them, its last digit made odd when something
// was cut: a later rounding to fewer places then still sees that it lies off a half.
constexpr int kMaxScale = 24;
// 10^38 is the largest power of ten below 2^127, so every entry of the table fits in the signed
// 128-bit type.
constexpr int kMaxPow = 38;

constexpr std::array<Int, kMaxPow + 1> powersOfTen()
{
    std::array<Int, kMaxPow + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxPow; ++i)
        p[size_t(i)] = p[size_t(i - 1)] * 10;
    return p;
}
constexpr std::array<Int, kMaxPow + 1> kPow = powersOfTen();

// Multiplies v by 10^by in place and returns false on overflow; beyond the table only zero can be
// scaled.
bool scaleUp(Int& v, int by)
{
    if (by > kMaxPow)
        return v == 0;
    return !__builtin_mul_overflow(v, kPow[size_t(by)], &v);
}

// The digits of a non-negative number, at least `minDigits` long.
std::string digitsOf(Int v, int minDigits)
{
    char buf[48];
    char* p = buf + sizeof buf;
    int n = 0;
    // Leading zeros pad the result up to minDigits: v = 5 with minDigits = 3 gives "005", as
    // fixed() needs for 0.05.
    while (v > 0 || n < minDigits) {
        *--p = char('0' + int(v % 10));
        v /= 10;
        ++n;
    }
    return std::string(p, size_t(buf + sizeof buf - p));
}

// v divided by 10^by, a half going to the even neighbour.
Int divRoundHalfEven(Int v, int by)
{
    if (by > kMaxPow)
        return 0;
    const Int d = kPow[size_t(by)];
    // Division truncates toward zero, so r has v's sign. For by = 1: 25 gives q = 2, r = 5, a half
    // with q even, so 2; 35 gives 4; -35 gives q = -3, which is odd, so -4.
    Int q = v / d;
    const Int r = v % d;
    const Int twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && q % 2 != 0))
        q += v < 0 ? -1 : 1;
    return q;
}

} // namespace

Decimal Decimal::wide(double v)
{
    Decimal d;
    d.wide_ = true;
    d.approx_ = v;
    return d;
}

Decimal Decimal::whole(long long n)
{
    Decimal d;
    d.units_ = n;
    return d;
}

Decimal Decimal::of(double v)
{
    if (!std::isfinite(v) || v == 0)
        return {};
    // A whole double below 9e15 converts to long long exactly.
    if (std::fabs(v) < 9.0e15 && v == std::trunc(v))
        return whole(static_cast<long long>(v));
    // Most amounts have a few decimals: the nearest number of that many decimals is the one when
    // it reads back as v, and none shorter did (below 2^52 / 10^k only one such number can).
    static constexpr double kScales[] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    // For 1.25, k = 0 gives nearbyint(12.5) = 12, and 1.2 is not v; k = 1 gives 125, and 125 / 100
    // == 1.25, so the units are 125 at scale 2.
    for (int k = 0; k < int(std::size(kScales)); ++k) {
        const double scale = kScales[k];
        if (!(std::fabs(v) < 0x1p52 / scale))
            break;
        const double r = std::nearbyint(v * scale);
        if (r / scale == v) {
            Decimal d;
            d.units_ = static_cast<long long>(r);
            d.scale_ = k + 1;
            d.normalize();
            return d;
        }
    }
    // The shortest text that reads back as v: "d.ddde-05".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char* p = buf;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    Int units = 0;
    int digits = 0;
    // Parsing "1.2345e-07" gives units 12345 and digits 5; then exponent -7 gives scale 5 - 1 + 7
    // = 11.
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        units = units * 10 + (*p - '0');
        ++digits;
    }
    int exponent = 0;
    if (p < res.ptr) {
        const char* e = p + 1;
        if (e < res.ptr && *e == '+')
            ++e;
        std::from_chars(e, res.ptr, exponent);
    }
    // v = units × 10^(exponent - digits + 1)
    int scale = digits - 1 - exponent;
    // A negative scale means a large number: "1.5e+20" gives units 15 and scale -19, so the units
    // become 15 × 10^19 at scale 0. A value that does not fit in Int becomes wide.
    if (scale < 0) {
        if (!scaleUp(units, -scale))
            return wide(v);
        scale = 0;
    }
    Decimal d;
    d.units_ = negative ? -units : units;
    d.scale_ = scale;
    d.normalize();
    return d;
}

void Decimal::normalize()
{
    if (wide_)
        return;
    // For scale 26 and units 12245: by = 2, the cut 45 is not zero, the units become 122, and they
    // are made odd as 123. With units 12300 nothing is cut, so the result is 123 as it stands.
    if (scale_ > kMaxScale) {
        const int by = scale_ - kMaxScale;
        const bool negative = units_ < 0;
        bool cut = units_ != 0;
        if (by <= kMaxPow) {
            cut = units_ % kPow[size_t(by)] != 0;
            units_ /= kPow[size_t(by)];
        } else {
            units_ = 0;
        }
        if (cut && units_ % 2 == 0)
            units_ += negative ? -1 : 1;
        scale_ = kMaxScale;
    }
    // 1500 at scale 3 becomes 15 at scale 1.
    while (scale_ > 0 && units_ % 10 == 0) {
        units_ /= 10;
        --scale_;
    }
    // Zero always has scale 0, so it has a single form.
    if (units_ == 0)
        scale_ = 0;
}

Decimal Decimal::operator-() const
{
    Decimal d = *this;
    d.units_ = -d.units_;
    // Both fields are negated, so the result is right in either form.
    d.approx_ = -d.approx_;
    return d;
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    if (a.wide_ || b.wide_)
        return Decimal::wide(a.toDouble() + b.toDouble());
    Decimal r;
    // The scales are aligned to the larger one: 1.5 (15, scale 1) + 0.25 (25, scale 2) gives 150 +
    // 25 = 175 at scale 2.
    r.scale_ = std::max(a.scale_, b.scale_);
    Int x = a.units_;
    Int y = b.units_;
    if (!scaleUp(x, r.scale_ - a.scale_) || !scaleUp(y, r.scale_ - b.scale_) || __builtin_add_overflow(x, y, &r.units_))
        return Decimal::wide(a.toDouble() + b.toDouble());
    r.normalize();
    return r;
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    if (a.wide_ || b.wide_)
        return Decimal::wide(a.toDouble() * b.toDouble());
    Decimal r;
    if (__builtin_mul_overflow(a.units_, b.units_, &r.units_))
        return Decimal::wide(a.toDouble() * b.toDouble());
    // The scales add: 1.5 × 0.25 is 15 × 25 = 375 at scale 3.
    r.scale_ = a.scale_ + b.scale_;
    r.normalize();
    return r;
}

Decimal Decimal::percent() const
{
    if (wide_)
        return wide(approx_ / 100);
    Decimal r = *this;
    // Two more decimals divide by 100 exactly: 7 becomes 0.07.
    r.scale_ += 2;
    r.normalize();
    return r;
}

Decimal Decimal::rounded(int decimals) const
{
    if (wide_) {
        // Rounding in the wide form scales and unscales a double, so it is only as exact as double
        // arithmetic.
        const double p = std::pow(10.0, decimals);
        return wide(roundHalfEven(approx_ * p) / p);
    }
    // A value with few enough decimals comes back unchanged; no trailing zeros are added.
    if (scale_ <= decimals)
        return *this;
    Decimal r;
    r.units_ = divRoundHalfEven(units_, scale_ - decimals);
    r.scale_ = decimals;
    r.normalize();
    return r;
}

double Decimal::toDouble() const
{
    if (wide_)
        return approx_;
    constexpr Int kExactDouble = Int(1) << 53;
    if (units_ > -kExactDouble && units_ < kExactDouble && scale_ <= 22)
        return double(units_) / double(kPow[size_t(scale_)]); // both exact: one correct rounding
    // Outside that range the value goes through its full decimal text, so that from_chars gives
    // the correctly rounded double.
    const std::string text = fixed(scale_);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// For 12.3 with decimals = 2, rounded keeps 123 at scale 1 and scaleUp makes it 1230. The accepted
// range is symmetric, so INT64_MIN itself is refused.
bool Decimal::toUnits(int decimals, long long& units) const
{
    if (wide_)
        return false;
    const Decimal r = rounded(decimals);
    Int u = r.units_;
    if (!scaleUp(u, decimals - r.scale_) || u > Int(INT64_MAX) || u < -Int(INT64_MAX))
        return false;
    units = static_cast<long long>(u);
    return true;
}

std::string Decimal::fixed(int decimals) const
{
    if (wide_) {
        char buf[400];
        // The wide form prints the rounded double with exactly `decimals` digits after the point.
        const auto res = std::to_chars(buf, buf + sizeof buf, rounded(decimals).approx_, std::chars_format::fixed, decimals);
        return std::string(buf, res.ptr);
    }
    const Decimal r = rounded(decimals);
    Int u = r.units_;
    const int s = r.scale_;
    // rounded() drops trailing zeros; they come back here.
    const bool negative = u < 0;
    if (negative)
        u = -u;
    // For -0.05 with 2 decimals: u = 5 and s = 2 give "005", a point is inserted to make "0.05",
    // and then "-0.05". For 1.5: "15", one zero is appended to make "150", giving "1.50".
    std::string digits = digitsOf(u, s + 1);
    digits.append(size_t(decimals - s), '0');
    if (decimals > 0)
        digits.insert(digits.size() - size_t(decimals), 1, '.');
    if (negative)
        digits.insert(0, 1, '-');
    return digits;
}

// The decimal reading decides halves: 2.675 becomes 2675 at scale 3, and rounding to 2 decimals
// gives q = 267 with a half; 267 is odd, so the result is 2.68.
double roundAmount(double v, int decimals) { return Decimal::of(v).rounded(decimals).toDouble(); }
