#pragma once
#include "NavServiceFixture.h"
#include "invoicing/InvoiceRegister.h"
#include <QVariantMap>
#include <memory>

// The local authority service with the invoice register open over the test's database; the
// invoices the tests make are of 2020.06.15 and stand current in the register.
class RegisterServiceTest : public NavServiceTest {
protected:
    using NavServiceTest::NavServiceTest;
    void SetUp() override
    {
        NavServiceTest::SetUp();
        reg = std::make_unique<InvoiceRegister>();
        reg->open();
    }
    void TearDown() override
    {
        reg.reset();
        NavServiceTest::TearDown();
    }

    // A new invoice with this VAT (one line at 27 %; the default is over the threshold, so the
    // invoice must be reported) and these header fields, made current.
    void invoice(const QString& kod, double vat = 120000, const QVariantMap& header = {})
    {
        QVariantMap h{{"DATUM", "2020-06-15"}, {"TELJ_DAT", "2020-06-15"}, {"FIZ_HAT", "2020-06-20"}};
        for (auto it = header.begin(); it != header.end(); ++it)
            h.insert(it.key(), it.value());
        addInvoice(kod, {{"Gép", 1, "Darab", vat / 0.27, 27}}, h);
        current(kod);
    }
    void current(const QString& kod)
    {
        reg->refresh();
        ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    }

    std::unique_ptr<InvoiceRegister> reg;
};
