/*
 * Backs the item dialog: a list of rows read from the item work file, edited by product choice,
 * bar code scan and classification, with totals recomputed into the caller's header data set.
 * `activate` sets the buyer and the customer key, `finish` checks currency, buyer, bounds and VAT
 * rates, then copies the buyer and the reporting mark into the header, and `close` writes the rows
 * back to the work file. The header and the edit mode belong to the caller, so setting `mode_` to
 * Cancelled is how the register learns of a cancel.
 */
#include "invoicing/ItemEntry.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/platform/Clock.h"
#include "core/routines/NumberBounds.h"
#include "core/base/Rounding.h"
#include "invoicing/CurrencyRules.h"
#include "invoicing/InvoiceFigures.h"
#include "invoicing/InvoiceDateCheck.h"
#include "invoicing/ReportingRules.h"
#include <cmath>

namespace {
// Customer address columns copied by `finish` into header columns of the same names.
const QStringList kBuyerColumns = {QStringLiteral("r_irszam"),
                                   QStringLiteral("r_varos"),
                                   QStringLiteral("r_kerulet"),
                                   QStringLiteral("r_cimnev"),
                                   QStringLiteral("r_jelleg"),
                                   QStringLiteral("r_hazszam"),
                                   QStringLiteral("r_epulet"),
                                   QStringLiteral("r_lepcsohaz"),
                                   QStringLiteral("r_szint"),
                                   QStringLiteral("r_ajto")};

// The buyer's code, names, address and tax number into the invoice header.
void copyBuyer(db::Dataset& header, const db::Record& c)
{
    header.setValue(QStringLiteral("AVKOD"), c.value(QStringLiteral("KOD")));
    header.setValue(QStringLiteral("AVNEV1"), c.value(QStringLiteral("NEV1")));
    header.setValue(QStringLiteral("AVNEV2"), c.value(QStringLiteral("NEV2")));
    header.setValue(QStringLiteral("AVCIM"), c.value(QStringLiteral("CIM")));
    header.setValue(QStringLiteral("AVIRSZAM"), c.value(QStringLiteral("IRSZAM")));
    header.setValue(QStringLiteral("AVVAROS"), c.value(QStringLiteral("VAROS")));
    header.setValue(QStringLiteral("AVADOSZAM"), c.value(QStringLiteral("ADOSZAM")));
}
} // namespace

// The kind (tables, currency) is taken from the header data set's table.
ItemEntry::ItemEntry(db::Dataset* header, InvoiceEditMode& mode, QObject* parent)
    : QObject(parent), header_(header), mode_(mode), kind_(InvoiceKind::of(*header))
{
}

QStringList ItemEntry::bankChoices() const
{
    // A foreign-currency invoice is paid to the EU account only.
    if (kind_.foreignCurrency)
        return {settings().eubank};
    // A forint invoice offers the home account first, then the EU account.
    return {settings().bank, settings().eubank};
}

ItemEntry::ForintTotals ItemEntry::forintEquivalents() const
{
    // Net and VAT are converted separately and the gross is their sum, so the three forint figures
    // shown always add up.
    const double rate = kind_.rate(*header_);
    ForintTotals t;
    t.net = figures::forint(header_->number(QStringLiteral("SZAMLFT")), rate);
    t.vat = figures::forint(header_->number(QStringLiteral("AFA_ERTEK")), rate);
    t.gross = figures::sum(t.net, t.vat);
    return t;
}

// Replaces the rows with the work file's content.
void ItemEntry::load() { rows = ItemWorkFile::read(); }

void ItemEntry::writeRows()
{
    // Lines with zero quantity, blank ones included, are not written.
    dropZeroRows();
    ItemWorkFile::write(rows);
}

void ItemEntry::close()
{
    try {
        // On a failed write the edit is marked cancelled before rethrowing, so the register does
        // not keep the header with old lines.
        writeRows();
    } catch (...) {
        // The register would read the old lines back: an unwritten work file saves nothing.
        cancel();
        throw;
    }
}

void ItemEntry::dropZeroRows()
{
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const WorkItem& w) { return w.KESZLET == 0; }), rows.end());
}

// Tops the grid up to `kMinRows` blank lines, each tagged with the header's KOD.
void ItemEntry::padBlankRows()
{
    const QString kod = header_->text(QStringLiteral("KOD"));
    while (rows.size() < ItemWorkFile::kMinRows) {
        WorkItem blank;
        blank.KOD = kod;
        rows.append(blank);
    }
}

QString ItemEntry::activate(db::Dataset& customers, const std::optional<db::Record>& copiedBuyer)
{
    const QString avkod = header_->text(QStringLiteral("AVKOD"));
    // In every mode but New the buyer is looked up in the customer register, which is opened first
    // if needed; a new invoice takes the copied buyer, if any.
    if (mode_ != InvoiceEditMode::New) {
        if (!customers.isOpen())
            customers.open();
        // A buyer missing from the register leaves the header's buyer as it is.
        if (!avkod.isEmpty() && customers.locate(QStringLiteral("kod"), avkod, settings().kereses_opciok))
            buyer_ = customers.currentRecord();
    } else if (copiedBuyer) {
        buyer_ = copiedBuyer;
    }
    // The customer key is kept on a modify or when the net is negative (a storno); otherwise an
    // empty key is returned.
    const bool keepKey = mode_ == InvoiceEditMode::Modify || header_->number(QStringLiteral("SZAMLFT")) < 0;
    // Totals recomputed from the loaded rows into the header before the key is chosen.
    BBTmennyiClick();
    customerKey_ = keepKey ? avkod : QStringLiteral("");
    return customerKey_;
}

void ItemEntry::setDatesToday()
{
    const QDate today = platform::clock().today();
    header_->setValue(QStringLiteral("DATUM"), today);
    header_->setValue(QStringLiteral("TELJ_DAT"), today);
    header_->setValue(QStringLiteral("FIZ_HAT"), today);
}

// An invalid issue date is first set to today; the deadline is DATUM plus the buyer's ATUT_HAT
// days (0 with no buyer), e.g. 8 days put FIZ_HAT eight days after DATUM.
void ItemEntry::setDeadlineFromBuyer()
{
    QDate datum = header_->date(QStringLiteral("DATUM"));
    if (!datum.isValid()) {
        setDatesToday();
        datum = platform::clock().today();
    }
    const int days = buyer_ ? int(buyer_->number(QStringLiteral("ATUT_HAT"))) : 0;
    header_->setValue(QStringLiteral("FIZ_HAT"), datum.addDays(days));
}

platform::Outcome ItemEntry::chooseBuyer(const db::Record& c)
{
    buyer_ = c;
    copyBuyer(*header_, c);
    const QDate datum = header_->date(QStringLiteral("DATUM"));
    // An empty or pre-2000 issue date is replaced by today's dates.
    if (!datum.isValid() || datum.year() < 2000)
        setDatesToday();
    const QString fizmod = c.text(QStringLiteral("FIZMOD"));
    // The customer's own payment method replaces the header's only when it is set.
    if (!fizmod.isEmpty())
        header_->setValue(QStringLiteral("FIZMOD"), fizmod);
    if (header_->text(QStringLiteral("FIZMOD")).contains(QStringLiteral("uta")))
        setDeadlineFromBuyer();
    // Returns the address check of the chosen customer for the reporting.
    return ReportingRules::nav_cim_ell(c);
}

void ItemEntry::paymentMethodEntered() { fizmodOnEnter_ = header_->text(QStringLiteral("FIZMOD")); }

void ItemEntry::paymentMethodLeft()
{
    // A new invoice, or a changed payment method, resets the dates to today.
    const QString fizmod = header_->text(QStringLiteral("FIZMOD"));
    // Passing through the field on a modify keeps the invoice's dates.
    if (!isNewInvoice(mode_) && fizmod == fizmodOnEnter_)
        return;
    fizmodOnEnter_ = fizmod;
    setDatesToday();
    // A payment method whose second to fourth characters are "tut" also gets the buyer's deadline.
    if (fizmod.mid(1, 3) == QLatin1String("tut"))
        setDeadlineFromBuyer();
}

double ItemEntry::currencyPrice(double forintPrice, double rate)
{
    // Kept to the four decimals that the work file stores, so the lines saved and the
    // totals computed from them agree.
    return roundHalfEven(forintPrice / rate * 10000) / 10000;
}

// Acts only on a foreign-currency invoice, outside a storno, when the rate really changed and both
// rates are positive.
void ItemEntry::followRate(double oldRate, double newRate)
{
    // A storno repeats the cancelled invoice's lines as they were.
    if (!kind_.foreignCurrency || mode_ == InvoiceEditMode::NewStorno || oldRate == newRate || !(oldRate > 0) || !(newRate > 0))
        return;
    auto& database = db::Database::instance();
    for (WorkItem& w : rows) {
        if (w.isBlank())
            continue;
        const QVector<QVariant> product =
            database.keptRow(QStringLiteral("SELECT ELADAR FROM cikktorzs WHERE KOD = ? ORDER BY id LIMIT 1"), {w.CIKKSZAM});
        if (product.isEmpty())
            continue;
        const double forint = product.at(0).toDouble();
        // A price typed over the product's is the user's and stays.
        if (std::abs(w.EGYSEGAR - currencyPrice(forint, oldRate)) < 0.00005)
            w.EGYSEGAR = currencyPrice(forint, newRate);
    }
}

QString ItemEntry::applyProduct(int row, const db::FieldReader& p)
{
    // An out-of-range row changes nothing and reports nothing.
    if (row < 0 || row >= rows.size())
        return {};
    const QString rate = p.text(QStringLiteral("AFA"));
    bool ok = false;
    // The rate text must be a whole number after trimming: " 27" passes, "27.5" is refused.
    const int afa = rate.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("A(z) \"%1\" ÁFA kulcs nem érvényes egész szám.").arg(rate);
    // Product prices are forints: a foreign-currency line divides them by the rate, which
    // must be usable before the line is touched.
    double price = p.number(QStringLiteral("ELADAR"));
    if (kind_.foreignCurrency) {
        QString err = CurrencyRules::rateError(header_->value(QStringLiteral("ARFOLYAM")));
        if (!err.isEmpty())
            return err;
        price = currencyPrice(price, kind_.rate(*header_));
    }
    if (QString err = numberbounds::priceError(price); !err.isEmpty())
        return err;
    // Changes go to a copy; the rows are replaced only after the bound check passes, so a refusal
    // leaves the grid untouched.
    QVector<WorkItem> after = rows;
    WorkItem& w = after[row];
    w.NEV = p.text(QStringLiteral("NEV"));
    w.ITJ = p.text(QStringLiteral("ITJSZTJ"));
    w.AFA = afa;
    w.KESZLET = 1;
    w.MEGYSEG = p.text(QStringLiteral("MEGYSEG"));
    w.CIKKSZAM = p.text(QStringLiteral("KOD"));
    w.KOD = header_->text(QStringLiteral("KOD"));
    w.EGYSEGAR = price;
    if (QString err = boundError(after); !err.isEmpty())
        return err;
    rows = std::move(after);
    return {};
}

void ItemEntry::setClassification(int row, const QString& kod)
{
    if (row >= 0 && row < rows.size())
        rows[row].ITJ = kod;
}

QString ItemEntry::cleanBarcode(QString text)
{
    int i;
    // Every "ö" becomes the digit 0.
    while ((i = text.indexOf(QStringLiteral("ö"))) >= 0)
        text = text.left(i) + QLatin1Char('0') + text.mid(i + 1, 100);
    return text;
}

// The text is cleared on Unknown and Filled, kept on NoFreeRow and Failed; `told` is optional and
// gets the refusal or error.
ItemEntry::Scan ItemEntry::scan(QString& text, int* filledRow, platform::Outcome* told)
{
    platform::Outcome ignored;
    platform::Outcome& tell = told ? *told : ignored;
    text = cleanBarcode(text);
    // Exact and case-sensitive, on a product's first bar code only.
    db::Dataset products(QStringLiteral("cikktorzs"));
    products.setCondition(QStringLiteral("VONALKOD = ?"), {text});
    products.open();
    if (products.isEmpty()) {
        tell = platform::Outcome::refused(QStringLiteral("Ismeretlen vonalkód."));
        text.clear();
        return Scan::Unknown;
    }
    // The first blank row takes the product.
    int free = -1;
    for (int i = 0; i < rows.size() && free < 0; ++i)
        if (rows[i].isBlank())
            free = i;
    if (free < 0)
        return Scan::NoFreeRow;
    // `applyProduct` reads the first product the bar code query found.
    const QString err = applyProduct(free, products);
    if (!err.isEmpty()) {
        tell = platform::Outcome::failed(err);
        return Scan::Failed;
    }
    text.clear();
    if (filledRow)
        *filledRow = free;
    return Scan::Filled;
}

// Stamps every row with the header's KOD, then recomputes the totals and writes them into the
// header.
InvoiceTotals ItemEntry::BBTmennyiClick()
{
    const QString kod = header_->text(QStringLiteral("KOD"));
    for (WorkItem& w : rows)
        w.KOD = kod;
    // Cash rounding is a forint rule.
    const InvoiceTotals t =
        InvoiceTotals::compute(rows, header_->text(QStringLiteral("FIZMOD")), settings().logika4 && !kind_.foreignCurrency);
    t.writeTo(*header_);
    return t;
}

QString ItemEntry::noBuyerMessage()
{
    return QStringLiteral("Az új számlának még nincs vevője.\rKérem, válassza ki a vevőt a \"Vásárló ->\" gombbal.");
}

platform::Outcome ItemEntry::setRateText(const QString& text)
{
    const QString err = CurrencyRules::rateError(text);
    if (!err.isEmpty())
        return platform::Outcome::refused(err);
    const double rate = CurrencyRules::parseRate(text);
    // Kept so the rows can be restored when the new rate would break the bounds.
    const QVector<WorkItem> before = rows;
    // The old rate is read from the header before ARFOLYAM is overwritten below.
    followRate(kind_.rate(*header_), rate);
    if (kind_.foreignCurrency) {
        if (const QString err = InvoiceTotals::boundError(rows, rate); !err.isEmpty()) {
            rows = before;
            return platform::Outcome::refused(err);
        }
    }
    // The rate is stored only after every check passed.
    header_->setValue(QStringLiteral("ARFOLYAM"), rate);
    return {};
}

QString ItemEntry::boundError(const QVector<WorkItem>& lines) const
{
    return InvoiceTotals::boundError(lines, kind_.foreignCurrency ? kind_.rate(*header_) : 1);
}

platform::Outcome ItemEntry::checkCurrency()
{
    if (!kind_.foreignCurrency)
        return {};
    // A bad stored rate or currency code refuses before anything changes.
    const QString err = CurrencyRules::rateError(header_->value(QStringLiteral("ARFOLYAM")));
    if (!err.isEmpty())
        return platform::Outcome::refused(err);
    const QString codeError = CurrencyRules::codeError(header_->text(QStringLiteral("DEVIZAKOD")));
    if (!codeError.isEmpty())
        return platform::Outcome::refused(codeError);
    platform::Outcome o;
    const double oldRate = kind_.rate(*header_);
    double rate = oldRate;
    // The check may change `rate` and return a message for the user; the rows then follow the new
    // rate.
    const QString text = CurrencyRules::check(header_->text(QStringLiteral("DEVIZAKOD")), &rate);
    if (!text.isEmpty())
        o.message(text);
    followRate(oldRate, rate);
    header_->setValue(QStringLiteral("ARFOLYAM"), rate);
    return o;
}

platform::Outcome ItemEntry::finish()
{
    platform::Outcome o = checkCurrency();
    if (!o)
        return o;
    // Order of checks: currency, a buyer for a new invoice, bounds (not on a storno), then the
    // rate of every nonzero line; any refusal returns before the header is changed.
    if (mode_ == InvoiceEditMode::New && !buyer_)
        return o += platform::Outcome::refused(noBuyerMessage());
    // Lines that did not come through the grid (a copied old invoice) are checked once more; a
    // storno repeats a stored invoice as it is.
    if (const QString err = mode_ == InvoiceEditMode::NewStorno ? QString() : boundError(rows); !err.isEmpty())
        return o += platform::Outcome::refused(err);
    for (const WorkItem& w : rows) {
        // Zero-quantity lines are skipped here, as they are dropped before saving.
        if (w.KESZLET != 0 && !InvoiceTotals::reportableRate(w.AFA))
            return o += platform::Outcome::refused(InvoiceTotals::rateRefusal(w.AFA) + QLatin1Char('\r') + w.NEV);
    }
    // Totals recomputed after the currency step, which may have repriced lines.
    BBTmennyiClick();
    if (buyer_)
        o += ReportingRules::nav_cim_ell(*buyer_);
    dropZeroRows();
    if (buyer_) {
        const db::Record& c = *buyer_;
        copyBuyer(*header_, c);
        for (const QString& col : kBuyerColumns)
            header_->setValue(col, c.value(col));
    }
    // The reporting mark is "Bek." when the rules say this buyer, date and forint VAT must be
    // sent; otherwise it is cleared.
    const bool bek = ReportingRules::kotelezo_bekuldeni(
        header_->text(QStringLiteral("AVKOD")), QString(), header_->date(QStringLiteral("DATUM")), kind_.forintVat(*header_));
    header_->setValue(QStringLiteral("online_bekuldendo"), bek ? QStringLiteral("Bek.") : QString());
    finished_ = true;
    return o;
}

// The caller's mode is set to Cancelled, which is how the register sees a cancelled edit.
void ItemEntry::cancel() { mode_ = InvoiceEditMode::Cancelled; }
