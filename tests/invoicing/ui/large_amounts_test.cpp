#include "tests/invoicing/InvoiceFixture.h"
#include "PrintedFields.h"
#include "core/platform/WorkDir.h"
#include "core/report/PreparedReport.h"
#include "core/routines/NumberBounds.h"
#include "core/routines/NumberText.h"
#include "core/ui/TextFit.h"
#include "invoicing/WorkItemsModel.h"
#include "invoicing/ui/Teladasok.h"
#include "invoicing/ui/Teladasok_deviza.h"
#include "invoicing/ui/Tfstornoimp.h"
#include "invoicing/ui/Tszamlaimp1.h"
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

// Invoices at the largest amounts the item dialog takes, typed as a user types them, then
// shown, cancelled and printed: every amount stays whole, sign included.
namespace {

struct Line {
    double qty;
    double price;
    int afa;
};

class LargeAmountsTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        settings().eubank = QStringLiteral("HU00 1111 2222 3333");
        QFile::remove(platform::workPath(QStringLiteral("szamla_en.lrf")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/templates/szamla_en.lrf"),
                                platform::workPath(QStringLiteral("szamla_en.lrf"))));
    }

    template <class T>
    static T* child(QWidget* parent, const char* name)
    {
        T* c = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // The amount fields of a dialog show their text whole, from its first character.
    static void expectWhole(QWidget* dialog, const QStringList& names)
    {
        QCoreApplication::processEvents();
        for (const QString& name : names) {
            auto* e = child<QLineEdit>(dialog, name.toLatin1().constData());
            if (!e || !e->isVisible())
                continue;
            EXPECT_GE(e->width(), widthForText(e, e->text())) << name.toStdString() << ": " << e->text().toStdString();
            EXPECT_EQ(e->cursorPosition(), 0) << name.toStdString();
        }
    }

    // A new invoice typed into the item dialog: a product picked into each row, then its
    // price, quantity and VAT rate typed into the grid; `header` first sets the currency.
    // Checks the total fields before "Kész" saves it.
    static void typeInvoice(Teladasok& w, const QList<Line>& lines, const std::function<void(Tszamlaimp1&)>& header = {})
    {
        w.itemDialogRunner = [&](Tszamlaimp1& d) {
            d.show();
            d.FormActivate();
            d.entry().chooseBuyer(customer(QStringLiteral("V0002")));
            if (header)
                header(d);
            for (int i = 0; i < lines.size(); ++i) {
                ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QStringLiteral("C0001")));
                ASSERT_EQ(d.entry().applyProduct(i, *adat->tcikktorzs), QString());
                const auto type = [&](int column, const QString& text) {
                    EXPECT_TRUE(d.model()->setData(d.model()->index(i, column), text)) << text.toStdString();
                };
                // The rate first: the product's 27 % on the new price could run over the bound.
                type(WorkItemsModel::Afa, QString::number(lines[i].afa));
                type(WorkItemsModel::Ar, numbertext::amountForEdit(lines[i].price));
                type(WorkItemsModel::Mennyiseg, numbertext::quantity(lines[i].qty));
            }
            d.BBTmennyiClick();
            expectWhole(&d, {"edalap", "edafa", "edmindosszesen", "edSZAMLFT_ft", "Ededafaertek_ft", "EdMINDOSSZESEN_ft"});
            child<QPushButton>(&d, "BitBtn1")->click();
            EXPECT_FALSE(d.isVisible()) << "saved";
        };
        child<QPushButton>(&w, "BitBtn2")->click();
        w.itemDialogRunner = {};
    }

    // The storno of the register's current invoice, confirmed; its dialog shows the totals whole.
    static void cancelInvoice(Teladasok& w)
    {
        db::Database::instance().exec(QStringLiteral("UPDATE %1 SET LEZARVA = 'L' WHERE KOD = ?").arg(w.Table1()->tableName()),
                                      {w.Table1()->text(QStringLiteral("KOD"))});
        w.reg()->refresh();
        int shown = 0;
        w.stornoDialogRunner = [&](Tfstornoimp& d) {
            ++shown;
            d.show();
            EXPECT_TRUE(child<QLineEdit>(&d, "edmindosszesen")->text().trimmed().startsWith(u'-'));
            expectWhole(&d, {"Edalap", "Edafa", "edmindosszesen", "edalap_ft", "Edafa_ft", "edmindosszesen_ft"});
            child<QPushButton>(&d, "BitBtn_ok")->click();
        };
        child<QPushButton>(&w, "BitBtn_stronozas_uj")->click();
        EXPECT_EQ(shown, 1);
        w.stornoDialogRunner = {};
    }

    // "Előnézet" of the register's current invoice into a PDF, read back field by field.
    QList<PrintedField> preview(Teladasok& w)
    {
        std::shared_ptr<const report::PreparedReport> rep;
        w.previewRunner = [&](std::shared_ptr<const report::PreparedReport> r) { rep = std::move(r); };
        w.BitBtn6Click();
        w.previewRunner = {};
        if (!rep) {
            ADD_FAILURE() << "no preview: " << dialogs.shown.join(u'|').toStdString();
            return {};
        }
        return printedFields(*rep, platform::workPath(QStringLiteral("preview%1.pdf").arg(++files_)));
    }

    // Every figure of the printout whole and inside its box; the text read from the box of
    // `field` is given back.
    static QString expectAllWhole(const QList<PrintedField>& fields, const QString& field)
    {
        QString found;
        int figures = 0;
        for (const PrintedField& n : fields) {
            if (!n.figure)
                continue;
            ++figures;
            EXPECT_EQ(n.read().remove(u' '), QString(n.printed).remove(u' '))
                << n.field.toStdString() << " printed \"" << n.printed.toStdString() << "\"";
            EXPECT_TRUE(n.inside()) << n.field.toStdString() << ": \"" << n.read().toStdString() << "\" runs over its box";
            if (n.field == field)
                found = n.read();
        }
        EXPECT_GT(figures, 10);
        return found;
    }

    int files_ = 0;
};

// The invoice that printed "905 006 350,00 Ft": the lines lost their leading digits where
// the text was wider than its field, and so did the totals.
TEST_F(LargeAmountsTest, MendedFault_ForintInvoiceOfBillionsPrintsItsTotalsWhole)
{
    Teladasok w;
    typeInvoice(w, {{1, 1'500'000'000, 27}, {5, 1000, 27}});
    ASSERT_EQ(w.Table1()->number(QStringLiteral("MINDOSSZESEN")), 1'905'006'350);
    const QList<PrintedField> numbers = preview(w);
    EXPECT_EQ(expectAllWhole(numbers, QStringLiteral("[table1.MINDOSSZESEN]")), QStringLiteral("1 905 006 350,00 Ft"));
    EXPECT_EQ(expectAllWhole(numbers, QStringLiteral("[table1.SZAMLFT]")), QStringLiteral("1 500 005 000,00 Ft"));
}

// At the bounds: every rate of the VAT table used, the gross just under the largest amount;
// then its storno, every amount negative.
TEST_F(LargeAmountsTest, MendedFault_ForintInvoiceAtTheBoundsAndItsStornoShowAndPrintEveryAmountWhole)
{
    const QList<Line> lines = {
        {7, numberbounds::kPrice, 27}, {1, 900'000'000'000, 18}, {1, 10'000'000'000, 5}, {1, 30'000'000'000, 0}};
    Teladasok w;
    typeInvoice(w, lines);
    const double gross = w.Table1()->number(QStringLiteral("MINDOSSZESEN"));
    EXPECT_GT(gross, 9.99e12);
    EXPECT_LE(gross, numberbounds::kAmount);
    const QString total = numbertext::amount(gross) + QStringLiteral(" Ft");
    EXPECT_EQ(expectAllWhole(preview(w), QStringLiteral("[table1.MINDOSSZESEN]")), total);

    cancelInvoice(w);
    ASSERT_FALSE(w.Table1()->text(QStringLiteral("STORNO")).isEmpty()) << "the register stands on the storno";
    EXPECT_EQ(expectAllWhole(preview(w), QStringLiteral("[table1.MINDOSSZESEN]")), u'-' + total);
}

// The bilingual invoice: amounts in a currency worth less than the forint at the bounds, then
// in euro at a rate whose forint equivalents reach the bounds; each with its storno.
TEST_F(LargeAmountsTest, MendedFault_ForeignInvoicesAtTheBoundsAndTheirStornosShowAndPrintEveryAmountWhole)
{
    const struct {
        const char* currency;
        const char* rate;
        QList<Line> lines;
    } cases[] = {
        {"IDR", "0,0215", {{7, numberbounds::kPrice, 27}, {1, 900'000'000'000, 18}, {1, 10'000'000'000, 5}}},
        {"EUR", "385,5", {{7, 2'900'000'000, 27}, {1, 10'000'000, 5}}},
    };
    Teladasok_deviza w;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currency);
        typeInvoice(w, c.lines, [&](Tszamlaimp1& d) {
            w.Table1()->setValue(QStringLiteral("DEVIZAKOD"), QString::fromLatin1(c.currency));
            auto* rate = child<QLineEdit>(&d, "ed_arfolyam");
            rate->setText(QString::fromLatin1(c.rate));
            rate->setModified(true);
            d.ed_arfolyamExit();
        });
        ASSERT_EQ(w.Table1()->text(QStringLiteral("DEVIZAKOD")), QString::fromLatin1(c.currency));
        const QString total =
            numbertext::amount(w.Table1()->number(QStringLiteral("SZAMLFT")) + w.Table1()->number(QStringLiteral("AFA_ERTEK")));
        EXPECT_EQ(expectAllWhole(preview(w), QStringLiteral("[table1.brutto_ertek]")), total);
        cancelInvoice(w);
        EXPECT_EQ(expectAllWhole(preview(w), QStringLiteral("[table1.brutto_ertek]")), u'-' + total);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
}

} // namespace
