#pragma once
#include <QString>
#include <QVariant>

namespace report {

// Display masks of the layouts, e.g. "### ### ##0.00 Ft" or "### ### ### ##0, Ft":
// '0' is a required digit, '#' an optional one; a blank or a comma among the integer
// digits groups thousands with a blank; the point marks the decimals, printed with the
// Hungarian decimal comma; text before and after the digits is kept. A minus sign goes
// in front of the digits.
// (A mask with "yyyy" in it, given to formatValue, formats a date.)
QString formatMask(double value, const QString& mask);
// Formats a field value: numbers (and number texts) by the mask, dates as "yyyy.MM.dd",
// everything else as text. A null value gives an empty text.
QString formatValue(const QVariant& value, const QString& mask);

// A mask read once, for the many values of a report column: the same texts as
// formatMask and formatValue give with that mask.
class ValueFormat {
public:
    explicit ValueFormat(const QString& mask = {});
    QString number(double value) const;         // formatMask
    QString value(const QVariant& value) const; // formatValue

    // For texts kept elsewhere: true with the amount when the mask is a number mask and
    // the value a number (or a number text), which value() then formats as number() does.
    bool asNumber(const QVariant& value, double& number) const;
    // Writes number()'s text to out, which has room for maxNumberSize() characters, and
    // gives its length; -1 for an amount beyond what this way formats (number() then).
    qsizetype writeNumber(double value, char16_t* out) const;
    qsizetype maxNumberSize() const { return prefix_.size() + kDigitsRoom + suffix_.size(); }

private:
    enum class Kind { Plain, Date, Number };
    static constexpr qsizetype kDigitsRoom = 96;
    QString slowNumber(double value) const;

    Kind kind_ = Kind::Plain;
    QString prefix_;
    QString suffix_;
    int minIntDigits_ = 0;
    int minDecimals_ = 0;
    int maxDecimals_ = 0;
    bool grouping_ = false;
    double scale_ = 1; // 10 to the power of maxDecimals_
};

} // namespace report
