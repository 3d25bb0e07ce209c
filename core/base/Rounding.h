#pragma once
#include <cmath>
#include <string>

// The one rounding of the program: to the nearest whole number, a half going to the even
// neighbour (12.5 -> 12, 13.5 -> 14, -2.5 -> -2).
inline double roundHalfEven(double x)
{
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1;
}

// A decimal number held exactly: whole units of a power of ten. Amounts are worked out in it
// from the numbers they are made of, so that what gets rounded is the amount itself and not a
// double's approximation of it (98 765 432 109,87 × 1,27 is 125 432 098 779,5349, a double
// near it may read …779,535). Numbers come in as the decimal a double is written as: what was
// typed or stored. Far beyond any amount the program takes (more than 38 digits) it falls back
// to a double.
class Decimal {
public:
    Decimal() = default;
    // The shortest decimal that reads back as `v` (0 for a number that is not finite).
    static Decimal of(double v);
    static Decimal whole(long long n);

    Decimal operator-() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b) { return a + -b; }
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    // Divided by 100: a percentage applied, 27 -> 0,27.
    Decimal percent() const;

    // To `decimals` places, a half going to the even neighbour.
    Decimal rounded(int decimals) const;
    // The nearest double.
    double toDouble() const;
    // Rounded to `decimals` places and counted in them (12,345 at 2 places is 1234); false when
    // that does not fit a 64-bit integer.
    bool toUnits(int decimals, long long& units) const;
    // The digits with exactly `decimals` places after a point ("-1234.50"), rounded as rounded() does.
    std::string fixed(int decimals) const;
    bool isZero() const { return wide_ ? approx_ == 0 : units_ == 0; }
    bool isNegative() const { return wide_ ? approx_ < 0 : units_ < 0; }

private:
    using Int = __int128;
    static Decimal wide(double v);
    void normalize();

    Int units_ = 0;
    int scale_ = 0; // the decimals the units count
    bool wide_ = false;
    double approx_ = 0;
};

// An amount to `decimals` places (the fillér by default), a half going to the even neighbour,
// taken from the decimal the double is written as: 10,125 gives 10,12, 10,135 gives 10,14.
double roundAmount(double v, int decimals = 2);
