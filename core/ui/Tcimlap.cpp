#include "core/ui/Tcimlap.h"
#include "ui_Tcimlap.h"
#include "core/settings/Settings.h"
#include "core/ui/Backgrounds.h"
#include <QGuiApplication>
#include <QScreen>

Tcimlap::Tcimlap(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tcimlap>())
{
    ui->setupUi(this);
    setModal(false);
    // Palettes and fonts rather than style sheets: a style sheet costs the start a noticeable time.
    backgrounds::diagonalGradient(ui->Image1, QColor(0x1f, 0x4e, 0x79), QColor(0x8f, 0xb3, 0xd9));
    for (QLabel* label : {ui->Label1, ui->Label2}) {
        QPalette text = label->palette();
        text.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(text);
    }
    QFont title = ui->Label1->font();
    title.setPointSize(20);
    title.setBold(true);
    ui->Label1->setFont(title);
    QFont maker = ui->Label2->font();
    maker.setPointSize(11);
    ui->Label2->setFont(maker);
    // The maker's line keeps the place and room it had when a style sheet laid it out.
    ui->Label2->setContentsMargins(12, 12, 12, 12);
    ui->Label2->setIndent(4);
    ui->Label2->setMinimumHeight(51);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Tcimlap::~Tcimlap() = default;
