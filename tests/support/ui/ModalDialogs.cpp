/*
 * Each dialog call first lets RecordingDialogs record the text, then shows a real warning box
 * through showBox. A 20 ms timer accepts the box from inside its own modal loop, so the caller
 * gets back control only after a real focus change.
 */
#include "ModalDialogs.h"
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

void ModalDialogs::showBox(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Teszt"), text, QMessageBox::Ok, QApplication::activeWindow());
    // Closed from inside its own loop, after it took the focus.
    QTimer::singleShot(20, &box, [&box] { box.accept(); });
    box.exec();
}

void ModalDialogs::message(const QString& text)
{
    RecordingDialogs::message(text);
    showBox(text);
}

void ModalDialogs::warning(const QString& text)
{
    RecordingDialogs::warning(text);
    showBox(text);
}

void ModalDialogs::error(const QString& text)
{
    RecordingDialogs::error(text);
    showBox(text);
}

bool ModalDialogs::question(const QString& text)
{
    // The answer comes from the recording; the box shown after it cannot change it.
    const bool answer = RecordingDialogs::question(text);
    showBox(text);
    return answer;
}
