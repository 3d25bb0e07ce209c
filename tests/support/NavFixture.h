#pragma once
#include "TestEnv.h"
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <ostream>

// A working directory prepared for the online client: request templates, the document
// schema and the check script copied from the source tree, the issuer and the software
// identity set, one technical user stored.
class NavTest : public DbTest {
public:
    // The authority's published files; empty when ../shared is absent.
    static QString authorityDir() { return sharedDir(); }
    // The issuer and the software identity the tests report with (also for a child process).
    static void useTestSettings();

protected:
    void SetUp() override;
    void TearDown() override;

    static constexpr const char* kLogin = "tesztfelhasznal";
    static constexpr const char* kPassword = "Jelszo1234";
    static constexpr const char* kSignKey = "ac-ac3a-7f661bff7d342N43CYX4U9FG";
    static constexpr const char* kExchangeKey = "8D2EA2D1C4C2F7E3";
    static constexpr const char* kTaxNumber = "11111111";

    // Rows written straight into the tables.
    void addCustomer(const QVariantMap& values);
    void addHeader(const QString& table, const QVariantMap& values);
    void addItem(const QString& table, const QVariantMap& values);
    // A forint invoice of one customer, with the given items (name, qty, unit, price, rate).
    struct Item {
        QString nev;
        double keszlet;
        QString megyseg;
        double egysegar;
        int afa;
    };
    void addInvoice(const QString& kod, const QList<Item>& items, const QVariantMap& header = {}, bool deviza = false);

    QString readText(const QString& relative) const;
    // xmllint against a schema: empty when valid, the messages otherwise.
    static QString lint(const QString& schema, const QString& document);
    static QString authoritySchema(const QString& name);
};
