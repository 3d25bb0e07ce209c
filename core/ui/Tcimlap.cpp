#include "core/ui/Tcimlap.h"
#include "ui_Tcimlap.h"
#include "core/settings/Settings.h"
#include <QGuiApplication>
#include <QScreen>

Tcimlap::Tcimlap(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tcimlap>())
{
    ui->setupUi(this);
    setModal(false);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Tcimlap::~Tcimlap() = default;
