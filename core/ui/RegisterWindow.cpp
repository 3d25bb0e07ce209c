#include "core/ui/RegisterWindow.h"
#include "core/ui/GridRows.h"
#include "core/ui/PlainCellDelegate.h"
#include "core/platform/ShowErrors.h"
#include "core/settings/Settings.h"
#include "core/db/DbError.h"
#include "core/platform/Dialogs.h"
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

RegisterWindow::RegisterWindow(const RegisterDescription& desc, db::Dataset* dataset, QWidget* parent)
    : QDialog(parent), search_(desc, dataset)
{
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
}

db::GridColumn RegisterWindow::column(const QString& field, const QString& title, int width, Qt::Alignment alignment)
{
    db::GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    c.alignment = alignment;
    return c;
}

void RegisterWindow::editRowIn(QDialog& dialog, const RowEditMode& mode)
{
    // A row the database refuses comes back in its dialog with everything typed, until it is
    // stored or the dialog is left with its cancel button.
    for (;;) {
        dialog.exec();
        if (mode == RowEditMode::Cancelled) {
            dataset()->cancel();
            return;
        }
        try {
            dataset()->post();
            return;
        } catch (const db::DbError& e) {
            platform::showError(e);
        }
    }
}

void RegisterWindow::setUpRegister(const Controls& c, QList<db::GridColumn> columns)
{
    c_ = c;
    grid_ = c.grid;
    model_ = new db::DatasetModel(dataset(), std::move(columns), this);
    showReadErrors(model_);
    useUniformRows(grid_, grid_->fontMetrics().height() + 6);
    PlainCellDelegate::installOn(grid_);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    keepHeadingsOnRowMoves(grid_);
    grid_->horizontalHeader()->setStretchLastSection(true);
    sizeColumns(grid_);
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);

    connectCommand(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        if (!syncing_ && cur.isValid() && cur.row() != dataset()->pos())
            moveToRow(cur.row());
    });
    // During "Új" no row is highlighted; a click on the current row leaves the new row too.
    connectCommand(grid_, &QAbstractItemView::pressed, this, [this](const QModelIndex& i) {
        if (i.isValid() && dataset()->state() == db::Dataset::State::Insert)
            moveToRow(i.row());
    });
    connect(dataset(), &db::Dataset::currentChanged, this, &RegisterWindow::showCurrent);
    connect(dataset(), &db::Dataset::reset, this, &RegisterWindow::showCurrent);

    if (c.betuk) {
        c.betuk->installEventFilter(this);
        connectCommand(c.betuk, &QLineEdit::textEdited, this, [this](const QString& t) { search_.setBetuk(t); });
    }
    if (c.exit)
        connectCommand(c.exit, &QAbstractButton::clicked, this, &RegisterWindow::Kilepes);
    if (c.cancel)
        connectCommand(c.cancel, &QAbstractButton::clicked, this, &RegisterWindow::Megse);
    if (c.sorszam && c.vevonev) {
        connectCommand(c.sorszam, &QRadioButton::clicked, this, [this] { search_.setRendezettseg(1); }); // sorszamClick
        connectCommand(c.vevonev, &QRadioButton::clicked, this, [this] { search_.setRendezettseg(2); }); // vevonevClick
    }
    if (c.mszuro)
        c.mszuro->installEventFilter(this);
    for (auto* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void RegisterWindow::addRowEditors(const QList<QWidget*>& editors)
{
    rowEditors_ += editors;
    if (rowEditors_.size() == editors.size()) {
        connect(dataset(), &db::Dataset::stateChanged, this, &RegisterWindow::enableRowEditors);
        connect(dataset(), &db::Dataset::reset, this, &RegisterWindow::enableRowEditors);
    }
    enableRowEditors();
}

void RegisterWindow::enableRowEditors()
{
    const bool row = dataset()->isEditing() || !dataset()->isEmpty();
    for (QWidget* w : std::as_const(rowEditors_))
        w->setEnabled(row);
}

void RegisterWindow::addStandardPopup(std::function<void()> add, std::function<void()> modify, std::function<void()> remove,
                                      std::function<void()> print)
{
    struct Item {
        QString text;
        QKeySequence key;
        std::function<void()> f;
    };
    const Item items[] = {
        {QStringLiteral("Új tétel "), QKeySequence(Qt::Key_Insert), std::move(add)},
        {QStringLiteral("Javítás"), QKeySequence(Qt::ALT | Qt::Key_M), std::move(modify)},
        {QStringLiteral("Törlés"), QKeySequence(Qt::Key_Delete), std::move(remove)},
        {QStringLiteral("Listázás nyomtatóra"), QKeySequence(Qt::ALT | Qt::Key_P), std::move(print)},
        {QStringLiteral("Kilépés érvényes adattal"), QKeySequence(Qt::Key_Return), [this] { Kilepes(); }},
        {QStringLiteral("Kilépés érvénytelen adattal"), QKeySequence(Qt::Key_Escape), [this] { Megse(); }},
    };
    for (const Item& it : items) {
        auto* a = new QAction(it.text, grid_);
        a->setShortcut(it.key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connectCommand(a, &QAction::triggered, this, it.f);
        grid_->addAction(a);
    }
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void RegisterWindow::syncBetuk()
{
    if (c_.betuk && c_.betuk->text() != search_.betuk())
        c_.betuk->setText(search_.betuk());
}

void RegisterWindow::showCurrent()
{
    if (!grid_ || syncing_)
        return;
    if (dataset()->state() == db::Dataset::State::Insert) {
        // The new row is not among the rows yet: no row is highlighted, a click on any
        // row leaves the new one.
        grid_->selectionModel()->clearSelection();
        return;
    }
    const int row = dataset()->pos();
    if (row < 0 || row >= model_->rowCount())
        return;
    syncing_ = true;
    const int col = qMax(0, grid_->currentIndex().column());
    const QModelIndex idx = model_->index(row, col);
    grid_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(idx);
    // The rows now in sight read in one go, before the row's own fields ask for it and its
    // neighbours on both sides. A grid not on screen reads nothing ahead.
    if (grid_->isVisible()) {
        const int top = grid_->rowAt(0), bottom = grid_->rowAt(grid_->viewport()->height() - 1);
        const int first = top < 0 ? row : top;
        // Reading ahead follows the cursor, whatever moved it; what fails here is shown once.
        runCommand([&] { dataset()->prefetch(first, bottom < 0 ? first + rowsInSight() : bottom); });
    }
    syncing_ = false;
}

int RegisterWindow::rowsInSight() const
{
    return grid_->viewport()->height() / qMax(1, grid_->verticalHeader()->defaultSectionSize()) + 1;
}

void RegisterWindow::moveToRow(int row)
{
    // A refused post keeps the edited row. The post may re-read the rows under the click,
    // so the grid shows the dataset's row once the click has been handled, also when the move
    // was refused.
    runCommand([&] { dataset()->moveTo(row); });
    QTimer::singleShot(0, this, &RegisterWindow::showCurrent);
}

void RegisterWindow::browse() { exec(); }

bool RegisterWindow::pick(const QString& key)
{
    if (!key.isNull())
        search_.setBetuk(key);
    // An empty register has no row to choose.
    return exec() == QDialog::Accepted && !dataset()->isEmpty();
}

void RegisterWindow::setPickerButtons(const QString& exitCaption, bool cancelVisible)
{
    if (c_.exit)
        c_.exit->setText(exitCaption);
    if (c_.cancel)
        c_.cancel->setVisible(cancelVisible);
}

bool RegisterWindow::leaving()
{
    // A row left in edit mode is kept when something was typed into it; an "Új" row left
    // empty is dropped rather than stored as an empty record.
    try {
        dataset()->postPending();
        return true;
    } catch (const db::DbError& e) {
        // A row the database refuses (a full disk, a read-only file, a rule of the table) would
        // keep the user in the window for good: the user decides whether to leave without it
        // or stay and correct it.
        if (!platform::dialogs().question(platform::errorText(e)
                                          + QStringLiteral("\r\rA beírt adatok nem menthetők. Kilép mentés nélkül?")))
            return false;
        dataset()->cancel();
        return true;
    } catch (...) {
        platform::showCurrentError();
        return false;
    }
}

void RegisterWindow::Kilepes()
{
    if (leaving())
        accept();
}

void RegisterWindow::Megse() { reject(); }

void RegisterWindow::reject()
{
    if (!leaving())
        return; // what was typed stays on screen with the reason it was refused
    search_.cancel();
    syncBetuk();
    QDialog::reject();
}

void RegisterWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Shown, not a command: the grid takes the focus even when the rows cannot be read.
    runCommand([this] {
        search_.activate();
        syncBetuk();
        activated();
        showCurrent();
    });
    if (grid_)
        grid_->setFocus();
}

void RegisterWindow::betukEnter()
{
    switch (search_.desc().betukEnter) {
    case RegisterDescription::BetukEnter::SearchText:
        grid_->setFocus();
        // A key the event filter takes; the letters show what was searched for even when it failed.
        runCommand([this] { search_.search(); });
        syncBetuk();
        break;
    case RegisterDescription::BetukEnter::LocateCodeExactCase:
        runCommand([this] { search_.locateCodeExactCase(); }); // a key the event filter takes
        break;
    case RegisterDescription::BetukEnter::Nothing:
        break;
    }
}

void RegisterWindow::applyWordFilter()
{
    // The grid takes the focus also when the filter could not be applied.
    runCommand(
        [this] { search_.setWordFilter(c_.mszuro->text(), c_.msturomezonev ? c_.msturomezonev->currentText() : QString()); });
    grid_->setFocus();
}

bool RegisterWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (grid_ && watched == grid_->viewport() && e->type() == QEvent::Resize)
        dataset()->setRowsShown(rowsInSight() + 1);
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == grid_) {
        if (enter) {
            Kilepes(); // the highlighted row is the result
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            Megse(); // the cursor stays where it is
            return true;
        }
        const QString t = k->text();
        if (t.size() == 1 && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            runCommand([&] { search_.typed(t.at(0)); }); // a key the event filter takes
            syncBetuk();
            return true;
        }
    } else if (watched == c_.betuk && enter) {
        betukEnter();
        return true;
    } else if (watched == c_.mszuro && enter) {
        applyWordFilter();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}
