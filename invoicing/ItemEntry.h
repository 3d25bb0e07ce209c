#pragma once
#include "core/db/Dataset.h"
#include "core/platform/Outcome.h"
#include "invoicing/InvoiceEditMode.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/InvoiceTotals.h"
#include "invoicing/ItemWorkFile.h"
#include <QObject>
#include <optional>
#include <utility>

// The rules of the item dialog of either kind (the kind is that of the header's table):
// one invoice's lines (the work file's rows), the buyer and payment data of the
// register's current header (in insert or edit state, never posted here), product and
// bar-code entry, totals and the finishing step. What the user is to be told comes back as
// an outcome for the dialog to show; these rules open no box.
class ItemEntry : public QObject {
    Q_OBJECT
public:
    // `mode` is the register's edit mode: read by the rules, set to cancelled by cancel().
    ItemEntry(db::Dataset* header, InvoiceEditMode& mode, QObject* parent = nullptr);

    QVector<WorkItem> rows;

    void load(); // rows from the work file
    // Every close: lines of quantity 0 go, the rest is written back to the work file.
    // When the file cannot be written the edit becomes a cancel and the error goes on.
    void close();
    // The lines without those of quantity 0 into the work file; a failure throws and changes
    // nothing else (the dialog keeps its lines).
    void writeRows();

    // Dialog activation: finds the buyer of an existing invoice in `customers`, which is left
    // standing on it (or takes the copied one); returns the search text for the customer
    // picker: the buyer's code, or an empty text that empties the picker's search.
    QString activate(db::Dataset& customers, const std::optional<db::Record>& copiedBuyer = std::nullopt);
    // The search text for the next customer pick: the one of the activation once, then a
    // null text that leaves the picker's own search as its last use left it.
    QString takeCustomerKey() { return std::exchange(customerKey_, QString()); }
    // The user chose this customer as buyer; the outcome warns of an incomplete address.
    platform::Outcome chooseBuyer(const db::Record& customer);
    const std::optional<db::Record>& buyer() const { return buyer_; }

    void paymentMethodEntered();
    void paymentMethodLeft();

    // Fills a line from a product; an error text (rate not a whole number) leaves it unchanged.
    QString applyProduct(int row, const db::FieldReader& product);
    void setClassification(int row, const QString& kod);

    enum class Scan { Unknown, NoFreeRow, Filled, Failed };
    // Enter in the bar-code field: `text` is cleaned in place and emptied when done. What the
    // user is told (an unknown code, a product that cannot be used) goes into `told`.
    Scan scan(QString& text, int* filledRow = nullptr, platform::Outcome* told = nullptr);
    static QString cleanBarcode(QString text);

    // Totals into the header; the rows take the header's number.
    InvoiceTotals BBTmennyiClick();
    // "Kész": refused when the dialog has to stay open (a new invoice without a buyer).
    platform::Outcome finish();
    // "Mégsem" and the window's close box.
    void cancel();
    void dropZeroRows();
    // Blank rows after the lines up to ItemWorkFile::kMinRows, as the dialog opened with: a
    // save that failed after the blank rows were dropped leaves room for the next line again.
    void padBlankRows();
    static QString noBuyerMessage();

    bool finished() const { return finished_; }
    InvoiceEditMode mode() const { return mode_; }
    const InvoiceKind& kind() const { return kind_; }

    // The rate typed into its field: a usable rate is stored, anything else is refused with
    // its message and the header keeps its rate. Lines priced from the product register follow
    // a new rate (as they do when "Kész" forces a forint invoice's rate to 1).
    platform::Outcome setRateText(const QString& text);
    // The check of the lines' amounts (InvoiceTotals::boundError) at the invoice's rate.
    QString boundError(const QVector<WorkItem>& lines) const;
    // A product's forint price in the invoice's currency at `rate`, to the work file's four decimals.
    static double currencyPrice(double forintPrice, double rate);
    // The accounts the bank list offers.
    QStringList bankChoices() const;
    // Net, VAT and gross in forints, shown beside the totals and not stored.
    struct ForintTotals {
        double net = 0, vat = 0, gross = 0;
    };
    ForintTotals forintEquivalents() const;

private:
    // The rate checks of "Kész" on a foreign-currency invoice; refused when the rate
    // cannot be used.
    platform::Outcome checkCurrency();
    // The rate goes from oldRate to newRate: a line whose unit price is still its product's
    // forint price at the old rate takes the price at the new one; other lines keep theirs.
    void followRate(double oldRate, double newRate);
    void setDatesToday();
    void setDeadlineFromBuyer();
    db::Dataset* header_;
    InvoiceEditMode& mode_;
    const InvoiceKind& kind_;
    std::optional<db::Record> buyer_;
    QString fizmodOnEnter_;
    QString customerKey_;
    bool finished_ = false;
};
