/*
 * Wires the row editing of the town and code registers. The KOD, NEV and INFORMACIO edits are
 * bound to the dataset's current row, the navigator's post and cancel act on the dataset directly,
 * and the new, edit and delete buttons run through BitBtn1Click, BitBtn3Click and BitBtn4Click.
 * Post and cancel are enabled only while the dataset is being edited; the stateChanged signal and
 * activation keep them in step.
 */
#include "core/ui/RowEditRegister.h"
#include "core/platform/Dialogs.h"
#include "core/ui/FieldBinder.h"
#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

void RowEditRegister::setUpRows(const RowControls& r)
{
    r_ = r;
    // The binder is parented to the window, which frees it.
    auto* binder = new db::FieldBinder(dataset(), this);
    binder->bind(r.DBE_kod, QStringLiteral("KOD"));
    binder->bind(r.DBE_nev, QStringLiteral("NEV"));
    binder->bind(r.DBMemo1, QStringLiteral("INFORMACIO"));
    addRowEditors({r.DBE_kod, r.DBE_nev, r.DBMemo1});
    connectCommand(r.post, &QToolButton::clicked, this, [this] { dataset()->post(); });
    connectCommand(r.cancel, &QToolButton::clicked, this, [this] { dataset()->cancel(); });
    connectCommand(r.BitBtn1, &QAbstractButton::clicked, this, &RowEditRegister::BitBtn1Click);
    connectCommand(r.BitBtn3, &QAbstractButton::clicked, this, &RowEditRegister::BitBtn3Click);
    connectCommand(r.BitBtn4, &QAbstractButton::clicked, this, &RowEditRegister::BitBtn4Click);
    auto states = [this] {
        r_.post->setEnabled(dataset()->isEditing());
        r_.cancel->setEnabled(dataset()->isEditing());
    };
    connect(dataset(), &db::Dataset::stateChanged, this, states);
    // Run once here so the buttons match the dataset's state before its first change.
    states();
}

void RowEditRegister::activated()
{
    r_.post->setEnabled(dataset()->isEditing());
    r_.cancel->setEnabled(dataset()->isEditing());
}

void RowEditRegister::BitBtn1Click()
{
    // The code field takes the focus also when the row was refused (the edited row stays).
    runCommand([this] { dataset()->append(); });
    r_.DBE_kod->setFocus();
}

void RowEditRegister::BitBtn3Click()
{
    // An empty dataset has no row to edit, so nothing happens.
    if (dataset()->isEmpty())
        return;
    // The code field takes the focus also when the row could not be opened for editing.
    runCommand([this] { dataset()->edit(); });
    r_.DBE_kod->setFocus();
}

void RowEditRegister::BitBtn4Click()
{
    // A pending new row in an otherwise empty dataset can still be removed; only an empty dataset
    // with nothing being edited returns.
    if (dataset()->isEmpty() && !dataset()->isEditing())
        return;
    // The row is removed only after the user confirms.
    if (platform::dialogs().question(QStringLiteral(" Valóban akarja törölni az adatsort ?")))
        dataset()->remove();
}
