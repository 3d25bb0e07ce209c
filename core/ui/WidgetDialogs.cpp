#include "core/ui/WidgetDialogs.h"
#include <QApplication>
#include <QPushButton>
#include <QMessageBox>

static QWidget* parentWindow()
{
    return QApplication::activeWindow();
}

void WidgetDialogs::message(const QString& text)
{
    QMessageBox::information(parentWindow(), QApplication::applicationDisplayName(), text);
}

void WidgetDialogs::warning(const QString& text)
{
    QMessageBox::warning(parentWindow(), QApplication::applicationDisplayName(), text);
}

void WidgetDialogs::error(const QString& text)
{
    QMessageBox::critical(parentWindow(), QApplication::applicationDisplayName(), text);
}

bool WidgetDialogs::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text, QMessageBox::NoButton,
                    parentWindow());
    QAbstractButton* yes = box.addButton(QStringLiteral("Igen"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Nem"), QMessageBox::NoRole);
    box.exec();
    return box.clickedButton() == yes;
}
