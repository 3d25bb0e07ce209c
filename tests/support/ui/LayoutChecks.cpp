/*
 * Finds the controls of a window whose text would be cut or which stand outside the window, and
 * returns one message per problem. cutOnScreen walks every visible child and passes it to a check
 * chosen by its type. Each check compares the pixels a text needs, measured with the widget's
 * font, against the room the style gives it. A window frame larger than 1280 × 800 is also
 * reported. An empty list means nothing was found.
 */
#include "LayoutChecks.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QToolButton>

namespace {

QString nameOf(const QWidget* w)
{
    // Class name plus object name, or "(unnamed)", so each message points at one widget.
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ')
        + (w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName());
}

// Room for the text of a line edit: its contents less its margins and the buttons in it.
int textRoom(const QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    // The style's contents rectangle; a frame width is passed only when the edit has a frame.
    QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    r = r.marginsRemoved(m);
    for (const QToolButton* b : e->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (!b->isVisible())
            continue;
        // A visible button narrows the room from the side its centre lies on. One right of the
        // middle moves the right edge to its left; one left of the middle moves the left edge past
        // its right.
        if (b->geometry().center().x() > e->width() / 2)
            r.setRight(qMin(r.right(), b->geometry().left() - 1));
        else
            r.setLeft(qMax(r.left(), b->geometry().right() + 1));
    }
    // For example, an 80 px text area leaves 76 px for the text.
    return r.width() - 2 * 2; // the line edit's own margin on both sides of the text
}

void checkLineEdit(const QLineEdit* e, QStringList& out)
{
    const QString text = e->displayText();
    // An empty text fits at any width.
    if (text.isEmpty())
        return;
    const int need = e->fontMetrics().horizontalAdvance(text);
    const int room = textRoom(e);
    if (need > room)
        out << QStringLiteral("%1 shows \"%2\" in %3 px of the %4 it needs").arg(nameOf(e), text).arg(room).arg(need);
}

void checkLabel(const QLabel* l, QStringList& out)
{
    // Wrapping and picture labels are skipped, since their width does not show a cut. Any other
    // label must be at least as wide as its minimum size hint.
    if (l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull())
        return;
    if (l->width() < l->minimumSizeHint().width())
        out << QStringLiteral("%1 \"%2\" is %3 px of %4")
                   .arg(nameOf(l), l->text())
                   .arg(l->width())
                   .arg(l->minimumSizeHint().width());
}

void checkButton(const QPushButton* b, QStringList& out)
{
    if (b->text().isEmpty())
        return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    QString text = b->text();
    // Ampersands mark mnemonics and are not drawn, so they are removed before measuring. Each line
    // of a multi-line text is measured on its own, and the widest line counts.
    text.remove(QLatin1Char('&'));
    int need = 0; // the widest of its lines
    for (const QString& line : text.split(QLatin1Char('\n')))
        need = qMax(need, b->fontMetrics().horizontalAdvance(line));
    if (!b->icon().isNull())
        need += b->iconSize().width() + 4;
    if (need > room.width())
        out << QStringLiteral("%1 \"%2\" has %3 px of %4").arg(nameOf(b), text).arg(room.width()).arg(need);
}

void checkCombo(const QComboBox* c, QStringList& out)
{
    // An editable combo box has a line edit child, which cutOnScreen's walk checks as a line edit.
    if (c->isEditable() || c->currentText().isEmpty())
        return; // an editable one is checked as its line edit
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    // Measured as a non-editable box, whose edit-field rectangle is where the current text is
    // drawn.
    opt.editable = false;
    const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    const int need = c->fontMetrics().horizontalAdvance(c->currentText());
    if (need > room.width())
        out << QStringLiteral("%1 shows \"%2\" in %3 px of %4").arg(nameOf(c), c->currentText()).arg(room.width()).arg(need);
}

void checkGrid(const QTableView* g, QStringList& out)
{
    if (!g->model())
        return;
    const QHeaderView* h = g->horizontalHeader();
    // One pixel of slack: columns 501 px long fit a 500 px viewport, while 502 px are reported.
    if (h->length() > g->viewport()->width() + 1)
        out << QStringLiteral("%1: its columns take %2 px of the %3 in sight")
                   .arg(nameOf(g))
                   .arg(h->length())
                   .arg(g->viewport()->width());
    // Titles are measured in bold, plus the header margin on both sides, so a heading drawn bold
    // still fits.
    QFont bold = h->font();
    bold.setBold(true);
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int i = 0; i < g->model()->columnCount(); ++i) {
        if (h->isSectionHidden(i))
            continue;
        const QString title = g->model()->headerData(i, Qt::Horizontal).toString().trimmed();
        const int need = QFontMetrics(bold).horizontalAdvance(title) + 2 * margin;
        if (h->sectionSize(i) < need)
            out << QStringLiteral("%1: heading \"%2\" in %3 px of %4").arg(nameOf(g), title).arg(h->sectionSize(i)).arg(need);
    }
}

} // namespace

QStringList cutOnScreen(QWidget* window)
{
    QStringList out;
    const QRect frame = window->frameGeometry();
    if (frame.width() > 1280 || frame.height() > 800)
        out << QStringLiteral("%1 is %2 × %3 px").arg(nameOf(window)).arg(frame.width()).arg(frame.height());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden children and child windows are skipped; visibility is judged relative to this
        // window.
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        // Only the user's controls count: what a scrolled area holds may run past its edge.
        if (!window->rect().contains(inWindow)
            && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w)
                || qobject_cast<QTableView*>(w)))
            out << QStringLiteral("%1 lies outside its window").arg(nameOf(w));
        // The first matching type wins, in this order. A widget of none of these types gets only
        // the outside check above.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            checkLineEdit(e, out);
        else if (auto* l = qobject_cast<QLabel*>(w))
            checkLabel(l, out);
        else if (auto* b = qobject_cast<QPushButton*>(w))
            checkButton(b, out);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            checkCombo(c, out);
        else if (auto* g = qobject_cast<QTableView*>(w))
            checkGrid(g, out);
    }
    return out;
}
