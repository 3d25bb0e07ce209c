/*
 * The sound settings dialog. A check box mirrors the KELLSOUND switch of the "system" table. The
 * grid lists the hang rows, and the current row of the grid moves the dataset and fills three
 * edits. The file edit is stored when editing finishes and again on "Kilépés", which refuses to
 * close while the file is rejected. The switch is written by the navigator button and on exit; the
 * try button plays the file as typed.
 */
#include "core/ui/Tfhang.h"
#include "ui_Tfhang.h"
#include "core/settings/Settings.h"
#include "core/routines/Sound.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/models/DatasetModel.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include "core/ui/GridRows.h"
#include <QHeaderView>

Tfhang::Tfhang(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfhang>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    connectCommand(ui->BitBtn_hangproba, &QPushButton::clicked, this, &Tfhang::BitBtn_hangprobaClick);
    connectCommand(ui->DBNavigator1, &QToolButton::clicked, this, &Tfhang::DBNavigator1Click);
    connectCommand(ui->button1, &QPushButton::clicked, this, &Tfhang::button1Click);
    connectCommand(ui->DBEdit3, &QLineEdit::editingFinished, this, [this] { storeFile(); });
    FormCreate();
}

Tfhang::~Tfhang() = default;

void Tfhang::FormCreate()
{
    // The first row of "system" is read. A missing or null value gives 0, which leaves the box
    // unchecked.
    const QVariant on = db::Database::instance().scalar(QStringLiteral("SELECT KELLSOUND FROM \"system\" LIMIT 1"));
    ui->DBCheckBox1->setChecked(on.toInt() != 0);
    hang_ = std::make_unique<db::Dataset>(QStringLiteral("hang"));
    // Ordering by id keeps the grid row number equal to the dataset position that moveTo uses.
    hang_->setOrder({QStringLiteral("id")});
    hang_->open();
    model_ = new db::DatasetModel(hang_.get(),
                                  {{QStringLiteral("KOD"), QStringLiteral("Kód"), 8, {}, {}},
                                   {QStringLiteral("NEV"), QStringLiteral("Megnevezés"), 30, {}, {}},
                                   {QStringLiteral("HANGFILE"), QStringLiteral("Hangfile"), 30, {}, {}}},
                                  this);
    showReadErrors(model_);
    ui->DBGrid1->setModel(model_);
    ui->DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows get the font height plus 6 pixels. The first column gets 10 average characters, the
    // others 32.
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(ui->DBGrid1->fontMetrics().height() + 6);
    for (int i = 0; i < 3; ++i)
        ui->DBGrid1->setColumnWidth(i, ui->DBGrid1->fontMetrics().averageCharWidth() * (i == 0 ? 10 : 32));
    connectCommand(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        if (cur.isValid() && cur.row() != hang_->pos())
            hang_->moveTo(cur.row());
        showRow();
    });
    // The first row is made current so the edits show it. The showRow call that follows covers an
    // empty table.
    if (!hang_->isEmpty())
        ui->DBGrid1->setCurrentIndex(model_->index(0, 0));
    showRow();
}

void Tfhang::showRow()
{
    const bool any = hang_ && !hang_->isEmpty();
    ui->DBEdit1->setText(any ? hang_->text(QStringLiteral("KOD")) : QString());
    ui->DBEdit2->setText(any ? hang_->text(QStringLiteral("NEV")) : QString());
    ui->DBEdit3->setText(any ? hang_->text(QStringLiteral("HANGFILE")) : QString());
    // With no rows the file edit is disabled, so nothing can be typed for a missing signal.
    ui->DBEdit3->setEnabled(any);
}

bool Tfhang::storeFile()
{
    // Having nothing to store counts as success, so "Kilépés" still closes.
    if (!hang_ || hang_->isEmpty())
        return true;
    const QString typed = ui->DBEdit3->text().trimmed();
    // The trimmed texts are compared. An unchanged file writes nothing, and an empty text is
    // stored and clears the file.
    if (typed == hang_->text(QStringLiteral("HANGFILE")).trimmed())
        return true;
    if (!typed.isEmpty() && !sound::isAcceptableFile(typed)) {
        platform::dialogs().warning(
            QStringLiteral("A hangfile neve (\"%1\") nem használható: a munkakönyvtáron belüli fájl neve kell, "
                           "betűkkel, számjegyekkel, \"_\", \".\", \"-\", \"/\" jellel és szóközzel. Nincs mentve.")
                .arg(typed));
        // A rejected name stays in the edit but not in the row.
        return false;
    }
    hang_->edit();
    hang_->setValue(QStringLiteral("HANGFILE"), typed);
    hang_->post();
    return true;
}

void Tfhang::BitBtn_hangprobaClick()
{
    if (!hang_ || hang_->isEmpty())
        return;
    // The edit's text is played, so a file can be tried before it is stored.
    const QString file = ui->DBEdit3->text().trimmed();
    if (!sound::play(file))
        platform::dialogs().error(QStringLiteral("Hiba a hangfile lejátszásakor."));
}

void Tfhang::postSwitch()
{
    // The UPDATE has no WHERE, so it writes the switch into every row of "system".
    db::Database::instance().exec(QStringLiteral("UPDATE \"system\" SET KELLSOUND = ?"), {ui->DBCheckBox1->isChecked() ? 1 : 0});
}

void Tfhang::DBNavigator1Click() { postSwitch(); }

void Tfhang::button1Click()
{
    // A rejected file keeps the dialog open, and then the switch is not posted either.
    if (!storeFile())
        return;
    postSwitch();
    accept();
}
