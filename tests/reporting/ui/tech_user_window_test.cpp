/*
 * Drives the window for the technical user's credentials against a local authority service started
 * for each test, checking what its user sees. Fields are filled with setText or with real key
 * presses, and the save, reload and connection-test buttons are clicked. The outcome is read from
 * the dialogs the fixture collects, the window's result, the stored nav_tech_user row and the
 * requests the service recorded. Result 1 marks a passing connection test, 2 a failing one, and 0
 * no result for the data on screen.
 */
#include "LocalNavService.h"
#include "NavFixture.h"
#include "core/db/Database.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavCrypto.h"
#include "reporting/TechUser.h"
#include "core/ui/Tdolgozom.h"
#include "reporting/ui/Tfnavonline_indy_user_test.h"
#include "ui_Tfnavonline_indy_user_test.h"
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

// "Online teszt" as its user sees it, against the local authority service.
class TechUserWindow : public NavTest {
protected:
    // Every test starts with no stored user; start() needs openssl for its certificates and fails
    // without it.
    void SetUp() override
    {
        NavTest::SetUp();
        db::Database::instance().exec("DELETE FROM nav_tech_user");
        ASSERT_TRUE(service.start()) << "the local service needs openssl and a free port";
        // A short timeout keeps failing requests brief; TearDown puts 60000 ms back so the short
        // value does not carry into later tests.
        HttpTransport::setDefaultTimeoutMs(3000);
    }
    void TearDown() override
    {
        HttpTransport::setDefaultTimeoutMs(60000);
        NavTest::TearDown();
    }
    // setText fills the four credential fields without key events; tests that need a user's edit
    // type into the fields instead.
    static void type(Ui::Tfnavonline_indy_user_test* f, const QString& login, const QString& password, const QString& exchangeKey,
                     const QString& signKey)
    {
        f->Ed_tecnikai_felh->setText(login);
        f->Ed_tech_felh_jelszo->setText(password);
        f->Ed_xml_cserekulcs->setText(exchangeKey);
        f->Ed_xml_alairo_kulcs->setText(signKey);
    }
    // The fixture's constants, which the service accepts, as the right-values case shows.
    void typeGood(Ui::Tfnavonline_indy_user_test* f) { type(f, kLogin, kPassword, kExchangeKey, kSignKey); }
    int rows() { return db::Database::instance().scalar("SELECT COUNT(*) FROM nav_tech_user").toInt(); }

    LocalNavService service;
};

TEST_F(TechUserWindow, StartsEmptySavesReloadsAndKeepsTheSecretsOutOfSight)
{
    Tfnavonline_indy_user_test w;
    auto* f = w.form();
    for (QLineEdit* e : {f->Ed_tecnikai_felh, f->Ed_tech_felh_jelszo, f->Ed_xml_cserekulcs, f->Ed_xml_alairo_kulcs})
        EXPECT_EQ(e->text(), "") << "no built-in credentials";
    EXPECT_EQ(f->ed_softwareid->text(), "HU10000001VARN5000");
    EXPECT_EQ(f->ed_vevoadoszam->text(), kTaxNumber);
    EXPECT_THAT(f->m_tokenexchange->toPlainText().toStdString(), HasSubstr("https://onlineszamla.nav.gov.hu/"));

    // A key of the wrong length is refused, nothing is stored.
    type(f, kLogin, kPassword, "ROVID", kSignKey);
    f->BitBtn3->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_THAT(dialogs.shown[0].toStdString(), HasSubstr("pontosan 16 karakter (most 5)"));
    EXPECT_EQ(rows(), 0);

    // Two saves of the same data give two confirmations but one row, so a save replaces the stored
    // user.
    typeGood(f);
    f->BitBtn3->click();
    f->BitBtn3->click();
    EXPECT_EQ(dialogs.shown.mid(1), QStringList({"Adatok kiirása megtörtént.", "Adatok kiirása megtörtént."}));
    EXPECT_EQ(rows(), 1);
    // Only the SHA-512 hex of the password is stored.
    EXPECT_EQ(techuser::load().passwordHash, NavCrypto::sha512Hex(kPassword));
    EXPECT_EQ(f->Ed_tech_felh_jelszo->text(), "") << "the password is never shown back";
    // While a password is stored, a placeholder stands in the emptied password field.
    EXPECT_FALSE(f->Ed_tech_felh_jelszo->placeholderText().isEmpty());

    EXPECT_EQ(f->Ed_xml_cserekulcs->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f->Ed_xml_alairo_kulcs->echoMode(), QLineEdit::Password);
    f->Cb_kulcsok_mutatasa->setChecked(true);
    EXPECT_EQ(f->Ed_xml_cserekulcs->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(f->Ed_xml_alairo_kulcs->echoMode(), QLineEdit::Normal);

    // Reload overwrites an unsaved edit with the stored login.
    f->Ed_tecnikai_felh->setText(QString::fromUtf8("Árvíztűrő"));
    f->BitBtn2->click();
    EXPECT_EQ(f->Ed_tecnikai_felh->text(), kLogin);
    EXPECT_EQ(dialogs.shown.last(), "Adatok beolvasás megtörtént.");

    // Emptied table: reload empties the fields.
    db::Database::instance().exec("DELETE FROM nav_tech_user");
    f->BitBtn2->click();
    EXPECT_EQ(f->Ed_tecnikai_felh->text(), "");
    EXPECT_EQ(f->Ed_xml_cserekulcs->text(), "");
}

TEST_F(TechUserWindow, MendedFault_AChangedLoginAsksForItsPasswordInsteadOfKeepingTheOldOne)
{
    Tfnavonline_indy_user_test w;
    auto* f = w.form();
    typeGood(f);
    f->BitBtn3->click();
    ASSERT_EQ(dialogs.shown, QStringList{"Adatok kiirása megtörtént."});
    EXPECT_FALSE(f->Ed_tech_felh_jelszo->placeholderText().isEmpty());

    // The user types another login over the stored one and leaves the password empty.
    f->Ed_tecnikai_felh->selectAll();
    // Real key clicks, so the window reacts as to a user typing; the placeholder goes at once.
    QTest::keyClicks(f->Ed_tecnikai_felh, QStringLiteral("masikfelhasznal"));
    EXPECT_EQ(f->Ed_tech_felh_jelszo->placeholderText(), "") << "no stored password is offered for another user";
    // Counted before the clicks, to show that neither button reached the service.
    const int requests = service.requests.size();
    // Both save and connection test refuse with the same dialog while the password field is empty.
    for (QPushButton* b : {f->BitBtn3, f->BitBtn4}) {
        dialogs.shown.clear();
        b->click();
        ASSERT_EQ(dialogs.shown.size(), 1) << b->objectName().toStdString();
        EXPECT_THAT(dialogs.shown[0].toStdString(), HasSubstr("neve megváltozott: adja meg az új felhasználó jelszavát"));
    }
    EXPECT_EQ(service.requests.size(), requests) << "nothing is sent with the old user's password";
    EXPECT_EQ(techuser::load().login, kLogin) << "nothing is saved";

    // With its password the new user is saved.
    f->Ed_tech_felh_jelszo->setText("Masik-jelszo1");
    f->BitBtn3->click();
    EXPECT_EQ(techuser::load().login, "masikfelhasznal");
    EXPECT_EQ(techuser::load().passwordHash, NavCrypto::sha512Hex("Masik-jelszo1"));
}

TEST_F(TechUserWindow, MendedFault_ConnectionTestShowsTheBusyWindowAndRepaintsWhileItsRequestRuns)
{
    // The busy window is reached through the global dolgozom; the scope guard clears it when the
    // test ends, before busy is destroyed.
    Tdolgozom busy;
    dolgozom = &busy;
    const auto reset = qScopeGuard([] { dolgozom = nullptr; });
    // Stall records the request and never answers, so the click returns only when the 800 ms
    // timeout ends the request.
    service.setMode(LocalNavService::Mode::Stall); // the authority never answers
    HttpTransport::setDefaultTimeoutMs(800);
    Tfnavonline_indy_user_test w;
    typeGood(w.form());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // Counts the window's own Paint events; returning false lets them through.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    w.installEventFilter(&counter);
    bool shown = false;
    int barMaximum = -1;
    QString text;
    int paintsBefore = -1;
    // click() below does not return until the request ends, so this 150 ms timer fires only if the
    // window processes events while it waits; it samples the busy window and asks for a repaint.
    QTimer::singleShot(150, [&] {
        shown = busy.isVisible();
        barMaximum = busy.hol_tartok()->maximum();
        text = busy.mitcsinalok()->text();
        paintsBefore = counter.paints;
        w.update(); // something to repaint while the request waits
    });
    int paintsDuring = -1;
    // At 450 ms, still inside the 800 ms wait, the paint count must have grown past the one
    // sampled at 150 ms.
    QTimer::singleShot(450, [&] { paintsDuring = counter.paints; });
    w.form()->BitBtn4->click();

    EXPECT_TRUE(shown) << "the busy window while the request runs";
    EXPECT_EQ(barMaximum, 0) << "its bar runs for a wait of unknown length";
    EXPECT_EQ(text, "Kapcsolódás a NAV szerveréhez, adatcsere teszt...");
    EXPECT_GT(paintsDuring, paintsBefore) << "the window repaints during the request";
    EXPECT_FALSE(busy.isVisible()) << "and goes when the test ends";
    // The stalled request ends as a failure with exactly one dialog.
    EXPECT_EQ(w.result(), 2);
    ASSERT_EQ(dialogs.shown.size(), 1);
}

TEST_F(TechUserWindow, ConnectionTestWithTheTypedValues)
{
    // Each case holds the values typed, whether the test should pass, and a part of the dialog
    // expected when it fails.
    struct Case {
        const char* what;
        QString login, password, exchangeKey, signKey;
        bool ok;
        const char* says;
    };
    // The service uses the exchange key only to encrypt the token it returns, so the wrong
    // exchange key case gets a normal answer and fails only once that token is read.
    const Case cases[] = {
        {"right values", kLogin, kPassword, kExchangeKey, kSignKey, true, ""},
        {"wrong password",
         kLogin,
         "Rossz-jelszo",
         kExchangeKey,
         kSignKey,
         false,
         "Sikertelen kapcsolódás: \rA NAV elutasította a kérést (INVALID_SECURITY_USER).\rHibás a technikai "
         "felhasználó neve vagy jelszava."},
        {"wrong sign key", kLogin, kPassword, kExchangeKey, "ac-xv8c-5n171acl3h256S80IIG2P3EW", false, "Sikertelen kapcsolódás"},
        {"wrong exchange key", kLogin, kPassword, "0000000000000000", kSignKey, false, "cserekulcs"},
        {"unknown login", "ismeretlen", kPassword, kExchangeKey, kSignKey, false, "Sikertelen kapcsolódás"},
    };
    QStringList ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window per case, so no result of an earlier case remains.
        Tfnavonline_indy_user_test w;
        auto* f = w.form();
        type(f, c.login, c.password, c.exchangeKey, c.signKey);
        dialogs.shown.clear();
        f->BitBtn4->click();
        // Every case, failing ones too, sends a token exchange that passes the service's schema
        // check.
        ASSERT_FALSE(service.requests.isEmpty());
        EXPECT_EQ(service.requests.last().operation, "tokenExchange");
        EXPECT_EQ(service.requests.last().schemaErrors, "");
        if (c.ok) {
            EXPECT_EQ(w.result(), 1) << dialogs.shown.join("|").toStdString();
            EXPECT_TRUE(dialogs.shown.isEmpty());
            EXPECT_EQ(f->m_tokenexchange->toPlainText(), "OK");
        } else {
            EXPECT_EQ(w.result(), 2);
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_THAT(dialogs.shown[0].toStdString(), HasSubstr(c.says));
        }
        // The window writes the request it sent under xml_most; the request must carry a request
        // id with the prefix checked here and must not contain the sign key itself.
        const QString request = readText("xml_most/tokenexchange_test.xml");
        EXPECT_THAT(request.toStdString(), HasSubstr("<requestId>RD100000"));
        EXPECT_THAT(request.toStdString(), ::testing::Not(HasSubstr(kSignKey)));
        EXPECT_TRUE(QFile::exists(path("xml_most/tokenexchane_test_result.xml")));
        // 11 is the length of <requestId>, so at is the id's first character; an opening tag at
        // index 40 gives 51.
        const int at = request.indexOf("<requestId>") + 11;
        ids << request.mid(at, request.indexOf("</requestId>") - at);
    }
    EXPECT_EQ(ids.size(), int(std::size(cases)));
    // The connection test neither stores the user nor adds any scheduler row.
    EXPECT_EQ(rows(), 0) << "the test saves nothing";
    EXPECT_EQ(db::Database::instance().scalar("SELECT COUNT(*) FROM nav_online_szamlak").toInt(), 0);
}

// A result shown belongs to the data it was tested with: typing into any of the four fields,
// or reloading the stored ones, takes the tick or cross and the "OK" away.
TEST_F(TechUserWindow, MendedFault_ChangedDataLoseTheResultOfTheDataTestedBefore)
{
    // Each of the four fields by object name, and a reload.
    const char* const changes[] = {
        "Ed_tecnikai_felh", "Ed_tech_felh_jelszo", "Ed_xml_cserekulcs", "Ed_xml_alairo_kulcs", "reload"};
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        Tfnavonline_indy_user_test w;
        auto* f = w.form();
        typeGood(f);
        f->BitBtn4->click();
        ASSERT_EQ(w.result(), 1);
        ASSERT_EQ(f->m_tokenexchange->toPlainText(), "OK");
        ASSERT_FALSE(f->nav_eredmeny->pixmap().isNull());
        if (QString::fromLatin1(change) == "reload") {
            f->BitBtn2->click();
        } else {
            auto* edit = w.findChild<QLineEdit*>(QString::fromLatin1(change));
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            // The cursor goes to the end without selecting, so the Backspace removes one
            // character, a real edit of the tested data.
            edit->end(false);
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        EXPECT_EQ(w.result(), 0);
        EXPECT_TRUE(f->nav_eredmeny->pixmap().isNull()) << "no tick for data not tested";
        // The info text returns to the lines the window shows before any test.
        EXPECT_EQ(f->m_tokenexchange->toPlainText(), Tfnavonline_indy_user_test::infoLines().join('\n'));
    }
    // A test of the changed data shows its own result again.
    Tfnavonline_indy_user_test w;
    // A failing test leaves its cross, and one typed character clears that too.
    type(w.form(), kLogin, "Rossz-jelszo", kExchangeKey, kSignKey);
    w.form()->BitBtn4->click();
    EXPECT_EQ(w.result(), 2);
    QTest::keyClicks(w.form()->Ed_tech_felh_jelszo, "x");
    EXPECT_EQ(w.result(), 0);
    EXPECT_TRUE(w.form()->nav_eredmeny->pixmap().isNull()) << "the cross goes too";
}

TEST_F(TechUserWindow, ServiceDownSaysSoAndShowsTheCross)
{
    // Refuse drops the listening server, so the connection itself fails.
    service.setMode(LocalNavService::Mode::Refuse);
    Tfnavonline_indy_user_test w;
    typeGood(w.form());
    w.form()->BitBtn4->click();
    EXPECT_EQ(w.result(), 2);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_FALSE(dialogs.shown[0].isEmpty());
}

TEST_F(TechUserWindow, Screenshot)
{
    // Runs only when a directory for screenshots is given, and is skipped otherwise.
    const QString out = qEnvironmentVariable("VARNOLT_SHOTS_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "VARNOLT_SHOTS_DIR is not set";
    Tfnavonline_indy_user_test w;
    typeGood(w.form());
    w.form()->BitBtn4->click();
    w.show();
    // A short wait lets the shown window paint before it is grabbed.
    QTest::qWait(200);
    EXPECT_TRUE(w.grab().save(QDir(out).filePath("Tfnavonline_indy_user_test.png")));
}
