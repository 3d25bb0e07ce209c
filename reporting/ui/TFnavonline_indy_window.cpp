/*
 * Shows the online client's send records in a read-only grid kept in step with the dataset's
 * current row, and runs the token exchange, submit and status query by hand on that row. Moving in
 * the grid moves the dataset. After each operation the dataset is refreshed, the same record is
 * found again by its id, and the request and reply texts and the record's fields are redrawn. The
 * tax number check works from the settings, not from the selected record.
 */
#include "reporting/ui/TFnavonline_indy_window.h"
#include "core/ui/GridRows.h"
#include "core/ui/PlainCellDelegate.h"
#include "core/routines/NumberText.h"
#include "ui_TFnavonline_indy.h"
#include "core/db/Dataset.h"
#include "core/models/DatasetModel.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include "core/settings/Settings.h"
#include "reporting/TFnavonline_indy.h"
#include "reporting/TaxpayerQuery.h"
#include <QHeaderView>

TFnavonline_indy_window::TFnavonline_indy_window(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFnavonline_indy>()), client_(std::make_unique<TFnavonline_indy>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    connectCommand(
        ui->PngBitBtn_tokenexchange, &QPushButton::clicked, this, &TFnavonline_indy_window::PngBitBtn_tokenexchangeClick);
    connectCommand(ui->BitBtn_manageInvoice, &QPushButton::clicked, this, &TFnavonline_indy_window::BitBtn_manageInvoiceClick);
    connectCommand(
        ui->BitBtn_QueryInvoiceStatus, &QPushButton::clicked, this, &TFnavonline_indy_window::BitBtn_QueryInvoiceStatusClick);
    connectCommand(
        ui->BitBtn_vevoadoszam_ell, &QPushButton::clicked, this, &TFnavonline_indy_window::BitBtn_vevoadoszam_ellClick);
    connectCommand(ui->btn_vege, &QPushButton::clicked, this, &TFnavonline_indy_window::btn_vegeClick);

    // The dataset belongs to client_; the grid model only reads it.
    db::Dataset* t = &client_->records();
    auto col = [](const char* field, const char* title, int width) {
        return db::GridColumn{QString::fromLatin1(field), QString::fromUtf8(title), width, {}, {}};
    };
    // Only the VAT column is formatted as an amount, right-aligned and marked as a figure; the
    // other columns show their raw text.
    db::GridColumn vat = col("afa_ertek_ft", "ÁFA érték (Ft)", 12);
    vat.format = [](const QVariant& v) { return numbertext::amount(v); };
    vat.alignment = Qt::AlignRight | Qt::AlignVCenter;
    vat.figure = true;
    model_ = new db::DatasetModel(t,
                                  {col("szamlaszam", "Számlaszám", 22),
                                   vat,
                                   col("szamla_valid", "XML", 6),
                                   col("crcszam", "crcszam", 12),
                                   col("lezaras_idopontja", "lezaras_idopontja", 20),
                                   col("requestid", "Requiestid", 24),
                                   col("bekuldes_kezdete", "Beküldés időpontja", 20),
                                   col("tranzakction_id", "tranzakction_id", 16),
                                   col("last_result_time", "last_result_time", 20),
                                   col("result_kod", "result_kod", 12)},
                                  this);
    showReadErrors(model_);
    PlainCellDelegate::installOn(ui->DBGrid2);
    ui->DBGrid2->setModel(model_);
    sizeColumns(ui->DBGrid2);
    ui->DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    // The send records are the proof of what was reported: read here, written by the operations only.
    ui->DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height follows the font size set above, plus 6 pixels.
    ui->DBGrid2->verticalHeader()->setDefaultSectionSize(ui->DBGrid2->fontMetrics().height() + 6);
    // The dataset moves only when the grid row differs from its position, so selectCurrent setting
    // the grid from the dataset causes no second move; the fields are redrawn either way.
    connectCommand(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        if (cur.isValid() && cur.row() != client_->records().pos())
            client_->records().moveTo(cur.row());
        showRecord();
    });
    // The send record page is shown first, on the newest record.
    ui->PageControl1->setCurrentIndex(ui->PageControl1->count() - 1);
    client_->useSampleFolder();
    // An empty dataset has no current row; selectCurrent then leaves the grid alone and showRecord
    // clears the fields and disables the operation buttons.
    if (!t->isEmpty())
        t->last();
    selectCurrent();
    showTexts();
    showRecord();
}

TFnavonline_indy_window::~TFnavonline_indy_window() = default;

// Copies the dataset position into the grid; an empty dataset or a negative position leaves the
// grid's selection as it is.
void TFnavonline_indy_window::selectCurrent()
{
    const db::Dataset* t = &client_->records();
    if (!t->isEmpty() && t->pos() >= 0)
        ui->DBGrid2->setCurrentIndex(model_->index(t->pos(), 0));
}

void TFnavonline_indy_window::showTexts()
{
    const auto set = [](QPlainTextEdit* e, const QStringList& lines) { e->setPlainText(lines.join(QLatin1Char('\n'))); };
    const TFnavonline_indy::Memos& m = client_->memos();
    set(ui->m_tokenexchange, m.tokenExchange);
    set(ui->mhandshake, m.handshake);
    set(ui->Mmanage_invoice_reply, m.manageInvoiceReply);
    set(ui->M_futasido, m.runLog);
    set(ui->M_transaction_result, m.transactionResult);
}

// Without a current row every field is emptied and the three record buttons are disabled; the tax
// number check button stays enabled.
void TFnavonline_indy_window::showRecord()
{
    const db::Dataset* t = &client_->records();
    const bool any = !t->isEmpty() && t->pos() >= 0;
    const auto text = [&](const char* c) { return any ? t->text(QString::fromLatin1(c)) : QString(); };
    ui->DBEdit_requestid->setText(text("requestid"));
    ui->DBEdit_timestamp->setText(text("timestamp"));
    ui->DBEdit_live_connect_start->setText(text("live_connect_start"));
    ui->DBEdit_live_connect_end->setText(text("live_connect_end"));
    ui->DBEdit_tokenexchange->setText(text("tokenexchange"));
    ui->DBEdit_tranzakction_id->setText(text("tranzakction_id"));
    ui->DBEdit_result_kod->setText(text("result_kod"));
    ui->DBMemo_result_message->setPlainText(text("result_message"));
    for (QPushButton* b : {ui->PngBitBtn_tokenexchange, ui->BitBtn_manageInvoice, ui->BitBtn_QueryInvoiceStatus})
        b->setEnabled(any);
}

void TFnavonline_indy_window::tell(const TFnavonline_indy::Result& r)
{
    if (!r.message.isEmpty())
        platform::dialogs().message(r.message);
}

template <class F>
void TFnavonline_indy_window::onSelected(F&& operation)
{
    // The id is read before the operation, because after refresh only the id, through moveToId,
    // finds the same record again.
    db::Dataset* t = &client_->records();
    // Without a current row a message is shown and the operation does not run.
    if (t->isEmpty() || t->pos() < 0) {
        platform::dialogs().message(QStringLiteral("Nincs kiválasztott beküldési rekord."));
        return;
    }
    const qint64 id = t->currentId();
    operation();
    t->refresh();
    t->moveToId(id);
    selectCurrent();
    showTexts();
    showRecord();
}

void TFnavonline_indy_window::PngBitBtn_tokenexchangeClick()
{
    onSelected([this] { tell(client_->exchangeToken()); });
}

void TFnavonline_indy_window::BitBtn_manageInvoiceClick()
{
    onSelected([this] { tell(client_->submitCurrentRecord()); });
}

void TFnavonline_indy_window::BitBtn_QueryInvoiceStatusClick()
{
    onSelected([this] { tell(client_->queryCurrentStatus()); });
}

void TFnavonline_indy_window::BitBtn_vevoadoszam_ellClick()
{
    // Takes at most the first 8 digits, skipping other characters; e.g. "12345678-2-42" gives
    // "12345678".
    QString digits;
    for (QChar c : settings().nav_fejleszto_adoszam)
        if (c.isDigit() && digits.size() < 8)
            digits += c;
    const customerrules::TaxpayerAnswer a = taxpayer::vevoadoszam_ell(digits);
    // Each answer kind has its own message: a valid number adds the returned info, a question not
    // asked shows the reason given.
    switch (a.kind) {
    case customerrules::TaxpayerAnswer::Kind::Valid:
        platform::dialogs().message(QStringLiteral("Az adószám érvényes.") + a.info);
        break;
    case customerrules::TaxpayerAnswer::Kind::Invalid:
        platform::dialogs().message(QStringLiteral("Az adószám nem ismert."));
        break;
    case customerrules::TaxpayerAnswer::Kind::NotAsked:
        platform::dialogs().message(a.why);
        break;
    }
}

void TFnavonline_indy_window::btn_vegeClick() { close(); }
