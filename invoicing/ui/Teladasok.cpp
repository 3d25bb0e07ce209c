/*
 * Register window for one invoice kind, forint or foreign currency. Each instance publishes itself
 * in eladasok or eladasok_deviza, and FormCreate opens the InvoiceRegister. Three models over
 * Table1 (invoices, payments, reporting) and one over Table2 (items) feed the grids; the payment
 * and reporting grids get their model only when their page is first shown. showCurrent moves every
 * attached header grid, the memo and the payment date to Table1's position, and followSelection
 * moves Table1 when the user picks a row. New, copy and modify run through reg_'s begin calls,
 * runItemDialog and finishEdit; storno runs through runStorno, and closing and reporting through
 * closingAction.
 */
#include "invoicing/ui/Teladasok.h"
#include "core/routines/NumberText.h"
#include "core/ui/Commands.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/models/DatasetModel.h"
#include "core/platform/ShowErrors.h"
#include "core/ui/GridRows.h"
#include "core/ui/PlainCellDelegate.h"
#include "core/ui/ReportPreview.h"
#include "core/ui/ReportPrinter.h"
#include "core/ui/Tdolgozom.h"
#include "core/ui/DateField.h"
#include "invoicing/InvoiceFigures.h"
#include "invoicing/InvoiceFormats.h"
#include "invoicing/InvoicePrint.h"
#include "invoicing/InvoiceStorno.h"
#include "invoicing/ui/Tfstornoimp.h"
#include "invoicing/ui/Tszamlaimp1_deviza.h"
#include "ui_Teladasok.h"
#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>

Teladasok* eladasok = nullptr;
Teladasok* eladasok_deviza = nullptr;

namespace {
// Returns a reference to the global pointer, so assigning through it sets eladasok or
// eladasok_deviza itself.
Teladasok*& instanceOf(const InvoiceKind& kind) { return kind.foreignCurrency ? eladasok_deviza : eladasok; }
} // namespace

namespace {
using db::GridColumn;

// Column builders: col sets field, title and width; the others start from it and add a formatter,
// right alignment, the figure flag or a computed value.
GridColumn col(const char* field, const char* title, int width = 0)
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    return c;
}
GridColumn amountCol(const char* field, const char* title)
{
    GridColumn c = col(field, title, 14);
    c.format = [](const QVariant& v) { return numbertext::amount(v); };
    c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    c.figure = true;
    return c;
}
GridColumn figureCol(const char* field, const char* title, int width)
{
    GridColumn c = col(field, title, width);
    c.figure = true;
    return c;
}
GridColumn dateCol(const char* field, const char* title)
{
    GridColumn c = col(field, title, 11);
    c.format = [](const QVariant& v) { return InvoiceFormats::date(v); };
    return c;
}
GridColumn emptyCol(const char* title)
{
    // The column is bound to KOD but always computes an empty value, so it shows a title over
    // blank cells.
    GridColumn c = col("KOD", title, 12);
    c.compute = [](const db::Record&) { return QVariant(); };
    return c;
}
} // namespace

Teladasok::Teladasok(QWidget* parent) : Teladasok(InvoiceKind::forint(), parent) {}

Teladasok::Teladasok(const InvoiceKind& kind, QWidget* parent)
    : QDialog(parent), ui(new Ui::Teladasok), reg_(new InvoiceRegister(kind, this))
{
    ui->setupUi(this);
    instanceOf(kind) = this;
    try {
        FormCreate();
    } catch (...) {
        // No destructor runs for a constructor that throws.
        instanceOf(kind) = nullptr;
        // ui is a raw pointer and is freed by hand. reg_ is a child of this, so the QDialog base
        // destructor still deletes it.
        delete ui;
        throw;
    }

    connectCommand(ui->BitBtn1, &QPushButton::clicked, this, &Teladasok::BitBtn1Click);
    connectCommand(ui->BitBtn2, &QPushButton::clicked, this, &Teladasok::BitBtn2Click);
    connectCommand(ui->BitBtn_uj_masolva, &QPushButton::clicked, this, &Teladasok::BitBtn_uj_masolvaClick);
    connectCommand(ui->BitBtn4, &QPushButton::clicked, this, &Teladasok::BitBtn4Click);
    connectCommand(ui->BitBtn3, &QPushButton::clicked, this, &Teladasok::BitBtn3Click);
    connectCommand(ui->BitBtn6, &QPushButton::clicked, this, &Teladasok::BitBtn6Click);
    connectCommand(ui->BitBtn9, &QPushButton::clicked, this, &Teladasok::BitBtn9Click);
    connectCommand(ui->BitBtn_onkent, &QPushButton::clicked, this, &Teladasok::BitBtn_onkentClick);
    connectCommand(ui->Btn_status_ell, &QPushButton::clicked, this, &Teladasok::Btn_status_ellClick);
    connectCommand(ui->BitBtn_stronozas_uj, &QPushButton::clicked, this, &Teladasok::BitBtn_stronozas_ujClick);
    connectCommand(ui->BitBtn7, &QPushButton::clicked, this, &Teladasok::BitBtn7Click);
    connectCommand(ui->BitBtn8, &QPushButton::clicked, this, &Teladasok::BitBtn8Click);
    connectCommand(ui->DBE_teljesitve, &DateField::dateEdited, this, &Teladasok::paymentDateEdited);

    // The pop-up menu; its keys work in the whole window.
    PopupMenu1 = new QMenu(this);
    // Each action goes into the menu and also onto the window with a window-wide context, so its
    // keys work without opening the menu; shortcuts_ exposes the actions through shortcutActions.
    auto add = [this](const char* text, const QList<QKeySequence>& keys, void (Teladasok::*slot)()) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(text));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connectCommand(a, &QAction::triggered, this, slot);
        addAction(a);
        shortcuts_ << a;
    };
    add("Új számla", {QKeySequence(Qt::Key_Insert)}, &Teladasok::BitBtn2Click);
    add("Módosítás", {QKeySequence(Qt::ALT | Qt::Key_M)}, &Teladasok::BitBtn4Click);
    add("Sztornó,javító számla", {QKeySequence(Qt::Key_Delete)}, &Teladasok::BitBtn5Click);
    add("Számla előlnézete", {QKeySequence(Qt::ALT | Qt::Key_E)}, &Teladasok::BitBtn6Click);
    add("Számla nyomtatása", {QKeySequence(Qt::CTRL | Qt::Key_P)}, &Teladasok::BitBtn3Click);
    // With the window context, Return and Enter close the register from wherever the focus is,
    // unless the focused widget claims the key first.
    add("Kilépés", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, &Teladasok::BitBtn1Click);
    // The custom policy makes a right click emit customContextMenuRequested with a widget-local
    // point, which is mapped to global coordinates for popup.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connectCommand(
        this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });
}

Teladasok::~Teladasok()
{
    // The global is cleared only while it still points here; a register of the same kind created
    // later has already taken it over.
    if (instanceOf(kind()) == this)
        instanceOf(kind()) = nullptr;
    delete ui;
}

QTableView* Teladasok::headerGrid() const { return ui->DBGrid2; }
QTableView* Teladasok::itemGrid() const { return ui->DBGrid1; }

// The register's pages: the invoices, their payments and their reporting.
void Teladasok::createInvoiceModels(bool foreign)
{
    // A foreign-currency register shows its amounts in the invoice's currency and its
    // forint equivalents on the reporting page.
    const InvoiceKind* k = &kind();
    // Builds an amount column whose shown value is figures::forint of the stored field and the
    // record's rate, which is taken from the register's kind.
    const auto inForints = [k](const char* field, const char* title) {
        GridColumn c = amountCol(field, title);
        const QString f = QString::fromLatin1(field);
        c.compute = [k, f](const db::Record& r) { return QVariant(figures::forint(r.number(f), k->rate(r))); };
        return c;
    };
    GridColumn f2 = col("CTELJESITVE", "F", 2);
    // The F column has no stored value of its own; InvoiceRegister::cteljesitve derives it from
    // the whole record.
    f2.compute = [](const db::Record& r) { return QVariant(InvoiceRegister::cteljesitve(r)); };
    // Neve is at index 2 in both kinds, because the currency code is appended after it; FormCreate
    // stretches index 2.
    QList<GridColumn> invoices = {col("KOD", "Számlaszám", 11), col("AVKOD", "Vevő", 6), col("AVNEV1", "Neve", 24)};
    if (foreign)
        invoices << col("DEVIZAKOD", "dev", 4);
    invoices << amountCol("MINDOSSZESEN", "Bruttó érték") << amountCol("AFA_ERTEK", "ÁFA értéke") << col("LEZARVA", "L", 2)
             << figureCol("POTL_FT", "P", 3) << f2 << col("FIZMOD", "Fiz.módja", 10) << dateCol("DATUM", "Kelt")
             << dateCol("TELJ_DAT", "Telj.dat.") << col("online_bekuldendo", "NAV", 5)
             << col("szamla_valid", foreign ? "Form.ell" : "Form.ell.", 8) << col("nav_status", "Bek.státusza", 14);
    // All three header models are built on Table1, so they show the same rows and share its
    // current record.
    model2_ = new db::DatasetModel(Table1(), invoices, this);
    GridColumn paid = dateCol("TELJESITVE", foreign ? "Átut.beértk." : "Kifizetve");
    model3_ = new db::DatasetModel(Table1(),
                                   {col("KOD", "Számlaszám", 11),
                                    amountCol("MINDOSSZESEN", "Bruttó érték"),
                                    amountCol("AFA_ERTEK", "ÁFA értéke"),
                                    amountCol("ALAP0", "Alap 0%"),
                                    amountCol("ALAP5", "Alap 5%"),
                                    amountCol("ALAP18", "Alap 18%"),
                                    amountCol("ALAP27", "Alap 27%"),
                                    paid},
                                   this);
    // For a foreign invoice, the forint gross is not a conversion of MINDOSSZESEN. The compute set
    // by inForints is replaced with forintGross of SZAMLFT, AFA_ERTEK and the rate.
    GridColumn gross = foreign ? inForints("MINDOSSZESEN", "Bruttó érték (Ft)") : amountCol("MINDOSSZESEN", "Bruttó érték (Ft)");
    if (foreign)
        gross.compute = [k](const db::Record& r) {
            return QVariant(
                figures::forintGross(r.number(QStringLiteral("SZAMLFT")), r.number(QStringLiteral("AFA_ERTEK")), k->rate(r)));
        };
    // Only a foreign register converts the VAT; a forint register shows AFA_ERTEK as stored.
    GridColumn vat = foreign ? inForints("AFA_ERTEK", "Áfa Értéke (Ft)") : amountCol("AFA_ERTEK", "Áfa Értéke (Ft)");
    model4_ = new db::DatasetModel(Table1(),
                                   {col("KOD", "Számlaszám", 11),
                                    col("AVKOD", "Vevő", 6),
                                    emptyCol("és neve"),
                                    gross,
                                    vat,
                                    emptyCol("Lezárás dátuma"),
                                    col("siker_bek", "Beküldés ideje", 18),
                                    col("nav_status", "Beküldés státusza", 16)},
                                   this);
}

// The lines of the current invoice.
void Teladasok::createItemModel(bool foreign)
{
    GridColumn egysegar = amountCol("EGYSEGAR", "Egységár");
    GridColumn keszlet = figureCol("KESZLET", "Elad. me.", 8);
    keszlet.format = [](const QVariant& v) { return numbertext::quantity(v); };
    // The quantity column uses the amount column's right alignment but its own quantity
    // formatting.
    keszlet.alignment = egysegar.alignment;
    GridColumn ertek = amountCol("KESZLET", "Értéke");
    // Értéke is bound to KESZLET only nominally; its value is lineNet of the unit price and the
    // quantity.
    ertek.compute = [](const db::Record& r) {
        return QVariant(figures::lineNet(r.number(QStringLiteral("EGYSEGAR")), r.number(QStringLiteral("KESZLET"))));
    };
    itemModel_ = new db::DatasetModel(Table2(),
                                      {col("CIKKSZAM", foreign ? "Cikksz." : "Cikkszám", 7),
                                       col("NEV", "Megnevezése", 30),
                                       keszlet,
                                       col("MEGYSEG", "m.e.", 5),
                                       figureCol("AFA", "ÁFA%", 5),
                                       egysegar,
                                       ertek},
                                      this);
}

void Teladasok::FormCreate()
{
    QFont f = font();
    // The font is one point below the setting but never below 6: a setting of 10 gives 9, and a
    // setting of 6 or 5 gives 6.
    f.setPointSize(qMax(6, settings().betumeret - 1));
    setFont(f);
    // The register is opened first; the models below are built on its Table1 and Table2.
    reg_->open();

    const bool foreign = kind().foreignCurrency;
    if (foreign) {
        setWindowTitle(QStringLiteral("Devizás számlák növekvő sorrendben"));
        ui->BitBtn6->setText(QStringLiteral("Előnézet"));
    }
    createInvoiceModels(foreign);
    createItemModel(foreign);
    for (const db::DatasetModel* m : {model2_, model3_, model4_, itemModel_})
        showReadErrors(m);
    for (QTableView* g : {ui->DBGrid2, ui->DBGrid3, ui->DBGrid4, ui->DBGrid1}) {
        // Every grid gets fixed 20-pixel rows and the plain cell delegate, whether or not it has a
        // model yet.
        useUniformRows(g, 20);
        PlainCellDelegate::installOn(g);
    }
    // The names take the room the other columns leave.
    attachGrid(ui->DBGrid2, model2_, 2);
    // In the item grid, column 1 (Megnevezése) takes the spare width.
    attachGrid(ui->DBGrid1, itemModel_, 1);
    // The grids of the other pages get their rows when their page is first shown: each grid
    // keeps a section per row, which costs time at 300 000 invoices.
    connectCommand(ui->PageControl1, &QTabWidget::currentChanged, this, &Teladasok::attachPageGrid);
    // A move and a reset of Table1 both resynchronise the grids, the memo and the payment date.
    connect(Table1(), &db::Dataset::currentChanged, this, &Teladasok::showCurrent);
    connect(Table1(), &db::Dataset::reset, this, &Teladasok::showCurrent);
    // An invoice not yet paid has no payment date; emptying the field takes it back.
    ui->DBE_teljesitve->setEmptyAllowed(true);
    ui->DBE_teljesitve->setCaption(QStringLiteral("befizetés napja"));
    // Page 0 shows the invoice grid, which already has its model; the payment and reporting grids
    // wait until their page is chosen.
    ui->PageControl1->setCurrentIndex(0);
    showCurrent();
}

void Teladasok::attachGrid(QTableView* g, db::DatasetModel* m, int stretch)
{
    g->setModel(m);
    sizeColumns(g, stretch);
    // Only grids over Table1 move the dataset when their row changes; the item grid over Table2
    // does not. The connection must follow setModel, because setModel gives the view a new
    // selection model.
    if (m->dataset() == Table1())
        connectCommand(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, g] { followSelection(g); });
}

void Teladasok::attachPageGrid(int page)
{
    // Page 1 holds the payment grid and page 2 the reporting grid; any other page has nothing to
    // attach.
    QTableView* g = page == 1 ? ui->DBGrid3 : page == 2 ? ui->DBGrid4 : nullptr;
    // A grid that already has a model is skipped, so each page is attached once.
    if (!g || g->model())
        return;
    attachGrid(g, page == 1 ? model3_ : model4_);
    // The new grid is moved to the invoice that is already current.
    showCurrent();
}

void Teladasok::followSelection(QTableView* grid)
{
    const int row = grid->currentIndex().row();
    // No current row (-1), the row Table1 is already on, or an open edit each leave the dataset
    // where it is.
    if (row >= 0 && row != Table1()->pos() && !Table1()->isEditing())
        Table1()->moveTo(row);
}

void Teladasok::showCurrent()
{
    const int row = Table1()->pos();
    for (QTableView* g : {ui->DBGrid2, ui->DBGrid3, ui->DBGrid4}) {
        // Each attached grid not yet on Table1's row is moved there. Its current column is kept,
        // and a missing column (-1) becomes 0. The signal blocker keeps this move from calling
        // followSelection back.
        if (g->model() && row >= 0 && g->currentIndex().row() != row) {
            QSignalBlocker b(g->selectionModel());
            g->setCurrentIndex(g->model()->index(row, qMax(0, g->currentIndex().column())));
            g->scrollTo(g->model()->index(row, 0));
        }
    }
    // An empty register shows an empty memo instead of reading a field from no record.
    ui->DBMemo1->setPlainText(Table1()->recordCount() > 0 ? Table1()->text(QStringLiteral("MEGJEGYZES")) : QString());
    loadPaymentDate();
}

void Teladasok::loadPaymentDate()
{
    const bool any = Table1()->recordCount() > 0;
    ui->DBE_teljesitve->setDate(any ? Table1()->date(QStringLiteral("TELJESITVE")) : QDate());
    // With no records the date is cleared and read-only, so no edit can reach paymentDateEdited.
    ui->DBE_teljesitve->setReadOnly(!any);
}

void Teladasok::paymentDateEdited(const QDate& d)
{
    // When there is no record or another edit is open, the typed date is discarded and the stored
    // one is shown again.
    if (Table1()->recordCount() == 0 || Table1()->isEditing()) {
        loadPaymentDate();
        return;
    }
    try {
        Table1()->edit();
        // An invalid date, as from an emptied field, stores null and takes the payment back.
        Table1()->setValue(QStringLiteral("TELJESITVE"), d.isValid() ? QVariant(d) : QVariant());
        // Fields derived from the payment date are recomputed before the post, so they are written
        // in the same post.
        InvoiceRegister::applyDerived(*Table1());
        Table1()->post();
    } catch (const db::DbError& e) {
        // On a database error the edit is cancelled, the stored date is shown again and the error
        // is reported.
        Table1()->cancel();
        loadPaymentDate();
        platform::showError(e);
    }
}

void Teladasok::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // ActivationChange also arrives when the window loses activation; only gaining it calls
    // FormActivate.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Teladasok::FormActivate()
{
    // An open edit blocks the refresh, so rows being edited are not read again.
    if (Table1()->isEditing())
        return;
    // Coming back from another window that changed nothing shows the same rows: the
    // register of 300 000 invoices is not read again. Activation is no command: the grid
    // takes the focus also when the rows cannot be read.
    runCommand([this] {
        if (Table1()->unchangedSinceRead() && Table2()->unchangedSinceRead())
            return;
        // When either table has changed, both the register and the items are read again.
        reg_->refresh();
        Table2()->refresh();
    });
    ui->DBGrid2->setFocus();
}

void Teladasok::BitBtn1Click() { close(); }

void Teladasok::runItemDialog()
{
    try {
        // A foreign register gets the Tszamlaimp1_deviza subclass; both work on reg_.
        std::unique_ptr<Tszamlaimp1> dlg =
            kind().foreignCurrency ? std::make_unique<Tszamlaimp1_deviza>(reg_, this) : std::make_unique<Tszamlaimp1>(reg_, this);
        if (itemDialogRunner)
            itemDialogRunner(*dlg);
        else
            dlg->exec();
        // The dialog saves with "Kész"; left any other way, what it kept open is dropped.
        if (!dlg->saved())
            reg_->szerkesztesi_mod = InvoiceEditMode::Cancelled;
    } catch (...) {
        // If creating or running the dialog throws, the edit is finished as cancelled before the
        // exception goes on.
        reg_->szerkesztesi_mod = InvoiceEditMode::Cancelled;
        reg_->finishEdit();
        throw;
    }
    // finishEdit runs after the mode has been set to Cancelled for an unsaved dialog, and its
    // outcome is shown.
    platform::show(reg_->finishEdit());
    ui->DBGrid2->setFocus();
}

void Teladasok::BitBtn2Click()
{
    // Nothing starts during an open edit or when platform::shown of beginNew's outcome is false.
    if (Table1()->isEditing() || !platform::shown(reg_->beginNew()))
        return;
    runItemDialog();
    // Of new, copy and modify, only a new invoice reads the register again afterwards.
    reg_->refresh();
}

void Teladasok::BitBtn_uj_masolvaClick()
{
    // The copy is begun with the customer table adat->tugyfelek.
    if (Table1()->isEditing() || !platform::shown(reg_->beginCopy(*adat->tugyfelek)))
        return;
    runItemDialog();
}

void Teladasok::BitBtn4Click()
{
    if (Table1()->isEditing() || Table1()->isEmpty())
        return;
    // An open storno invoice changes only its date; a closed one is refused by modify.
    if (reg_->isStorno() && Table1()->text(QStringLiteral("LEZARVA")) != QLatin1String("L"))
        storno_datum_jav();
    else
        modositas();
}

void Teladasok::modositas()
{
    if (!platform::shown(reg_->beginModify()))
        return;
    runItemDialog();
}

void Teladasok::tetelbeolv() { reg_->tetelbeolv(); }

void Teladasok::tetelki()
{
    // commit is reached only when tetelki returns normally.
    db::Transaction tx;
    InvoiceRegister::tetelki(reg_->kind(),
                             Table1()->text(QStringLiteral("KOD")),
                             Table1()->text(QStringLiteral("AVKOD")),
                             Table1()->date(QStringLiteral("DATUM")));
    tx.commit();
}

void Teladasok::BitBtn3Click()
{
    if (Table1()->isEditing() || Table1()->recordCount() == 0)
        return;
    // The document name is "Számla " followed by the invoice number; ReportPrinter::print receives
    // it.
    const QString doc = QStringLiteral("Számla ") + Table1()->text(QStringLiteral("KOD"));
    // InvoicePrint::print calls the lambda with the prepared pages; printRunner replaces the
    // printer when it is set.
    platform::show(InvoicePrint::print(*Table1(), *Table2(), [this, doc](const report::PreparedReport& r) {
        return printRunner ? printRunner(r) : ReportPrinter::print(r, doc);
    }));
}

void Teladasok::BitBtn6Click()
{
    if (Table1()->isEditing() || Table1()->recordCount() == 0)
        return;
    platform::Outcome told;
    auto rep = InvoicePrint::preview(*Table1(), *Table2(), &told);
    // Messages from the preview are shown even when a report came back; a null report ends here.
    platform::show(told);
    if (!rep)
        return;
    if (previewRunner)
        previewRunner(rep);
    else
        ReportPreview::open(this, rep, QStringLiteral("Nyomtatási kép"));
}
void Teladasok::runStorno(const std::function<platform::Outcome(InvoiceStorno&)>& begin)
{
    // The storno works on Table1's current invoice, the register's edit mode and the customer
    // table.
    InvoiceStorno storno(*Table1(), reg_->szerkesztesi_mod, *adat->tugyfelek);
    if (platform::shown(begin(storno))) {
        Tfstornoimp fstornoimp(this);
        fstornoimp.fill(storno.view());
        if (stornoDialogRunner)
            stornoDialogRunner(fstornoimp);
        else
            fstornoimp.exec();
        // A cancelled dialog drops the storno; otherwise it is confirmed with the date typed in
        // the dialog.
        if (fstornoimp.cancelled())
            storno.cancel();
        else
            platform::show(storno.confirm(fstornoimp.stornoKelte()));
    }
    // Both tables are read again even when begin was refused.
    reg_->refresh();
    Table2()->refresh();
    ui->DBGrid2->setFocus();
}

void Teladasok::BitBtn_stronozas_ujClick()
{
    if (!Table1()->isEditing() && !Table1()->isEmpty())
        runStorno([](InvoiceStorno& s) { return s.begin(InvoiceClosing::installedStatusText()); });
}

void Teladasok::storno_datum_jav()
{
    runStorno([](InvoiceStorno& s) { return s.beginDateChange(); });
}

// ---- closing and reporting actions ----

void Teladasok::BitBtn9Click()
{
    // reporting() supplies sendOverride when it is set, or else the installed sending and status
    // query.
    closingAction([this] { return InvoiceClosing::closeInvoice(*Table1(), reporting()); });
}

void Teladasok::BitBtn_onkentClick()
{
    closingAction([this] { return InvoiceClosing::reportVoluntarily(*Table1(), reporting()); });
}

void Teladasok::Btn_status_ellClick()
{
    closingAction([this] { return InvoiceClosing::queryReportStatus(*Table1(), reporting()); });
}

void Teladasok::BitBtn7Click()
{
    closingAction([this] {
        InvoiceClosing::clearPaymentDate(*Table1());
        // clearPaymentDate reports nothing, so an empty Outcome is shown.
        return platform::Outcome();
    });
}

void Teladasok::BitBtn8Click()
{
    closingAction([this] { return InvoiceClosing::markReportedByHand(*Table1()); });
}

InvoiceClosing::Reporting Teladasok::reporting() { return sendOverride ? sendOverride() : InvoiceClosing::installed(); }

void Teladasok::closingAction(const std::function<platform::Outcome()>& action)
{
    if (Table1()->isEditing())
        return;
    runCommand([&] { platform::show(action()); }); // the row is shown again whether or not the action went through
    // An action that left Table1 in edit is cancelled, so the next command finds the dataset idle.
    if (Table1()->isEditing())
        Table1()->cancel();
    showCurrent();
}
