#pragma once
#include "core/db/Dataset.h"
#include "core/platform/Outcome.h"
#include "invoicing/InvoiceEditMode.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/ItemWorkFile.h"
#include <QObject>
#include <optional>

// The rules of an invoice register, forint or foreign currency (the kind names the
// tables and the differences): its two data sets (headers and the items of the current
// header), the numbering, new / copy / modify with the item work file, and the save of
// header and items as one transaction. The window only shows the item dialog between a
// begin... and finishEdit(), and shows what their outcomes tell (they open no box).
class InvoiceRegister : public QObject {
    Q_OBJECT
public:
    explicit InvoiceRegister(QObject* parent = nullptr);
    explicit InvoiceRegister(const InvoiceKind& kind, QObject* parent = nullptr);

    const InvoiceKind& kind() const { return kind_; }
    db::Dataset* Table1; // headers, in the order of insertion (forint) or by KOD
    db::Dataset* Table2; // item rows of Table1's current KOD
    InvoiceEditMode szerkesztesi_mod = InvoiceEditMode::Idle;

    void open();
    void refresh();

    // New: appends a header with the next number and fills the work file with blank rows.
    platform::Outcome beginNew();
    // Copy (a new invoice): as new, with the current invoice's buyer (found in `customers`, left
    // standing on it), payment method and items.
    platform::Outcome beginCopy(db::Dataset& customers);
    // Modify: refuses a closed invoice; puts the header into edit state and loads its items.
    platform::Outcome beginModify();
    // "Kész" of the item dialog: header and items saved together. When the save fails the
    // database stays as it was and the header stays in its edit with everything typed, so
    // the dialog stays open and can save again; the outcome says why.
    platform::Outcome save();
    // After the item dialog: a cancelled edit is dropped; an invoice the dialog saved is kept; an
    // edit still pending is saved (header and items together) and dropped if that fails.
    // Refused when nothing was saved.
    platform::Outcome finishEdit();
    bool isStorno() const;

    // The customer the copy's buyer was found as (copy only).
    const std::optional<db::Record>& copiedBuyer() const { return copiedBuyer_; }

    void tetelbeolv();
    // Rewrites the items of `kod` from the work file (inside the caller's transaction).
    static void tetelki(const InvoiceKind& kind, const QString& kod, const QString& avkod, const QDate& datum);
    static QVector<WorkItem> itemsOf(const InvoiceKind& kind, const QString& kod);

    // Stored columns derived from the totals and the payment data (the kind by the table).
    static void applyDerived(db::Dataset& header);
    static QString cteljesitve(const db::FieldReader& r);
    static double kerekites(const db::FieldReader& r);
    // The rate label of an item: the 0 % text, " 5%", "18%", "27%"; empty for another rate.
    static QString cafa(double afa);

private:
    void followHeader();
    void appendHeader(const QString& kod);
    const InvoiceKind& kind_;
    QString itemsKod_;
    qint64 editedId_ = -1;
    bool saved_ = false; // the dialog saved the invoice being edited
    // Saves header and items in one transaction; the error when it failed (the database is
    // then as before and the header in its edit as typed).
    std::optional<QString> store();
    std::optional<db::Record> copiedBuyer_;
};
