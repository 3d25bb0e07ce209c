#include "invoicing/ui/Tszamlaimp1.h"
#include "core/routines/NumberBounds.h"
#include "core/routines/NumberText.h"
#include "core/platform/ShowErrors.h"
#include "core/ui/Commands.h"
#include "core/ui/DateField.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/DbError.h"
#include "core/platform/Dialogs.h"
#include "core/ui/FieldBinder.h"
#include "core/ui/GridRows.h"
#include "core/ui/Pickers.h"
#include "core/ui/PlainCellDelegate.h"
#include "core/ui/TextFit.h"
#include "invoicing/CurrencyRules.h"
#include "invoicing/InvoiceFormats.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/WorkItemsModel.h"
#include "ui_Tszamlaimp1.h"
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <functional>

namespace {
// Tab and Enter in an open cell editor: the value is taken, the editor closes and the
// grid's Enter handling moves on (Qt would move to the next column on Tab). All three
// happen here, in this order; Qt's own Enter handling would commit the editor later from
// a queued call, after the grid has already moved on and let go of that editor. The cells
// are painted as in every grid, the figures whole or as "###".
class TabAsEnterDelegate : public PlainCellDelegate {
public:
    TabAsEnterDelegate(std::function<void()> enter, QObject* parent) : PlainCellDelegate(parent), enter_(std::move(enter)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* editor = qobject_cast<QWidget*>(o);
        if (editor && e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const bool enter = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            if (enter && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                enter_();
                return true;
            }
        }
        return PlainCellDelegate::eventFilter(o, e);
    }

private:
    std::function<void()> enter_;
};

// The VAT column offers the four rates and takes any other number typed.
class RateDelegate : public TabAsEnterDelegate {
public:
    using TabAsEnterDelegate::TabAsEnterDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        c->addItems({QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("18"), QStringLiteral("27")});
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};
} // namespace

Tszamlaimp1::Tszamlaimp1(InvoiceRegister* reg, QWidget* parent)
    : QDialog(parent), ui(new Ui::Tszamlaimp1), reg_(reg), entry_(reg->Table1, reg->szerkesztesi_mod)
{
    ui->setupUi(this);
    try {
        entry_.load();
    } catch (const db::DbError& e) {
        platform::showError(e);
    }
    const bool foreign = entry_.kind().foreignCurrency;
    setUpGrid();
    bindHeader(foreign);
    connectCommands(foreign);
    chainEnter(foreign);
    addShortcuts(foreign);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    FormCreate();
}

// The item grid over the work rows; Tab and Enter in a cell move on as Enter in the grid does.
void Tszamlaimp1::setUpGrid()
{
    model_ = new WorkItemsModel(&entry_.rows, this);
    model_->setAmountCheck([this](const QVector<WorkItem>& lines) { return entry_.boundError(lines); });
    ui->DBGrid1->setModel(model_);
    // Shown once the grid has finished with the cell editor that carried the value.
    connect(
        model_,
        &WorkItemsModel::refused,
        this,
        [](const QString& text) { platform::dialogs().warning(text); },
        Qt::QueuedConnection);
    const auto enter = [this] { DBGrid1KeyDown(Qt::Key_Return); };
    ui->DBGrid1->setItemDelegate(new TabAsEnterDelegate(enter, ui->DBGrid1));
    ui->DBGrid1->setItemDelegateForColumn(WorkItemsModel::Afa, new RateDelegate(enter, ui->DBGrid1));
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    ui->DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
}

// The header's fields tied to the invoice header row; a foreign-currency invoice shows its
// own panels and captions.
void Tszamlaimp1::bindHeader(bool foreign)
{
    // The bank list before the binding, so filling it writes nothing into the header.
    ui->ed_bank->clear();
    ui->ed_bank->addItems(entry_.bankChoices());
    ui->Panel_deviza->setVisible(foreign);
    ui->Panel_forintban->setVisible(foreign);
    ui->Label_devizaban->setVisible(foreign);

    binder_ = new db::FieldBinder(reg_->Table1, this);
    binder_->bind(ui->Dbe_rendmod, QStringLiteral("RENDMOD"));
    binder_->bind(ui->DBcfizmod, QStringLiteral("FIZMOD"));
    ui->dbe_teljdat->setCaption(QStringLiteral("teljesítés dátuma"));
    ui->dbe_szamlakelte->setCaption(QStringLiteral("számla kelte"));
    ui->dbe_fizhat->setCaption(QStringLiteral("fizetési határidő"));
    binder_->bind(ui->dbe_teljdat, QStringLiteral("TELJ_DAT"));
    binder_->bind(ui->dbe_szamlakelte, QStringLiteral("DATUM"));
    binder_->bind(ui->dbe_fizhat, QStringLiteral("FIZ_HAT"));
    binder_->bind(ui->ed_bank, QStringLiteral("bank"));
    binder_->bind(ui->DBMemo1, QStringLiteral("MEGJEGYZES"));
    binder_->bind(ui->DBEdit_AVKOD, QStringLiteral("AVKOD"));
    binder_->bind(ui->DBEdit_AVNEV1, QStringLiteral("AVNEV1"));
    binder_->bind(ui->DBEdit_AVNEV2, QStringLiteral("AVNEV2"));
    binder_->bind(ui->DBEdit_AVIRSZAM, QStringLiteral("AVIRSZAM"));
    binder_->bind(ui->DBEdit_AVVAROS, QStringLiteral("AVVAROS"));
    binder_->bind(ui->DBEdit_AVCIM, QStringLiteral("AVCIM"));
    if (foreign) {
        setWindowTitle(QStringLiteral("Devizás számla tételeit megjelenítő ablak"));
        ui->Dbe_rendmod->setMaxLength(40);
        ui->BBTmennyi->setText(QStringLiteral("Értéke ?"));
        ui->Label_megjegyzes->setText(QStringLiteral("<- Megjegyzés a számlán"));
        model_->setTitle(WorkItemsModel::Cikk, QStringLiteral("Cikk.kiv."));
        model_->setTitle(WorkItemsModel::Teaor, QStringLiteral("ITJ"));
        binder_->bind(ui->ed_nyelv, QStringLiteral("NYELV"));
        binder_->bind(ui->ed_devizakod, QStringLiteral("DEVIZAKOD"));
    }
}

void Tszamlaimp1::connectCommands(bool foreign)
{
    // The rate is taken when its field is left, and only a usable one.
    if (foreign)
        connectCommand(ui->ed_arfolyam, &QLineEdit::editingFinished, this, &Tszamlaimp1::ed_arfolyamExit);
    connectCommand(ui->BitBtn3, &QPushButton::clicked, this, &Tszamlaimp1::BitBtn3Click);
    connectCommand(ui->BitBtn4, &QPushButton::clicked, this, &Tszamlaimp1::BitBtn4Click);
    connectCommand(ui->BitBtn5, &QPushButton::clicked, this, &Tszamlaimp1::BitBtn5Click);
    connectCommand(ui->BitBtn6, &QPushButton::clicked, this, &Tszamlaimp1::BitBtn6Click);
    connectCommand(ui->BitBtn1, &QPushButton::clicked, this, &Tszamlaimp1::BitBtn1Click);
    connectCommand(ui->BitBtn2, &QPushButton::clicked, this, &Tszamlaimp1::BitBtn2Click);
    connectCommand(ui->BBTmennyi, &QPushButton::clicked, this, &Tszamlaimp1::BBTmennyiClick);
    connectCommand(ui->ed_vonalkod, &QLineEdit::returnPressed, this, &Tszamlaimp1::ed_vonalkodKeyPress);
    connectCommand(ui->DBGrid1, &QTableView::clicked, this, &Tszamlaimp1::DBGrid1CellClick);
    connectCommand(ui->DBGrid1->selectionModel(),
                   &QItemSelectionModel::currentChanged,
                   this,
                   [this](const QModelIndex& cur, const QModelIndex& prev) {
                       if (prev.isValid() && cur.column() != prev.column())
                           DBGrid1ColExit(prev.column());
                   });
}

// Enter moves along the header fields to the grid (also from an edit's inner line edit).
void Tszamlaimp1::chainEnter(bool foreign)
{
    QList<QPair<QWidget*, QWidget*>> chain = {{ui->Dbe_rendmod, ui->DBcfizmod},
                                              {ui->DBcfizmod, ui->dbe_teljdat},
                                              {ui->dbe_teljdat, ui->dbe_szamlakelte},
                                              {ui->dbe_szamlakelte, ui->dbe_fizhat},
                                              {ui->dbe_fizhat, ui->DBGrid1},
                                              {ui->nav_kategoria, ui->dbe_teljdat}};
    if (foreign)
        chain << QPair<QWidget*, QWidget*>{ui->dbe_fizhat, ui->ed_nyelv}
              << QPair<QWidget*, QWidget*>{ui->ed_nyelv, ui->ed_arfolyam}
              << QPair<QWidget*, QWidget*>{ui->ed_arfolyam, ui->ed_devizakod}
              << QPair<QWidget*, QWidget*>{ui->ed_devizakod, ui->ed_bank} << QPair<QWidget*, QWidget*>{ui->ed_bank, ui->DBGrid1};
    for (const auto& [from, to] : chain) {
        enterNext_.insert(from, to);
        from->installEventFilter(this);
        for (QLineEdit* inner : from->findChildren<QLineEdit*>()) {
            enterNext_.insert(inner, to);
            inner->installEventFilter(this);
        }
    }
    ui->DBGrid1->installEventFilter(this);
}

// The window's shortcuts, also offered in its context menu.
void Tszamlaimp1::addShortcuts(bool foreign)
{
    auto add = [this](const char* text, const QList<QKeySequence>& keys, void (Tszamlaimp1::*slot)()) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connectCommand(a, &QAction::triggered, this, slot);
        addAction(a);
        shortcuts_ << a;
    };
    add("Vevő kiválasztása", {QKeySequence(Qt::ALT | Qt::Key_V)}, &Tszamlaimp1::BitBtn3Click);
    add(foreign ? "Bizonylat értékének kiszámítása" : "Bizonylat értéknéke kiszámítása",
        {QKeySequence(Qt::ALT | Qt::Key_M)},
        &Tszamlaimp1::BBTmennyiClick);
    add("Bevitel/módosítás megszakítása", {QKeySequence(Qt::Key_Escape)}, &Tszamlaimp1::BitBtn2Click);
    add("Bizonylat szerkesztésének befejezése",
        {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)},
        &Tszamlaimp1::BitBtn1Click);
}

Tszamlaimp1::~Tszamlaimp1() { delete ui; }

QTableView* Tszamlaimp1::grid() const { return ui->DBGrid1; }

void Tszamlaimp1::FormCreate()
{
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    // The item names take the room the other columns leave; prices and line values of tens of
    // billions are shown whole.
    sizeColumns(ui->DBGrid1, {4, 7, 24, 5, 4, 2, 10, 9, 6, 16, 18}, WorkItemsModel::Nev);
    // The totals are shown whole up to the largest an invoice takes, in the font just set.
    for (QLineEdit* e : {ui->edalap, ui->edafa, ui->edmindosszesen, ui->edSZAMLFT_ft, ui->Ededafaertek_ft, ui->EdMINDOSSZESEN_ft})
        fitToText(e, numberbounds::widestAmount());
    ui->L_nev->setText(settings().tulajdonos);
    ui->L_cim->setText(settings().cim);
    ui->L_irszam->setText(settings().irszam);
    ui->L_adoszam->setText(settings().adoszam);
}

void Tszamlaimp1::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!activated_)
        FormActivate();
}

void Tszamlaimp1::FormActivate()
{
    activated_ = true;
    entry_.activate(*adat->tugyfelek, reg_->copiedBuyer());
    model_->reload();
    if (settings().logika2)
        ui->ed_vonalkod->setFocus();
    else
        setColumn(0, WorkItemsModel::Cikk);
    {
        QSignalBlocker b(ui->ed_bank);
        ui->ed_bank->setCurrentText(reg_->Table1->text(QStringLiteral("bank")));
    }
    if (entry_.kind().foreignCurrency)
        showRate();
    showTotals();
    showBuyer();
}

void Tszamlaimp1::setColumn(int row, int column)
{
    if (row < 0)
        row = qMax(0, ui->DBGrid1->currentIndex().row());
    ui->DBGrid1->setCurrentIndex(model_->index(row, column));
}

void Tszamlaimp1::showTotals()
{
    showWhole(ui->edalap, numbertext::amount(reg_->Table1->number(QStringLiteral("SZAMLFT"))));
    showWhole(ui->edafa, numbertext::amount(reg_->Table1->number(QStringLiteral("AFA_ERTEK"))));
    showWhole(ui->edmindosszesen, numbertext::amount(reg_->Table1->number(QStringLiteral("MINDOSSZESEN"))));
    if (!entry_.kind().foreignCurrency)
        return;
    const ItemEntry::ForintTotals ft = entry_.forintEquivalents();
    showWhole(ui->edSZAMLFT_ft, CurrencyRules::format12(ft.net));
    showWhole(ui->Ededafaertek_ft, CurrencyRules::format12(ft.vat));
    showWhole(ui->EdMINDOSSZESEN_ft, CurrencyRules::format12(ft.gross));
}

void Tszamlaimp1::showRate()
{
    const QVariant v = reg_->Table1->value(QStringLiteral("ARFOLYAM"));
    ui->ed_arfolyam->setText(v.isNull() ? QString() : CurrencyRules::rateText(v.toDouble()));
}

void Tszamlaimp1::ed_arfolyamExit()
{
    if (!ui->ed_arfolyam->isModified())
        return;
    ui->ed_arfolyam->setModified(false);
    if (platform::shown(entry_.setRateText(ui->ed_arfolyam->text())))
        entry_.BBTmennyiClick();
    model_->reload();
    showRate();
    showTotals();
}

void Tszamlaimp1::showBuyer()
{
    const auto& b = entry_.buyer();
    ui->ADOSZAM->setText(b ? b->text(QStringLiteral("ADOSZAM")) : QString());
    ui->euadoszam->setText(b ? b->text(QStringLiteral("euadoszam")) : QString());
    const QString kat = b ? b->text(QStringLiteral("nav_kategoria")) : QString();
    int idx = -1;
    for (int i = 0; i < ui->nav_kategoria->count() && !kat.isEmpty(); ++i)
        if (ui->nav_kategoria->itemText(i).startsWith(kat.left(2)))
            idx = i;
    ui->nav_kategoria->setCurrentIndex(idx);
    ui->ut_adoszam_ell_datuma->setText(b ? InvoiceFormats::date(b->value(QStringLiteral("ut_adoszam_ell_datuma"))) : QString());
    ui->adoszama_ervenyes->setChecked(b && b->boolean(QStringLiteral("adoszama_ervenyes")));
}

void Tszamlaimp1::BitBtn3Click()
{
    if (const auto customer =
            pickers::customer(entry_.takeCustomerKey(), QStringLiteral("Kiválaszt"), QStringLiteral("Bezárás"))) {
        platform::show(entry_.chooseBuyer(*customer));
        showBuyer();
    }
    ui->Dbe_rendmod->setFocus();
}

void Tszamlaimp1::DBcfizmodExit()
{
    runCommand([this] { entry_.paymentMethodLeft(); }); // the focus leaving, seen by the event filter
}

void Tszamlaimp1::pickDate(DateField* edit, QWidget* next)
{
    // A cancelled calendar leaves the date it was opened with, whatever was clicked in it.
    edit->pickFromCalendar();
    next->setFocus();
}

void Tszamlaimp1::BitBtn4Click() { pickDate(ui->dbe_teljdat, ui->dbe_szamlakelte); }
void Tszamlaimp1::BitBtn5Click() { pickDate(ui->dbe_szamlakelte, ui->dbe_fizhat); }
void Tszamlaimp1::BitBtn6Click() { pickDate(ui->dbe_fizhat, ui->DBGrid1); }

void Tszamlaimp1::ed_vonalkodKeyPress()
{
    QString text = ui->ed_vonalkod->text();
    int row = -1;
    platform::Outcome told;
    const auto r = entry_.scan(text, &row, &told);
    platform::show(told);
    ui->ed_vonalkod->setText(text);
    if (r == ItemEntry::Scan::Filled) {
        model_->rowChanged(row);
        setColumn(row, WorkItemsModel::Mennyiseg);
        ui->DBGrid1->setFocus();
    }
}

void Tszamlaimp1::chooseProduct(int row, bool byClick)
{
    setColumn(row, WorkItemsModel::Nev);
    if (row < 0 || row >= entry_.rows.size())
        return;
    // A foreign-currency line picked by mouse gets the register as a picker: "Kiválasztás"
    // takes the product, "Mégse" leaves the line as it was.
    const QString& key = entry_.rows[row].CIKKSZAM;
    const std::optional<db::Record> chosen = byClick && entry_.kind().foreignCurrency
        ? pickers::product(key, QStringLiteral("Kiválasztás"), QStringLiteral("Bezárás"))
        : pickers::product(key);
    if (chosen) {
        const QString err = entry_.applyProduct(row, *chosen);
        if (!err.isEmpty())
            platform::dialogs().error(err);
        model_->rowChanged(row);
    }
    setColumn(row, WorkItemsModel::Mennyiseg);
}

void Tszamlaimp1::DBGrid1KeyDown(int key)
{
    // A key the grid's event filter or cell editor takes, no connected command.
    runCommand([&] {
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab)
            return;
        int row = qMax(0, ui->DBGrid1->currentIndex().row());
        int column = ui->DBGrid1->currentIndex().column();
        if (column == WorkItemsModel::Ar) {
            if (row + 1 < entry_.rows.size())
                ++row;
            column = WorkItemsModel::Ssz;
            setColumn(row, column);
            if (settings().logika2)
                ui->ed_vonalkod->setFocus();
        }
        if (column == WorkItemsModel::Mennyiseg) {
            column = WorkItemsModel::Ar;
            setColumn(row, column);
        }
        if (column == WorkItemsModel::Afa0) {
            column = WorkItemsModel::Ugrato;
            setColumn(row, column);
            chooseClassification(row);
        }
        if (column == WorkItemsModel::Cikk) {
            runCommand([&] { chooseProduct(row); }); // a failed choice still moves on to the next cell
            column = ui->DBGrid1->currentIndex().column();
        }
        if (column == WorkItemsModel::Ssz)
            setColumn(row, WorkItemsModel::Cikk);
    });
}

void Tszamlaimp1::DBGrid1CellClick(const QModelIndex& index)
{
    if (index.column() == WorkItemsModel::Cikk)
        chooseProduct(index.row(), true);
    // A foreign-currency line also takes its classification code by a click.
    if (index.column() == WorkItemsModel::Teaor && entry_.kind().foreignCurrency)
        chooseClassification(index.row());
}

void Tszamlaimp1::chooseClassification(int row)
{
    if (row < 0 || row >= entry_.rows.size())
        return;
    if (const auto code = pickers::classificationCode(entry_.rows[row].ITJ)) {
        entry_.setClassification(row, code->text(QStringLiteral("KOD")));
        model_->rowChanged(row);
    }
}

void Tszamlaimp1::DBGrid1ColExit(int column)
{
    if (column == WorkItemsModel::Ar)
        BBTmennyiClick();
}

void Tszamlaimp1::BBTmennyiClick()
{
    entry_.BBTmennyiClick();
    showTotals();
}

void Tszamlaimp1::BitBtn1Click()
{
    // A date or a rate still being typed is taken (or refused) first.
    if (!ui->dbe_teljdat->commit() || !ui->dbe_szamlakelte->commit() || !ui->dbe_fizhat->commit())
        return;
    if (entry_.kind().foreignCurrency)
        runCommand([this] { ed_arfolyamExit(); }); // a rate that fails to be taken leaves the save to go on
    if (!platform::shown(entry_.finish())) {
        ui->BitBtn3->setFocus();
        return;
    }
    showTotals();
    // Saved before the dialog closes: a save that fails (a full disk, a read-only file)
    // keeps everything typed here, and "Kész" saves it again.
    model_->reload();
    if (!save()) {
        entry_.padBlankRows();
        model_->reload();
        return;
    }
    accept();
}

bool Tszamlaimp1::save()
{
    try {
        entry_.writeRows();
    } catch (const std::exception& e) {
        platform::showError(e,
                            QStringLiteral("A számla mentése nem sikerült, az adatok a mentés előtti "
                                           "állapotban maradtak.\r%1\rA beírt számla megmaradt: a hiba "
                                           "elhárítása után a „Kész” gombbal újra menthető."));
        return false;
    }
    saved_ = platform::shown(reg_->save());
    return saved_;
}

void Tszamlaimp1::BitBtn2Click()
{
    entry_.cancel();
    QDialog::reject();
}

void Tszamlaimp1::reject()
{
    // The close box and Escape cancel: nothing is saved without "Kész".
    if (!saved_)
        entry_.cancel();
    QDialog::reject();
}

void Tszamlaimp1::closeEvent(QCloseEvent* e)
{
    if (!saved_)
        entry_.cancel();
    FormClose();
    QDialog::closeEvent(e);
}

void Tszamlaimp1::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    // A saved invoice's lines are in the database already.
    if (saved_) {
        model_->reload();
        return;
    }
    try {
        entry_.close();
    } catch (const std::exception& e) {
        platform::showError(e, QStringLiteral("A számla nem került mentésre.\r%1"));
    }
    model_->reload();
}

void Tszamlaimp1::done(int r)
{
    FormClose();
    QDialog::done(r);
}

bool Tszamlaimp1::eventFilter(QObject* o, QEvent* e)
{
    if (o == ui->DBcfizmod || o == ui->DBcfizmod->lineEdit()) {
        if (e->type() == QEvent::FocusIn)
            entry_.paymentMethodEntered();
        else if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            DBcfizmodExit();
    }
    if (o == ui->nav_kategoria && !navKategoriaPasses(e))
        return true;
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::AltModifier);
    if (o == ui->DBGrid1) {
        if (enter || k->key() == Qt::Key_Tab) {
            DBGrid1KeyDown(Qt::Key_Return);
            return true;
        }
        return false;
    }
    if (!enter)
        return false;
    QWidget* next = enterNext_.value(o);
    if (!next)
        return false;
    if (next == ui->DBGrid1)
        setColumn(-1, WorkItemsModel::Cikk);
    next->setFocus();
    return true;
}

// The NAV category shows the customer's; the user only passes through it.
bool Tszamlaimp1::navKategoriaPasses(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & Qt::AltModifier)
            return false;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
            return true;
        default:
            return false;
        }
    }
    default:
        return true;
    }
}
