#pragma once
#include "LocalNavService.h"
#include "NavFixture.h"

// A NavTest against the local authority service: the service started, internet access on,
// the transport's time-out shortened, and the buyer V0001 with a tax number, so that an
// invoice of it must be reported. The helpers read the forint header and send record.
class NavServiceTest : public NavTest {
public:
    LocalNavService service;

protected:
    explicit NavServiceTest(int timeoutMs = 1500) : timeoutMs_(timeoutMs) {}
    void SetUp() override;
    void TearDown() override;

    QString header(const QString& kod, const QString& column) const;
    QString record(const QString& kod, const QString& column) const;
    // CREATE submissions the authority accepted for the invoice.
    int creates(const QString& kod) const { return int(service.invoices.value("MK/" + kod).size()); }
    // Requests of the operation the service received.
    int requests(const QString& operation) const;

private:
    int timeoutMs_;
};
