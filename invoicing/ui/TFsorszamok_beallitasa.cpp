/*
 * Dialog for the starting serials of both invoice sequences. Each field starts at the current year
 * plus "-00000" and accepts only that year, a hyphen and up to five digits. The button saves both
 * serials through sequences::writeStartingSerials and closes the dialog only when that write
 * succeeded.
 */
#include "invoicing/ui/TFsorszamok_beallitasa.h"
#include "ui_TFsorszamok_beallitasa.h"
#include "core/settings/Settings.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include "invoicing/NumberSequences.h"
#include <QRegularExpressionValidator>

TFsorszamok_beallitasa::TFsorszamok_beallitasa(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFsorszamok_beallitasa>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    connectCommand(ui->button1, &QPushButton::clicked, this, &TFsorszamok_beallitasa::button1Click);
    FormCreate();
}

TFsorszamok_beallitasa::~TFsorszamok_beallitasa() = default;

void TFsorszamok_beallitasa::FormCreate()
{
    const QString start = settings().aktev + QStringLiteral("-00000");
    // The year and the hyphen stay; only the five digits of the serial can be typed.
    const QString year = QRegularExpression::escape(settings().aktev);
    for (QLineEdit* e : {ui->Ed_bsz, ui->Ed_dev}) {
        e->setText(start);
        // The pattern allows zero to five digits, so the validator lets a serial be emptied while
        // typing; writeStartingSerials decides whether the final text is acceptable.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(year + QStringLiteral("-[0-9]{0,5}")), e));
    }
}

bool TFsorszamok_beallitasa::save()
{
    // After one successful write, another click only accepts the dialog and does not write again.
    if (saved_)
        return true;
    const auto out = sequences::writeStartingSerials(ui->Ed_bsz->text(), ui->Ed_dev->text(), settings().aktev);
    if (!out.ok()) {
        platform::dialogs().warning(out.error);
        return false;
    }
    saved_ = true;
    return true;
}

void TFsorszamok_beallitasa::button1Click()
{
    if (save())
        accept();
}
