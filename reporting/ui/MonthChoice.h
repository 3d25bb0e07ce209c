#pragma once
#include "core/routines/PeriodRules.h"
#include <functional>
#include <optional>

class QComboBox;

// The month chosen from a month list (or typed into it) as a period of the current year.
// An entry that names no month (the empty last one) gives a warning and nullopt: the
// period edits then keep what they hold.
std::optional<period::Range> chosenMonth(const QComboBox* box);

// Calls `handler` once when a month is picked from the list or Enter is pressed on typed text
// (the box's line edit reports one Enter more than once; the calls of one turn are merged).
void onMonthChosen(QComboBox* box, std::function<void()> handler);
