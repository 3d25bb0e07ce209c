#pragma once
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Tadat.h"
#include "core/ui/RegisterWindows.h"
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

// The registers as the program has them at start (the data module in the global `adat`, the
// long-lived register windows) over two products, two towns and two activity codes, and
// over the rows a test's fixture adds in seed().
class RegisterFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        auto& d = db::Database::instance();
        d.exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, MEGYSEG) VALUES "
                              "('00001','Alma','27',100,'kg'),('00002','Körte','5',200,'kg')"));
        d.exec(QStringLiteral("INSERT INTO varosok (KOD, NEV) VALUES ('1011','Budapest'),('6720','Szeged')"));
        d.exec(QStringLiteral("INSERT INTO itjsztj (KOD, NEV) VALUES ('01.11','Gabona'),('10.71','Kenyér')"));
        seed(d);
        openRegisters();
    }
    void TearDown() override
    {
        closeRegisters();
        DbTest::TearDown();
    }
    // The fixture's own rows: its customers, and what else its tests look for.
    virtual void seed(db::Database& d) = 0;
    void openRegisters()
    {
        adat = new Tadat;
        registers::createLongLived(nullptr);
    }
    void closeRegisters()
    {
        registers::destroyLongLived();
        delete adat;
        adat = nullptr;
    }
};

template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

} // namespace regtest
