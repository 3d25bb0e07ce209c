// One invoice, one set of figures: what is stored, what the printout and its amount in words
// say and what the document for the authority says are the same figures, each rounded once to
// the fillér (a half to the even fillér), at the half fillér and at the largest amounts.
#include "tests/invoicing/PrintFixture.h"
#include "core/routines/NumberBounds.h"
#include "core/routines/Routines.h"
#include "invoicing/InvoiceLists.h"
#include "invoicing/InvoiceStorno.h"
#include "invoicing/TurnoverReports.h"
#include "reporting/SzamlaXml.h"
#include <QRegularExpression>

namespace {

struct Typed {
    double qty;
    double price;
};

class OneSetOfFiguresTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        addProduct(QStringLiteral("C0010"), QStringLiteral("Szállítás"), QStringLiteral("0"), 1, QString());
        addProduct(QStringLiteral("C0027"), QStringLiteral("Gépsor"), QStringLiteral("27"), 1, QString());
    }

    // An invoice typed into the item entry and saved as the register saves it; foreign ones in
    // euro at 385,5. The register then stands on it, ready to print.
    QString save(const QString& product, const QList<Typed>& lines, bool foreign = false)
    {
        const InvoiceKind& kind = foreign ? InvoiceKind::foreign() : InvoiceKind::forint();
        reg = std::make_unique<InvoiceRegister>(kind);
        reg->open();
        EXPECT_TRUE(reg->beginNew());
        ItemEntry e(reg->Table1, reg->szerkesztesi_mod);
        e.load();
        e.activate(*adat->tugyfelek);
        e.chooseBuyer(customer(QStringLiteral("V0001")));
        if (foreign) {
            reg->Table1->setValue(QStringLiteral("DEVIZAKOD"), QStringLiteral("EUR"));
            reg->Table1->setValue(QStringLiteral("ARFOLYAM"), 385.5);
        }
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), product));
            EXPECT_EQ(e.applyProduct(i, *adat->tcikktorzs), QString());
            e.rows[i].KESZLET = lines[i].qty;
            e.rows[i].EGYSEGAR = lines[i].price;
        }
        EXPECT_TRUE(platform::shown(e.finish())) << dialogs.shown.join(u'|').toStdString();
        e.close();
        const QString kod = reg->Table1->text(QStringLiteral("KOD"));
        EXPECT_TRUE(reg->finishEdit());
        openOn(kod, foreign);
        return kod;
    }
    static db::Record customer(const QString& kod)
    {
        EXPECT_TRUE(adat->tugyfelek->locate(QStringLiteral("kod"), kod));
        return adat->tugyfelek->currentRecord();
    }

    // The preview's text read back from inside the box of each field named.
    QMap<QString, QStringList> printed(const QStringList& names)
    {
        const QList<PrintedField> fields = previewFields();
        QMap<QString, QStringList> out;
        for (const QString& name : names) {
            for (const PrintedField& f : fieldsOf(fields, name)) {
                EXPECT_TRUE(f.inside()) << name.toStdString() << ": " << f.read().toStdString();
                out[name] << f.read();
            }
        }
        return out;
    }

    // The document for the authority: every value of the element, trimmed.
    static QStringList elements(const QByteArray& doc, const char* name)
    {
        QStringList out;
        const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(name)));
        for (auto it = re.globalMatch(QString::fromUtf8(doc)); it.hasNext();)
            out << it.next().captured(1).trimmed();
        return out;
    }
    static QByteArray document(const QString& kod, bool foreign = false)
    {
        const SzamlaXml::Result r = SzamlaXml::build(kod, foreign ? QStringLiteral("DEV") : QStringLiteral("BSZ"));
        EXPECT_TRUE(r.found);
        return r.document;
    }
    // "125 432 098 779,53 Ft" as the document writes it: "125432098779.53".
    static QString asDocument(QString figure) { return figure.remove(QStringLiteral(" Ft")).remove(u' ').replace(u',', u'.'); }
    double stored(const char* column) { return header(column).toDouble(); }
};

// One 0 % line of 2,5 × 4,05 = 10,125: the printout said "10,13 Ft" in the line, the VAT table
// and the total, the words "TIZ 12/100 Ft" and the document 10.12. All say 10,12 now, as does
// what is stored.
TEST_F(OneSetOfFiguresTest, MendedFault_HalfAFillerIsOneFigureOnPaperInWordsAndInTheDocument)
{
    const QString kod = save(QStringLiteral("C0010"), {{2.5, 4.05}});
    EXPECT_EQ(stored("MINDOSSZESEN"), 10.12);
    EXPECT_EQ(stored("SZAMLFT"), 10.12);
    EXPECT_EQ(stored("ALAP0"), 10.12);
    const auto p = printed({QStringLiteral("[table1.MINDOSSZESEN]"),
                            QStringLiteral("[table1.SZAMLFT]"),
                            QStringLiteral("[ertek]"),
                            QStringLiteral("[brutto_ertek]"),
                            QStringLiteral("[table1.ALAP0]"),
                            QStringLiteral("[table1.ossz0]"),
                            QStringLiteral("azaz")});
    EXPECT_EQ(p.value(QStringLiteral("[table1.MINDOSSZESEN]")), QStringList{QStringLiteral("10,12 Ft")});
    EXPECT_EQ(p.value(QStringLiteral("[table1.SZAMLFT]")), QStringList{QStringLiteral("10,12 Ft")});
    EXPECT_EQ(p.value(QStringLiteral("[ertek]")), QStringList{QStringLiteral("10,12 Ft")});
    EXPECT_EQ(p.value(QStringLiteral("[brutto_ertek]")), QStringList{QStringLiteral("10,12 Ft")});
    EXPECT_EQ(p.value(QStringLiteral("[table1.ALAP0]")), QStringList{QStringLiteral("10,12")});
    EXPECT_EQ(p.value(QStringLiteral("[table1.ossz0]")), QStringList{QStringLiteral("10,12")});
    EXPECT_EQ(p.value(QStringLiteral("azaz")), QStringList{QStringLiteral("azaz TIZ 12/100 Ft")});
    const QByteArray doc = document(kod);
    EXPECT_EQ(elements(doc, "lineNetAmount"), QStringList{QStringLiteral("10.12")});
    EXPECT_EQ(elements(doc, "vatRateNetAmount"), QStringList{QStringLiteral("10.12")});
    EXPECT_EQ(elements(doc, "invoiceNetAmount"), QStringList{QStringLiteral("10.12")});
    EXPECT_EQ(elements(doc, "invoiceVatAmount"), QStringList{QStringLiteral("0.00")});
}

// At the largest amounts the rounding nudge pushed a figure a fillér up: 27 % of
// 98 765 432 109,87 printed a gross of …779,54 for an exact …779,5349, forty such lines a base
// of …394,81 where the document said …394,80. Each case is printed, spelled and reported with
// the same figures, and those are the exact ones.
TEST_F(OneSetOfFiguresTest, MendedFault_LargeAmountsAreExactToTheFillerOnPaperInWordsAndInTheDocument)
{
    const double big = 98'765'432'109.87;
    const struct {
        const char* name;
        QList<Typed> lines;
        const char* base;  // ALAP27
        const char* vat;   // afa27 and AFA_ERTEK
        const char* gross; // ossz27 and MINDOSSZESEN
    } cases[] = {
        {"one line", {{1, big}}, "98 765 432 109,87", "26 666 666 669,66", "125 432 098 779,53"},
        {"forty lines", QList<Typed>(40, {1, big}), "3 950 617 284 394,80", "1 066 666 666 786,60", "5 017 283 951 181,40"},
        {"the largest price seven times",
         QList<Typed>(7, {1, numberbounds::kPrice}),
         "6 999 999 999 999,93",
         "1 889 999 999 999,98",
         "8 889 999 999 999,91"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString kod = save(QStringLiteral("C0027"), c.lines);
        const QString base = QString::fromUtf8(c.base), vat = QString::fromUtf8(c.vat), gross = QString::fromUtf8(c.gross);
        const auto p = printed({QStringLiteral("[table1.ALAP27]"),
                                QStringLiteral("[table1.afa27]"),
                                QStringLiteral("[table1.ossz27]"),
                                QStringLiteral("[table1.SZAMLFT]"),
                                QStringLiteral("[table1.AFA_ERTEK]"),
                                QStringLiteral("[table1.MINDOSSZESEN]"),
                                QStringLiteral("[brutto_ertek]"),
                                QStringLiteral("azaz")});
        EXPECT_EQ(p.value(QStringLiteral("[table1.ALAP27]")), QStringList{base});
        EXPECT_EQ(p.value(QStringLiteral("[table1.afa27]")), QStringList{vat});
        EXPECT_EQ(p.value(QStringLiteral("[table1.ossz27]")), QStringList{gross});
        EXPECT_EQ(p.value(QStringLiteral("[table1.SZAMLFT]")), QStringList{base + QStringLiteral(" Ft")});
        EXPECT_EQ(p.value(QStringLiteral("[table1.AFA_ERTEK]")), QStringList{vat + QStringLiteral(" Ft")});
        EXPECT_EQ(p.value(QStringLiteral("[table1.MINDOSSZESEN]")), QStringList{gross + QStringLiteral(" Ft")});
        // Each line's gross: 98 765 432 109,87 + 26 666 666 669,66 (or the largest price's).
        const QStringList lineGross = p.value(QStringLiteral("[brutto_ertek]"));
        ASSERT_FALSE(lineGross.isEmpty());
        EXPECT_EQ(lineGross.first(),
                  c.lines.first().price == big ? QStringLiteral("125 432 098 779,53 Ft")
                                               : QStringLiteral("1 269 999 999 999,99 Ft"));
        // The words spell the printed total, forints and fillérs (read back from their box).
        const QString forints = gross.section(u',', 0, 0).remove(u' ');
        const QString words =
            QStringLiteral("azaz") + osszeg_betuvel(forints.toDouble()) + gross.section(u',', 1) + QStringLiteral("/100Ft");
        EXPECT_EQ(p.value(QStringLiteral("azaz")).join(u' ').remove(u' '), words);
        const QByteArray doc = document(kod);
        EXPECT_EQ(elements(doc, "vatRateNetAmount"), QStringList{asDocument(base)});
        EXPECT_EQ(elements(doc, "vatRateVatAmount"), QStringList{asDocument(vat)});
        EXPECT_EQ(elements(doc, "invoiceNetAmount"), QStringList{asDocument(base)});
        EXPECT_EQ(elements(doc, "invoiceVatAmount"), QStringList{asDocument(vat)});
    }
}

// The bilingual invoice converts each figure at the rate once: 0,03 EUR at 385,5 is 11,565 Ft,
// a half, 11,56; at 25 000 000 000,03 EUR the same fillérs end 9 637 500 000 011,56. The
// printout's forint column and the document's HUF amounts agree.
TEST_F(OneSetOfFiguresTest, MendedFault_ForeignCurrencyFiguresAndTheirForintsAreOneSet)
{
    const struct {
        double price;
        const char* eur;
        const char* huf;
    } cases[] = {
        {0.03, "0,03", "11,56"},
        {25'000'000'000.03, "25 000 000 000,03", "9 637 500 000 011,56"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eur);
        const QString kod = save(QStringLiteral("C0010"), {{1, c.price}}, true);
        const auto p = printed({QStringLiteral("[table1.SZAMLFT]"),
                                QStringLiteral("[table1.SZAMLFT_ft]"),
                                QStringLiteral("[table1.brutto_ertek]"),
                                QStringLiteral("[table1.brutto_ertek_ft]")});
        EXPECT_EQ(p.value(QStringLiteral("[table1.SZAMLFT]")), QStringList{QString::fromUtf8(c.eur)});
        EXPECT_EQ(p.value(QStringLiteral("[table1.brutto_ertek]")), QStringList{QString::fromUtf8(c.eur)});
        EXPECT_EQ(p.value(QStringLiteral("[table1.SZAMLFT_ft]")), QStringList{QString::fromUtf8(c.huf)});
        EXPECT_EQ(p.value(QStringLiteral("[table1.brutto_ertek_ft]")), QStringList{QString::fromUtf8(c.huf)});
        const QByteArray doc = document(kod, true);
        EXPECT_EQ(elements(doc, "invoiceNetAmount"), QStringList{asDocument(QString::fromUtf8(c.eur))});
        EXPECT_EQ(elements(doc, "invoiceNetAmountHUF"), QStringList{asDocument(QString::fromUtf8(c.huf))});
        EXPECT_EQ(elements(doc, "vatRateNetAmountHUF"), QStringList{asDocument(QString::fromUtf8(c.huf))});
        EXPECT_EQ(elements(doc, "lineNetAmountHUF"), QStringList{asDocument(QString::fromUtf8(c.huf))});
    }
}

// Seventy lines of 98 765 432 109,87 at 27 % and their storno: summed as doubles the gross came
// to …567,451 and the list printed "-8 780 246 914 567,45" where the exact figure is
// …567,443. The storno, the list's row and its sums carry the invoice's figures.
TEST_F(OneSetOfFiguresTest, MendedFault_ListsCarryTheStornosFiguresToTheFiller)
{
    const QString kod = save(QStringLiteral("C0027"), QList<Typed>(70, {1, 98'765'432'109.87}));
    EXPECT_EQ(stored("MINDOSSZESEN"), 8'780'246'914'567.44);
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET LEZARVA = 'L' WHERE KOD = ?"), {kod});
    reg->refresh();
    InvoiceStorno storno(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
    ASSERT_TRUE(platform::shown(storno.begin([](const QString&) { return QStringLiteral("Nincs"); })));
    EXPECT_EQ(storno.view().brutto(), QStringLiteral("-8 780 246 914 567,44 [HUF]"));
    ASSERT_TRUE(platform::shown(storno.confirm(clock.today())));
    const QString st = QStringLiteral("2026-00002");
    ASSERT_TRUE(reg->Table1->locate(QStringLiteral("KOD"), st));
    EXPECT_EQ(stored("MINDOSSZESEN"), -8'780'246'914'567.44);
    EXPECT_EQ(stored("AFA_ERTEK"), -1'866'666'666'876.54);
    const QByteArray doc = document(st);
    EXPECT_EQ(elements(doc, "invoiceNetAmount"), QStringList{QStringLiteral("-6913580247690.90")});
    EXPECT_EQ(elements(doc, "invoiceVatAmount"), QStringList{QStringLiteral("-1866666666876.54")});

    const invoicelists::Filter filter{
        {QDate(2026, 1, 1), QDate(2026, 12, 31)}, QStringLiteral("2026.01.01"), QStringLiteral("2026.12.31"), {}};
    const QList<PrintedField> list =
        printedFields(*invoicelists::prepare(invoicelists::Kind::Issued, filter), path(QStringLiteral("list.pdf")));
    QStringList gross, vat;
    for (const PrintedField& f : fieldsOf(list, QStringLiteral("RLbrutto")))
        gross << f.read();
    for (const PrintedField& f : fieldsOf(list, QStringLiteral("RLafa")))
        vat << f.read();
    EXPECT_EQ(gross, (QStringList{QStringLiteral("8 780 246 914 567,44 Ft"), QStringLiteral("-8 780 246 914 567,44 Ft")}));
    EXPECT_EQ(vat, (QStringList{QStringLiteral("1 866 666 666 876,54 Ft"), QStringLiteral("-1 866 666 666 876,54 Ft")}));
    for (const char* sum : {"RLafa_ossz", "RLnetto_ossz", "RLbrutto_ossz"})
        EXPECT_EQ(fieldsOf(list, QLatin1String(sum)).value(0).read(), QStringLiteral("0 Ft")) << sum;
}

// A foreign-currency list showed its rows' forints as doubles of amount × rate, which drift a
// fillér at these amounts: it shows the forint equivalents the invoices print, and its sums add
// up those rows.
TEST_F(OneSetOfFiguresTest, MendedFault_ForeignCurrencyListShowsTheInvoicesForints)
{
    save(QStringLiteral("C0010"), {{1, 0.03}}, true);
    save(QStringLiteral("C0010"), {{1, 25'000'000'000.03}}, true);
    const invoicelists::Filter filter{
        {QDate(2026, 1, 1), QDate(2026, 12, 31)}, QStringLiteral("2026.01.01"), QStringLiteral("2026.12.31"), {}};
    const QList<PrintedField> list =
        printedFields(*invoicelists::prepare(invoicelists::Kind::IssuedDeviza, filter), path(QStringLiteral("list.pdf")));
    QStringList gross;
    for (const PrintedField& f : fieldsOf(list, QStringLiteral("RLbrutto")))
        gross << f.read();
    EXPECT_EQ(gross, (QStringList{QStringLiteral("11,56"), QStringLiteral("9 637 500 000 011,56")}));
    // 9 637 500 000 023,12 Ft in whole forints.
    EXPECT_EQ(fieldsOf(list, QStringLiteral("RLbrutto_ossz")).value(0).read(), QStringLiteral("9 637 500 000 023 Ft"));
}

// The customer turnover added the items' values as doubles (seventy lines of
// 98 765 432 109,87 came to …690,906, printed …690,91) and took forint equivalents item by
// item: it now adds up what the customer's invoices state, net, VAT on each rate's base and
// the forints of a foreign-currency invoice, to the fillér.
TEST_F(OneSetOfFiguresTest, MendedFault_CustomerTurnoverAddsUpTheInvoicesFigures)
{
    save(QStringLiteral("C0027"), QList<Typed>(70, {1, 98'765'432'109.87}));
    save(QStringLiteral("C0010"), {{1, 0.03}}, true);
    const turnover::Filter filter{
        {QDate(2026, 1, 1), QDate(2026, 12, 31)}, QStringLiteral("2026.01.01"), QStringLiteral("2026.12.31")};
    const QList<PrintedField> report =
        printedFields(*turnover::prepare(turnover::Kind::Customers, filter), path(QStringLiteral("turnover.pdf")));
    const auto read = [&](const char* field) {
        QStringList out;
        for (const PrintedField& f : fieldsOf(report, QLatin1String(field)))
            out << f.read();
        return out;
    };
    // V0001 (the invoices' buyer) first by name, then V0002 with nothing.
    EXPECT_EQ(read("[ertek]"), (QStringList{QStringLiteral("6 913 580 247 702,46"), QStringLiteral("0,00")}));
    EXPECT_EQ(read("[brutto_ertek]"), (QStringList{QStringLiteral("8 780 246 914 579,00"), QStringLiteral("0,00")}));
    EXPECT_EQ(read("RLertek_ossz"), QStringList{QStringLiteral("6 913 580 247 702 Ft")});
    EXPECT_EQ(read("RLbrutto_ossz"), QStringList{QStringLiteral("8 780 246 914 579 Ft")});
}

// The print guard compared the VAT times the rate as a double: 0,01 EUR at 9 999 999,5 is
// 99 999,995 Ft, printed as 100 000,00 Ft, yet it printed (and so closed) the invoice without
// its report. It judges the printed figure; an invoice already reported is not held back.
TEST_F(OneSetOfFiguresTest, MendedFault_HighValueGuardJudgesTheForintVatThePaperShows)
{
    for (const auto& [vat, guarded] : {std::pair{0.01, true}, std::pair{0.009, false}}) {
        db::Database::instance().exec(QStringLiteral("DELETE FROM mszkifej_deviza"));
        db::Database::instance().exec(
            QStringLiteral(
                "INSERT INTO mszkifej_deviza (KOD, kod_hosszu, AVKOD, DATUM, SZAMLFT, AFA_ERTEK, MINDOSSZESEN, "
                "ARFOLYAM, DEVIZAKOD, LEZARVA, nav_status) VALUES ('2026-00001', '2026-00001/DEV', 'V0002', '2026-03-10', "
                "0.04, ?, 0.05, 9999999.5, 'EUR', '', 'Beküldve,OK')"),
            {vat});
        openOn(QStringLiteral("2026-00001"), true);
        EXPECT_EQ(InvoicePrint::mustCloseFirst(*reg->Table1), guarded) << vat;
        if (guarded) {
            EXPECT_EQ(InvoicePrint::mustCloseFirstText(*reg->Table1), QStringLiteral("Nagyértékű számla. Előbb le kell zárni."));
        }
    }
}

} // namespace
