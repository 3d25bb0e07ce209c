#include "NavServiceFixture.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include "core/settings/Settings.h"
#include "invoicing/InvoiceClosing.h"
#include "invoicing/InvoiceRegister.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavSend.h"
#include "reporting/SendScheduler.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <iostream>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

const char* const kChildDir = "VARNOLT_REPORT_CHILD_DIR";
const char* const kChildInvoice = "VARNOLT_REPORT_CHILD_INVOICE";
const char* const kChildTimeout = "VARNOLT_REPORT_CHILD_TIMEOUT_MS";
constexpr int kTimeoutMs = 4000;

InvoiceClosing::Reporting reporting()
{
    return {[](const QString& kod, const QString& kind, ReportTrigger t) { return NavSend::report(kod, kind, t); }, {}};
}

// Runs only as the child of the tests below: the program's close of one invoice, in a
// process of its own that the parent kills at the step it chooses.
TEST(ReportChild, CloseUntilKilled)
{
    const QString dir = qEnvironmentVariable(kChildDir);
    if (dir.isEmpty())
        GTEST_SKIP() << "runs as the child process of ReportKillTest";
    platform::RecordingDialogs dialogs;
    platform::setDialogs(&dialogs);
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 30, 0))};
    platform::setClock(&clock);
    platform::setWorkDir(dir);
    db::Schema::openWorkingDatabase(dir);
    NavTest::useTestSettings();
    settings().internet_kikapcsolva = false;
    settings().internet_elerheto = true;
    // The same time-out as the parent's: the window in which a lost request may arrive is
    // reckoned from it (a slow build, such as the sanitizer's, needs the room).
    HttpTransport::setDefaultTimeoutMs(qEnvironmentVariableIntValue(kChildTimeout));
    InvoiceRegister reg;
    reg.open();
    ASSERT_TRUE(reg.Table1->locate("KOD", qEnvironmentVariable(kChildInvoice)));
    platform::show(InvoiceClosing::closeInvoice(*reg.Table1, reporting()));
    db::Database::instance().close();
}

// The program dies (SIGKILL) at a step of the close of an invoice that must be reported;
// after the restart the close, the status action or the scheduler finishes the report.
// Whatever the step: the invoice stays closed and unchangeable in between, the authority
// gets exactly one CREATE of it, and what it holds is byte for byte the document the
// database kept.
class ReportKillTest : public NavServiceTest {
protected:
    ReportKillTest() : NavServiceTest(kTimeoutMs) {}

    // Runs the close in a child process; `killAt` decides, per request the service gets,
    // whether the child dies there and what the service does with that request.
    void closeInChild(const QString& kod, const std::function<std::optional<LocalNavService::Mode>(const QString&)>& killAt)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildDir), dir->path());
        env.insert(QString::fromLatin1(kChildInvoice), kod);
        env.insert(QString::fromLatin1(kChildTimeout), QString::number(HttpTransport::defaultTimeoutMs()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        bool killed = false;
        service.faultFor = [&](const QString& operation) {
            const auto mode = killAt(operation);
            if (!mode)
                return LocalNavService::Mode::Normal;
            killed = true;
            if (*mode == LocalNavService::Mode::Normal)
                // Answered first, then the program dies before it reads the answer.
                QTimer::singleShot(0, &child, [&child] { child.kill(); });
            else
                child.kill();
            return *mode;
        };
        QEventLoop loop;
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ReportChild.CloseUntilKilled")});
        loop.exec();
        service.faultFor = {};
        ASSERT_TRUE(killed) << "the child never reached the step: " << child.readAllStandardOutput().toStdString();
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    }
};

TEST_F(ReportKillTest, DyingAtAnyStepOfTheCloseNeverReportsTwiceNorReopens)
{
    using Mode = LocalNavService::Mode;
    struct Step {
        const char* what;
        const char* operation;
        Mode service; // what the service does with the request at which the program dies
    };
    const Step steps[] = {
        {"after the close was committed", "tokenExchange", Mode::Stall},
        {"after the token", "tokenExchange", Mode::Normal},
        {"after the request left", "manageInvoice", Mode::Stall},
        {"after the reply arrived", "manageInvoice", Mode::Normal},
        {"after the status was asked", "queryTransactionStatus", Mode::Stall},
    };
    enum class Finish { Close, Status, Scheduler };
    const std::pair<Finish, const char*> finishes[] = {
        {Finish::Close, "close"}, {Finish::Status, "status action"}, {Finish::Scheduler, "scheduler"}};
    int n = 0;
    for (const Step& step : steps) {
        for (const auto& [finish, finishName] : finishes) {
            SCOPED_TRACE(std::string(step.what) + ", finished by the " + finishName);
            const QString kod = QString("2020-%1").arg(++n, 5, 10, QLatin1Char('0'));
            addInvoice(kod,
                       {{"Gép", 3, "Darab", 120000 / 0.27 / 3, 27}},
                       {{"DATUM", "2020-06-15"}, {"TELJ_DAT", "2020-06-15"}, {"FIZ_HAT", "2020-06-20"}});
            closeInChild(kod, [&step](const QString& op) -> std::optional<Mode> {
                if (op == QLatin1String(step.operation))
                    return step.service;
                return std::nullopt;
            });

            // After the restart: closed, and "Javítja" refuses it.
            EXPECT_EQ(header(kod, "LEZARVA"), "L");
            InvoiceRegister reg;
            reg.open();
            ASSERT_TRUE(reg.Table1->locate("KOD", kod));
            const platform::Outcome refused = reg.beginModify();
            EXPECT_FALSE(refused);
            EXPECT_EQ(refused.texts().size(), 1);
            const QString fixed = record(kod, "dokumentum");
            ASSERT_FALSE(fixed.isEmpty());

            // A request that never reached processing is sent again only once the list of
            // exchanges, asked long enough after the send, covers the whole time it could have
            // arrived: a few tries, the authority's clock past that margin between them.
            std::unique_ptr<SendScheduler> scheduler;
            if (finish == Finish::Scheduler) {
                scheduler = std::make_unique<SendScheduler>();
                scheduler->FormCreate();
                scheduler->Timer1.stop();
            }
            for (int attempt = 0; attempt < 16 && header(kod, "nav_status") != "Beküldve,OK"; ++attempt) {
                if (attempt > 0) {
                    QTest::qWait(1000);
                    service.clockOffsetMs += (NavSend::kAbsenceMarginSecs + 60) * 1000;
                }
                reg.refresh();
                ASSERT_TRUE(reg.Table1->locate("KOD", kod));
                switch (finish) {
                case Finish::Close:
                    platform::show(InvoiceClosing::closeInvoice(*reg.Table1, reporting()));
                    break;
                case Finish::Status:
                    platform::show(InvoiceClosing::queryReportStatus(*reg.Table1, reporting()));
                    break;
                case Finish::Scheduler:
                    scheduler->Table1.refresh();
                    scheduler->Table1.locate("szamlaszam", kod + "/BSZ");
                    scheduler->Timer1Timer();
                    break;
                }
                EXPECT_EQ(header(kod, "LEZARVA"), "L") << "never reopened on the way";
            }
            EXPECT_EQ(header(kod, "nav_status"), "Beküldve,OK") << dialogs.shown.join(" | ").toStdString();
            EXPECT_EQ(creates(kod), 1) << "exactly one CREATE";
            ASSERT_EQ(service.invoices.value("MK/" + kod).size(), 1);
            EXPECT_EQ(service.invoices.value("MK/" + kod)[0], QByteArray::fromBase64(fixed.toLatin1()))
                << "the authority holds the document the database kept";
            EXPECT_EQ(record(kod, "dokumentum"), fixed);
            EXPECT_TRUE(dialogs.asked.isEmpty()) << "a closed invoice is carried on without a question";
        }
    }
    EXPECT_EQ(service.repeatedIds, 0);
}

} // namespace

namespace {

// Invoices closed while one request in five fails at random and one close in five dies at a
// random step in a child process; then, with the faults off, the user's close, the status
// action and the scheduler settle every one. Each is reported exactly once, with the document
// the database kept. 20 invoices here; VARNOLT_SOAK=1 (make test LONG=1) runs 200.
TEST_F(ReportKillTest, SoakEveryInvoiceIsReportedExactlyOnceWhateverFailsOrDies)
{
    using Mode = LocalNavService::Mode;
    const int n = qEnvironmentVariableIsSet("VARNOLT_SOAK") ? 200 : 20;
    HttpTransport::setDefaultTimeoutMs(1000);
    // The schema checks are proved elsewhere; here they would only take time.
    service.checkRequests = service.checkDocuments = false;
    QRandomGenerator random(20200701);
    const Mode faults[] = {Mode::Http500, Mode::DropReply, Mode::Stall, Mode::CloseAfterRead, Mode::Garbage};
    const char* const killSteps[] = {"tokenExchange", "manageInvoice", "queryTransactionStatus"};
    int injected = 0, kills = 0;
    QStringList kods;
    for (int i = 1; i <= n; ++i) {
        const QString kod = QString("2020-%1").arg(i, 5, 10, QLatin1Char('0'));
        addInvoice(kod,
                   {{QString("Tétel %1").arg(i), double(1 + i % 7), "Darab", 120000 / 0.27 + i, 27}},
                   {{"DATUM", "2020-06-15"}, {"TELJ_DAT", "2020-06-15"}, {"FIZ_HAT", "2020-06-20"}});
        kods << kod;
    }
    for (const QString& kod : kods) {
        if (random.bounded(5) == 0) {
            const QString step = QString::fromLatin1(killSteps[random.bounded(3)]);
            const Mode mode = random.bounded(2) ? Mode::Normal : Mode::Stall;
            bool done = false;
            closeInChild(kod, [&](const QString& op) -> std::optional<Mode> {
                if (done || op != step)
                    return std::nullopt;
                done = true;
                return mode;
            });
            ++kills;
            continue;
        }
        service.faultFor = [&](const QString&) {
            if (random.bounded(5) != 0)
                return Mode::Normal;
            ++injected;
            return faults[random.bounded(5)];
        };
        InvoiceRegister reg;
        reg.open();
        ASSERT_TRUE(reg.Table1->locate("KOD", kod));
        platform::show(InvoiceClosing::closeInvoice(*reg.Table1, reporting()));
        service.faultFor = {};
    }
    EXPECT_GT(injected + kills, n / 5) << "the faults were injected";

    // Settled as a user would: an open invoice is closed again, a closed one is asked about or
    // left to the scheduler, until the list of exchanges covers every lost submission (the
    // authority's clock a minute on at every round).
    SendScheduler scheduler;
    scheduler.FormCreate();
    scheduler.Timer1.stop();
    InvoiceRegister reg;
    reg.open();
    QElapsedTimer settling;
    settling.start();
    auto left = [&] {
        QStringList l;
        for (const QString& kod : kods)
            if (header(kod, "nav_status") != "Beküldve,OK")
                l << kod;
        return l;
    };
    for (QStringList open = left(); !open.isEmpty() && settling.elapsed() < 60000; open = left()) {
        for (const QString& kod : open) {
            reg.refresh();
            ASSERT_TRUE(reg.Table1->locate("KOD", kod));
            if (header(kod, "LEZARVA") != "L") {
                platform::show(InvoiceClosing::closeInvoice(*reg.Table1, reporting()));
                continue;
            }
            switch (random.bounded(3)) {
            case 0:
                platform::show(InvoiceClosing::closeInvoice(*reg.Table1, reporting()));
                break;
            case 1:
                platform::show(InvoiceClosing::queryReportStatus(*reg.Table1, reporting()));
                break;
            default:
                scheduler.Table1.refresh();
                scheduler.Table1.locate("szamlaszam", kod + "/BSZ");
                scheduler.Timer1Timer();
                break;
            }
        }
        QTest::qWait(200);
        service.clockOffsetMs += 60 * 1000;
    }
    EXPECT_TRUE(left().isEmpty()) << left().join(" ").toStdString();
    for (const QString& kod : kods) {
        SCOPED_TRACE(kod.toStdString());
        EXPECT_EQ(header(kod, "LEZARVA"), "L");
        ASSERT_EQ(creates(kod), 1) << "exactly one CREATE";
        EXPECT_EQ(service.invoices.value("MK/" + kod)[0], QByteArray::fromBase64(record(kod, "dokumentum").toLatin1()));
    }
    EXPECT_EQ(service.repeatedIds, 0) << "no request went out twice";
    std::cout << "[ soak ] " << n << " invoices, " << injected << " faults, " << kills << " kills, " << service.requests.size()
              << " requests\n";
}

} // namespace
