/*
 * The main window: the constructor builds its look, wires every menu item, button and icon to one
 * handler each, and hooks the internet indicator into the start-up code, which the destructor
 * unhooks. FormCreate then opens the database, copies the settings row and fills the labels,
 * leaving slow work to afterFirstPaint, which event() runs once the first paint has arrived. Each
 * activation runs the pending-report check, with warningShown_, skipActivation_ and resumeWarned_
 * keeping the warning box's own focus changes from showing it again. Closing goes through
 * FormClose once: open transactions are committed, then the exit backup runs.
 */
#include "app/Tfomenu.h"
#include "ui_Tfomenu.h"
#include "core/settings/AppStartup.h"
#include "core/settings/Settings.h"
#include "core/routines/Sound.h"
#include "core/db/Tadat.h"
#include "core/db/Schema.h"
#include "core/platform/Clock.h"
#include "core/platform/WorkDir.h"
#include "core/ui/Backgrounds.h"
#include "core/ui/BackupCommands.h"
#include "core/ui/Commands.h"
#include "invoicing/ReportingRules.h"
#include "reporting/NavSend.h"
#include <QFileInfo>
#include <QMouseEvent>
#include <QPrinterInfo>
#include <QStyle>

namespace {
// Default height of the logo panel: the constructor sets it, and FormCreate passes it to
// startup::logoPanelHeight as the height to fall back on.
constexpr int kLogoPanelHeight = 111;

// The issuer's logo shown until "logo.jpg" replaces it: the program's name on its colour.
void showDefaultLogo(QLabel* logo)
{
    QPalette pal = logo->palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x79));
    pal.setColor(QPalette::WindowText, Qt::white);
    logo->setPalette(pal);
    // Without auto-fill the label would not paint the Window colour set above, and the white text
    // would fall on the gradient behind it.
    logo->setAutoFillBackground(true);
    QFont f = logo->font();
    f.setPointSize(16);
    f.setBold(true);
    logo->setFont(f);
    logo->setAlignment(Qt::AlignCenter);
    logo->setText(QStringLiteral("Varnolt"));
}
} // namespace

// The datasets get this window as parent and are only named here; nothing is opened until
// FormCreate and the handlers read them.
Tfomenu::Tfomenu(QWidget* parent)
    : QMainWindow(parent),
      tptabla(new db::Dataset(QStringLiteral("ptabla"), this)),
      tszinek(new db::Dataset(QStringLiteral("szinek"), this)),
      tonline_szamlak(new db::Dataset(QStringLiteral("nav_online_szamlak"), this)),
      ui(std::make_unique<Ui::Tfomenu>()),
      table1_(new db::Dataset(QStringLiteral("system"), this))
{
    // Must come first: every later step reaches its widgets through ui.
    ui->setupUi(this);
    // Palettes rather than style sheets: a style sheet costs the start a noticeable time.
    backgrounds::diagonalGradient(ui->Image12, QColor(0xdf, 0xe9, 0xf3), QColor(0x9f, 0xb8, 0xd3));
    // Alpha 215 of 255 leaves the data panel slightly see-through, so the gradient still shows
    // behind it.
    QPalette panel = ui->Panel_adatok->palette();
    panel.setColor(QPalette::Window, QColor(255, 255, 255, 215));
    ui->Panel_adatok->setPalette(panel);
    showDefaultLogo(ui->ugyfellogo);
    ui->Pnl_ugyfellogo->setFixedHeight(kLogoPanelHeight);
    const QIcon net = style()->standardIcon(QStyle::SP_DriveNetIcon);
    // Index 0 is the normal pixmap (internet on) and index 1 the style's disabled rendering of the
    // same icon (off); the indicator starts on 0.
    ImageList1 = {net.pixmap(32, 32), net.pixmap(32, 32, QIcon::Disabled)};
    ui->nav_eredmeny->setPixmap(ImageList1.value(0));
    // The send driver checks the switch too; the indicator follows wherever it is checked.
    startup::setInternetIndicator([this](bool on) {
        // repaint and processEvents with user input excluded make the change visible even when the
        // check runs in the middle of long work that does not return to the event loop.
        ui->nav_eredmeny->setPixmap(ImageList1.value(on ? 0 : 1));
        ui->nav_eredmeny->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // Both filters send double clicks to eventFilter, which turns them into the next background
    // picture.
    ui->Panel_eloter->installEventFilter(this);
    ui->Image12->installEventFilter(this);
    setIcons();
    connectHandlers();
    // The keys come only from shortcuts(), so that list is the one place where a key is changed.
    for (const auto& [action, key] : shortcuts())
        action->setShortcut(key);
}

// The indicator callback captures this window; clearing it stops the start-up code from reaching a
// destroyed ui.
Tfomenu::~Tfomenu() { startup::setInternetIndicator({}); }

QLabel* Tfomenu::labtulajdonos() const { return ui->labtulajdonos; }
QLabel* Tfomenu::Lfotelephely() const { return ui->Lfotelephely; }
QLabel* Tfomenu::Lonline_tesztuzem() const { return ui->Lonline_tesztuzem; }
QLabel* Tfomenu::p_nyomtato() const { return ui->p_nyomtato; }
QWidget* Tfomenu::Pnl_ugyfellogo() const { return ui->Pnl_ugyfellogo; }
QLabel* Tfomenu::Image12() const { return ui->Image12; }

QList<std::pair<QAction*, QKeySequence>> Tfomenu::shortcuts() const
{
    // "Forgalmazás" opens with Alt+S through its title.
    return {
        {ui->MenuItem4, QKeySequence(Qt::ALT | Qt::Key_N)},
        {ui->MenuItem5, QKeySequence(Qt::ALT | Qt::Key_C)},
        {ui->MenuItem6, QKeySequence(Qt::ALT | Qt::Key_U)},
        {ui->MenuItem7, QKeySequence(Qt::ALT | Qt::Key_I)},
        {ui->MenuItem8, QKeySequence(Qt::ALT | Qt::Key_T)},
        {ui->MenuItem_szamlazas, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ui->MenuItem_devizas, QKeySequence(Qt::ALT | Qt::Key_D)},
    };
}

void Tfomenu::setIcons()
{
    // Each icon is the current style's standard pixmap, and one QIcon is shared by a command's
    // menu action, speed button and button, so they always look alike.
    auto icon = [this](const char*, QStyle::StandardPixmap standard) { return style()->standardIcon(standard); };
    const QIcon calendar = icon("x-office-calendar", QStyle::SP_FileDialogDetailedView);
    const QIcon products = icon("package-x-generic", QStyle::SP_DirOpenIcon);
    const QIcon customers = icon("system-users", QStyle::SP_DirHomeIcon);
    const QIcon towns = icon("applications-internet", QStyle::SP_DriveNetIcon);
    const QIcon codes = icon("format-justify-left", QStyle::SP_FileDialogListView);
    const QIcon invoice = icon("x-office-document", QStyle::SP_FileIcon);
    const QIcon currency = icon("emblem-money", QStyle::SP_FileLinkIcon);
    const QIcon card = icon("document-properties", QStyle::SP_FileDialogContentsView);
    const QIcon setup = icon("preferences-system", QStyle::SP_ComputerIcon);
    const QIcon sound = icon("audio-volume-high", QStyle::SP_MediaVolume);
    const QIcon info = icon("help-about", QStyle::SP_MessageBoxInformation);
    const QIcon printer = icon("printer", QStyle::SP_DialogSaveButton);
    ui->Ikon_naptar->setIcon(calendar);
    ui->Ikon_cikktorzs->setIcon(products);
    ui->Ikon_ugyfelek->setIcon(customers);
    ui->Ikon_telepulesek->setIcon(towns);
    ui->Ikon_teaor->setIcon(codes);
    ui->Ikon_szamlazas->setIcon(invoice);
    ui->SpeedButton_szamlazas->setIcon(invoice);
    ui->Ikon_devizas->setIcon(currency);
    ui->SpeedButton_devizas->setIcon(currency);
    ui->Ikon_karton->setIcon(card);
    ui->Ikon_beallitas->setIcon(setup);
    ui->SpeedButton_beallitas->setIcon(setup);
    ui->Ikon_hang->setIcon(sound);
    ui->Ikon_informacio->setIcon(info);
    ui->Ikon_nyomtato->setIcon(printer);
    ui->BitBtn2->setIcon(setup);
    ui->Button5->setIcon(invoice);
    ui->BitBtn6->setIcon(currency);
    ui->BitBtn3->setIcon(info);
    ui->BitBtn5->setIcon(sound);
    ui->Button2->setIcon(card);
    ui->Btn_nyomtatokiv->setIcon(printer);
}

void Tfomenu::connectHandlers()
{
    // Every signal runs its handler through connectCommand; one handler is bound to the menu item,
    // the button and the icon of the same command, so its behaviour changes in one place.
    auto on = [this](QAction* a, void (Tfomenu::*h)()) { connectCommand(a, &QAction::triggered, this, h); };
    auto click = [this](QAbstractButton* b, void (Tfomenu::*h)()) { connectCommand(b, &QAbstractButton::clicked, this, h); };

    on(ui->MenuItem4, &Tfomenu::MenuItem4Click);
    click(ui->Btn_naptar, &Tfomenu::MenuItem4Click);
    on(ui->Ikon_naptar, &Tfomenu::MenuItem4Click);
    on(ui->MenuItem5, &Tfomenu::MenuItem5Click);
    click(ui->Btn_cikktorzs, &Tfomenu::MenuItem5Click);
    on(ui->Ikon_cikktorzs, &Tfomenu::MenuItem5Click);
    on(ui->MenuItem6, &Tfomenu::MenuItem6Click);
    click(ui->Btn_ugyfelek, &Tfomenu::MenuItem6Click);
    on(ui->Ikon_ugyfelek, &Tfomenu::MenuItem6Click);
    on(ui->MenuItem7, &Tfomenu::MenuItem7Click);
    click(ui->Btn_telepulesek, &Tfomenu::MenuItem7Click);
    on(ui->Ikon_telepulesek, &Tfomenu::MenuItem7Click);
    on(ui->MenuItem8, &Tfomenu::MenuItem8Click);
    click(ui->Btn_teaor, &Tfomenu::MenuItem8Click);
    on(ui->Ikon_teaor, &Tfomenu::MenuItem8Click);
    on(ui->MenuItem57, &Tfomenu::MenuItem57Click);

    on(ui->MenuItem_szamlazas, &Tfomenu::Button5Click);
    click(ui->Button5, &Tfomenu::Button5Click);
    click(ui->SpeedButton_szamlazas, &Tfomenu::Button5Click);
    on(ui->Ikon_szamlazas, &Tfomenu::Button5Click);
    on(ui->MenuItem_devizas, &Tfomenu::BitBtn6Click);
    click(ui->BitBtn6, &Tfomenu::BitBtn6Click);
    click(ui->SpeedButton_devizas, &Tfomenu::BitBtn6Click);
    on(ui->Ikon_devizas, &Tfomenu::BitBtn6Click);
    on(ui->MenuItem55, &Tfomenu::MenuItem55Click);
    click(ui->Btn_evvaltas, &Tfomenu::MenuItem55Click);

    on(ui->MenuItem48, &Tfomenu::MenuItem48Click);
    on(ui->MenuItem49, &Tfomenu::MenuItem49Click);
    on(ui->MenuItem50, &Tfomenu::MenuItem50Click);
    on(ui->MenuItem12, &Tfomenu::MenuItem12Click);
    on(ui->MenuItem45, &Tfomenu::MenuItem45Click);
    on(ui->MenuItem51, &Tfomenu::MenuItem51Click);
    on(ui->MenuItem44, &Tfomenu::MenuItem44Click);
    on(ui->MenuItem52, &Tfomenu::MenuItem52Click);

    on(ui->MenuItem_beallitas, &Tfomenu::BitBtn2Click);
    click(ui->BitBtn2, &Tfomenu::BitBtn2Click);
    click(ui->SpeedButton_beallitas, &Tfomenu::BitBtn2Click);
    on(ui->Ikon_beallitas, &Tfomenu::BitBtn2Click);
    on(ui->MenuItem_szinek, &Tfomenu::BitBtn4Click);
    click(ui->BitBtn4, &Tfomenu::BitBtn4Click);
    on(ui->MenuItem35, &Tfomenu::MenuItem35Click);
    on(ui->MenuItem18, &Tfomenu::MenuItem18Click);
    on(ui->MenuItem24, &Tfomenu::MenuItem24Click);
    on(ui->MenuItem41, &Tfomenu::MenuItem41Click);
    on(ui->MenuItem_ujmezok, &Tfomenu::ujmezokkesziteseClick);
    on(ui->MenuItem58, &Tfomenu::MenuItem58Click);
    on(ui->MenuItem39, &Tfomenu::MenuItem39Click);
    on(ui->MenuItem40, &Tfomenu::MenuItem40Click);
    on(ui->MenuItem14, &Tfomenu::MenuItem14Click);
    on(ui->MenuItem15, &Tfomenu::MenuItem15Click);
    click(ui->BitBtn_gyorsadatmentes, &Tfomenu::BitBtn_gyorsadatmentesClick);
    click(ui->BitBtn5, &Tfomenu::BitBtn5Click);
    on(ui->Ikon_hang, &Tfomenu::BitBtn5Click);
    click(ui->Button2, &Tfomenu::Button2Click);
    on(ui->Ikon_karton, &Tfomenu::Button2Click);
    click(ui->BitBtn3, &Tfomenu::BitBtn3Click);
    on(ui->Ikon_informacio, &Tfomenu::BitBtn3Click);
    click(ui->SpeedButton_naplo, &Tfomenu::SpeedButton_naploClick);
    click(ui->BitBtn_onlineteszt, &Tfomenu::BitBtn_onlinetesztClick);
    click(ui->Btn_online_utemezo, &Tfomenu::Btn_online_utemezoClick);
    click(ui->BitBtninternet_beki, &Tfomenu::BitBtninternet_bekiClick);
    click(ui->Btn_nyomtatokiv, &Tfomenu::Btn_nyomtatokivClick);
    on(ui->Ikon_nyomtato, &Tfomenu::Btn_nyomtatokivClick);
    on(ui->MenuItem23, &Tfomenu::MenuItem23Click);
    click(ui->btn_vege, &Tfomenu::btn_vegeClick);
}

void Tfomenu::FormCreate()
{
    AppSettings& s = settings();
    // 1. font size of every window
    s.betumeret = 9;
    QFont f = font();
    // Child widgets without a font of their own inherit this point size from the main window.
    f.setPointSize(s.betumeret);
    setFont(f);

    // 2, 5. the database and the settings row
    startup::openDatabase();
    const bool readOnly = db::Database::instance().isReadOnly();
    // A read-only database does not stop the start: the user is warned once, and the run goes on
    // without saving.
    if (readOnly)
        platform::dialogs().warning(
            QStringLiteral("Az adatbázis (%1) csak olvasható, ezért ebben a futásban semmilyen változás nem menthető. "
                           "Ha dolgozni szeretne vele, lépjen ki, tegye írhatóvá a fájlt és a munkakönyvtárat, majd "
                           "indítsa újra a programot.")
                .arg(db::Schema::fileName()));
    // Any DbError in these steps closes table1_ and is thrown again with a readable text, keeping
    // its SQL and code; FormCreate's caller shows it and ends the start.
    try {
        // The pending-report check in van_dolga_az_utemezonek reads the send records in this id
        // order.
        tonline_szamlak->setOrder({QStringLiteral("id")});
        startup::prepareSystemRow(*table1_, platform::clock().today(), readOnly);
        // 3, 4, 10, 13, 14. the fixed values
        startup::applyFixedValues();
        // 6, 8, 20. the copy of the row with its defaults
        startup::copySettings(*table1_);
        // From here on the settings are read from the AppSettings copy, not from the row.
        table1_->close();
    } catch (const db::DbError& e) {
        table1_->close();
        throw db::DbError(startup::databaseFailureText(e), e.sql(), e.code());
    }

    if (s.kellsound)
        ::hang(QStringLiteral("udv"));
    ui->labtulajdonos->setText(startup::issuerLine());
    setWindowTitle(startup::windowTitle());

    const QString logo = platform::workPath(QStringLiteral("logo.jpg"));
    // The file replaces the default text logo only when the setting asks for it, the file exists
    // and it loads; otherwise the default logo stays.
    if (s.kelllogo && QFileInfo::exists(logo)) {
        QPixmap pm(logo);
        if (!pm.isNull())
            ui->ugyfellogo->setPixmap(pm);
    }

    s.internet_elerheto = internetnet_check();
    ui->Lfotelephely->setText(startup::siteLabel());
    // Test mode is simply the opposite of the live-environment check, and its label is built from
    // that flag.
    s.teszt_uzemmod = !nav_kornyezet_eles();
    ui->Lonline_tesztuzem->setText(startup::onlineModeLabel(s.teszt_uzemmod));

    // Asking the print system for its printers takes long; it is done once the window is up.
    ui->p_nyomtato->setText(QStringLiteral("0 "));
    // "0 " and index 0 are placeholders until selectPrinter(0, "") runs after the first paint and
    // shows the first printer's name.
    settings().nyomtato_index = 0;
    afterFirstPaint([this] { selectPrinter(0, QString()); });
    startup::ujmezokkeszitese();

    bool logoOk = true;
    // The stored width and height texts are checked; when either is not a positive integer, logoOk
    // becomes false and, as the warning says, the logo keeps its base size.
    ui->Pnl_ugyfellogo->setFixedHeight(startup::logoPanelHeight(kLogoPanelHeight, s.bdenev, s.bdeutvonal, &logoOk));
    if (!logoOk)
        platform::dialogs().warning(
            QStringLiteral("A logó mérete (szélesség: \"%1\", magasság: \"%2\") nem pozitív egész szám, ezért a logó "
                           "az alapméretével jelenik meg. A Beállítás ablak \"Logó beállitások\" lapján javítható.")
                .arg(s.bdenev, s.bdeutvonal));
    // The internet switch starts each run switched on; BitBtninternet_bekiClick flips it only for
    // the current run.
    s.internet_kikapcsolva = false;
}

void Tfomenu::selectPrinter(int index, const QString& prefix)
{
    // An index outside the list (-1, or 3 with two printers) still gets stored, but the label
    // shows the "no printer" text. Example: printers [A, B], index 1, prefix of seven spaces gives
    // "       1 B".
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    const QString name =
        index >= 0 && index < printers.size() ? printers.at(index) : QStringLiteral("(nincs telepített nyomtató)");
    ui->p_nyomtato->setText(prefix + QString::number(index) + QLatin1Char(' ') + name);
    settings().nyomtato_index = index;
}

// Every activation that event() lets through checks for reports still waiting to be sent.
void Tfomenu::FormActivate() { van_dolga_az_utemezonek(); }

void Tfomenu::afterFirstPaint(std::function<void()> work)
{
    afterPaint_.push_back(std::move(work));
    // Before the first paint, work only waits in the list for event() to schedule it. Afterwards,
    // only the call that makes the list one long queues a run; later calls join that run. Two
    // calls after the paint give one run with both pieces.
    if (painted_ && afterPaint_.size() == 1)
        QMetaObject::invokeMethod(this, &Tfomenu::runAfterPaint, Qt::QueuedConnection);
}

void Tfomenu::runAfterPaint()
{
    // The list is taken out and emptied before anything runs, so work that calls afterFirstPaint
    // starts a new list and a new queued run instead of being lost or run twice.
    const auto work = std::move(afterPaint_);
    afterPaint_.clear();
    for (const auto& f : work)
        runCommand(f); // queued work, not a command; one that fails leaves the rest to run
}

bool Tfomenu::event(QEvent* e)
{
    // painted_ is set once; later paints do nothing here.
    if (e->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        // Queued: the paint of the whole window goes first.
        if (!afterPaint_.empty())
            QMetaObject::invokeMethod(this, &Tfomenu::runAfterPaint, Qt::QueuedConnection);
    }
    if (e->type() == QEvent::WindowDeactivate && warningShown_) {
        // Our own warning box takes the focus; its closing must not bring the warning back.
        skipActivation_ = true;
    } else if (e->type() == QEvent::WindowActivate) {
        // Returning from an invoice window the warning has just been shown by the resume;
        // the activation that follows it would show it a second time.
        const bool justWarned = resumeWarned_.isValid() && resumeWarned_.elapsed() < 2000;
        resumeWarned_.invalidate();
        // A closing window may still be activated late (without a window manager, after its
        // close): a box shown then would outlive it and keep the program running unseen.
        if (skipActivation_)
            skipActivation_ = false;
        else if (!justWarned && !closing_)
            FormActivate();
    }
    // Every event still reaches the base class, including the ones handled above.
    return QMainWindow::event(e);
}

bool Tfomenu::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == ui->Image12
            || (watched == ui->Panel_eloter && !ui->Panel_eloter->childAt(static_cast<QMouseEvent*>(e)->position().toPoint()))) {
            Image12DblClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void Tfomenu::FormClose()
{
    // closing_ keeps a second close from committing and backing up again, and event() uses it to
    // stop activations while closing.
    if (closing_)
        return;
    closing_ = true;
    post_plus();
    // mentes_fut marks the exit backup as running, and is cleared once startExitBackup returns.
    settings().mentes_fut = true;
    startExitBackup();
    settings().mentes_fut = false;
}

void Tfomenu::closeEvent(QCloseEvent* e)
{
    FormClose();
    e->accept();
}

void Tfomenu::startExitBackup() { backup_commands::exitBackup(this); }

void Tfomenu::post_plus()
{
    auto& database = db::Database::instance();
    if (!database.isOpen())
        return;
    try {
        // Each commit ends one level of nesting, so a depth of 3 takes three commits; a failing
        // commit stops the loop and shows the error with its prefix.
        while (database.transactionDepth() > 0)
            database.commit();
    } catch (const db::DbError& e) {
        platform::showError(e, QStringLiteral("Az adatok véglegesítése nem sikerült: %1"));
    }
}

void Tfomenu::utemezo_stop()
{
    // Pausing sets the semaphore and clears automatic mode; utemezo_start sets both back the other
    // way.
    settings().nav_szemafor = true;
    settings().automata_mod = false;
}

void Tfomenu::utemezo_start()
{
    settings().nav_szemafor = false;
    settings().automata_mod = true;
    // When the resume showed the warning, the timer marks it, so event() does not show it again on
    // the activation that follows.
    if (van_dolga_az_utemezonek())
        resumeWarned_.start();
}

bool Tfomenu::van_dolga_az_utemezonek()
{
    // Also returns false while the warning is already on screen, so an activation caused by the
    // box itself cannot open a second one.
    if (warningShown_)
        return false;
    NavSend::PendingReports pending;
    try {
        pending = NavSend::pendingReports(*tonline_szamlak);
        tonline_szamlak->close();
    } catch (const db::DbError& e) {
        platform::showError(e);
        return false;
    }
    // No pending reports (zero or less) means no warning.
    if (pending.count <= 0)
        return false;
    // warningShown_ stays true for as long as the modal box is open, which event() reads to skip
    // the reactivation after it closes.
    warningShown_ = true;
    platform::dialogs().message(NavSend::pendingWarning(pending));
    warningShown_ = false;
    return true;
}

bool Tfomenu::internetnet_check() { return startup::internetnet_check(); }

QPixmap Tfomenu::nav_eredmenyPicture() const { return ui->nav_eredmeny->pixmap(); }

void Tfomenu::nav_cim_ell()
{
    db::Dataset* customers = adat ? adat->tugyfelek : nullptr;
    // Runs only when the data module exists and its customer table is open with at least one row.
    if (customers && customers->isOpen() && !customers->isEmpty())
        platform::show(ReportingRules::nav_cim_ell(*customers));
}

bool Tfomenu::nav_kornyezet_eles() const { return startup::nav_kornyezet_eles(); }
