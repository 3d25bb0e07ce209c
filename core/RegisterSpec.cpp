/*
 * Each function returns a reference to one shared, read-only RegisterSpec, built on its first call
 * from a default-constructed spec with only that register's fields changed. towns() keeps every
 * default. The returned reference stays valid until the program ends, so callers may keep it.
 */
#include "core/RegisterSpec.h"

const RegisterSpec& RegisterSpec::customers()
{
    // A function-local static is initialised once, on the first call, and C++11 makes that first
    // initialisation thread-safe.
    static const RegisterSpec s = [] {
        RegisterSpec r;
        r.nameField = QStringLiteral("NEV1");
        r.positionsOnActivation = true;
        r.hasWordFilter = true;
        return r;
    }();
    return s;
}

const RegisterSpec& RegisterSpec::products()
{
    static const RegisterSpec s = [] {
        RegisterSpec r;
        r.positionsOnActivation = true;
        r.hasWordFilter = true;
        r.nameChoices << QStringLiteral("név");
        r.betukEnter = BetukEnter::SearchText;
        return r;
    }();
    return s;
}

const RegisterSpec& RegisterSpec::towns()
{
    static const RegisterSpec s;
    return s;
}

const RegisterSpec& RegisterSpec::codes()
{
    static const RegisterSpec s = [] {
        RegisterSpec r;
        r.ordersAtOpen = false;
        return r;
    }();
    return s;
}

const RegisterSpec& RegisterSpec::namedDays()
{
    static const RegisterSpec s = [] {
        RegisterSpec r;
        r.codeLimit = 0;
        r.nameLimit = 0;
        r.restoresOrder = false;
        r.ordersAtOpen = false;
        r.betukEnter = BetukEnter::LocateCodeExactCase;
        return r;
    }();
    return s;
}
