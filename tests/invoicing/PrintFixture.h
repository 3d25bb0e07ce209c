#pragma once
#include "InvoiceFixture.h"
#include "PdfText.h"
#include "PrintedFields.h"
#include "core/platform/WorkDir.h"
#include "core/report/PreparedReport.h"
#include "invoicing/InvoicePrint.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/InvoiceRegister.h"
#include <QFile>
#include <memory>

// An issuer, invoices added with their lines and totals, and the register standing on one;
// printing goes into PDF files whose text the tests read. (A named namespace: the fixture
// class holds these types and is seen by more than one source.)
namespace printfixture {

struct Line {
    QString nev;
    double qty;
    double price;
    double rate;
    QString megyseg = QStringLiteral("db");
};

// One invoice with its lines and the totals the register would store.
struct Invoice {
    QString kod = QStringLiteral("2026-00001");
    QDate datum = QDate(2026, 3, 2);
    QString avkod = QStringLiteral("V0001");
    QString lezarva;
    QString storno;
    QString bank;
    QString megjegyzes;
    QString navStatus;
    double potl = 0;
    QList<Line> lines;
    bool foreign = false; // in EUR at 385,5 on the bilingual layout of the working directory
};

} // namespace printfixture

using printfixture::Invoice;
using printfixture::Line;

class PrintTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        settings().aktho = QStringLiteral("AAM");
        settings().lablec_sor = QStringLiteral("Varnolt online számla V 5.0.0");
        settings().leporello = true;
        settings().peldanysz = 2;
        settings().kelllogo = false;
        db::Database::instance().exec(
            QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS, TULAJDON1, IRSZAM, VAROS, CIM, ADOSZAM, BANK, email) "
                           "VALUES ('2026', 'Varga és Fia Kereskedelmi Bt.', 'Vas- és műszaki bolt', '6000', 'Kecskemét', "
                           "'Kossuth Lajos utca 12.', '21456789-2-03', '11732002-20512345', 'iroda@vargaesfia.hu')"));
    }

    void add(const Invoice& inv)
    {
        double alap[4] = {0, 0, 0, 0};
        const double rates[4] = {0, 5, 18, 27};
        double net = 0, vat = 0;
        for (const Line& l : inv.lines) {
            const double v = l.qty * l.price;
            for (int i = 0; i < 4; ++i)
                if (l.rate == rates[i])
                    alap[i] += v;
            net += v;
            vat += v * l.rate / 100;
        }
        const InvoiceKind& kind = inv.foreign ? InvoiceKind::foreign() : InvoiceKind::forint();
        db::Database::instance().exec(
            QStringLiteral(
                "INSERT INTO %1 (KOD, kod_hosszu, DATUM, TELJ_DAT, FIZ_HAT, LEZARVA, AVKOD, AVNEV1, AVIRSZAM, "
                "AVVAROS, AVCIM, AVADOSZAM, FIZMOD, RENDMOD, STORNO, bank, MEGJEGYZES, nav_status, POTL_FT, SZAMLFT, AFA_ERTEK, "
                "MINDOSSZESEN, ALAP0, ALAP5, ALAP18, ALAP27, afa0, afa5, afa18, afa27, ossz0, ossz5, ossz18, ossz27%2) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, 'Kovács és Társa Kft.', '1111', 'Budapest', 'Fő utca 1.', "
                "'12345678-2-41', 'Átutalás', '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?%3)")
                .arg(kind.headerTable,
                     inv.foreign ? QStringLiteral(", DEVIZAKOD, ARFOLYAM") : QString(),
                     inv.foreign ? QStringLiteral(", 'EUR', 385.5") : QString()),
            {inv.kod,
             inv.kod,
             db::toStorage(inv.datum),
             db::toStorage(inv.datum),
             db::toStorage(inv.datum.addDays(8)),
             inv.lezarva,
             inv.avkod,
             inv.storno,
             inv.bank,
             inv.megjegyzes,
             inv.navStatus,
             inv.potl,
             net,
             vat,
             net + vat,
             alap[0],
             alap[1],
             alap[2],
             alap[3],
             alap[1] * 0.05,
             alap[2] * 0.18,
             alap[3] * 0.27,
             alap[0],
             alap[1] * 1.05,
             alap[2] * 1.18,
             alap[3] * 1.27});
        for (const Line& l : inv.lines)
            db::Database::instance().exec(
                QStringLiteral("INSERT INTO %1 (KOD, NEV, KESZLET, EGYSEGAR, AFA, MEGYSEG) VALUES (?, ?, ?, ?, ?, ?)")
                    .arg(kind.itemTable),
                {inv.kod, l.nev, l.qty, l.price, l.rate, l.megyseg});
    }

    // The register standing on the invoice; a foreign-currency one prints on the layout the
    // program ships, put into the working directory.
    void openOn(const QString& kod, bool foreign = false)
    {
        if (foreign) {
            QFile::remove(platform::workPath(QStringLiteral("szamla_en.lrf")));
            ASSERT_TRUE(QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/templates/szamla_en.lrf"),
                                    platform::workPath(QStringLiteral("szamla_en.lrf"))));
        }
        reg = std::make_unique<InvoiceRegister>(foreign ? InvoiceKind::foreign() : InvoiceKind::forint());
        reg->open();
        ASSERT_TRUE(reg->Table1->locate(QStringLiteral("KOD"), kod));
        reg->refresh();
    }

    // Prints the current invoice into a PDF and gives its pages; empty when nothing printed.
    // What the print tells is shown as the register window shows it.
    QStringList print(bool* counted = nullptr)
    {
        const QString file = path(QStringLiteral("print%1.pdf").arg(++files));
        bool rendered = false;
        const bool ok = platform::shown(InvoicePrint::print(*reg->Table1, *reg->Table2, [&](const report::PreparedReport& r) {
            rendered = report::renderToPdf(r, file);
            return rendered;
        }));
        if (counted)
            *counted = ok;
        return rendered ? pdfPages(file) : QStringList();
    }
    QStringList preview()
    {
        platform::Outcome told;
        const auto rep = InvoicePrint::preview(*reg->Table1, *reg->Table2, &told);
        platform::show(told);
        if (!rep)
            return {};
        const QString file = path(QStringLiteral("preview%1.pdf").arg(++files));
        EXPECT_TRUE(report::renderToPdf(*rep, file));
        return pdfPages(file);
    }
    // The preview of the current invoice read back field by field.
    QList<PrintedField> previewFields()
    {
        platform::Outcome told;
        const auto rep = InvoicePrint::preview(*reg->Table1, *reg->Table2, &told);
        platform::show(told);
        if (!rep)
            return {};
        return printedFields(*rep, path(QStringLiteral("preview%1.pdf").arg(++files)));
    }
    QVariant header(const char* column)
    {
        return db::Database::instance().scalar(QStringLiteral("SELECT %1 FROM mszkifej WHERE KOD = ?").arg(QLatin1String(column)),
                                               {reg->Table1->text(QStringLiteral("KOD"))});
    }
    // One line of text; the PDF's "fi" and "fl" ligatures read as letters.
    static QString squeeze(const QString& s)
    {
        return QString(s).replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB02), QStringLiteral("fl")).simplified();
    }

    std::unique_ptr<InvoiceRegister> reg;
    int files = 0;
    const QList<Line> eightLines = {
        {QStringLiteral("Csavar M6 horganyzott"), 200, 12.5, 27},
        {QStringLiteral("Alátét M6"), 200, 3.2, 27},
        {QStringLiteral("Szerelési munkadíj"), 3, 8500, 27},
        {QStringLiteral("Szakkönyv: Vasszerkezetek"), 1, 6200, 5},
        {QStringLiteral("Fúrószár 8 mm"), 4, 1490, 27},
        {QStringLiteral("Tiplicsomag 50 db"), 2, 1890, 27},
        {QStringLiteral("Szállítás (ÁFA mentes)"), 1, 2500, 0},
        {QStringLiteral("Kábelkötegelő"), 100, 9.9, 27},
    };
    // The eight lines for the buyer V0002 on this day, stored.
    Invoice addEightLines(const QDate& datum, const QString& megjegyzes = {})
    {
        Invoice inv;
        inv.datum = datum;
        inv.avkod = QStringLiteral("V0002");
        inv.megjegyzes = megjegyzes;
        inv.lines = eightLines;
        add(inv);
        return inv;
    }
};
