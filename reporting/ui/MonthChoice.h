#pragma once
#include "core/routines/PeriodRules.h"
#include <optional>

class QComboBox;

// The month chosen from a month list (or typed into it) as a period of the current year.
// An entry that names no month (the empty last one) gives a warning and nullopt: the
// period edits then keep what they hold.
std::optional<period::Range> chosenMonth(const QComboBox* box);
