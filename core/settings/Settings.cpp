/*
 * Hands out the one process-wide AppSettings, created on first use.
 */
#include "core/settings/Settings.h"

AppSettings& settings()
{
    static AppSettings s;
    return s;
}
