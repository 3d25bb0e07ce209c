#pragma once
#include <QString>

class TFnavonline_indy;

// The technical user the authority issues for machine access, kept as one row of
// nav_tech_user. The password is stored only as its SHA-512 hash.
namespace techuser {

struct Stored {
    bool present = false;
    QString login;
    QString passwordHash;
    QString exchangeKey;
    QString signKey;
};

// What the user typed. An empty password keeps the stored one.
struct Entered {
    QString login;
    QString password;
    QString exchangeKey;
    QString signKey;
};

// The row stored last; present is false when the table is empty.
Stored load();

// True when a complete technical user is stored (login, password, both keys).
bool isComplete(const Stored& s);

// Why the entered values cannot be right; empty when they can be saved. The password field
// may stay empty only for the stored user: a changed login needs its own password.
QString check(const Entered& e, const Stored& stored);

// The password hash a request uses: of the typed password, else the stored one when the login
// is the stored one (empty otherwise).
QString passwordHash(const Entered& e, const Stored& stored);
// The stored password hash serves these entered values: their password is empty and their
// login is the stored user's.
bool keepsStoredPassword(const Entered& e, const Stored& stored);

// Replaces the stored row with the entered values in one committed transaction.
// Throws db::DbError on a database error; the previous row is kept then.
void save(const Entered& e);

// The message for closing an invoice that must be reported while the online client cannot
// work; empty when a technical user is stored and "szoftver.ini" names the software.
QString missingSetupText();

struct TestResult {
    bool ok = false;
    QString message; // why the test failed, in Hungarian
    QString requestId;
};

// Token exchange with the entered values (saved or not) and the decryption of the token with
// the entered exchange key. Request and reply are kept in "xml_most/tokenexchange_test.xml"
// and "xml_most/tokenexchane_test_result.xml"; the send records are not touched.
TestResult testConnection(const Entered& e, const Stored& stored);

// One exchange with the authority: the client's request file posted to the operation and the
// reply read as XML. ok only for a reply of the expected root whose funcCode is OK; otherwise
// `why` says in Hungarian what the line or the authority said (funcCode, errorCode, message).
struct Answer {
    bool ok = false;
    QString body;
    QString why;
};
Answer exchange(TFnavonline_indy& client, const QString& operation, const QString& expectedRoot);

} // namespace techuser
