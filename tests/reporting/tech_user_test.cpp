/*
 * Tests the stored technical user through the techuser functions. check() compares an entered
 * login, password, exchange key and sign key with what is already stored, and returns a message,
 * or an empty string when the entry can be saved. passwordHash() picks the hash to keep. save()
 * and load() go through the one nav_tech_user row. missingSetupText() names the first piece of
 * setup that is still lacking. Each case starts from good() and changes one field, and rows()
 * reads the table directly.
 */
#include "LocalNavService.h"
#include "NavFixture.h"
#include "core/db/Database.h"
#include "core/settings/Settings.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavCrypto.h"
#include "reporting/TechUser.h"
#include <QFile>
#include <gmock/gmock.h>
#include <QSqlQuery>

namespace {

// A complete entry that check() accepts when nothing is stored (see the baseline after the loop).
// Its exchange key has the 16 characters the length rule asks for.
techuser::Entered good()
{
    return {QStringLiteral("tesztfelhasznal"),
            QStringLiteral("Jelszo1234"),
            QStringLiteral("8D2EA2D1C4C2F7E3"),
            QStringLiteral("ac-ac3a-7f661bff7d342N43CYX4U9FG")};
}

// Counts rows with SQL rather than through load(), so a second save that added a row instead of
// replacing the first shows up as 2.
int rows() { return db::Database::instance().scalar(QStringLiteral("SELECT COUNT(*) FROM nav_tech_user")).toInt(); }

} // namespace

// The stored technical user: checks before saving, one row, password kept as its hash.
class TechUserStore : public DbTest {};

// Each case changes one field of good() and expects check()'s message to contain a fragment.
// storedPassword decides whether check() sees a stored user holding the good login and the hash of
// its password, or nothing stored.
TEST_F(TechUserStore, RefusesValuesThatCannotBeRight)
{
    struct Case {
        const char* what;
        techuser::Entered e;
        bool storedPassword;
        const char* says;
    };
    // Copies good() and applies the change, so each case differs from a valid entry only by what
    // its lambda sets.
    auto with = [](auto change) {
        techuser::Entered e = good();
        change(e);
        return e;
    };
    const Case cases[] = {
        {"empty login", with([](auto& e) { e.login = "  "; }), false, "neve nincs megadva"},
        {"login over 45", with([](auto& e) { e.login = QString(46, 'a'); }), false, "legfeljebb 45"},
        {"no password, none stored", with([](auto& e) { e.password.clear(); }), false, "jelszava nincs megadva"},
        {"another login, no password",
         with([](auto& e) {
             e.login = "masikfelhasznal";
             e.password.clear();
         }),
         true,
         "neve megváltozott: adja meg az új felhasználó jelszavát"},
        {"exchange key of 15", with([](auto& e) { e.exchangeKey = "8D2EA2D1C4C2F7E"; }), false, "pontosan 16 karakter (most 15)"},
        {"exchange key of 17",
         with([](auto& e) { e.exchangeKey = "8D2EA2D1C4C2F7E33"; }),
         false,
         "pontosan 16 karakter (most 17)"},
        {"accented exchange key", with([](auto& e) { e.exchangeKey = QString::fromUtf8("8D2EA2D1C4C2F7ÉŐ"); }), false, "ékezet"},
        {"empty sign key", with([](auto& e) { e.signKey.clear(); }), false, "aláíró kulcs nincs megadva"},
    };
    // The stored user: the good login with its password's hash, or nothing stored.
    const auto stored = [](bool withPassword) {
        techuser::Stored s;
        if (withPassword) {
            s.present = true;
            s.login = good().login;
            s.passwordHash = NavCrypto::sha512Hex(good().password.toUtf8());
        }
        return s;
    };
    // The case name is streamed into the failure, so a failing row identifies itself.
    for (const Case& c : cases)
        EXPECT_THAT(techuser::check(c.e, stored(c.storedPassword)).toStdString(), ::testing::HasSubstr(c.says)) << c.what;
    // The unchanged entry against an empty store gives no message at all.
    EXPECT_EQ(techuser::check(good(), stored(false)), QString());
    const techuser::Entered samePasswordLess = with([](auto& e) { e.password.clear(); });
    // A blank password is accepted when the login matches the stored one, and passwordHash() then
    // hands back the stored hash unchanged.
    EXPECT_EQ(techuser::check(samePasswordLess, stored(true)), QString()) << "a stored password is kept";
    EXPECT_EQ(techuser::passwordHash(samePasswordLess, stored(true)), stored(true).passwordHash);
    const techuser::Entered otherPasswordLess = with([](auto& e) {
        e.login = "masikfelhasznal";
        e.password.clear();
    });
    // With a different login and a blank password, passwordHash() returns empty instead of the
    // stored user's hash. check() refuses this same entry in the "another login" case above.
    EXPECT_EQ(techuser::passwordHash(otherPasswordLess, stored(true)), QString())
        << "MendedFault: another login never borrows the stored user's password";
}

// Two saves with different logins but the same password: one row remains, holding the second login
// and the hash of the shared password.
TEST_F(TechUserStore, SavingTwiceKeepsOneCommittedRowWithThePasswordHashed)
{
    EXPECT_FALSE(techuser::load().present);
    techuser::save(good());
    techuser::Entered second = good();
    second.login = "masikfelhasznal";
    techuser::save(second);
    EXPECT_EQ(rows(), 1);
    // A depth of 0 shows that save() left no transaction open after either call.
    EXPECT_EQ(db::Database::instance().transactionDepth(), 0);
    const techuser::Stored s = techuser::load();
    EXPECT_EQ(s.login, "masikfelhasznal");
    EXPECT_EQ(s.passwordHash, NavCrypto::sha512Hex("Jelszo1234"));
    // Any row still holding the clear password would match this LIKE pattern.
    EXPECT_EQ(
        db::Database::instance().scalar("SELECT COUNT(*) FROM nav_tech_user WHERE techn_user_password LIKE '%Jelszo%'").toInt(),
        0);

    // An empty password field keeps the stored hash; a new password replaces it.
    second.password.clear();
    // Saving with the password cleared must not overwrite the hash with one of an empty string.
    techuser::save(second);
    EXPECT_EQ(techuser::load().passwordHash, NavCrypto::sha512Hex("Jelszo1234"));
    second.password = "Uj-jelszo";
    techuser::save(second);
    EXPECT_EQ(techuser::load().passwordHash, NavCrypto::sha512Hex("Uj-jelszo"));
    EXPECT_EQ(rows(), 1);
}

// A row written with a plain password, inserted here straight through SQL, is read back by load()
// as the SHA-512 hex of that text. load() therefore yields a hash whichever form the column holds.
TEST_F(TechUserStore, ARowWithAClearPasswordIsReadAsItsHash)
{
    db::Database::instance().exec("INSERT INTO nav_tech_user (techn_user_name, techn_user_password, techn_user_changekey, "
                                  "techn_user_signkey) VALUES ('regi', 'titok', '8D2EA2D1C4C2F7E3', 'kulcs')");
    EXPECT_EQ(techuser::load().passwordHash, NavCrypto::sha512Hex("titok"));
}

// With no software id, the message points to the ini file. With an id but no usable stored user,
// it points to the online test. Once a complete user is saved, it is empty. The last line resets
// the settings so later tests see the defaults.
TEST_F(TechUserStore, ClosingWithoutSetupNamesWhatFixesIt)
{
    settings().nav_szoftver_azonosito.clear();
    EXPECT_THAT(techuser::missingSetupText().toStdString(), ::testing::HasSubstr("\"szoftver.ini\""));
    settings().nav_szoftver_azonosito = "HU10000001VARN5000";
    EXPECT_THAT(techuser::missingSetupText().toStdString(), ::testing::HasSubstr("\"Online teszt\""));
    techuser::Entered incomplete = good();
    techuser::save(incomplete);
    // Blanking only the sign key shows that an incomplete stored row still counts as missing
    // setup.
    db::Database::instance().exec("UPDATE nav_tech_user SET techn_user_signkey = ''");
    EXPECT_THAT(techuser::missingSetupText().toStdString(), ::testing::HasSubstr("\"Online teszt\""));
    techuser::save(good());
    EXPECT_EQ(techuser::missingSetupText(), QString());
    settings() = AppSettings{};
}
