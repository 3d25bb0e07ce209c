// The local authority service on its own, for trying the program by hand: prints the two
// environment settings that point the program at it and serves until stopped.
#include "LocalNavService.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LocalNavService service;
    // The first argument, when given, is the tax number of the issuer the service knows.
    if (argc > 1)
        service.taxNumber = QString::fromLocal8Bit(argv[1]);
    if (!service.start()) {
        std::fprintf(stderr, "the local service could not start (openssl and a free port are needed)\n");
        return 1;
    }
    std::printf("export VARNOLT_NAV_BASE_URL=%s\nexport VARNOLT_NAV_CA_FILE=%s\n", qPrintable(service.baseUrl()),
                qPrintable(service.caFile()));
    std::printf("# login %s, password %s, exchange key %s, sign key %s, tax number %s\n", qPrintable(service.login),
                qPrintable(service.password), qPrintable(service.exchangeKey), qPrintable(service.signKey),
                qPrintable(service.taxNumber));
    std::fflush(stdout);
    return app.exec();
}
