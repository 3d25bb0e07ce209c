#pragma once
#include <functional>
#include <vector>
#include <QElapsedTimer>
#include <QDateTime>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <memory>

namespace Ui { class Tfomenu; }
namespace db { class Dataset; class Record; }
class QAction;
class QLabel;

// The main window: reads the settings at start, shows the issuer's data, and opens every
// other window from its menu, buttons and icons.
class Tfomenu : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfomenu(QWidget* parent = nullptr);
    ~Tfomenu() override;

    // Creation handler: connects the database and prepares the settings. Throws DbError
    // when the database cannot be used; the start-up shows it and ends.
    void FormCreate();
    void FormActivate();
    void FormClose();

    // Shared routines other windows call through the main window.
    void post_plus();
    void hang(const QString& code);
    QString datetostr_hosszu(const QDateTime& moment) const;
    void utemezo_start();
    void utemezo_stop();
    bool van_dolga_az_utemezonek();   // true when the warning was shown
    bool internetnet_check();
    bool nav_kornyezet_eles() const;
    // The reporting helpers the invoice windows call through the main window.
    bool kotelezo_bekuldeni(const QString& vevokod, const QString& adoszam, const QDate& datum, double afa);
    QString nav_online_bekuldes(const QString& kod, const QString& kind);
    QString Nav_szamla_status(const QString& key);
    // The buyer-address warning on the customer register's current row.
    void nav_cim_ell();
    static QString NowStringbe();
    static bool tonline_szamlakFilterRecord(const db::Record& r);
    // The picture the internet indicator shows now.
    QPixmap nav_eredmenyPicture() const;
    QList<QPixmap> ImageList1;   // 0: internet access on, 1: off
    // The backup started when the program ends; the backup window fills it in.
    void startExitBackup();

    // Menu, button and icon handlers.
    void MenuItem4Click();
    void MenuItem5Click();
    void MenuItem6Click();
    void MenuItem7Click();
    void MenuItem8Click();
    void MenuItem57Click();
    void Button5Click();
    void BitBtn6Click();
    void MenuItem55Click();
    void MenuItem48Click();
    void MenuItem49Click();
    void MenuItem50Click();
    void MenuItem12Click();
    void MenuItem45Click();
    void MenuItem51Click();
    void MenuItem44Click();
    void MenuItem52Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void MenuItem35Click();
    void MenuItem18Click();
    void MenuItem24Click();
    void MenuItem41Click();
    void ujmezokkesziteseClick();
    void MenuItem58Click();
    void MenuItem39Click();
    void MenuItem40Click();
    void MenuItem14Click();
    void MenuItem15Click();
    void BitBtn_gyorsadatmentesClick();
    void BitBtn5Click();
    void Button2Click();
    void BitBtn3Click();
    void SpeedButton_naploClick();
    void BitBtn_onlinetesztClick();
    void Btn_online_utemezoClick();
    void BitBtninternet_bekiClick();
    void nav_eredmenyClick();
    void Btn_nyomtatokivClick();
    void Image12DblClick();
    void MenuItem23Click();
    void btn_vegeClick();

    // The window's keyboard shortcuts, declared in one place.
    QList<std::pair<QAction*, QKeySequence>> shortcuts() const;

    QLabel* labtulajdonos() const;
    QLabel* Lfotelephely() const;
    QLabel* Lonline_tesztuzem() const;
    QLabel* p_nyomtato() const;
    QWidget* Pnl_ugyfellogo() const;
    QLabel* Image12() const;
    db::Dataset* Table1() const { return table1_; }

    // The main window's own tables: sounds, the print table, the colour names, and the
    // send records (in `id` order) that the pending-report warning reads.
    db::Dataset* dbsound;
    db::Dataset* tptabla;
    db::Dataset* tszinek;
    db::Dataset* tonline_szamlak;

    // Work the first paint does not need (the printer list, the long-lived registers): it
    // runs once the window has been painted for the first time, each piece's errors shown.
    void afterFirstPaint(std::function<void()> work);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectHandlers();
    void setIcons();
    void selectPrinter(int index, const QString& prefix);
    void runAfterPaint();

    std::unique_ptr<Ui::Tfomenu> ui;
    db::Dataset* table1_;
    bool closing_ = false;
    bool painted_ = false;
    std::vector<std::function<void()>> afterPaint_;
    bool warningShown_ = false;    // the pending-report warning is on screen
    bool skipActivation_ = false;  // the next activation only ends that warning
    QElapsedTimer resumeWarned_;   // the warning shown on return from an invoice window
};

// The program's main window; set while one exists.
extern Tfomenu* fomenu;
