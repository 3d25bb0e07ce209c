#pragma once
#include "core/db/Dataset.h"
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
    // Token exchange and submission of invoice `kod` of kind "BSZ" or "DEV".
    virtual void submit(const QString& kod, const QString& kind) = 0;
    // Status query of the send record `key`.
    virtual void query(const QString& key) = 0;
};

// The client the program uses: the send driver's own paths, so a submission of unknown
// outcome is looked up at the authority before anything is sent again.
std::unique_ptr<SchedulerClient> makeNavSchedulerClient();

// Finishes the reports left open, one send record per tick, round robin over the records
// that are neither done nor rejected. Rejected records stay in the view, marked, and are
// passed over. Nothing here shows a box: while a tick runs, every message goes to the log
// line and to the send record.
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
    QString logLine;          // the last thing a tick had to say
    int ticks = 0;            // ticks finished, for the user's and the tests' eye
    bool inTick() const { return inTick_; }

    void FormCreate();        // interval, labels, opens Table1, starts the timer
    void Timer1Timer();       // one tick
    static bool Table1FilterRecord(const db::Record& r);
    static bool isRejected(const QString& state);
    // "mszkifej_deviza" for a "DEV" key, "mszkifej" for a "BSZ" key, empty for neither.
    static QString headerTableOf(const QString& key);

signals:
    void changed();           // labels, log line or rows changed

private:
    void work();              // steps 5 to 7 of a tick on the current row
    void markHeaderDone(const QString& key);
    void fail(const QString& key, const QString& text);
    void advance(qint64 id, int row);
    void say(const QString& text);

    std::unique_ptr<SchedulerClient> client_;
    bool inTick_ = false;
};
