/*
 * Drives a DateField inside a real, shown window with mouse clicks and keystrokes. It checks which
 * date the field takes, what text it keeps, where the focus lands and which message boxes appear.
 * The fixture puts the field between two line edits, so Tab has somewhere to go. The cases share
 * one field, so each one first resets the field's date. Refusals are read from the inherited
 * `dialogs` record, except in the button test, which swaps in a ModalDialogs and restores the
 * fixture's record through a scope guard.
 */
#include "ModalDialogs.h"
#include "RegisterTestSupport.h"
#include "TestEnv.h"
#include "core/ui/DateField.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window as the user meets it: a date field between two other fields.
class DateFieldTest : public DbTest {
protected:
    // The window must be shown and active before any test runs, because the tests send real input
    // events and compare QApplication::focusWidget; the assertion stops the test if activation
    // never comes.
    void SetUp() override
    {
        DbTest::SetUp();
        // All widgets are parented to `window` and die with it; the order before, date, after is
        // the Tab chain the tests rely on.
        auto* l = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        date = new DateField(&window);
        after = new QLineEdit(&window);
        l->addWidget(before);
        l->addWidget(date);
        l->addWidget(after);
        // The caption is what each refusal message names, so the expected texts below contain it.
        date->setCaption(QStringLiteral("számla kelte"));
        // Every refused case must leave this date untouched.
        date->setDate(QDate(2026, 2, 12));
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Clicks into the field, selects its text (all of it, or `from`..`to`) and types over it.
    void typeOver(const QString& typed, int from = 0, int to = -1)
    {
        // Clicking near the left edge at mid height focuses the field as a user would, instead of
        // setting focus directly.
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(5, date->height() / 2));
        // A negative `to` means the whole text, selected with Ctrl+A. Otherwise setSelection takes
        // a start and a length: 0 to 4 selects "2026", the year of "2026.02.12".
        if (to < 0)
            QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        else
            date->setSelection(from, to - from);
        // With nothing to type, Delete clears the selection so the field ends up empty.
        if (typed.isEmpty())
            QTest::keyClick(date, Qt::Key_Delete);
        regtest::typeText(date, typed);
    }
    // Tab to the next field; the date is taken once the focus has settled.
    void leave()
    {
        QTest::keyClick(date, Qt::Key_Tab);
        // The short wait lets the focus change and the field's reaction to losing focus run before
        // anything is checked.
        QTest::qWait(20);
    }

    QWidget window;
    QLineEdit* before = nullptr;
    DateField* date = nullptr;
    QLineEdit* after = nullptr;
};

TEST_F(DateFieldTest, TypedOverTheFieldTakesAWholeDateAndRefusesAnyOtherText)
{
    // A case gives the typed text, the date to be taken (or an invalid date for a refusal) and the
    // message's expected start; `from` and `to` default to replacing the whole text.
    const struct {
        const char* typed;
        QDate taken;         // invalid: refused
        const char* message; // what the refusal says
        int from = 0, to = -1;
    } cases[] = {
        {"2021.02.28", QDate(2021, 2, 28), ""},
        {"2021.2.8", QDate(2021, 2, 8), ""},
        {"2024.02.29.", QDate(2024, 2, 29), ""},
        {"2021-02-28", QDate(2021, 2, 28), ""},
        {"20210228", QDate(2021, 2, 28), ""},
        {" 2021. 02. 28", QDate(2021, 2, 28), ""},
        {"2021.02.30",
         {},
         "A számla kelte nem érvényes: \"2021.02.30\". Létező napot adjon meg éééé.hh.nn alakban (például 2026.03.10)."},
        {"2023.02.29", {}, "A számla kelte nem érvényes: \"2023.02.29\"."},
        {"2026.13.01", {}, "A számla kelte nem érvényes: \"2026.13.01\"."},
        {"2026.00.10", {}, "A számla kelte nem érvényes: \"2026.00.10\"."},
        {"abc", {}, "A számla kelte nem érvényes: \"abc\"."},
        {"Árvíztűrő", {}, "A számla kelte nem érvényes: \"Árvíztűrő\"."},
        {"2021.02", {}, "A számla kelte nem érvényes: \"2021.02\"."},
        {"21.02.28", {}, "A számla kelte nem érvényes: \"21.02.28\"."},
        {"1899.12.30", {}, "A számla kelte nem érvényes: \"1899.12.30\"."},
        {"2021.02.28.12", {}, "A számla kelte nem érvényes: \"2021.02.28.12\"."},
        // A whole date typed over the year alone is no date: said, not cut to one.
        {"2026.12.14", {}, "A számla kelte nem érvényes: \"2026.12.14.02.12\".", 0, 4},
        {"", {}, "A számla kelte nem maradhat üres."},
    };
    for (const auto& c : cases) {
        // Each case runs once committed by Tab and once by Enter; both must take or refuse alike,
        // and only the focus differs.
        for (const bool byEnter : {false, true}) {
            SCOPED_TRACE(std::string(c.typed) + (byEnter ? " + Enter" : " + Tab"));
            // Resetting the date, the neighbour's text and the recorded boxes keeps one case from
            // leaking into the next.
            date->setDate(QDate(2026, 2, 12));
            before->setText(QStringLiteral("Megrendelés 7"));
            dialogs.shown.clear();
            QSignalSpy edited(date, &DateField::dateEdited);
            // For the partial case, "2026.12.14" typed over "2026" in "2026.02.12" yields
            // "2026.12.14.02.12", which must be refused whole.
            typeOver(QString::fromUtf8(c.typed), c.from, c.to);
            // Captured after the typing, so the refused branch can require exactly this text to
            // survive.
            const QString typedText = date->text();
            byEnter ? QTest::keyClick(date, Qt::Key_Return) : leave();
            if (c.taken.isValid()) {
                EXPECT_EQ(date->date(), c.taken);
                EXPECT_EQ(date->text(), c.taken.toString(QStringLiteral("yyyy.MM.dd")));
                EXPECT_EQ(edited.count(), 1);
                EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
                // Enter keeps the focus in the field; Tab must reach `after`.
                EXPECT_EQ(QApplication::focusWidget(), byEnter ? static_cast<QWidget*>(date) : after);
            } else {
                ASSERT_EQ(dialogs.shown.size(), 1);
                // Only the start is compared, so the first case pins the full hint while the
                // others need just the leading sentence.
                EXPECT_TRUE(dialogs.shown[0].startsWith(QString::fromUtf8(c.message))) << dialogs.shown[0].toStdString();
                EXPECT_EQ(date->date(), QDate(2026, 2, 12)) << "the field's date stays";
                EXPECT_EQ(edited.count(), 0);
                EXPECT_EQ(date->text(), typedText) << "what was typed stays for correction";
                EXPECT_EQ(QApplication::focusWidget(), date) << "back in the field";
                // After a refusal the typed text is selected again, ready to be typed over.
                EXPECT_EQ(date->selectedText(), typedText);
                // Escape brings back the field's date.
                QTest::keyClick(date, Qt::Key_Escape);
                EXPECT_EQ(date->text(), QStringLiteral("2026.02.12"));
            }
            EXPECT_EQ(before->text(), QStringLiteral("Megrendelés 7")) << "nothing else is lost";
        }
    }
}

TEST_F(DateFieldTest, EmptyShowsEmptyAndIsTakenOnlyWhereAllowed)
{
    // An empty field that is not allowed to be empty, left as it was, must still raise no box.
    date->setDate(QDate());
    EXPECT_EQ(date->text(), QString());
    EXPECT_FALSE(date->date().isValid());
    // Left empty as it was: nothing to say.
    QTest::mouseClick(date, Qt::LeftButton);
    leave();
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Once empty is allowed, clearing a filled field counts as one edit carrying an invalid date.
    date->setEmptyAllowed(true);
    date->setDate(QDate(2026, 3, 9));
    QSignalSpy edited(date, &DateField::dateEdited);
    typeOver(QString());
    leave();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(date->text(), QString());
    EXPECT_FALSE(date->date().isValid());
    ASSERT_EQ(edited.count(), 1);
    // The first argument of the first emission.
    EXPECT_FALSE(edited[0][0].toDate().isValid());
}

TEST_F(DateFieldTest, CalendarOpensAtTheFieldsDateOrTodayAndSpeaksHungarian)
{
    const struct {
        QDate shown;
        const char* typed; // waiting in the field when the calendar opens
        QDate opensAt;
        bool choose;
        QDate result;
    } cases[] = {
        {QDate(2021, 2, 28), nullptr, QDate(2021, 2, 28), true, QDate(2021, 2, 20)},
        {QDate(), nullptr, QDate(2026, 3, 10), true, QDate(2021, 2, 20)},
        {QDate(2021, 2, 28), nullptr, QDate(2021, 2, 28), false, QDate(2021, 2, 28)},
        {QDate(), nullptr, QDate(2026, 3, 10), false, QDate()},
        {QDate(2021, 2, 28), "2024.5.6", QDate(2024, 5, 6), true, QDate(2021, 2, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toString().toStdString() + (c.choose ? " chosen" : " cancelled"));
        // Empty is allowed only for the empty cases, so cancelling the calendar leaves the field
        // empty without a refusal.
        date->setEmptyAllowed(!c.shown.isValid());
        date->setDate(c.shown);
        if (c.typed)
            typeOver(QString::fromLatin1(c.typed));
        QDate openedAt;
        QStringList buttons;
        bool hungarian = false;
        // Registered before the calendar is opened. The handler records the date it opened at, its
        // locale and its buttons, then either picks 2021.02.20 with Return in the day grid or
        // cancels with Escape.
        regtest::whenShown([&](QWidget* m) {
            auto* cal = m->findChild<QCalendarWidget*>();
            ASSERT_NE(cal, nullptr);
            openedAt = cal->selectedDate();
            hungarian = cal->locale().language() == QLocale::Hungarian && cal->firstDayOfWeek() == Qt::Monday;
            for (QAbstractButton* b : m->findChild<QDialogButtonBox*>()->buttons())
                buttons << b->text();
            if (c.choose) {
                cal->setSelectedDate(QDate(2021, 2, 20));
                QTest::keyClick(cal->findChild<QAbstractItemView*>(), Qt::Key_Return);
            } else {
                QTest::keyClick(m, Qt::Key_Escape);
            }
        });
        // Alt+Down opens the calendar box.
        QTest::keyClick(date, Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(openedAt, c.opensAt);
        EXPECT_TRUE(hungarian);
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Mégse")}));
        // Typed text with a cancelled calendar has no checked result.
        if (!c.typed || c.choose) {
            EXPECT_EQ(date->date(), c.result);
        }
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    }
    // The last case chooses 2021.02.20, so the field ends with that text.
    EXPECT_EQ(date->text(), QStringLiteral("2021.02.20"));
}

// Clicking a button that takes the date, with an impossible one typed: one box says it,
// although the field is left and the button asks at once.
TEST_F(DateFieldTest, LeavingForAButtonShowsOneBoxOnlyWhenTheButtonTakesTheDate)
{
    // ModalDialogs is swapped in for this test; the guard puts the fixture's record back even when
    // an assertion returns early.
    ModalDialogs modal;
    platform::setDialogs(&modal);
    auto restore = qScopeGuard([this] { platform::setDialogs(&dialogs); });
    QPushButton ok(QStringLiteral("OK"), &window);
    window.layout()->addWidget(&ok);
    ok.show();
    int accepted = 0;
    // commit tells whether the date was taken; only a taken date counts as accepted.
    QObject::connect(&ok, &QPushButton::clicked, [&] { accepted += date->commit() ? 1 : 0; });
    typeOver(QStringLiteral("2026.02.30"));
    // One click both leaves the field and calls commit, and either could raise a box; exactly one
    // box must appear.
    QTest::mouseClick(&ok, Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(modal.shown.size(), 1) << modal.shown.join('|').toStdString();
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(date->text(), QStringLiteral("2026.02.30"));
    // After the modal box closes, the window has to be made active again before typing resumes.
    QApplication::setActiveWindow(&window); // the box has gone
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    typeOver(QStringLiteral("2026.02.27"));
    QTest::mouseClick(&ok, Qt::LeftButton);
    QTest::qWait(50);
    // Still one box: the valid date raised none of its own.
    EXPECT_EQ(modal.shown.size(), 1);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(date->date(), QDate(2026, 2, 27));

    // A button that does not take the date (a cancel) goes through without a word; a date
    // typed before it is still taken.
    QPushButton cancel(QStringLiteral("Mégse"), &window);
    window.layout()->addWidget(&cancel);
    cancel.show();
    int cancelled = 0;
    QObject::connect(&cancel, &QPushButton::clicked, [&] { ++cancelled; });
    typeOver(QStringLiteral("abc"));
    // Cancel never calls commit, and leaving the field for it with "abc" raises no box; the text
    // waits in the field.
    QTest::mouseClick(&cancel, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(modal.shown.size(), 1) << modal.shown.join('|').toStdString();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(date->text(), QStringLiteral("abc")) << "waits in the field";
    typeOver(QStringLiteral("2026.02.26"));
    QTest::mouseClick(&cancel, Qt::LeftButton);
    QTest::qWait(50);
    // Leaving for the cancel button with a valid date still takes that date.
    EXPECT_EQ(date->date(), QDate(2026, 2, 26));
    EXPECT_EQ(modal.shown.size(), 1);
}

} // namespace
