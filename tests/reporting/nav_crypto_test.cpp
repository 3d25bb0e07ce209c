/*
 * Checks the request signing, hashing, token encryption and checksum helpers against fixed vectors
 * and the authority's sample requests, then the client's own values: UTC timestamps, request ids
 * that never repeat and are logged per tax number, the technical user's credentials, the written
 * request and the messages of failing operations. The helper `tag` lifts a text value out of
 * sample XML. The NavClientValues tests run on the NavTest fixture and drive its clock, database,
 * dialogs and work folder.
 */
#include "NavFixture.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "reporting/NavCrypto.h"
#include "reporting/TFnavonline_indy.h"
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

namespace {
// Returns the text of the first `name` element up to the next '<', or an empty string when there
// is none; the optional "!--<" also matches a value written inside a comment, so
// "<!--<signKey>abc<" gives "abc".
QString tag(const QString& text, const QString& name)
{
    const QRegularExpression re(QStringLiteral("<(?:!--<)?%1>([^<]*)<").arg(name));
    return re.match(text).captured(1);
}
} // namespace

// The authority's own sample requests carry their signature key in a comment: our
// signature of id + timestamp + key must be theirs.
TEST(NavSignature, ReproducesTheAuthoritysSampleRequests)
{
    const QString dir = NavTest::authorityDir();
    // Without the authority's files there are no samples to compare with, so the test is skipped
    // rather than failed.
    if (dir.isEmpty())
        GTEST_SKIP() << kNoAuthorityFiles;
    for (const char* name : {"tokenExchange.xml", "queryTaxpayer.xml", "queryTransactionStatus.xml", "manageInvoice.xml"}) {
        SCOPED_TRACE(name);
        QFile f(dir + "/api-samples/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(f.readAll());
        // An invalid time means the sample has no timestamp; the signature uses its short form
        // from datetostr_rovid.
        const QDateTime ts = QDateTime::fromString(tag(xml, "timestamp"), Qt::ISODateWithMs);
        ASSERT_TRUE(ts.isValid());
        // The submission signs the hashes of its invoices (operation + Base64 data) as well.
        QString extra;
        // Each operation is paired with the data that follows it, and their hashes are joined in
        // document order.
        const QRegularExpression op("<invoiceOperation>([A-Z]+)</invoiceOperation>\\s*<invoiceData>([^<]*)<");
        for (auto it = op.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            extra += NavCrypto::invoiceHash(m.captured(1), m.captured(2));
        }
        if (QString(name) == "manageInvoice.xml") {
            // A hash is 128 hex characters here, so the first 128 characters of the joined hashes
            // belong to the first invoice.
            EXPECT_EQ(extra.left(128), tag(xml, "firstIndexHash"));
        }
        EXPECT_EQ(
            NavCrypto::requestSignature(tag(xml, "requestId"), TFnavonline_indy::datetostr_rovid(ts), tag(xml, "signKey"), extra),
            tag(xml, "requestSignature"));
    }
}

TEST(NavSignature, HashesAreUpperCaseHexOfTheUtf8Bytes)
{
    // Standard test vectors; the expected digits are upper case.
    EXPECT_EQ(NavCrypto::sha512Hex("abc"),
              "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
              "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F");
    EXPECT_EQ(NavCrypto::sha3_512Hex(""),
              "A69F73CCA23A9AC5C8B567DC185A756E97C982164FE25859E0D1DCC1475C80A6"
              "15B2123AF1F5F94C11E3E9402C3AC558F500199D95B6D3E301758586281DCD26");
    EXPECT_TRUE(NavCrypto::isSha512Hex(NavCrypto::sha512Hex("x")));
    // A clear password is told apart from a stored hash by this check, as the technical user test
    // relies on.
    EXPECT_FALSE(NavCrypto::isSha512Hex("Jelszo1234"));
    EXPECT_EQ(TFnavonline_indy::nav_HashSHA512_b("árvíz"), NavCrypto::sha512Hex(QString("árvíz").toUtf8()));
}

TEST(NavToken, DecryptsTheFirstThreeBlocksOfTheAuthoritysToken)
{
    const QByteArray key = "8D2EA2D1C4C2F7E3";
    const QByteArray token = "b1aca173-d9e8-4561-9237-0511eed99eaa2P0ZHLXBRI2U";
    // 48 bytes are exactly three 16-byte blocks with the 16-byte key.
    ASSERT_EQ(token.size(), 48);
    const QByteArray encrypted = NavCrypto::encryptToken(token, key);
    ASSERT_EQ(encrypted.size(), 64); // the fourth block is padding
    // Base64 of 64 bytes takes ceil(64 / 3) * 4 = 88 characters.
    EXPECT_EQ(encrypted.toBase64().size(), 88);
    EXPECT_EQ(NavCrypto::decryptToken(encrypted, key).value(), token);
    // Whatever follows the third block is ignored.
    QByteArray tampered = encrypted;
    // Byte 60 lies in the fourth block, bytes 48 to 63.
    tampered[60] = char(tampered[60] ^ 0x55);
    EXPECT_EQ(NavCrypto::decryptToken(tampered, key).value(), token);
}

TEST(NavToken, ShortTokenOrWrongKeyGivesNothingInsteadOfGarbage)
{
    const QByteArray key = "8D2EA2D1C4C2F7E3";
    // 32 bytes are fewer than three blocks, and a five-byte key cannot be used; each gives an
    // empty optional.
    EXPECT_FALSE(NavCrypto::decryptToken(QByteArray(32, 'x'), key).has_value());
    EXPECT_FALSE(NavCrypto::decryptToken(QByteArray(), key).has_value());
    EXPECT_FALSE(NavCrypto::decryptToken(QByteArray(64, 'x'), "short").has_value());
}

TEST(NavChecksum, Crc32IsZlibsAsUnsignedDecimal)
{
    // The standard check value of "123456789", written as an unsigned decimal; an empty input
    // gives "0".
    EXPECT_EQ(NavCrypto::crc32Text("123456789"), "3421780262");
    EXPECT_EQ(NavCrypto::crc32Text(""), "0");
    // The carriage return and line feed count.
    EXPECT_NE(NavCrypto::crc32Text("QUJD"), NavCrypto::crc32Text("QUJD\r\n"));
}

class NavClientValues : public NavTest {};

TEST_F(NavClientValues, TimestampsAreUtcWhateverTheLocalZone)
{
    // 00:30 at UTC+1 on 2 July is 23:30 UTC on 1 July, so the date moves back a day.
    const QDateTime local(QDate(2020, 7, 2), QTime(0, 30, 0), QTimeZone(3600));
    EXPECT_EQ(TFnavonline_indy::datetostr_hosszu(local), "2020-07-01T23:30:00.000Z");
    EXPECT_EQ(TFnavonline_indy::datetostr_rovid(local), "20200701233000");
}

TEST_F(NavClientValues, MendedFault_RequestIdsNeverRepeatWithinASecondOrAcrossDays)
{
    // Ids made of the prefix and the last seven digits of the time repeated within a second
    // and every ten days; the authority refuses a used id.
    static const QRegularExpression pattern("^[+a-zA-Z0-9_]{1,30}$");
    QSet<QString> seen;
    // Two instants exactly ten days apart, at the same time of day, with each prefix used twice in
    // one second: 2 × 6 = 12 ids that must all differ.
    for (const QDateTime& at :
         {QDateTime(QDate(2020, 7, 1), QTime(8, 5, 3), Qt::UTC), QDateTime(QDate(2020, 7, 11), QTime(8, 5, 3), Qt::UTC)}) {
        clock.set(at);
        for (const char* prefix : {"RA", "RA", "SQ", "SQ", "ID", "IC"}) {
            TFnavonline_indy c;
            c.buildRequest(prefix == QString("SQ") ? "querytransactionstatus.xml" : "tokenexchange.xml", prefix);
            EXPECT_TRUE(c.last().requestId.startsWith(QString(prefix) + "100000")) << c.last().requestId.toStdString();
            EXPECT_TRUE(pattern.match(c.last().requestId).hasMatch()) << c.last().requestId.toStdString();
            EXPECT_FALSE(seen.contains(c.last().requestId)) << c.last().requestId.toStdString();
            seen.insert(c.last().requestId);
        }
    }
    // The log holds every id once, for the issuer's tax number.
    EXPECT_EQ(db::Database::instance()
                  .scalar("SELECT COUNT(DISTINCT requestid) FROM nav_keresek WHERE adoszam = ?", {QString(kTaxNumber)})
                  .toInt(),
              12);
}

TEST_F(NavClientValues, NowStringbeDropsTheHoursLeadingZero)
{
    // At 9:05:03 the hour is written as "9", not "09".
    clock.set(QDateTime(QDate(2020, 7, 1), QTime(9, 5, 3)));
    EXPECT_EQ(TFnavonline_indy::NowStringbe(), "2020.07.01. 9:05:03");
}

TEST_F(NavClientValues, TechnicalUserIsTheNewestRowAndItsPasswordOnlyAHash)
{
    // This row is inserted after the fixture's, so it is the newest and the one used; its password
    // is stored in clear.
    db::Database::instance().exec("INSERT INTO nav_tech_user (techn_user_name, techn_user_password, "
                                  "techn_user_signkey, techn_user_changekey) VALUES ('ujabbfelhasznal', "
                                  "'regi-jelszo', 'kulcs', '0123456789ABCDEF')");
    TFnavonline_indy c;
    EXPECT_EQ(c.credentials().login, "ujabbfelhasznal");
    // An old row holding the password in clear is used through its hash only.
    EXPECT_EQ(c.credentials().passwordHash, NavCrypto::sha512Hex("regi-jelszo"));
    EXPECT_EQ(c.credentials().exchangeKey, "0123456789ABCDEF");
}

TEST_F(NavClientValues, FilledRequestValidatesAndKeepsTheSignKeyOutOfTheRunLog)
{
    TFnavonline_indy c;
    // The invoice key "2020-00001/DEV" becomes the folder name "2020-00001DEV", without the slash.
    c.setWorkFolder("2020-00001/DEV");
    EXPECT_TRUE(c.last().workFolder.endsWith("/xml_most/2020-00001DEV/"));
    QDomDocument doc = c.buildRequest("tokenexchange.xml", "RA");
    c.writeRequest(doc, c.last().workFolder + "tokenexchange.xml");
    const QString text = readText("xml_most/2020-00001DEV/tokenexchange.xml");
    EXPECT_TRUE(text.contains("<passwordHash>" + NavCrypto::sha512Hex(kPassword) + "</passwordHash>"));
    EXPECT_TRUE(text.contains("<taxNumber>11111111</taxNumber>"));
    EXPECT_TRUE(text.contains("<softwareId>HU10000001VARN5000</softwareId>"));
    EXPECT_FALSE(text.contains(kSignKey));
    for (const QString& l : c.memos().runLog)
        EXPECT_FALSE(l.contains(kSignKey)) << l.toStdString();
    // Schema validation needs the shared authority files; lint returns an empty string for a valid
    // file.
    if (sharedDir().isEmpty())
        GTEST_SKIP() << kNoAuthorityFiles;
    EXPECT_EQ(lint(authoritySchema("invoiceApi.xsd"), c.last().requestFile), "");
}

TEST_F(NavClientValues, TokenExchangeWithoutASendRecordSaysSo)
{
    TFnavonline_indy c;
    const TFnavonline_indy::Result r = c.exchangeToken();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Nincs kiválasztott beküldési rekord.");
    // The failure comes back in the result only, and no dialog is opened.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "the window shows it";
}

TEST_F(NavClientValues, MissingTemplateEndsTheOperationWithAMessage)
{
    QFile::remove(path("xml_minta/tokenexchange.xml"));
    TFnavonline_indy c;
    // The record is located first, so that the missing template, not a missing send record, is
    // what ends the exchange.
    c.locateOrAppendRecord("2020-00001/BSZ");
    const TFnavonline_indy::Result r = c.exchangeToken();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith("A kérés mintája nem olvasható")) << r.message.toStdString();
}
