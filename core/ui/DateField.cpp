#include "core/ui/DateField.h"
#include "core/ui/Commands.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/routines/PeriodRules.h"
#include "core/ui/TextFit.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString shown(const QDate& d) { return d.isValid() ? period::dateText(d) : QString(); }

// A small calendar sheet in the text colour, so the button needs no icon theme.
QIcon calendarIcon(const QColor& ink)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(ink);
    g.drawRect(1, 2, 13, 12);
    g.fillRect(1, 2, 14, 3, ink);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            g.fillRect(3 + col * 3, 7 + row * 2, 2, 1, ink);
    return QIcon(p);
}

bool isEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }
bool opensCalendar(const QKeyEvent* k)
{
    return k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier));
}
} // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent)
{
    // Room for a date typed over the whole text or a part of it: a text too long to be a
    // date is refused with a message rather than cut silently to one.
    setMaxLength(32);
    setToolTip(QStringLiteral("Dátum éééé.hh.nn alakban (például 2026.03.14); naptár: Alt+Le vagy F4"));
    calendar_ = addAction(calendarIcon(palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
    calendar_->setToolTip(QStringLiteral("Naptár"));
    connectCommand(calendar_, &QAction::triggered, this, [this] { pickFromCalendar(); });
}

QSize DateField::minimumSizeHint() const
{
    QSize s = QLineEdit::minimumSizeHint();
    s.setWidth(qMax(s.width(), widthForText(this, QStringLiteral("8888.88.88"))));
    return s;
}

void DateField::setDate(const QDate& d)
{
    value_ = d.isValid() ? d : QDate();
    setText(shown(value_));
    setModified(false);
}

bool DateField::pending() const { return text() != shown(value_); }

bool DateField::acceptable() const
{
    return text().trimmed().isEmpty() ? emptyAllowed_ : period::parseTypedDate(text()).has_value();
}

void DateField::take(const QDate& d)
{
    const bool changed = d != value_;
    setDate(d);
    if (changed)
        emit dateEdited(value_);
}

QString DateField::refusal(const QString& typed) const
{
    return QStringLiteral("A %1 nem érvényes: \"%2\". Létező napot adjon meg éééé.hh.nn alakban (például %3).")
        .arg(caption_, typed, period::dateText(platform::clock().today()));
}

QString DateField::emptyRefusal() const { return QStringLiteral("A %1 nem maradhat üres.").arg(caption_); }

bool DateField::commit()
{
    if (!pending())
        return true;
    // Leaving the field for a button that takes the date as well asks twice while the
    // first box is open: one box says it.
    if (refusing_)
        return false;
    const QString typed = text();
    QString message;
    if (typed.trimmed().isEmpty()) {
        if (emptyAllowed_) {
            take(QDate());
            return true;
        }
        message = emptyRefusal();
    } else if (const auto d = period::parseTypedDate(typed)) {
        take(*d);
        return true;
    } else {
        message = refusal(typed);
    }
    {
        QPointer<DateField> self(this);
        refusing_ = true;
        platform::dialogs().warning(message);
        if (!self)
            return false;
        refusing_ = false;
    }
    // The text stays for correction, selected so that typing replaces it.
    if (isVisible()) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
    return false;
}

bool DateField::pickFromCalendar()
{
    if (isReadOnly() || !isEnabled())
        return false;
    // Opens at the date being typed when it is one, else at the field's date, else today.
    QDate start = value_;
    if (pending())
        start = period::parseTypedDate(text()).value_or(value_);
    if (!start.isValid())
        start = platform::clock().today();
    QDialog CalendarDialog1(this);
    CalendarDialog1.setObjectName(QStringLiteral("CalendarDialog1"));
    CalendarDialog1.setWindowTitle(QStringLiteral("Dátum"));
    auto* cal = new QCalendarWidget(&CalendarDialog1);
    cal->setLocale(locale());
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setGridVisible(true);
    cal->setMinimumDate(QDate(1900, 1, 1));
    cal->setSelectedDate(start);
    auto* buttons = new QDialogButtonBox(&CalendarDialog1);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Mégse"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &CalendarDialog1, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &CalendarDialog1, &QDialog::reject);
    connect(cal, &QCalendarWidget::activated, &CalendarDialog1, &QDialog::accept);
    auto* l = new QVBoxLayout(&CalendarDialog1);
    l->addWidget(cal);
    l->addWidget(buttons);
    cal->setFocus();
    QPointer<DateField> self(this);
    const bool chosen = CalendarDialog1.exec() == QDialog::Accepted;
    if (!self || !chosen)
        return false;
    take(cal->selectedDate());
    return true;
}

bool DateField::event(QEvent* e)
{
    // Enter and Escape belong to the field while a typed date waits to be taken, before
    // the window's own keys (close, cancel) act on the former date.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((isEnter(k) || k->key() == Qt::Key_Escape) && pending()) {
            e->accept();
            return true;
        }
        if (opensCalendar(k)) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void DateField::keyPressEvent(QKeyEvent* e)
{
    if (isEnter(e) && pending()) {
        commit();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape && pending()) {
        setDate(value_);
        selectAll();
        e->accept();
        return;
    }
    if (opensCalendar(e)) {
        pickFromCalendar();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DateField::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Leaving for another field of the window takes the date; a box or another window
    // coming to the front does not (the user comes back to the field).
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason || !pending())
        return;
    // Taken once the focus has settled, outside the focus change itself. A date that is
    // none is said when the user goes on; a button clicked (Mégse, Kilépés, or one that
    // takes the date itself) is let through and the text waits in the field.
    const bool byMouse = e->reason() == Qt::MouseFocusReason;
    QTimer::singleShot(0, this, [this, byMouse] {
        if (hasFocus() || !window()->isVisible() || !isEnabled() || isReadOnly() || !pending())
            return;
        if (byMouse && qobject_cast<QAbstractButton*>(QApplication::focusWidget()) && !acceptable())
            return;
        commit();
    });
}

void DateField::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::ReadOnlyChange || e->type() == QEvent::EnabledChange)
        calendar_->setVisible(isEnabled() && !isReadOnly());
}
