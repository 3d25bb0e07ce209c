/*
 * A maintenance dialog opens any table the database lists, by name, in two grids that share one
 * model. A table with an id column opens as a Dataset behind BrowserModel, whose setData posts
 * each changed cell at once. A table without one is read once into ReadOnlyTableModel behind a
 * sort and filter proxy. At most one of model_ and readOnly_ is set, and closeTable() clears both
 * before the next table opens. showRecord, sortByCurrentColumn and quickFilter each test readOnly_
 * first, then work through the dataset, taking the column from DBGrid2's current cell.
 */
#include "core/ui/TFdatabase_desktop.h"
#include "ui_TFdatabase_desktop.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/models/DatasetModel.h"
#include "core/maintenance/TableBrowser.h"
#include "core/platform/Dialogs.h"
#include "core/platform/ShowErrors.h"
#include "core/ui/Commands.h"
#include "core/ui/GridRows.h"
#include <QCompleter>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSqlQuery>

namespace {

// The browser's grids edit the cells in place; every change is posted at once.
class BrowserModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = db::DatasetModel::flags(index);
        if (index.isValid() && isEditable(index.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // The editor starts from the stored field value rather than the displayed, possibly
        // formatted, text.
        if (role == Qt::EditRole && index.isValid()) {
            const db::Record* r = dataset()->recordAt(index.row());
            return r ? r->value(gridColumns().at(index.column()).field) : QVariant();
        }
        return db::DatasetModel::data(index, role);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid() || !isEditable(index.column()))
            return false;
        const QString field = gridColumns().at(index.column()).field;
        bool done = false;
        // The grid's editor stores through the model, not a command: a refused value is shown
        // here and the cell keeps what is stored.
        runCommand([&] {
            db::Dataset* d = dataset();
            // The dataset moves to the edited row first, because value, edit, setValue and post
            // all act on the current row.
            d->moveTo(index.row());
            // A value whose text equals the stored text is not posted, so an editor left unchanged
            // writes nothing and setData returns false.
            if (d->value(field).toString() == value.toString())
                return;
            d->edit();
            try {
                d->setValue(field, value);
                d->post();
            } catch (...) {
                // A refused setValue or post cancels the edit, so the dataset leaves edit mode
                // with the stored row; the error is rethrown to runCommand.
                d->cancel();
                throw;
            }
            done = true;
        });
        if (done)
            emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
        return done;
    }

private:
    bool isEditable(int column) const
    {
        const QString field = gridColumns().at(column).field;
        // The id column and secret columns never open an editor.
        return field.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0
            && !maintenance::isSecretColumn(dataset()->tableName(), field);
    }
};

// A table without an id column (the declarant tables of the PTGSZLAH form): the grids
// cannot name its rows for an edit, so its rows are read once and shown read-only.
class ReadOnlyTableModel : public QAbstractTableModel {
public:
    ReadOnlyTableModel(const QString& table, QObject* parent) : QAbstractTableModel(parent), table_(table)
    {
        const db::Columns& c = db::Database::instance().columns(table);
        for (int i = 0; i < c.count(); ++i)
            fields_ << c.at(i).name;
        // The name comes from the database's own catalogue (resolveTable).
        QSqlQuery q = db::Database::instance().exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        while (db::nextRow(q)) {
            // Values are taken by position, in the order of fields_.
            QVector<QVariant> r(fields_.size());
            for (int i = 0; i < fields_.size(); ++i)
                r[i] = q.value(i);
            rows_.append(std::move(r));
        }
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(fields_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const QVariant v = rows_.at(index.row()).at(index.column());
        // A secret column shows the mask, or nothing when empty, in both display and edit roles.
        if (maintenance::isSecretColumn(table_, fields_.at(index.column())))
            return v.toString().isEmpty() ? QString() : maintenance::maskedText();
        return v.toString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < fields_.size())
            return fields_.at(section);
        return QAbstractTableModel::headerData(section, o, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Without Qt::ItemIsEditable, the grids' edit triggers open no editor on this model.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    const QStringList& fields() const { return fields_; }
    QString table() const { return table_; }

private:
    QString table_;
    QStringList fields_;
    QVector<QVector<QVariant>> rows_;
};

} // namespace

TFdatabase_desktop::TFdatabase_desktop(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFdatabase_desktop>())
{
    ui->setupUi(this);
    QFont f = font();
    // The dialog's font size comes from the settings.
    f.setPointSize(settings().betumeret);
    setFont(f);
    // The completer offers the browsable table names, matched case-insensitively.
    auto* completer = new QCompleter(maintenance::browsableTables(), ui->edtablanev);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    ui->edtablanev->setCompleter(completer);
    for (QTableView* v : {ui->DBGrid1, ui->DBGrid2}) {
        // Rows get a fixed height of one text line plus 6 px.
        v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Any key typed on a cell starts an edit where the model allows one; read-only tables
        // offer no editable cells.
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    }
    connectCommand(ui->BitBtn1, &QPushButton::clicked, this, &TFdatabase_desktop::BitBtn1Click);
    connectCommand(ui->edtablanev, &QLineEdit::returnPressed, this, &TFdatabase_desktop::BitBtn1Click);
    connectCommand(ui->BitBtn_bezaras, &QPushButton::clicked, this, &TFdatabase_desktop::BitBtn_bezarasClick);
    connectCommand(ui->BitBtn7, &QPushButton::clicked, this, &TFdatabase_desktop::BitBtn7Click);
    connectCommand(ui->edszuro, &QLineEdit::textChanged, this, [this](const QString& t) { quickFilter(t); });
    // The edit page's keys: find and filter go to the quick filter, column chooser, sort.
    auto key = [this](const char* seq, auto fn) {
        auto* s = new QShortcut(QKeySequence(QString::fromLatin1(seq)), ui->TabSheet2);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connectCommand(s, &QShortcut::activated, this, fn);
    };
    key("Ctrl+F", [this] {
        ui->edszuro->setFocus();
        ui->edszuro->selectAll();
    });
    key("Ctrl+T", [this] {
        ui->edszuro->setFocus();
        ui->edszuro->selectAll();
    });
    key("Ctrl+W", [this] { chooseColumns(); });
    key("Ctrl+S", [this] { sortByCurrentColumn(); });
}

TFdatabase_desktop::~TFdatabase_desktop() = default;

void TFdatabase_desktop::closeTable()
{
    // The grids drop the model before it is deleted, so no view is left holding a freed model.
    ui->DBGrid1->setModel(nullptr);
    ui->DBGrid2->setModel(nullptr);
    delete model_;
    model_ = nullptr;
    delete readOnly_;
    readOnly_ = nullptr;
    // An unposted edit is cancelled before the dataset is freed.
    if (table_ && table_->isEditing())
        table_->cancel();
    table_.reset();
    ui->Valuekod->clear();
    ui->Valuenev->clear();
}

void TFdatabase_desktop::BitBtn1Click()
{
    closeTable();
    // Only a table the database lists is opened; what was typed never reaches the SQL text.
    const QString table = maintenance::resolveTable(ui->edtablanev->text());
    if (table.isEmpty()) {
        platform::dialogs().error(maintenance::noSuchTableText(ui->edtablanev->text()));
        return;
    }
    if (db::Database::instance().columns(table).indexOf(QStringLiteral("id")) < 0) {
        openReadOnly(table);
        return;
    }
    auto ds = std::make_unique<db::Dataset>(table);
    try {
        ds->open();
    } catch (const std::exception& e) {
        platform::showError(e, maintenance::cannotOpenText(table, QStringLiteral("%1")));
        return;
    }
    QList<db::GridColumn> cols;
    const db::Columns& c = db::Database::instance().columns(table);
    for (int i = 0; i < c.count(); ++i) {
        db::GridColumn g;
        g.field = c.at(i).name;
        g.title = c.at(i).name;
        // A secret column's grid cell shows the mask instead of the value.
        if (maintenance::isSecretColumn(table, g.field))
            g.format = [](const QVariant& v) { return v.toString().isEmpty() ? QString() : maintenance::maskedText(); };
        cols << g;
    }
    // table_ takes ownership only after a successful open.
    table_ = std::move(ds);
    model_ = new BrowserModel(table_.get(), cols, this);
    showReadErrors(model_);
    ui->DBGrid1->setModel(model_);
    ui->DBGrid2->setModel(model_);
    // Column names are the only headings: each column at least as wide as its name.
    for (QTableView* v : {ui->DBGrid1, ui->DBGrid2}) {
        for (int i = 0; i < cols.size(); ++i)
            v->setColumnWidth(i, qMax(80, v->fontMetrics().horizontalAdvance(cols.at(i).title) + 24));
    }
    // Both the grid's current row and the dataset's current row refresh the kod and nev labels.
    connectCommand(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showRecord(); });
    connectCommand(table_.get(), &db::Dataset::currentChanged, this, [this] { showRecord(); });
    // Clearing the edit fires textChanged, so the new table starts with no text filter.
    ui->edszuro->clear();
    showRecord();
}

void TFdatabase_desktop::openReadOnly(const QString& table)
{
    std::unique_ptr<ReadOnlyTableModel> read;
    try {
        // The model reads all rows in its constructor, so a failure raised while reading is caught
        // here, before readOnly_ is set.
        read = std::make_unique<ReadOnlyTableModel>(table, nullptr);
    } catch (const std::exception& e) {
        platform::showError(e, maintenance::cannotOpenText(table, QStringLiteral("%1")));
        return;
    }
    readOnly_ = new QSortFilterProxyModel(this);
    ReadOnlyTableModel* rows = read.release();
    // The rows model is parented to the proxy, so deleting readOnly_ in closeTable() frees both.
    rows->setParent(readOnly_);
    readOnly_->setSourceModel(rows);
    readOnly_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    for (QTableView* v : {ui->DBGrid1, ui->DBGrid2}) {
        v->setModel(readOnly_);
        for (int i = 0; i < rows->fields().size(); ++i)
            v->setColumnWidth(i, qMax(80, v->fontMetrics().horizontalAdvance(rows->fields().at(i)) + 24));
    }
    connectCommand(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showRecord(); });
    ui->edszuro->clear();
    showRecord();
}

void TFdatabase_desktop::showRecord()
{
    if (readOnly_) {
        // cur indexes the proxy, so the lookup goes through readOnly_, which maps sorted and
        // filtered rows back to the source.
        const auto* rows = static_cast<const ReadOnlyTableModel*>(readOnly_->sourceModel());
        const QModelIndex cur = ui->DBGrid2->currentIndex();
        const auto text = [&](const char* f) {
            const int c = rows->fields().indexOf(QLatin1String(f), 0);
            return cur.isValid() && c >= 0 ? readOnly_->index(cur.row(), c).data().toString() : QString();
        };
        ui->Valuekod->setText(text("kod"));
        ui->Valuenev->setText(text("nev"));
        return;
    }
    if (!table_ || !model_)
        return;
    const QModelIndex cur = ui->DBGrid2->currentIndex();
    // A missing record, or a table without a kod or nev column, leaves that label empty.
    const db::Record* r = cur.isValid() ? table_->recordAt(cur.row()) : nullptr;
    const auto text = [&](const char* f) {
        return r && table_->columns().indexOf(QLatin1String(f)) >= 0 ? r->text(QLatin1String(f)) : QString();
    };
    ui->Valuekod->setText(text("kod"));
    ui->Valuenev->setText(text("nev"));
}

void TFdatabase_desktop::chooseColumns()
{
    const QAbstractItemModel* shown = ui->DBGrid2->model();
    if (!shown)
        return;
    QMenu menu(this);
    for (int i = 0; i < shown->columnCount(); ++i) {
        QAction* a = menu.addAction(shown->headerData(i, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!ui->DBGrid2->isColumnHidden(i));
        // Columns are hidden and shown in DBGrid2 only.
        connectCommand(a, &QAction::toggled, this, [this, i](bool on) { ui->DBGrid2->setColumnHidden(i, !on); });
    }
    menu.exec(ui->DBGrid2->mapToGlobal(QPoint(0, 0)));
}

void TFdatabase_desktop::sortByCurrentColumn()
{
    const QModelIndex cur = ui->DBGrid2->currentIndex();
    if (readOnly_ && cur.isValid()) {
        // Sorting the column that is already ascending turns it descending; any other case sorts
        // ascending.
        const bool again = readOnly_->sortColumn() == cur.column() && readOnly_->sortOrder() == Qt::AscendingOrder;
        readOnly_->sort(cur.column(), again ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    if (!table_ || !model_)
        return;
    if (!cur.isValid())
        return;
    const QString field = model_->gridColumns().at(cur.column()).field;
    const QStringList order = table_->order();
    // A single-field order toggles with a "-" prefix: ["nev"] becomes ["-nev"], while ["-nev"] or
    // any other order becomes ["nev"].
    table_->setOrder(order == QStringList{field} ? QStringList{QLatin1Char('-') + field} : QStringList{field});
}

void TFdatabase_desktop::quickFilter(const QString& text)
{
    if (readOnly_) {
        const QModelIndex cur = ui->DBGrid2->currentIndex();
        const int column = cur.isValid() ? cur.column() : 0;
        const auto* rows = static_cast<const ReadOnlyTableModel*>(readOnly_->sourceModel());
        // A secret column is never filtered, so the filter cannot reveal what its masked values
        // hold.
        if (maintenance::isSecretColumn(rows->table(), rows->fields().value(column)))
            return;
        readOnly_->setFilterKeyColumn(column);
        // Fixed-string filtering matches the text anywhere in the key column, case-insensitively.
        readOnly_->setFilterFixedString(text);
        return;
    }
    if (!table_ || !model_)
        return;
    if (text.isEmpty()) {
        // An empty text removes the filter rather than matching every row.
        table_->clearTextFilter();
        return;
    }
    const QModelIndex cur = ui->DBGrid2->currentIndex();
    const int column = cur.isValid() ? cur.column() : 0;
    const QString field = model_->gridColumns().at(column).field;
    if (maintenance::isSecretColumn(table_->tableName(), field))
        return;
    // Both the typed key and each value pass through Dataset::fold before the substring test.
    const QString key = db::Dataset::fold(text);
    table_->setTextFilter(field, [key](const QString& t) { return db::Dataset::fold(t).contains(key); });
}

// Only the table is closed; the dialog stays open.
void TFdatabase_desktop::BitBtn_bezarasClick() { closeTable(); }

void TFdatabase_desktop::BitBtn7Click() { accept(); }
