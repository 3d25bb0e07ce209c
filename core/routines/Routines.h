#pragma once
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Small routines shared by every subsystem.

#include "core/base/Rounding.h"

// Decimal text of `value` with zeros put in front until it is `width` long; a longer text
// comes back unchanged. The zeros go in front of a minus sign, as invoice numbers always had it.
QString nullakkal_kiegeszit(qint64 value, int width);

// The amount in Hungarian words for the "azaz" line of the printed invoice
// (1234 -> "EGYezerKETTŐszázHARMINCNÉGY"). Amounts of a milliárd and more continue the
// place words in groups of three ("milliárd", "billió", ...), on 64-bit integers.
QString osszeg_betuvel(double amount);

// A moment of local time as UTC text "yyyy-MM-dd hh:mm:ss".
QString datetostr_hosszu(const QDateTime& moment);
// The moment a list or report was made, as its "Készült:" line prints it: local time,
// "yyyy.MM.dd hh:mm", whatever time zone the moment was given in.
QString printedTime(const QDateTime& moment);

// A date as shown everywhere ("2020.07.01").
QString dateText(const QDate& d);
// A date and time as shown everywhere: the date, a blank and hh:mm:ss; the time is left
// out when it is exactly midnight.
QString dateTimeText(const QDateTime& dt);
