/*
 * Builds the fixed description of each register once, as a function-local static. Each static is
 * initialised on the first call and lives until the program ends, so a RegisterSearch may keep a
 * reference to it. Every register starts from the struct's defaults and sets only where it
 * differs.
 */
#include "core/registers/RegisterDescription.h"

const RegisterDescription& RegisterDescription::customers()
{
    static const RegisterDescription s = [] {
        RegisterDescription r;
        r.nameField = QStringLiteral("NEV1");
        // Customers are searched by name in "NEV1" rather than the default "NEV".
        r.positionsOnActivation = true;
        r.hasWordFilter = true;
        return r;
    }();
    return s;
}

const RegisterDescription& RegisterDescription::products()
{
    static const RegisterDescription s = [] {
        RegisterDescription r;
        r.positionsOnActivation = true;
        r.hasWordFilter = true;
        // Appended to the default "Megnevezés", so either choice filters the products on the name
        // column.
        r.nameChoices << QStringLiteral("név");
        r.betukEnter = BetukEnter::SearchText;
        return r;
    }();
    return s;
}

const RegisterDescription& RegisterDescription::towns()
{
    // Towns use every default unchanged.
    static const RegisterDescription s;
    return s;
}

const RegisterDescription& RegisterDescription::codes()
{
    static const RegisterDescription s = [] {
        RegisterDescription r;
        r.ordersAtOpen = false;
        return r;
    }();
    return s;
}

const RegisterDescription& RegisterDescription::namedDays()
{
    static const RegisterDescription s = [] {
        RegisterDescription r;
        // With both limits 0, a typed text is searched by code and by name only while it is no
        // longer than the current row's text in that column.
        r.codeLimit = 0;
        r.nameLimit = 0;
        // Without a restored order, the named days stay ordered by the column in which the last
        // search ended.
        r.restoresOrder = false;
        r.ordersAtOpen = false;
        r.betukEnter = BetukEnter::LocateCodeExactCase;
        return r;
    }();
    return s;
}
