/*
 * Drives the program with random user input from a seeded generator. Each tick picks the topmost
 * window (pop-up, then modal, then active, else the main window) and closes file, print, page,
 * colour and font dialogs. Otherwise it sends one key, typed text, paste, click or action trigger
 * through QTest. Every action is logged into a fixed ring of plain char lines, which the
 * fatal-signal handler and a watchdog thread print along with the seed. Ticks reschedule
 * themselves before acting, so they keep running inside the nested loops of opened dialogs.
 */
#include "Monkey.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

// The last actions, kept as plain text so that a signal handler can print them.
constexpr int kKept = 40;
// Each slot holds at most kLine - 1 bytes plus a terminating NUL; fixed arrays need no allocation
// while a handler reads them.
constexpr int kLine = 200;
char lastActions[kKept][kLine];
// Mirrors actions_ for the signal handler and the watchdog thread, which must not touch the Monkey
// object.
std::atomic<long long> counter{0};
// Raised once per tick; the watchdog treats an unchanged value as a tick that never came.
std::atomic<long long> heartbeat{0};
quint32 runSeed = 0;
std::atomic<bool> stopWatchdog{false};

// Writes straight to file descriptor 2, without stdio buffering; the result is deliberately
// dropped.
void writeText(const char* s) { (void)!::write(2, s, std::strlen(s)); }

void dumpLastActions(const char* why)
{
    char head[160];
    std::snprintf(
        head, sizeof head, "\nmonkey: %s with seed %u after %lld actions; the last ones:\n", why, runSeed, counter.load());
    writeText(head);
    const long long n = counter.load();
    // Prints only the last kKept actions, oldest first: with n = 45 it runs i = 5..44, that is
    // slots 5..39 and then 0..4.
    for (long long i = n > kKept ? n - kKept : 0; i < n; ++i) {
        writeText("  ");
        writeText(lastActions[i % kKept]);
        writeText("\n");
    }
}

void onFatalSignal(int sig)
{
    dumpLastActions(sig == SIGABRT ? "abort" : "crash");
    // Restores the default action and raises again, so the process still ends with the original
    // signal after the dump.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Texts that typeJunk and paste pick from, each with equal chance.
const char* const kJunk[] = {
    "abc",
    "12x",
    "-5",
    "0",
    "1 250,5",
    "3 250,00",
    "1.5",
    "2,5",
    "1e308",
    "nan",
    "-0,001",
    "99999999999999999999",
    "2021.02.28",
    "2021.02.30",
    "2026.12.14",
    "2024.02.29",
    "2023.02.29",
    "0000.00.00",
    "13.13",
    "20210228",
    "2021-02-28",
    "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP",
    "árvíztűrő tükörfúrógép",
    "Őrült Ödön Úr",
    "' OR 1=1 --",
    "\"; DROP TABLE mszkifej; --",
    "%1 %2 %n",
    "<b>x</b>",
    "\t",
    " ",
    "KOD",
    "00001",
    "HU12345678",
    "12345678-1-11",
    "x\ny",
};

} // namespace

Monkey::Monkey(quint32 seed, int seconds, int hangSeconds, QWidget* mainWindow)
    : rng_(seed), seed_(seed), seconds_(seconds), main_(mainWindow)
{
    // Copied into a global because the signal handler cannot reach this object.
    runSeed = seed;
    std::signal(SIGSEGV, onFatalSignal);
    std::signal(SIGBUS, onFatalSignal);
    std::signal(SIGFPE, onFatalSignal);
    std::signal(SIGILL, onFatalSignal);
    std::signal(SIGABRT, onFatalSignal);
    // A program that stops answering: no tick for hangSeconds.
    std::thread([hangSeconds] {
        // seen starts at -1, which heartbeat never holds, so the first check resets still to 0.
        long long seen = -1;
        int still = 0;
        while (!stopWatchdog) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const long long now = heartbeat.load();
            // still counts the one-second checks in a row without a new tick; with hangSeconds =
            // 60 the run ends after about 60 silent seconds.
            still = now == seen ? still + 1 : 0;
            seen = now;
            if (still >= hangSeconds) {
                dumpLastActions("no answer for a while (hang)");
                // _Exit skips destructors and atexit handlers, so a hung main thread cannot block
                // the exit; status 2 marks a hang.
                std::_Exit(2);
            }
        }
    }).detach();
}

// Only asks the detached watchdog to stop; it sees the flag on its next wake, within a second.
Monkey::~Monkey() { stopWatchdog = true; }

void Monkey::start()
{
    clock_.start();
    next();
}

// Each tick is a timer of its own: Qt does not fire a timer again while its handler runs,
// and the handler stays on the stack for as long as the dialog it opened is open.
void Monkey::next()
{
    // The tick runs every 2 ms, or every 5 ms while finishing; once stopped_ is set, no further
    // tick is scheduled.
    if (!stopped_)
        QTimer::singleShot(finishing_ ? 5 : 2, this, &Monkey::tick);
}

// The line reads "#n what -> WindowClass/objectName(Class)"; WindowClass is the class of the
// nearest enclosing window of `on`.
void Monkey::log(const QString& what, QWidget* on)
{
    QString where;
    for (QWidget* w = on; w; w = w->parentWidget())
        if (w->isWindow()) {
            where = QString::fromLatin1(w->metaObject()->className());
            break;
        }
    const QString line =
        QStringLiteral("#%1 %2 -> %3/%4")
            .arg(actions_)
            .arg(what,
                 where,
                 on ? on->objectName() + QLatin1Char('(') + QString::fromLatin1(on->metaObject()->className()) + QLatin1Char(')')
                    : QString());
    // Cut to kLine - 1 bytes, so the NUL written below still fits in the slot.
    const QByteArray bytes = line.toUtf8().left(kLine - 1);
    std::memcpy(lastActions[actions_ % kKept], bytes.constData(), size_t(bytes.size()));
    lastActions[actions_ % kKept][bytes.size()] = '\0';
    ++actions_;
    // Published only after the slot is written, so a dump reads filled slots only.
    counter = actions_;
    // The environment is read once, on the first call.
    static const bool verbose = qEnvironmentVariableIsSet("VARNOLT_MONKEY_VERBOSE");
    if (verbose)
        std::fprintf(stderr, "%s\n", bytes.constData());
}

void Monkey::tick()
{
    ++heartbeat;
    // Scheduled before acting, because the action may open a dialog whose loop blocks here; the
    // next tick must already be queued to run inside it.
    next();
    // With seconds_ = 20 the run starts finishing once 20000 ms have passed; after that, every
    // tick calls finish.
    if (finishing_ || clock_.elapsed() > qint64(seconds_) * 1000) {
        finish();
        return;
    }
    QWidget* t = target();
    // A tick that comes while an earlier one still works on the same window is inside a
    // wait of the program (a pause, a network call), not inside a dialog the earlier one
    // opened: a user's input is held back until the wait is over, so nothing is sent.
    for (const auto& busy : std::as_const(busyTargets_))
        if (busy == t)
            return;
    // Pushed and popped around the action, so the list holds one entry per tick nested on the
    // stack.
    busyTargets_.append(t);
    // t is null only when no window is active and the main window is gone.
    if (t && !neutralize(t))
        act(t);
    busyTargets_.removeLast();
}

QWidget* Monkey::target() const
{
    if (QWidget* p = QApplication::activePopupWidget())
        return p;
    if (QWidget* m = QApplication::activeModalWidget())
        return m;
    if (QWidget* a = QApplication::activeWindow())
        return a;
    // setQuitOnLastWindowClosed(false) in the runner keeps the loop alive, so showing the window
    // again resumes the run.
    if (main_ && !main_->isVisible())
        main_->show(); // a closed main window comes back: the run goes on
    if (main_) {
        main_->activateWindow();
        QApplication::setActiveWindow(main_);
    }
    return main_;
}

// Dialogs that reach outside the test's working directory (files anywhere, real printers)
// are closed unused.
bool Monkey::neutralize(QWidget* w)
{
    // The cast to QDialog below holds because each of these classes derives from QDialog.
    if (qobject_cast<QFileDialog*>(w) || qobject_cast<QPrintDialog*>(w) || qobject_cast<QPageSetupDialog*>(w)
        || qobject_cast<QColorDialog*>(w) || qobject_cast<QFontDialog*>(w)) {
        log(QStringLiteral("reject %1").arg(QString::fromLatin1(w->metaObject()->className())), w);
        static_cast<QDialog*>(w)->reject();
        return true;
    }
    return false;
}

// Closes at most one pop-up or modal per call and returns. The finishing_ ticks keep calling it
// until none is left; then stopped_ ends the scheduling and the event loop exits with 0.
void Monkey::finish()
{
    finishing_ = true;
    if (QWidget* p = QApplication::activePopupWidget()) {
        log(QStringLiteral("finish: close pop-up"), p);
        p->close();
        return;
    }
    if (QWidget* m = QApplication::activeModalWidget()) {
        log(QStringLiteral("finish: close"), m);
        if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
        else
            m->close();
        return;
    }
    stopped_ = true;
    QApplication::exit(0);
}

// Returns the focused widget if it lies inside target, else target itself.
QWidget* Monkey::focusIn(QWidget* target) const
{
    QWidget* f = QApplication::focusWidget();
    if (f && (f == target || target->isAncestorOf(f)))
        return f;
    return target;
}

void Monkey::act(QWidget* target)
{
    // r in 0..99: 0-34 key (35%), 35-54 typed text (20%), 55-59 paste (5%), 60-89 click (30%),
    // 90-99 action (10%).
    const int r = pick(100);
    if (r < 35)
        pressKey(target);
    else if (r < 55)
        typeJunk(target);
    else if (r < 60)
        paste(target);
    else if (r < 90)
        click(target);
    else
        triggerAction(target);
}

void Monkey::pressKey(QWidget* target)
{
    static const Qt::Key keys[] = {Qt::Key_Return,
                                   Qt::Key_Enter,
                                   Qt::Key_Escape,
                                   Qt::Key_Tab,
                                   Qt::Key_Backtab,
                                   Qt::Key_Up,
                                   Qt::Key_Down,
                                   Qt::Key_Left,
                                   Qt::Key_Right,
                                   Qt::Key_PageUp,
                                   Qt::Key_PageDown,
                                   Qt::Key_Home,
                                   Qt::Key_End,
                                   Qt::Key_Delete,
                                   Qt::Key_Insert,
                                   Qt::Key_Backspace,
                                   Qt::Key_Space,
                                   Qt::Key_F2,
                                   Qt::Key_F4};
    Qt::Key key = keys[pick(int(std::size(keys)))];
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    // m = 0 gives Alt, 1 gives Ctrl, 2 gives Shift, 10% each; 3-9 give no modifier.
    const int m = pick(10);
    if (m == 0 || m == 1) {
        mods = m == 0 ? Qt::AltModifier : Qt::ControlModifier;
        // A shortcut: Alt or Ctrl with a letter, or with one of the keys above.
        if (chance(70))
            key = Qt::Key(Qt::Key_A + pick(26));
        // Ctrl+Q and Alt+F4 would end the program rather than test it.
    } else if (m == 2) {
        mods = Qt::ShiftModifier;
    }
    QWidget* w = focusIn(target);
    log(QStringLiteral("key %1").arg(QKeySequence(int(mods) | int(key)).toString()), w);
    QTest::keyClick(w, key, mods);
}

void Monkey::typeJunk(QWidget* target)
{
    QString text;
    // In 10% of cases the text is 100 to 499 random characters from letters; otherwise it is one
    // kJunk entry.
    if (chance(10)) {
        static const QString letters = QStringLiteral("aáeéiíoóöőuúüűAÁEÉOŐUŰ0123456789 .,-");
        for (int i = 0, n = 100 + pick(400); i < n; ++i)
            text += letters.at(pick(int(letters.size())));
    } else {
        text = QString::fromUtf8(kJunk[pick(int(std::size(kJunk)))]);
    }
    QWidget* w = focusIn(target);
    // Ctrl+A first, so the typed text replaces the field's content instead of adding to it.
    if (chance(30)) {
        log(QStringLiteral("select all"), w);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    }
    // Only the first 40 characters go to the log.
    log(QStringLiteral("type \"%1\"").arg(text.left(40)), w);
    // Each character is sent as text with Key_unknown, so widgets take it as typed input, not as a
    // key command.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    if (chance(40)) {
        log(QStringLiteral("key Return"), w);
        QTest::keyClick(w, Qt::Key_Return);
    }
}

void Monkey::paste(QWidget* target)
{
    QClipboard* cb = QGuiApplication::clipboard();
    // In 40% of cases the paste goes from an empty clipboard.
    if (chance(40)) {
        cb->clear();
        log(QStringLiteral("paste (empty clipboard)"), focusIn(target));
    } else {
        const QString t = QString::fromUtf8(kJunk[pick(int(std::size(kJunk)))]);
        cb->setText(t);
        log(QStringLiteral("paste \"%1\"").arg(t), focusIn(target));
    }
    QTest::keyClick(focusIn(target), Qt::Key_V, Qt::ControlModifier);
}

void Monkey::click(QWidget* target)
{
    QList<QWidget*> candidates;
    for (QWidget* w : target->findChildren<QWidget*>()) {
        // Widgets in child windows are skipped; only those whose own window is target count.
        if (!w->isVisible() || !w->isEnabled() || w->window() != target)
            continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
            || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QPlainTextEdit*>(w)
            || qobject_cast<QTextEdit*>(w) || (w->parentWidget() && qobject_cast<QAbstractItemView*>(w->parentWidget())))
            candidates << w;
    }
    // A menu shown as a pop-up has no clickable children, so the menu itself is clicked.
    if (auto* menu = qobject_cast<QMenu*>(target))
        candidates << menu;
    // With nothing to click, a key press is sent instead.
    if (candidates.isEmpty()) {
        pressKey(target);
        return;
    }
    QWidget* w = candidates[pick(int(candidates.size()))];
    // qMax(1, …) keeps pick's range non-empty for a widget of zero width or height.
    const QPoint at(pick(qMax(1, w->width())), pick(qMax(1, w->height())));
    const bool twice = chance(15);
    const Qt::MouseButton button = chance(8) ? Qt::RightButton : Qt::LeftButton;
    log(QStringLiteral("%1 %2 at %3,%4")
            .arg(twice ? QStringLiteral("double-click") : QStringLiteral("click"),
                 button == Qt::RightButton ? QStringLiteral("right") : QStringLiteral("left"))
            .arg(at.x())
            .arg(at.y()),
        w);
    // The click may close the window and delete w; the context-menu event is only sent while the
    // guard still holds it.
    QPointer<QWidget> guard(w);
    if (twice)
        QTest::mouseDClick(w, button, Qt::NoModifier, at);
    else
        QTest::mouseClick(w, button, Qt::NoModifier, at);
    if (button == Qt::RightButton && guard) {
        // Sends an explicit context-menu event at the same point after the right click, so widgets
        // that open their menu on that event react.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &e);
    }
}

void Monkey::triggerAction(QWidget* target)
{
    QList<QAction*> actions;
    // Actions anywhere under target count, even if hidden, provided they are enabled, have text
    // and are neither submenus nor separators.
    for (QAction* a : target->findChildren<QAction*>())
        if (a->isEnabled() && !a->text().isEmpty() && !a->menu() && !a->isSeparator())
            actions << a;
    if (actions.isEmpty()) {
        pressKey(target);
        return;
    }
    QAction* a = actions[pick(int(actions.size()))];
    log(QStringLiteral("command \"%1\"").arg(a->text()), target);
    // trigger() runs the action directly, whether or not any menu or button shows it.
    a->trigger();
}
