#pragma once
#include "core/db/Dataset.h"
#include "core/platform/WaitGate.h"
#include "invoicing/InvoiceClosing.h"
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

// What a tick of the scheduler asks of the online client. The program's talks to the
// authority through NavSend; tests put a scripted one in its place.
class SchedulerClient {
public:
    virtual ~SchedulerClient() = default;
    // Internet access as the user's switch says (repaints the main window's indicator).
    virtual bool internet() = 0;
    // Carries the report of invoice `kod` of kind "BSZ" or "DEV" on as far as it goes: the
    // submission of a closed invoice, the settling of an unknown outcome, the status query
    // of an accepted one. Shows nothing; the outcome's message is for the log.
    virtual ReportOutcome report(const QString& kod, const QString& kind) = 0;
};

// The client the program uses: the reporting's one path, so a submission of unknown
// outcome is looked up at the authority before anything is sent again.
std::unique_ptr<SchedulerClient> makeNavSchedulerClient();

// Finishes the reports left pending, one send record per tick, round robin over the records
// that are not done. Only closed invoices are worked on; rejected records and invoices
// reopened for correction stay in the view and are passed over. Nothing here shows a box: while a tick runs, every message goes
// to the log line and to the send record.
class SendScheduler : public QObject {
    Q_OBJECT
public:
    explicit SendScheduler(std::unique_ptr<SchedulerClient> client = {}, QObject* parent = nullptr);
    ~SendScheduler() override;

    static constexpr int kInterval = 5000;
    static constexpr int kStepPause = 2000;

    // Send records, ascending id, filtered by Table1FilterRecord.
    db::Dataset Table1{QStringLiteral("nav_online_szamlak")};
    QTimer Timer1;

    QString Lnav_szemafor;
    QString L_processing;
    QString Lbekuldesi_ciklus;
    QString logLine; // the last thing a tick had to say
    int ticks = 0;   // ticks finished, for the user's and the tests' eye
    bool inTick() const { return inTick_; }

    void FormCreate();  // interval, labels, opens Table1, starts the timer
    void Timer1Timer(); // one tick
    // Ends the scheduler: the timer stops, and a tick under way ends at once, its request
    // to the authority aborted; what may have left is settled by a later run.
    void stop();
    // The waits of a tick take user input through this gate; its window keeps it to itself.
    const platform::WaitGate& gate() const { return gate_; }
    static bool Table1FilterRecord(const db::Record& r);
    static bool isRejected(const QString& state);

signals:
    void changed(); // labels, log line or rows changed

private:
    void work(); // steps 5 to 7 of a tick on the current row
    void fail(const QString& key, const QString& text);
    void advance(qint64 id, int row);
    void say(const QString& text);

    std::unique_ptr<SchedulerClient> client_;
    platform::WaitGate gate_;
    bool inTick_ = false;
    bool stopped_ = false;
};
