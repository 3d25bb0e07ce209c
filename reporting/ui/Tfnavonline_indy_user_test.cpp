/*
 * Edits, stores and tests the technical user credentials for the online invoice service. The
 * fields are filled from the stored record, and the password field always starts empty; the
 * placeholder tells when the stored password is kept for the same login. Any edit clears the last
 * test result. Saving and testing both check the entries against the stored record first, and the
 * test runs under the busy window and ends with a tick or a cross picture.
 */
#include "reporting/ui/Tfnavonline_indy_user_test.h"
#include "ui_Tfnavonline_indy_user_test.h"
#include "core/db/DbError.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include "core/settings/Settings.h"
#include "core/ui/Tdolgozom.h"
#include "reporting/TechUser.h"
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>

namespace {

const QString kPortal = QStringLiteral("https://onlineszamla.nav.gov.hu/");

// Picture 0 (a green tick) after a successful test, picture 2 (a red cross) after a failed one.
QPixmap resultPicture(int picture)
{
    // Drawn on a transparent 44 by 44 pixmap with a 7-pixel round pen; any value other than 0
    // draws the cross.
    QPixmap p(44, 44);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(picture == 0 ? QColor(0, 150, 0) : QColor(200, 0, 0), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    if (picture == 0) {
        painter.drawPolyline(QPolygon({QPoint(7, 23), QPoint(18, 34), QPoint(37, 9)}));
    } else {
        painter.drawLine(9, 9, 35, 35);
        painter.drawLine(35, 9, 9, 35);
    }
    return p;
}

} // namespace

Tfnavonline_indy_user_test::Tfnavonline_indy_user_test(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfnavonline_indy_user_test>())
{
    ui->setupUi(this);
    connectCommand(ui->BitBtn1, &QPushButton::clicked, this, &Tfnavonline_indy_user_test::BitBtn1Click);
    connectCommand(ui->BitBtn2, &QPushButton::clicked, this, &Tfnavonline_indy_user_test::BitBtn2Click);
    connectCommand(ui->BitBtn3, &QPushButton::clicked, this, &Tfnavonline_indy_user_test::BitBtn3Click);
    connectCommand(ui->BitBtn4, &QPushButton::clicked, this, &Tfnavonline_indy_user_test::BitBtn4Click);
    // Retyping the login decides again whether the stored-password hint applies.
    connectCommand(ui->Ed_tecnikai_felh, &QLineEdit::textEdited, this, [this] { showPasswordHint(); });
    // A test result belongs to the data it was made with: changed data has none yet.
    for (QLineEdit* e : {ui->Ed_tecnikai_felh, ui->Ed_tech_felh_jelszo, ui->Ed_xml_cserekulcs, ui->Ed_xml_alairo_kulcs})
        connectCommand(e, &QLineEdit::textEdited, this, [this] { clearResult(); });
    // Only the two key fields follow the checkbox; the password field's echo mode is not changed
    // here.
    connectCommand(ui->Cb_kulcsok_mutatasa, &QCheckBox::toggled, this, [this](bool on) {
        const auto mode = on ? QLineEdit::Normal : QLineEdit::Password;
        ui->Ed_xml_cserekulcs->setEchoMode(mode);
        ui->Ed_xml_alairo_kulcs->setEchoMode(mode);
    });
    FormCreate();
}

Tfnavonline_indy_user_test::~Tfnavonline_indy_user_test() = default;

// This help text is put back into the reply page whenever a result is cleared; its empty strings
// become blank lines when joined.
QStringList Tfnavonline_indy_user_test::infoLines()
{
    return {
        QStringLiteral("A jobb oldalon látható négy adatmező tartalmát a NAV onlineszámla weboldalán tudja minden "
                       "vállalkozás önmagának generáltatni (ez a technikai felhasználói adatok). Ehhez élő ügyfélkapus "
                       "belépésre van szükség."),
        QStringLiteral("Ez alapvető az online számla feladás funkció használatához.  NAV hivatalos weboldala, amelyen a "
                       "technikai felhasználhatói adatok létrehozhatóak: "),
        QString(),
        kPortal,
        QString(),
        QStringLiteral("Először a  számlát  kiállító ügyfélnek kell regisztrálni saját magát cégadataival. Ezt követően "
                       "lehetséges létrehozni un. technikai felhasználót, amely kódokkal lehet az online számlázás "
                       "funkciót "),
        QStringLiteral("használni. "),
        QString(),
        QStringLiteral("Amennyiben kitöltötték a kapott kódokkal a jobb oldalon található négy adatmezőt azt követően "
                       "kattintson rá a Kapcsolódás, adatcsere tesz indítása gombra."),
        QString(),
        QStringLiteral("Ha sikeres akkor a jobb felső sarokban egy zöld pipát fog látni, ha nem akkor egy piros x-et.  "
                       "Sikeres kapcsolódás után kipróbálhatja a számla készítését, amely emberi beavatkozás nélkül "
                       "küldi a számlát"),
        QStringLiteral("a befogadó adóhatósági szerverre. "),
    };
}

void Tfnavonline_indy_user_test::FormCreate()
{
    const AppSettings& s = settings();
    QFont f = font();
    f.setPointSize(s.betumeret);
    setFont(f);
    ui->ed_softwareid->setText(s.nav_szoftver_azonosito);
    // Only the first 8 characters of the settings' tax number are shown.
    ui->ed_vevoadoszam->setText(s.adoszam.left(8));
    ui->m_tokenexchange->setPlainText(infoLines().join(QLatin1Char('\n')));
    // No built-in credentials: the fields start empty until a technical user is stored.
    showStored();
}

void Tfnavonline_indy_user_test::showStored()
{
    const techuser::Stored s = techuser::load();
    ui->Ed_tecnikai_felh->setText(s.login);
    // The password field is emptied on every load; whether a stored password still applies is
    // shown only by the placeholder.
    ui->Ed_tech_felh_jelszo->clear();
    showPasswordHint();
    ui->Ed_xml_cserekulcs->setText(s.exchangeKey);
    ui->Ed_xml_alairo_kulcs->setText(s.signKey);
}

void Tfnavonline_indy_user_test::showPasswordHint()
{
    // The stored password is kept only for the stored login.
    const techuser::Stored s = techuser::load();
    // Kept only when a hash is stored and the trimmed login equals the stored login; e.g. the
    // stored login typed with a trailing space still matches.
    const bool kept = !s.passwordHash.isEmpty() && ui->Ed_tecnikai_felh->text().trimmed() == s.login;
    ui->Ed_tech_felh_jelszo->setPlaceholderText(kept ? QStringLiteral("(mentett jelszó; üresen hagyva marad)") : QString());
}

static techuser::Entered enteredOf(const Ui::Tfnavonline_indy_user_test& ui)
{
    // The four fields are passed untrimmed to check, save and test.
    return {ui.Ed_tecnikai_felh->text(),
            ui.Ed_tech_felh_jelszo->text(),
            ui.Ed_xml_cserekulcs->text(),
            ui.Ed_xml_alairo_kulcs->text()};
}

void Tfnavonline_indy_user_test::setResult(int picture)
{
    // Picture 0 gives state 1 (success) and any other picture gives 2 (failure); state 0 means no
    // result is shown.
    result_ = picture == 0 ? 1 : 2;
    ui->nav_eredmeny->setPixmap(resultPicture(picture));
}

void Tfnavonline_indy_user_test::clearResult()
{
    // Returns early when nothing is shown, so the reply page is reset only once after a test.
    if (result_ == 0)
        return;
    result_ = 0;
    ui->nav_eredmeny->clear();
    ui->m_tokenexchange->setPlainText(infoLines().join(QLatin1Char('\n')));
}

void Tfnavonline_indy_user_test::BitBtn1Click() { close(); }

void Tfnavonline_indy_user_test::BitBtn2Click()
{
    clearResult(); // the stored data may be another user's than the one tested
    showStored();
    platform::dialogs().message(QStringLiteral("Adatok beolvasás megtörtént."));
}

void Tfnavonline_indy_user_test::BitBtn3Click()
{
    const techuser::Entered e = enteredOf(*ui);
    // check compares the entries with the stored record; a non-empty text names the problem, and
    // nothing is saved.
    const QString wrong = techuser::check(e, techuser::load());
    if (!wrong.isEmpty()) {
        platform::dialogs().warning(wrong + QStringLiteral(" Nincs mentve."));
        return;
    }
    try {
        techuser::save(e);
    } catch (const db::DbError& err) {
        // A database error is shown with its own text, and the fields keep what was typed.
        platform::showError(err, QStringLiteral("A technikai felhasználó adatai nem menthetők: %1"));
        return;
    }
    // Reloaded after saving, so the fields show what was stored and the password field empties.
    showStored();
    platform::dialogs().message(QStringLiteral("Adatok kiirása megtörtént."));
}

void Tfnavonline_indy_user_test::BitBtn4Click()
{
    const techuser::Entered e = enteredOf(*ui);
    // Loaded once and given to both check and test, so both judge the same stored record.
    const techuser::Stored stored = techuser::load();
    const QString wrong = techuser::check(e, stored);
    if (!wrong.isEmpty()) {
        platform::dialogs().warning(wrong);
        return;
    }
    // The request may take up to its time-out: the busy window shows it runs, and the windows
    // repaint meanwhile (the request waits in an event loop that only keeps out user input).
    techuser::TestResult r;
    {
        if (::dolgozom)
            ::dolgozom->showText(QStringLiteral("Kapcsolódás a NAV szerveréhez, adatcsere teszt..."));
        // The guard closes the busy window also when testConnection throws.
        const auto hide = qScopeGuard([] {
            if (::dolgozom)
                ::dolgozom->finish();
        });
        r = techuser::testConnection(e, stored);
    }
    if (r.ok) {
        setResult(0);
        // On success the reply page shows only OK; on failure the message comes in a box and the
        // page keeps its text.
        ui->m_tokenexchange->setPlainText(QStringLiteral("OK"));
        return;
    }
    setResult(2);
    platform::dialogs().message(r.message);
}
