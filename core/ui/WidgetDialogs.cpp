/*
 * Implements the dialogs interface with QMessageBox. Each box carries the application's title and
 * is parented to the active window.
 */
#include "core/ui/WidgetDialogs.h"
#include <QApplication>
#include <QPushButton>
#include <QMessageBox>

// The application's title; not set as the display name, which Qt would append to every
// window caption.
static QString title() { return QStringLiteral("Varnolt online számla V 5.0.0"); }

// With no active window, the box has no parent and opens as a window of its own.
static QWidget* parentWindow() { return QApplication::activeWindow(); }

void WidgetDialogs::message(const QString& text) { QMessageBox::information(parentWindow(), title(), text); }

void WidgetDialogs::warning(const QString& text) { QMessageBox::warning(parentWindow(), title(), text); }

void WidgetDialogs::error(const QString& text) { QMessageBox::critical(parentWindow(), title(), text); }

bool WidgetDialogs::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::NoButton, parentWindow());
    QAbstractButton* yes = box.addButton(QStringLiteral("Igen"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Nem"), QMessageBox::NoRole);
    box.exec();
    // Any answer other than "Igen", including closing the box, gives false.
    return box.clickedButton() == yes;
}
