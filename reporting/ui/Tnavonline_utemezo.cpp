#include "reporting/ui/Tnavonline_utemezo.h"
#include "core/routines/NumberText.h"
#include "ui_Tnavonline_utemezo.h"
#include "core/db/Database.h"
#include "core/models/DatasetModel.h"
#include "core/platform/Clock.h"
#include "core/ui/Commands.h"
#include "core/settings/Settings.h"
#include "core/ui/GridRows.h"
#include "core/ui/PlainCellDelegate.h"
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

// While a tick waits for the authority its waits take user input, so that this window
// repaints and answers (Kilépés above all), as does a box or menu opened over it; the input
// meant for a window under it is dropped, as the waits of every other work hold it back.
class OwnInputOnly : public QObject {
public:
    OwnInputOnly(QWidget* window, const platform::WaitGate& gate) : window_(window), gate_(gate)
    {
        qApp->installEventFilter(this);
    }
    ~OwnInputOnly() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!gate_.waiting() || !isUserInput(e->type()) || !watched->isWidgetType())
            return false;
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (w == window_)
                return false;
            if (w->isWindow() && (w->isModal() || w->windowType() == Qt::Popup))
                return false;
        }
        return true;
    }

private:
    static bool isUserInput(QEvent::Type t)
    {
        switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    QWidget* window_;
    const platform::WaitGate& gate_;
};

// The open send records; a rejected row is painted and names the authority's message.
class SchedulerModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole || role == Qt::ToolTipRole) {
            const db::Record* r = dataset()->peek(index.row());
            if (r && SendScheduler::isRejected(r->text(QStringLiteral("result_kod")))) {
                if (role == Qt::BackgroundRole)
                    return Tnavonline_utemezo::rejectedColor();
                return QStringLiteral("Elutasítva: ") + r->text(QStringLiteral("result_message"));
            }
            if (role == Qt::BackgroundRole)
                return {};
        }
        return db::DatasetModel::data(index, role);
    }
};

QString resultText(const db::Record& r)
{
    QString state = r.text(QStringLiteral("result_kod"));
    if (SendScheduler::isRejected(state))
        return QStringLiteral("ELUTASÍTVA - javítandó: ") + r.text(QStringLiteral("result_message"));
    return state;
}

} // namespace

QColor Tnavonline_utemezo::rejectedColor() { return QColor(255, 190, 190); }

Tnavonline_utemezo::Tnavonline_utemezo(QWidget* parent, std::unique_ptr<SchedulerClient> client)
    : QDialog(parent),
      ui(std::make_unique<Ui::Tnavonline_utemezo>()),
      scheduler_(std::make_unique<SendScheduler>(std::move(client)))
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    ui->Button1->setVisible(false);
    for (QPushButton* b : {ui->Button1, ui->BitBtn8})
        b->setAutoDefault(false);
    ui->L_naplo->setWordWrap(true);
    connectCommand(ui->BitBtn8, &QPushButton::clicked, this, &Tnavonline_utemezo::BitBtn8Click);
    connectCommand(ui->Button1, &QPushButton::clicked, this, &Tnavonline_utemezo::Button1Click);
    connectCommand(ui->DBEdit_result_kod, &QLineEdit::editingFinished, this, [this] {
        storeEdit(QStringLiteral("result_kod"), ui->DBEdit_result_kod->text());
    });
    connectCommand(ui->DBEdit_result_message, &QLineEdit::editingFinished, this, [this] {
        storeEdit(QStringLiteral("result_message"), ui->DBEdit_result_message->text());
    });
    connect(scheduler_.get(), &SendScheduler::changed, this, &Tnavonline_utemezo::showState);
    ownInput_ = std::make_unique<OwnInputOnly>(this, scheduler_->gate());
    connect(&clock_, &QTimer::timeout, this, [this] {
        ui->Lora->setText(platform::clock().now().toString(QStringLiteral("HH:mm:ss")));
    });
    FormCreate();
}

Tnavonline_utemezo::~Tnavonline_utemezo()
{
    scheduler_->Timer1.stop();
    clock_.stop();
}

void Tnavonline_utemezo::FormCreate()
{
    move(10, 10);
    SendScheduler& s = *scheduler_;
    runCommand([&] { s.FormCreate(); }); // the window opens also when the sends cannot be read
    const auto col = [](const char* field, const char* title, int width) {
        return db::GridColumn{QString::fromUtf8(field), QString::fromUtf8(title), width, {}, {}};
    };
    // Widths that keep the window within a 1 280 pixel screen.
    QList<db::GridColumn> columns{col("szamlaszam", "Számlaszám", 14),
                                  col("szamla_valid", "Valid", 5),
                                  col("avkod", "Vevő", 5),
                                  col("avnev", "és neve", 16),
                                  col("afa_ertek_ft", "ÁFA értéke (Ft)", 12),
                                  col("lezaras_idopontja", "Lezárás időpontja", 17),
                                  col("tranzakction_id", "Tranzakció azonsító", 16),
                                  col("bekuldes_kezdete", "Beküdés időpontja", 17),
                                  col("last_result_time", "Eredmény kiolv. ideje", 17),
                                  col("result_kod", "Eredmény", 10)};
    columns.last().compute = [](const db::Record& r) { return QVariant(resultText(r)); };
    columns[4].alignment = Qt::AlignRight | Qt::AlignVCenter;
    columns[4].format = [](const QVariant& v) { return numbertext::amount(v); };
    columns[4].figure = true;
    useUniformRows(ui->DBGrid2, fontMetrics().height() + 6);
    model_ = new SchedulerModel(&s.Table1, columns, this);
    showReadErrors(model_);
    PlainCellDelegate::installOn(ui->DBGrid2);
    ui->DBGrid2->setModel(model_);
    ui->DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The result takes the room left; its whole text is in the fields under the grid.
    sizeColumns(ui->DBGrid2, int(columns.size()) - 1);
    keepEveryColumnInSight(ui->DBGrid2);
    connectCommand(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        if (cur.isValid() && cur.row() != scheduler_->Table1.pos())
            scheduler_->Table1.moveTo(cur.row());
        showRow();
    });
    ui->Lora->setText(platform::clock().now().toString(QStringLiteral("HH:mm:ss")));
    clock_.start(1000);
    showState();
}

void Tnavonline_utemezo::showState()
{
    const SendScheduler& s = *scheduler_;
    ui->Lnav_szemafor->setText(s.Lnav_szemafor);
    ui->L_processing->setText(s.L_processing);
    ui->Lbekuldesi_ciklus->setText(s.Lbekuldesi_ciklus);
    ui->L_naplo->setText(s.logLine);
    const int row = s.Table1.isOpen() && !s.Table1.isEmpty() ? s.Table1.pos() : -1;
    if (model_ && row >= 0 && ui->DBGrid2->currentIndex().row() != row)
        ui->DBGrid2->setCurrentIndex(model_->index(row, 0));
    showRow();
}

void Tnavonline_utemezo::showRow()
{
    const db::Dataset& t = scheduler_->Table1;
    const bool any = t.isOpen() && !t.isEmpty();
    const qint64 id = any ? t.currentId() : -1;
    if (id != shownId_) {
        // The cursor moved (a click, a tick): what was typed goes to the row it was typed for.
        storeEdit(QStringLiteral("result_kod"), ui->DBEdit_result_kod->text());
        storeEdit(QStringLiteral("result_message"), ui->DBEdit_result_message->text());
    }
    // A value read anew is shown from its start (a long message of the authority reads from
    // its code on); an unchanged one keeps the cursor where the user put it.
    const auto show = [&](QLineEdit* edit, const char* field) {
        const QString value = any ? t.text(QLatin1String(field)) : QString();
        if (!edit->isModified() && edit->text() != value) {
            edit->setText(value);
            edit->setCursorPosition(0);
        }
    };
    show(ui->DBEdit_result_kod, "result_kod");
    show(ui->DBEdit_result_message, "result_message");
    ui->DBEdit_result_kod->setEnabled(any);
    ui->DBEdit_result_message->setEnabled(any);
    shownId_ = id;
}

void Tnavonline_utemezo::storeEdit(const QString& field, const QString& text)
{
    QLineEdit* edit = field == QLatin1String("result_kod") ? ui->DBEdit_result_kod : ui->DBEdit_result_message;
    if (!edit->isModified() || shownId_ < 0)
        return;
    edit->setModified(false);
    const qint64 id = shownId_;
    // Also stored when the cursor moves (a click, a tick): a refused field leaves the other
    // field stored and the row shown.
    runCommand([&] {
        db::Database::instance().exec(QStringLiteral("UPDATE nav_online_szamlak SET \"%1\" = ? WHERE id = ?").arg(field),
                                      {text, id});
        // A tick re-reads the rows when it ends; otherwise they are re-read here.
        db::Dataset& t = scheduler_->Table1;
        if (!scheduler_->inTick() && t.isOpen()) {
            const qint64 back = t.isEmpty() ? -1 : t.currentId();
            t.refresh();
            if (back >= 0)
                t.moveToId(back);
        }
    });
}

void Tnavonline_utemezo::BitBtn8Click() { close(); }

void Tnavonline_utemezo::done(int result)
{
    scheduler_->stop();
    QDialog::done(result);
}

void Tnavonline_utemezo::Button1Click() { scheduler_->Timer1.start(); }
