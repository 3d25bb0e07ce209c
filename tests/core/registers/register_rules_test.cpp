/*
 * Checks the register rules against a test database. The rules cover new product and customer
 * codes taken from the last stored code, the tax-number check digit and formal check, the bulk and
 * authority checks, address joining, product gross price and required fields, typed numbers,
 * named-day weekdays and the authority's reply files. RegisterRulesTest inserts product rows in
 * one transaction and opens a fresh product Dataset to ask for the next code. NavCheckTest
 * installs a fake taxpayer query and clears it in TearDown, so the fake never outlives its test.
 * Several tests are table-driven, with each case checked in turn.
 */
#include "TestEnv.h"
#include "core/routines/NumberText.h"
#include "core/registers/CustomerRules.h"
#include "core/registers/FieldText.h"
#include "core/registers/NamedDays.h"
#include "core/registers/ProductRules.h"
#include "core/registers/RegisterCodes.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include <QDir>
#include <QFile>

using db::Database;
using db::Dataset;

namespace {

class RegisterRulesTest : public DbTest {
protected:
    // Inserts each code as a product with a placeholder name, all inside one begin/commit pair; an
    // empty list just commits an empty transaction.
    void addProducts(const QStringList& codes)
    {
        Database::instance().begin();
        for (const QString& k : codes)
            Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV) VALUES (?, 'x')"), {k});
        Database::instance().commit();
    }
    // Opens a new Dataset on every call, so the code is derived from the rows stored at that
    // moment and not from a dataset opened before the inserts.
    registercodes::ProductCode productCode()
    {
        Dataset ds(QStringLiteral("cikktorzs"));
        ds.open();
        return registercodes::newProductCode(ds);
    }
};

TEST_F(RegisterRulesTest, NewProductCodeFollowsTheLastCode)
{
    struct Case {
        QStringList existing;
        const char* code;
    };
    // Each case lists the stored codes and the expected next code. The last code in text order is
    // incremented and its letter prefix is kept: 00041 after 00007 gives 00042, and A0007 gives
    // A0008. A carry widens the code, so 09999 gives 010000.
    const Case cases[] = {
        {{}, "00002"},
        {{"00041", "00007"}, "00042"},
        {{"00041", "A0007"}, "A0008"},
        {{"09999"}, "010000"},
        {{"00041", "00042", "00043"}, "00044"},
        {{"a0007", "A0008"}, "a0009"}, // "A0008" sorts before "a0007"
        {{"09989", "09990"}, "09991"}, // steps past taken codes
    };
    for (const Case& c : cases) {
        // Empties the table before each case so that only that case's codes are seen.
        Database::instance().exec(QStringLiteral("DELETE FROM cikktorzs"));
        addProducts(c.existing);
        const auto r = productCode();
        EXPECT_EQ(r.code, QString::fromLatin1(c.code)) << c.existing.join(QLatin1Char(' ')).toStdString();
        // No case here reaches the top of the range, so none of them triggers a gap search.
        EXPECT_FALSE(r.gapSearched);
    }
}

TEST_F(RegisterRulesTest, NewProductCodeSearchesAGapAtTheTopOfTheRange)
{
    // "a9995" is the last code in text order; the next one, "a9996", is taken as "A9996"
    // (codes are compared case-insensitively), and 9996 is at the top of the range.
    addProducts({"00001", "00002", "00004", "A9996", "a9995"});
    // The gap search takes the lowest free code, which is 00003, between 00002 and 00004.
    const auto r = productCode();
    EXPECT_TRUE(r.gapSearched);
    EXPECT_EQ(r.code, QStringLiteral("00003"));
}

TEST_F(RegisterRulesTest, NewProductCodeGivesUpWhenEveryCodeIsTaken)
{
    // A recursive query fills every code from 00001 to 65000 in one statement. The two rows added
    // after it put the last code at the top of the range, so the gap search finds nothing and the
    // code is left empty.
    Database::instance().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65000) "
                                             "INSERT INTO cikktorzs (KOD, NEV) SELECT printf('%05d', i), 'x' FROM n"));
    addProducts({"A9996", "a9995"});
    const auto r = productCode();
    EXPECT_TRUE(r.gapSearched);
    EXPECT_TRUE(r.code.isEmpty());
}

TEST_F(RegisterRulesTest, NewCodeOfANonNumericLastCodeIsRefused)
{
    // No number can be read from this last code, so asking for the next code throws DbError; a
    // customer code of X1 is refused the same way.
    addProducts({"0ABCD"});
    EXPECT_THROW(productCode(), db::DbError);
    Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD) VALUES ('X1')"));
    Dataset customers(QStringLiteral("ugyfelek"));
    customers.open();
    EXPECT_THROW(registercodes::newCustomerCode(customers), db::DbError);
}

TEST_F(RegisterRulesTest, NewCustomerCodeCountsEveryRowEvenWhileFiltered)
{
    Dataset customers(QStringLiteral("ugyfelek"));
    customers.open();
    // An empty customer table starts at 00001.
    EXPECT_EQ(registercodes::newCustomerCode(customers), QStringLiteral("00001"));
    Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('00041','Kovács'),('00007','Szabó')"));
    customers.refresh();
    // The filter hides all but one row, yet the next code still comes from the highest code among
    // all rows: 00041 + 1 = 00042.
    customers.setTextFilter(QStringLiteral("NEV1"), [](const QString& t) { return t == QLatin1String("Szabó"); });
    EXPECT_EQ(registercodes::newCustomerCode(customers), QStringLiteral("00042"));
}

TEST_F(RegisterRulesTest, TaxNumberCheckDigit)
{
    struct Case {
        const char* text;
        std::optional<bool> valid;
    };
    // The first seven digits are weighted 9, 7, 3, 1 in turn, and the eighth digit must bring the
    // sum up to a multiple of ten. For 10000001 the sum is 9, so the check digit is 1, and
    // 10000000 fails. Fewer than eight digits, or a letter among them, give nullopt because the
    // number can't be judged.
    const Case cases[] = {
        {"12345676-1-42", true}, // 9+14+9+4+45+42+21 = 144: check digit 6
        {"12345678-1-42", false},
        {"00000000", true}, // a sum ending in 0 wants 0
        {"10000001", true},
        {"10000000", false},
        {"1234567", std::nullopt},
        {"1234X676", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(customerrules::AdoszamEllenorzes(QString::fromLatin1(c.text)), c.valid) << c.text;
}

TEST_F(RegisterRulesTest, FormalCheckOfOneTaxNumber)
{
    struct Case {
        const char* adoszam;
        const char* kategoria;
        bool ervenyes;
        const char* newKategoria;
        bool error;
    };
    // Each case gives the number, the stored category, the expected validity, the new category and
    // whether an error is reported. An empty or blank number means a private person and a foreign
    // prefix gives unknown. A HU prefix or surrounding spaces are accepted. A letter among the
    // digits, or a number that is too short, gives unknown plus an error.
    const Case cases[] = {
        {"", "BK Belföldi cég,válalkozás", false, "BM Magánszemély", false},
        {"  ", "", false, "BM Magánszemély", false},
        {"ATU12345678", "", false, "?? Ismeretlen", false},
        {"HU12345676", "", true, "BK Belföldi cég,válalkozás", false},
        {" 12345676-1-42 ", "?? Ismeretlen", true, "BK Belföldi cég,válalkozás", false},
        {"12345678-1-42", "", false, "?? Ismeretlen", false},
        {"1234x676", "BK Belföldi cég,válalkozás", false, "?? Ismeretlen", true}, // digits that are none
        {"HU123", "UB Uniós cégh,vállalkozás", false, "?? Ismeretlen", true},
    };
    for (const Case& c : cases) {
        const auto r = customerrules::formalResult(QString::fromUtf8(c.adoszam), QString::fromUtf8(c.kategoria));
        EXPECT_EQ(r.ervenyes, c.ervenyes) << c.adoszam;
        EXPECT_EQ(r.kategoria, QString::fromUtf8(c.newKategoria)) << c.adoszam;
        EXPECT_EQ(r.error.has_value(), c.error) << c.adoszam;
    }
}

TEST_F(RegisterRulesTest, CheckAllCarriesOnPastAMalformedTaxNumber)
{
    // Three customers: a good number stored as invalid, a number with a letter stored as valid,
    // and an empty number.
    Database::instance().exec(QStringLiteral(
        "INSERT INTO ugyfelek (KOD, NEV1, CIM, ADOSZAM, adoszama_ervenyes) VALUES "
        "('00001','Első','Fő u. 1','12345676-1-42',0),('00002','Hibás','','12X45676',1),('00003','Magán','','',1)"));
    Dataset customers(QStringLiteral("ugyfelek"));
    customers.setOrder({QStringLiteral("KOD")});
    customers.open();
    QStringList seen;
    // The callback receives the name and address of each row joined by a space; the malformed row
    // is reported too, and the walk goes on past it.
    customerrules::checkAll(customers, [&](const QString& s) { seen << s; });
    EXPECT_EQ(seen, (QStringList{"Első Fő u. 1", "Hibás ", "Magán "}));
    QSqlQuery q = Database::instance().exec(QStringLiteral("SELECT adoszama_ervenyes, nav_kategoria FROM ugyfelek ORDER BY KOD"));
    // The good number becomes valid with the domestic-company category, the malformed one becomes
    // invalid and unknown, and the empty one becomes invalid with the private-person category.
    const QList<std::pair<int, QString>> expected{
        {1, "BK Belföldi cég,válalkozás"}, {0, "?? Ismeretlen"}, {0, "BM Magánszemély"}};
    for (const auto& e : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), e.first);
        EXPECT_EQ(q.value(1).toString(), e.second);
    }
    // The walk keeps all three rows in the dataset.
    EXPECT_EQ(customers.recordCount(), 3);
}

TEST_F(RegisterRulesTest, AddressJoiningAndEuTaxNumber)
{
    // Rows cover a full address with district, floor and a HU tax number; a street name only; no
    // address parts; and every part, including building, stairway and door.
    Database::instance().exec(QStringLiteral(
        "INSERT INTO ugyfelek (KOD, r_kerulet, r_cimnev, r_jelleg, r_hazszam, r_szint, ADOSZAM, adoszama_ervenyes) VALUES "
        "('00001','XIII','Váci','út','12','3','HU12345676',1),('00002',NULL,'Váci',NULL,NULL,NULL,'12345676-1-42',1),"
        "('00003',NULL,NULL,NULL,NULL,NULL,'12345676',0),"
        "('00004','I','Úri','utca','5','3','',0)"));
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET r_epulet='B', r_lepcsohaz='2', r_ajto='7' WHERE KOD='00004'"));
    Dataset ds(QStringLiteral("ugyfelek"));
    ds.setOrder({QStringLiteral("KOD")});
    ds.open();
    // Each address part gets its suffix only when present, and missing parts leave no extra
    // spaces. The EU number is HU followed by the first eight digits, and it is given only for
    // rows whose number is marked valid.
    const char* const lines[] = {"XIII ker. Váci út 12 3 em.", "Váci", "", "I ker. Úri utca 5 B ép. 2 lph. 3 em. 7 aj."};
    const char* const eu[] = {"HU12345676", "HU12345676", "", ""};
    for (int i = 0; i < 4; ++i) {
        ds.moveTo(i);
        EXPECT_EQ(customerrules::joinAddress(ds), QString::fromUtf8(lines[i]));
        EXPECT_EQ(customerrules::euTaxNumber(ds), QString::fromLatin1(eu[i]));
        EXPECT_TRUE(customerrules::addressIncomplete(ds));
    }
}

TEST_F(RegisterRulesTest, ProductGrossPriceBarCodeAndRequiredFields)
{
    // Rows have a normal VAT rate, an empty rate, a non-numeric rate with a large price, and a
    // blank name.
    Database::instance().exec(QStringLiteral(
        "INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR) VALUES ('00001','Alma','27',1000),('00002','Körte','',1000),"
        "('00003','','x',1234567.891),('00004',' ','5',10)"));
    Dataset ds(QStringLiteral("cikktorzs"));
    ds.setOrder({QStringLiteral("KOD")});
    ds.open();
    struct Case {
        QVariant brutto;
        const char* shown;
        QString missing;
    };
    // 1000 at 27% gives 1270, shown as 1 270,00. An empty rate gives a null price and the
    // VAT-required message. A rate of x gives 0. 10 at 5% gives 10.5. An empty or blank name gives
    // the name-required message.
    const Case cases[] = {
        {1270.0, "1 270,00", {}},
        {QVariant(), "", productrules::kAfaKotelezo},
        {0.0, "0,00", productrules::kNevKotelezo},
        {10.5, "10,50", productrules::kNevKotelezo},
    };
    for (int i = 0; i < 4; ++i) {
        ds.moveTo(i);
        const QVariant b = productrules::bruttoEgysegar(ds);
        EXPECT_EQ(b.isNull(), cases[i].brutto.isNull()) << i;
        EXPECT_DOUBLE_EQ(b.toDouble(), cases[i].brutto.toDouble()) << i;
        EXPECT_EQ(numbertext::amount(b), QString::fromUtf8(cases[i].shown)) << i;
        EXPECT_EQ(productrules::missingFields(ds), cases[i].missing) << i;
    }
    // The barcode cleaner turns ö into 0 and leaves every other character, including Ö, as it is.
    EXPECT_EQ(productrules::cleanBarcode(QStringLiteral("59ö12")), QStringLiteral("59012"));
    EXPECT_EQ(productrules::cleanBarcode(QStringLiteral("öö1Ö")), QStringLiteral("001Ö"));
}

// Prices, quantities and payment days typed into the dialogs.
TEST_F(RegisterRulesTest, TypedNumbersRefuseTextsThatAreNoNumberNanAndInfIncluded)
{
    struct Case {
        const char* typed;
        QVariant value;
        bool ok;
    };
    // Comma and point both act as the decimal separator, and surrounding spaces are dropped. An
    // empty text is accepted with a null value. A space before a group of three digits reads as a
    // thousands separator. Other spacing, nan and inf are refused.
    const Case cases[] = {
        {"1234,5", 1234.5, true},
        {" 12.25 ", 12.25, true},
        {"", QVariant(), true},
        {"12x", {}, false},
        {"1 234", 1234.0, true}, // thousands grouped as the grids show them
        {"12 34", {}, false},
        {"nan", {}, false},
        {"inf", {}, false},
        {"-inf", {}, false},
    };
    for (const Case& c : cases) {
        const auto v = fieldtext::number(QString::fromLatin1(c.typed));
        ASSERT_EQ(v.has_value(), c.ok) << c.typed;
        if (v) {
            EXPECT_EQ(*v, c.value) << c.typed;
        }
    }
}

TEST_F(RegisterRulesTest, NamedDayWeekdays)
{
    struct Case {
        const char* kod;
        int year;
        const char* day;
    };
    // A code is month.day; the result is the weekday name of that date in the given year, or an
    // empty text when the year has no such day or the month is invalid.
    const Case cases[] = {
        {"03.15", 2024, "Péntek"},
        {"02.29", 2024, "Csütörtök"}, // a leap year has the day
        {"02.29", 2023, ""},
        {"01.01", 2023, "Vasárnap"},
        {"01.02", 2023, "Hétfő"},
        {"13.01", 2023, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameddays::milyennap(QString::fromLatin1(c.kod), c.year), QString::fromUtf8(c.day)) << c.kod << c.year;
    // parseYear accepts only a positive number; 0, an empty text or a letter give nullopt.
    EXPECT_EQ(nameddays::parseYear(QStringLiteral("2024")), 2024);
    EXPECT_EQ(nameddays::parseYear(QStringLiteral("20x4")), std::nullopt);
    EXPECT_EQ(nameddays::parseYear(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(nameddays::parseYear(QStringLiteral("0")), std::nullopt);
    // dayCode writes the month and the day with two digits each, separated by a point.
    EXPECT_EQ(nameddays::dayCode(QDate(2024, 3, 5)), QStringLiteral("03.05"));
}

} // namespace

namespace {

TEST_F(RegisterRulesTest, TaxpayerReplyLinesGiveTheAuthoritysInformation)
{
    // The reply file belongs under xml_most/adoszamok in the test folder and is named from the
    // eight digits.
    QDir().mkpath(path(QStringLiteral("xml_most/adoszamok")));
    const QString file = customerrules::navReplyPath(QStringLiteral("12345676"));
    EXPECT_EQ(file, path(QStringLiteral("xml_most/adoszamok/querytaxpayer_12345676_reply.xml")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The reply contains a validity flag, an element that is never closed and an empty one; none
    // of these appear in the expected result, and the result begins with a space.
    f.write("<?xml version=\"1.0\"?>\n<QueryTaxpayerResponse>\n<infoDate>2020-07-01T10:00:00Z</infoDate>\n"
            "<taxpayerValidity>true</taxpayerValidity>\n<ns3:taxpayerName>Kovács és Társa Kft.</ns3:taxpayerName>\n"
            "<ns2:taxpayerId>12345676</ns2:taxpayerId>\n<ns2:vatCode>2</ns2:vatCode>\n<ns2:countryCode>HU</ns2:countryCode>\n"
            "<ns2:postalCode>1011</ns2:postalCode>\n<ns2:city>\n<ns2:streetName></ns2:streetName>\n"
            "<ns2:number>12</ns2:number>\n</QueryTaxpayerResponse>\n");
    f.close();
    EXPECT_EQ(customerrules::navReplyInfo(file),
              QStringLiteral(" 2020-07-01T10:00:00Z Kovács és Társa Kft. 12345676 2 HU 1011 12"));
    // A missing reply file gives an empty text.
    EXPECT_EQ(customerrules::navReplyInfo(path(QStringLiteral("nincs.xml"))), QString());
    // xml_ertek gives the text of the element in the string, and an empty text when there is no
    // closing tag.
    EXPECT_EQ(customerrules::xml_ertek(QStringLiteral("<a><b>x</b></a>")), QStringLiteral("x"));
    EXPECT_EQ(customerrules::xml_ertek(QStringLiteral("<a>")), QString());
}

} // namespace

// The check at the authority with a query that answers as told: valid and invalid answers
// are written, "could not ask" leaves the customer as it was.
class NavCheckTest : public DbTest {
protected:
    // Clears the installed query before the base teardown, so the fake answer can't reach later
    // tests.
    void TearDown() override
    {
        customerrules::setTaxpayerQuery({});
        DbTest::TearDown();
    }
    // The digit strings the fake query was asked for, in call order.
    QStringList asked;
};

TEST_F(NavCheckTest, ThreeOutcomesAndOnlyFormallyValidNumbersAsked)
{
    using K = customerrules::TaxpayerAnswer::Kind;
    // Five customers: a known number, an unknown one, one the fake can't answer, one stored as
    // formally invalid, and one with a letter in its first eight digits.
    Database::instance().exec(
        QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, ADOSZAM, adoszama_ervenyes, nav_kategoria, informacio_nav) VALUES "
                       "('00001','Ismert','12345676-1-42',1,'BK Belföldi cég,válalkozás','régi'),"
                       "('00002','Ismeretlen','HU10000001',1,'BK Belföldi cég,válalkozás','régi'),"
                       "('00003','Hálózat','11111111-2-03',1,'BK Belföldi cég,válalkozás','régi'),"
                       "('00004','Formailag rossz','12345678',0,'?? Ismeretlen',''),"
                       "('00005','Betű','1234567X',1,'BK Belföldi cég,válalkozás','régi')"));
    // The fake answers valid for one number, invalid for another, and "not asked" with a reason
    // for anything else.
    customerrules::setTaxpayerQuery([this](const QString& digits) {
        asked << digits;
        if (digits == "12345676")
            return customerrules::TaxpayerAnswer{K::Valid, " Minta Kft. 1011 Budapest", {}};
        if (digits == "10000001")
            return customerrules::TaxpayerAnswer{K::Invalid, {}, {}};
        return customerrules::TaxpayerAnswer{K::NotAsked, {}, "A NAV nem válaszolt."};
    });
    Dataset customers(QStringLiteral("ugyfelek"));
    customers.setOrder({QStringLiteral("KOD")});
    customers.open();
    auto idOf = [](const char* kod) {
        return Database::instance().scalar("SELECT id FROM ugyfelek WHERE KOD = ?", {kod}).toLongLong();
    };
    struct Case {
        const char* kod;
        std::optional<QString> says;
        int ervenyes;
        QString info;
        bool dated;
    };
    // navCheck returns the text shown to the user, or nullopt when nothing is checked. A valid
    // answer sets the flag, stores the reply info and dates the check. An invalid answer clears
    // the flag and the info and dates the check. A not-asked answer leaves the row unchanged and
    // adds the reason after a carriage return. A stored invalid number is skipped, and a letter in
    // the digits gets its own reason without a query.
    const Case cases[] = {
        {"00001", QString("Az adószám érvényes."), 1, " Minta Kft. 1011 Budapest", true},
        {"00002", QString("Az adószám nem ismert."), 0, "", true},
        {"00003",
         QString("Az adószámot nem sikerült ellenőrizni a NAV adatbázisában, az ügyfél adatai nem "
                 "változtak.\rA NAV nem válaszolt."),
         1,
         "régi",
         false},
        {"00004", std::nullopt, 0, "", false},
        {"00005",
         QString("Az adószámot nem sikerült ellenőrizni a NAV adatbázisában, az ügyfél adatai nem "
                 "változtak.\rAz adószám első nyolc jegye nem szám: „1234567X”."),
         1,
         "régi",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kod);
        EXPECT_EQ(customerrules::navCheck(customers, idOf(c.kod)), c.says);
        QSqlQuery q = Database::instance().exec(
            "SELECT adoszama_ervenyes, informacio_nav, ut_adoszam_ell_datuma, nav_kategoria FROM ugyfelek WHERE KOD = ?",
            {c.kod});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.ervenyes);
        EXPECT_EQ(q.value(1).toString(), c.info);
        EXPECT_EQ(!q.value(2).isNull() && !q.value(2).toString().isEmpty(), c.dated);
        if (c.says) {
            EXPECT_EQ(customers.currentId(), idOf(c.kod)) << "the checked customer stays current";
        }
    }
    // Only the eight digits are passed, with the HU prefix and the dashed suffix dropped.
    EXPECT_EQ(asked, (QStringList{"12345676", "10000001", "11111111"})) << "only eight digits go to the authority";
    // No transaction is left open, whichever answer was given.
    EXPECT_EQ(Database::instance().transactionDepth(), 0);
}
