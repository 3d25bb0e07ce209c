#pragma once
#include "reporting/SendScheduler.h"
#include <QDialog>
#include <QTimer>
#include <memory>

namespace Ui {
class Tnavonline_utemezo;
}
namespace db {
class DatasetModel;
}

// The scheduler window: the send records not yet finished, the state of the scheduler, its
// last log line and a clock. The scheduler works only while the window is open.
class Tnavonline_utemezo : public QDialog {
    Q_OBJECT
public:
    explicit Tnavonline_utemezo(QWidget* parent = nullptr, std::unique_ptr<SchedulerClient> client = {});
    ~Tnavonline_utemezo() override;

    void FormCreate();
    void BitBtn8Click(); // "Kilépés": also ends a tick waiting for the authority
    void Button1Click(); // "Timer strart": the scheduler's timer on

    SendScheduler& scheduler() { return *scheduler_; }
    db::DatasetModel* model() const { return model_; }
    Ui::Tnavonline_utemezo* form() const { return ui.get(); }

    // The mark of a rejected row in the grid.
    static QColor rejectedColor();

    // However the window is left (Kilépés, Esc, its close box), the scheduler stops first.
    void done(int result) override;

private:
    void showState();
    void showRow();
    void storeEdit(const QString& field, const QString& text);

    std::unique_ptr<Ui::Tnavonline_utemezo> ui;
    std::unique_ptr<SendScheduler> scheduler_;
    db::DatasetModel* model_ = nullptr;
    QTimer clock_;
    qint64 shownId_ = -1;
    std::unique_ptr<QObject> ownInput_;
};
