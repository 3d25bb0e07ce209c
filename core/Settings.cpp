/*
 * Gives every caller the same AppSettings, created on first use.
 */
#include "core/Settings.h"

AppSettings& settings()
{
    static AppSettings s;
    return s;
}
