/*
 * Turns a month list's choice into a date range of the settings' current year. It also merges the
 * activation and Enter signals of one event turn into a single deferred handler call.
 */
#include "reporting/ui/MonthChoice.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include "core/settings/Settings.h"
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <memory>

std::optional<period::Range> chosenMonth(const QComboBox* box)
{
    const int index = box->currentIndex();
    const QString text = box->currentText();
    // The index counts only while the box text still equals that item's text; typed text goes
    // through monthOfText, where 0 means no month.
    const int month = index >= 0 && index < 12 && text == box->itemText(index) ? index + 1 : period::monthOfText(text);
    const auto year = period::parseYear(settings().aktev);
    if (month == 0 || !year) {
        platform::dialogs().warning(QStringLiteral("Válasszon hónapot a listából (01 Január … 12 December)."));
        return std::nullopt;
    }
    return period::monthRange(*year, month);
}

void onMonthChosen(QComboBox* box, std::function<void()> handler)
{
    // Shared flag: a second signal before the queued call has run is dropped.
    auto pending = std::make_shared<bool>(false);
    auto fire = [box, pending, handler = std::move(handler)] {
        if (*pending)
            return;
        *pending = true;
        QTimer::singleShot(0, box, [pending, handler] {
            *pending = false;
            runCommand(handler); // run after the choice's signal, outside its connection
        });
    };
    connectCommand(box, &QComboBox::activated, box, fire);
    connectCommand(box->lineEdit(), &QLineEdit::returnPressed, box, fire);
}
