// The local authority service on its own, for trying the program by hand: prints the two
// environment settings that point the program at it and serves until stopped.
// VARNOLT_SERVE_FAULTS="manageInvoice=DropReply,queryTransactionStatus=Http500" answers the
// first request of each named operation with that fault, in the order given;
// VARNOLT_SERVE_PROCESSING_MS keeps each accepted submission RECEIVED for that long;
// VARNOLT_SERVE_DELAY_MS holds every answer back for that long (a slow authority);
// VARNOLT_SERVE_USERS="login:password:exchangekey:signkey,..." adds further technical users of
// the tax number.
#include "LocalNavService.h"
#include <QCoreApplication>
#include <QHash>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LocalNavService service;
    // The first argument, when given, is the tax number of the issuer the service knows.
    if (argc > 1)
        service.taxNumber = QString::fromLocal8Bit(argv[1]);
    struct Fault {
        QString operation;
        LocalNavService::Mode mode;
    };
    QList<Fault> faults;
    const QHash<QString, LocalNavService::Mode> modes{{"Http500", LocalNavService::Mode::Http500},
                                                      {"HtmlBody", LocalNavService::Mode::HtmlBody},
                                                      {"Garbage", LocalNavService::Mode::Garbage},
                                                      {"Stall", LocalNavService::Mode::Stall},
                                                      {"DropReply", LocalNavService::Mode::DropReply},
                                                      {"CloseAfterRead", LocalNavService::Mode::CloseAfterRead}};
    for (const QString& item : qEnvironmentVariable("VARNOLT_SERVE_FAULTS").split(',', Qt::SkipEmptyParts))
        faults << Fault{item.section('=', 0, 0).trimmed(), modes.value(item.section('=', 1).trimmed())};
    service.faultFor = [&faults](const QString& operation) {
        for (int i = 0; i < faults.size(); ++i)
            if (faults[i].operation == operation) {
                const LocalNavService::Mode m = faults[i].mode;
                faults.removeAt(i);
                std::fprintf(stderr, "fault on %s\n", qPrintable(operation));
                return m;
            }
        return LocalNavService::Mode::Normal;
    };
    service.processingMs = qEnvironmentVariableIntValue("VARNOLT_SERVE_PROCESSING_MS");
    service.replyDelayMs = qEnvironmentVariableIntValue("VARNOLT_SERVE_DELAY_MS");
    for (const QString& item : qEnvironmentVariable("VARNOLT_SERVE_USERS").split(',', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(':');
        if (parts.size() == 4)
            service.otherUsers << LocalNavService::User{parts[0], parts[1], parts[3], parts[2]};
    }
    if (!service.start()) {
        std::fprintf(stderr, "the local service could not start (openssl and a free port are needed)\n");
        return 1;
    }
    std::printf("export VARNOLT_NAV_BASE_URL=%s\nexport VARNOLT_NAV_CA_FILE=%s\n",
                qPrintable(service.baseUrl()),
                qPrintable(service.caFile()));
    std::printf("# login %s, password %s, exchange key %s, sign key %s, tax number %s\n",
                qPrintable(service.login),
                qPrintable(service.password),
                qPrintable(service.exchangeKey),
                qPrintable(service.signKey),
                qPrintable(service.taxNumber));
    std::fflush(stdout);
    return app.exec();
}
