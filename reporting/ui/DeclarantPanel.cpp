/*
 * Binds a group box to a DeclarantRows cursor: an optional bar of navigation buttons, one line
 * edit per field, and an optional list showing one column of every row. User edits are written
 * straight into the current row. Each button calls the matching rows_ action and then load, which
 * copies the current row into the edits and rebuilds the list. loading_ is set while the panel
 * fills its own widgets, so the signals this raises neither write back nor move the cursor.
 */
#include "reporting/ui/DeclarantPanel.h"
#include "reporting/DeclarantRows.h"
#include "core/db/Database.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

DeclarantPanel::DeclarantPanel(QGroupBox* box, DeclarantRows* rows, const QList<Field>& fields, bool navigator,
                               const QString& listColumn, const QString& listTitle)
    : QObject(box), rows_(rows), listColumn_(listColumn)
{
    auto* outer = new QVBoxLayout(box);
    if (navigator) {
        auto* bar = new QHBoxLayout;
        // Each entry pairs a button's object name, glyph and Hungarian tip with the member it
        // runs, so one loop builds and connects all eight buttons.
        const struct {
            const char* name;
            const char* text;
            const char* tip;
            void (DeclarantPanel::*act)();
        } buttons[] = {
            {"Nav_first", "|◀", "Első", &DeclarantPanel::first},
            {"Nav_prior", "◀", "Előző", &DeclarantPanel::prior},
            {"Nav_next", "▶", "Következő", &DeclarantPanel::next},
            {"Nav_last", "▶|", "Utolsó", &DeclarantPanel::last},
            {"Nav_insert", "+", "Új", &DeclarantPanel::insert},
            {"Nav_delete", "−", "Törlés", &DeclarantPanel::remove},
            {"Nav_post", "✓", "Mentés", &DeclarantPanel::post},
            {"Nav_cancel", "✗", "Mégsem", &DeclarantPanel::cancel},
        };
        for (const auto& b : buttons) {
            auto* t = new QToolButton(box);
            t->setObjectName(QString::fromLatin1(b.name));
            t->setText(QString::fromUtf8(b.text));
            t->setToolTip(QString::fromUtf8(b.tip));
            connectCommand(t, &QToolButton::clicked, this, b.act);
            bar->addWidget(t);
        }
        bar->addStretch();
        outer->addLayout(bar);
    }
    auto* form = new QFormLayout;
    const db::Columns& cols = db::Database::instance().columns(rows->tableName());
    for (const Field& f : fields) {
        auto* e = new QLineEdit(box);
        // Object names come from the box's name and the column, so a box "elado" and a column
        // "nev" give "elado_nev".
        e->setObjectName(box->objectName() + QLatin1Char('_') + f.column);
        // The column's declared length is the longest text it takes.
        if (const int c = cols.indexOf(f.column); c >= 0 && cols.at(c).length > 0)
            e->setMaxLength(cols.at(c).length);
        form->addRow(f.label, e);
        edits_.append({f.column, e});
        // textEdited fires only when the user types, not on the setText calls in load. Typing in
        // the listed column renames the current list entry in place; with no current entry, the
        // list is rebuilt from rows_.
        connect(e, &QLineEdit::textEdited, this, [this, column = f.column](const QString& text) {
            if (loading_)
                return;
            rows_->setValue(column, text);
            if (list_ && column.compare(listColumn_, Qt::CaseInsensitive) == 0 && list_->currentItem())
                list_->currentItem()->setText(text);
            else if (list_ && !list_->currentItem())
                fillList();
        });
    }
    outer->addLayout(form);
    if (!listColumn.isEmpty()) {
        outer->addWidget(new QLabel(listTitle, box));
        list_ = new QListWidget(box);
        list_->setObjectName(box->objectName() + QStringLiteral("_lista"));
        outer->addWidget(list_);
        // Picking a list row moves the cursor there and reloads. The guard ignores the row the
        // cursor already stands on and the changes fillList makes itself.
        connectCommand(list_, &QListWidget::currentRowChanged, this, [this](int row) {
            if (loading_ || row < 0 || row == rows_->pos())
                return;
            rows_->moveTo(row);
            load();
        });
    }
    outer->addStretch();
}

// Columns are matched ignoring case, and an unknown column gives nullptr.
QLineEdit* DeclarantPanel::edit(const QString& column) const
{
    for (const auto& [c, e] : edits_)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

void DeclarantPanel::fillList()
{
    if (!list_)
        return;
    loading_ = true;
    list_->clear();
    for (int i = 0; i < rows_->count(); ++i)
        list_->addItem(rows_->valueAt(i, listColumn_).toString());
    // setCurrentRow emits currentRowChanged, and the loading_ flag keeps that from calling moveTo.
    list_->setCurrentRow(rows_->pos());
    loading_ = false;
}

void DeclarantPanel::load()
{
    loading_ = true;
    for (const auto& [column, e] : edits_) {
        e->setText(rows_->value(column).toString());
        e->setCursorPosition(0);
    }
    loading_ = false;
    fillList();
}

void DeclarantPanel::first()
{
    rows_->first();
    load();
}
void DeclarantPanel::prior()
{
    rows_->prior();
    load();
}
void DeclarantPanel::next()
{
    rows_->next();
    load();
}
void DeclarantPanel::last()
{
    rows_->last();
    load();
}
void DeclarantPanel::insert()
{
    rows_->append();
    load();
}
void DeclarantPanel::post()
{
    rows_->save();
    load();
}
void DeclarantPanel::cancel()
{
    rows_->cancel();
    load();
}

void DeclarantPanel::remove()
{
    // A pos() below zero means there is no current row, so nothing is asked or removed. A declined
    // question also leaves the row in place.
    if (rows_->pos() < 0 || !platform::dialogs().question(QStringLiteral("Törli ezt a sort?")))
        return;
    rows_->remove();
    load();
}
