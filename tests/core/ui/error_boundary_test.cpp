/*
 * Checks where errors end up. A command connected with connectCommand that throws any kind of
 * error in thrownErrors shows one box and still lets the next command on the same signal run. A
 * window that catches an error shows it inside its own sentence, and an error escaping an event
 * handler is shown by the Application. The fixture's dialogs.shown records each text a box shows,
 * and each case clears it first. platform::userActionStarted begins a new user action, because
 * within one action the same error is shown only once.
 */
#include "TestEnv.h"
#include "core/db/DbError.h"
#include "core/ui/Application.h"
#include "core/ui/Commands.h"
#include "core/platform/ShowErrors.h"
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QWidget>
#include <functional>
#include <stdexcept>

namespace {

// Adds nothing to DbTest; the tests use its dialogs.shown record.
class ErrorBoundaryTest : public DbTest {};

// One way to raise an error, a name for the trace, and the exact text the box must show for it.
struct Thrown {
    const char* name;
    std::function<void()> raise;
    QString shown;
};

const QList<Thrown>& thrownErrors()
{
    // A DbError with a statement shows its message after "Adatbázis hiba: ", and a DbError without
    // one shows its message bare. A std::runtime_error shows its what(), and an int, which carries
    // no text, shows platform::unknownErrorText().
    static const QList<Thrown> cases = {
        {"failed statement",
         [] { throw db::DbError(QStringLiteral("database is locked"), QStringLiteral("UPDATE x")); },
         QStringLiteral("Adatbázis hiba: database is locked")},
        {"database error",
         [] { throw db::DbError(QStringLiteral("A tábla zárolva van.")); },
         QStringLiteral("A tábla zárolva van.")},
        {"other error", [] { throw std::runtime_error("Hibás fájl: ő.xml"); }, QStringLiteral("Hibás fájl: ő.xml")},
        {"error without a text", [] { throw 42; }, platform::unknownErrorText()},
    };
    return cases;
}

TEST_F(ErrorBoundaryTest, CommandErrorOfAnyKindEndsInTheErrorBox)
{
    for (const Thrown& c : thrownErrors()) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's record, so each starts from an empty one.
        dialogs.shown.clear();
        QAction action;
        QObject receiver;
        bool after = false;
        // The first command takes none of triggered's arguments and throws.
        connectCommand(&action, &QAction::triggered, &receiver, [&] { c.raise(); });
        // The second takes triggered's bool; it still runs after the first threw, so the error is
        // caught per command and not per signal.
        connectCommand(&action, &QAction::triggered, &receiver, [&](bool) { after = true; });
        action.trigger();
        EXPECT_EQ(dialogs.shown, QStringList{c.shown});
        EXPECT_TRUE(after) << "the error stops at its own command";
    }
}

TEST_F(ErrorBoundaryTest, MemberCommandsGetTheSignalsArgumentsOrNone)
{
    struct Window : QObject {
        QStringList calls;
        void plain() { calls << QStringLiteral("plain"); }
        void checked(bool on) { calls << (on ? QStringLiteral("on") : QStringLiteral("off")); }
    } window;
    QPushButton button;
    button.setCheckable(true);
    // plain takes none of clicked's arguments and checked takes the bool; the checkable button
    // turns on at its first click, so checked gets true and records "on" after "plain".
    connectCommand(&button, &QPushButton::clicked, &window, &Window::plain);
    connectCommand(&button, &QPushButton::clicked, &window, &Window::checked);
    button.click();
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("plain"), QStringLiteral("on")}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ErrorBoundaryTest, CommandsTakeTheSignalsFirstArgumentsAsAPlainConnectionDoes)
{
    QStandardItemModel model(3, 2);
    QItemSelectionModel selection(&model);
    QObject receiver;
    int row = -1;
    // currentRowChanged passes the current and previous index; the lambda takes only the first, as
    // QObject::connect allows.
    connectCommand(
        &selection, &QItemSelectionModel::currentRowChanged, &receiver, [&](const QModelIndex& current) { row = current.row(); });
    // NoUpdate makes (2, 1) current without selecting anything; currentRowChanged is still
    // emitted, giving row 2.
    selection.setCurrentIndex(model.index(2, 1), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A window that catches an error and goes on shows it as a command's error would be shown,
// inside its own sentence, once in one action.
TEST_F(ErrorBoundaryTest, CaughtErrorShowsTheWindowsSentenceAndTheErrorsTextOnce)
{
    // %1 takes the error's text between the window's own lines, separated by \r.
    const QString sentence = QStringLiteral("A lista nem készíthető el:\r%1\rA beírt adatok megmaradtak.");
    for (const Thrown& c : thrownErrors()) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        // Each case is its own action, so the previous case's box does not hide this one.
        platform::userActionStarted();
        bool caught = false;
        // The error is raised twice in one action and must be shown once. The int case is not a
        // std::exception, so it lands in catch (...) and nothing is shown.
        for (int i = 0; i < 2; ++i) {
            try {
                c.raise();
            } catch (const std::exception& e) {
                platform::showError(e, sentence);
                caught = true;
            } catch (...) {
            }
        }
        EXPECT_EQ(dialogs.shown, caught ? QStringList{sentence.arg(c.shown)} : QStringList{});
    }
    dialogs.shown.clear();
    // DbPrefix::Always adds the database prefix even to a DbError without a statement; the
    // sentence "%1" leaves just that text.
    platform::showError(db::DbError(QStringLiteral("A tábla zárolva van.")), QStringLiteral("%1"), platform::DbPrefix::Always);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Adatbázis hiba: A tábla zárolva van.")});
}

// An object whose event handler fails: what no command boundary caught.
class FailingReceiver : public QObject {
public:
    std::function<void()> raise;
    // Only User events raise; every other event goes on to QObject::event untouched.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            raise();
        return QObject::event(e);
    }
};

TEST_F(ErrorBoundaryTest, ErrorEscapingAnEventHandlerIsLoggedAndShownByTheApplication)
{
    // Errors escaping a handler are shown by Application, so the test needs it as the running
    // instance.
    ASSERT_NE(qobject_cast<Application*>(QCoreApplication::instance()), nullptr);
    for (const Thrown& c : thrownErrors()) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        FailingReceiver receiver;
        receiver.raise = c.raise;
        // Sent directly and posted through the event loop.
        QEvent sent(QEvent::User);
        // The handler threw, so the send reports the event as not handled.
        EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &sent));
        platform::userActionStarted(); // each as the answer to an action of its own
        // The posted copy reaches the handler only in processEvents, through the event loop.
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        // One box for the sent event and one for the posted event; they show the same text because
        // each came in its own action.
        EXPECT_EQ(dialogs.shown, (QStringList{c.shown, c.shown}));
    }
}

// One action, one box: the same error raised again before the user does anything else
// (a grid's repaint reading the row a click could not read) is not shown again; the
// user's next click or key shows it again, as does a different error.
TEST_F(ErrorBoundaryTest, MendedFault_OneActionShowsAnErrorOnce)
{
    // platform::showErrors runs the function and shows what it throws.
    const auto fail = [](const char* text) { platform::showErrors([text] { throw db::DbError(QString::fromUtf8(text)); }); };
    QWidget window;
    window.show();
    // The click is the user's action; the first error shows, the repeat does not, and a different
    // error does.
    QTest::mouseClick(&window, Qt::LeftButton);
    fail("Az adatbázisfájl sérült");
    fail("Az adatbázisfájl sérült");
    fail("Megtelt a lemez");
    EXPECT_EQ(dialogs.shown, (QStringList{"Az adatbázisfájl sérült", "Megtelt a lemez"}));
    // A key press starts a new action, so the same error shows again, making 3 boxes.
    QTest::keyClick(&window, Qt::Key_Return);
    fail("Az adatbázisfájl sérült");
    EXPECT_EQ(dialogs.shown.size(), 3);
}

} // namespace
