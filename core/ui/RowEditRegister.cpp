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
    auto* binder = new db::FieldBinder(dataset(), this);
    binder->bind(r.DBE_kod, QStringLiteral("KOD"));
    binder->bind(r.DBE_nev, QStringLiteral("NEV"));
    binder->bind(r.DBMemo1, QStringLiteral("INFORMACIO"));
    addRowEditors({r.DBE_kod, r.DBE_nev, r.DBMemo1});
    connectCommand(r.post, &QToolButton::clicked, this, [this] { dataset()->post(); });
    connect(r.cancel, &QToolButton::clicked, this, [this] { dataset()->cancel(); });
    connect(r.BitBtn1, &QAbstractButton::clicked, this, &RowEditRegister::BitBtn1Click);
    connect(r.BitBtn3, &QAbstractButton::clicked, this, &RowEditRegister::BitBtn3Click);
    connect(r.BitBtn4, &QAbstractButton::clicked, this, &RowEditRegister::BitBtn4Click);
    auto states = [this] {
        r_.post->setEnabled(dataset()->isEditing());
        r_.cancel->setEnabled(dataset()->isEditing());
    };
    connect(dataset(), &db::Dataset::stateChanged, this, states);
    states();
}

void RowEditRegister::activated()
{
    r_.post->setEnabled(dataset()->isEditing());
    r_.cancel->setEnabled(dataset()->isEditing());
}

void RowEditRegister::BitBtn1Click()
{
    platform::showErrors([this] { dataset()->append(); });
    r_.DBE_kod->setFocus();
}

void RowEditRegister::BitBtn3Click()
{
    if (dataset()->isEmpty())
        return;
    platform::showErrors([this] { dataset()->edit(); });
    r_.DBE_kod->setFocus();
}

void RowEditRegister::BitBtn4Click()
{
    if (dataset()->isEmpty() && !dataset()->isEditing())
        return;
    if (platform::dialogs().question(QStringLiteral(" Valóban akarja törölni az adatsort ?")))
        platform::showErrors([this] { dataset()->remove(); });
}
