/*
 * Edits the single row of the system table through a FieldBinder on its own Dataset. The
 * constructor binds each line edit, check box and memo to its column and records each line edit's
 * column length. FormCreate turns those lengths into minimum widths, then opens the table and
 * either appends a row when the table is empty or edits the first. button2Click stores and posts
 * the row, and button1Click cancels it.
 */
#include "core/ui/Tregisztracio2.h"
#include "core/ui/Commands.h"
#include "ui_Tregisztracio2.h"
#include "core/settings/Settings.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include "core/platform/ShowErrors.h"
#include "core/ui/FieldBinder.h"
#include <QStyle>

Tregisztracio2::Tregisztracio2(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::Tregisztracio2>()),
      table1_(new db::Dataset(QStringLiteral("system"), this)),
      binder_(new db::FieldBinder(table1_, this))
{
    ui->setupUi(this);
    // DBEdit19 is not in this list: it is bound below and gets no width from its column.
    const std::pair<QLineEdit*, const char*> edits[] = {
        {ui->DBEdit1, "TULAJDONOS"}, {ui->DBEdit2, "TULAJDON1"},  {ui->DBEdit3, "ADOSZAM"},       {ui->DBEdit4, "IRSZAM"},
        {ui->DBEdit5, "VAROS"},      {ui->DBEdit6, "CIM"},        {ui->DBEdit7, "r_kerulet"},     {ui->DBEdit8, "r_cimnev"},
        {ui->DBEdit9, "r_jelleg"},   {ui->DBEdit10, "r_hazszam"}, {ui->DBEdit11, "r_epulet"},     {ui->DBEdit12, "r_lepcsohaz"},
        {ui->DBEdit13, "r_szint"},   {ui->DBEdit14, "r_ajto"},    {ui->DBEdit15, "nyilv_szam"},   {ui->DBEdit16, "cegj_szam"},
        {ui->DBEdit17, "BANK"},      {ui->DBEdit18, "AKTHO"},     {ui->DBEdit20, "telephelykod"}, {ui->DBEdit21, "iban_code"},
        {ui->DBEdit22, "swiftkod"},  {ui->DBEdit23, "euadoszam"}, {ui->DBEdit24, "BDENEV"},       {ui->DBEdit25, "BDEUTVONAL"},
        {ui->DBEdit26, "email"},     {ui->DBEdit27, "web"},       {ui->DBEdit28, "telefon"},      {ui->DBEdit29, "fax"},
        {ui->DBEdit30, "ALAIRAS"},
    };
    for (const auto& [w, field] : edits) {
        binder_->bind(w, QString::fromLatin1(field));
        const db::Columns& cols = table1_->columns();
        // A field the table's columns do not list is still bound but gets no width entry.
        if (const int i = cols.indexOf(QString::fromLatin1(field)); i >= 0)
            columnChars_.insert(w, cols.at(i).length);
    }
    binder_->bind(ui->DBEdit19, QStringLiteral("PELDANYSZ"));
    binder_->bind(ui->DBCheckBox1, QStringLiteral("vallalkozo"));
    binder_->bind(ui->DBCheckBox2, QStringLiteral("kisadozo"));
    binder_->bind(ui->DBCheckBox3, QStringLiteral("logika3"));
    binder_->bind(ui->DBCheckBox4, QStringLiteral("logika1"));
    binder_->bind(ui->DBCheckBox5, QStringLiteral("leporello"));
    binder_->bind(ui->DBMemo1, QStringLiteral("K_SZOVEG"));
    binder_->bind(ui->DBMemo2, QStringLiteral("SZ_SZOVEG"));

    connectCommand(ui->button2, &QPushButton::clicked, this, &Tregisztracio2::button2Click);
    connectCommand(ui->button1, &QPushButton::clicked, this, &Tregisztracio2::button1Click);
    FormCreate();
}

Tregisztracio2::~Tregisztracio2() = default;

void Tregisztracio2::FormCreate()
{
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    // Every field as wide as the longest value its column holds (the names, the address,
    // the bank account and the IBAN among them), within reason for one line.
    for (auto it = columnChars_.cbegin(); it != columnChars_.cend(); ++it) {
        QLineEdit* w = it.key();
        // The length is capped at 50: a 35-character column gets room for 35 characters, an
        // 80-character one for 50, and a zero length gets no minimum width.
        const int chars = qMin(it.value(), 50);
        if (chars > 0)
            w->setMinimumWidth(w->fontMetrics().horizontalAdvance(QString(chars, u'n'))
                               + 2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
    }
    try {
        table1_->open();
        table1_->first();
        // An empty table gets a new row, so the binder has a row to load and posting stores the
        // first settings row.
        if (table1_->isEmpty())
            table1_->append();
        else
            table1_->edit();
        binder_->load();
    } catch (const db::DbError& e) {
        // When opening fails, the binder is not loaded and the dialog still opens.
        platform::showError(e, QStringLiteral("A beállítások nem olvashatók be: %1"));
    }
}

void Tregisztracio2::button2Click()
{
    try {
        binder_->store();
        table1_->post();
    } catch (const db::DbError& e) {
        // The row stays in edit mode, so nothing typed is lost and "Rendben" can be tried again.
        platform::showError(e, QStringLiteral("A beállítások mentése nem sikerült: %1"));
        return;
    }
    accept();
}

void Tregisztracio2::button1Click()
{
    // Cancelling throws away the row's pending edits before the dialog closes.
    table1_->cancel();
    reject();
}
