#pragma once
#include "TestEnv.h"
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace regtest {

// Runs `f` on the modal window that the next exec() shows; `activate` makes it the
// active window first, so that key presses reach its focus widget.
inline void whenShown(std::function<void(QWidget*)> f, bool activate = false)
{
    QTimer::singleShot(0, [f, activate] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        if (activate)
            QApplication::setActiveWindow(w);
        f(w);
    });
}

// Types text as a keyboard does, accented letters included.
inline void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

} // namespace regtest
