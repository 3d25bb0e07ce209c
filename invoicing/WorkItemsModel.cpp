/*
 * Shows the item dialog's work rows in a grid and takes edits straight into the vector it is given
 * by pointer. setData writes text columns as typed. Numeric columns go through setNumber, which
 * parses the text, checks bounds and then checks the amounts on a copy of all rows before writing.
 * A taken edit repaints its row and emits edited. A refused one emits refused with the reason and
 * leaves the row as it was.
 */
#include "invoicing/WorkItemsModel.h"
#include "core/routines/NumberBounds.h"
#include "core/routines/NumberText.h"
#include "invoicing/InvoiceTotals.h"
#include "core/db/Record.h"
#include "core/models/FigureRole.h"

WorkItemsModel::WorkItemsModel(QVector<WorkItem>* rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}

// The table is flat: a valid parent has no children.
int WorkItemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_->size()); }
int WorkItemsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// Titles given by setTitle win over the built-in ones, but only for horizontal display text. An
// out-of-range section gives an empty value.
QVariant WorkItemsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (titles_.contains(section))
        return titles_.value(section);
    static const char* titles[] = {
        "Ssz", "Cikk kiv.", "Megnevezése", "AFA", "0 é.", ">", "TEAOR", "Eladott.me.", "M.e.", "Eladási ár", "Nettó értéke"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

// In read-only mode no cell is editable. Ssz, Cikk, Afa0, Ugrato and Ertek are never editable.
Qt::ItemFlags WorkItemsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (readOnly_)
        return f;
    switch (index.column()) {
    case Nev:
    case Afa:
    case Teaor:
    case Mennyiseg:
    case Megyseg:
    case Ar:
        return f | Qt::ItemIsEditable;
    default:
        return f;
    }
}

QVariant WorkItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_->size())
        return {};
    const WorkItem& w = (*rows_)[index.row()];
    // Alignment and the figure role are answered before the display/edit role check, so they apply
    // to the figure columns in every mode.
    if (role == Qt::TextAlignmentRole || role == db::FigureRole) {
        // The figures, set to the right.
        switch (index.column()) {
        case Ssz:
        case Afa:
        case Mennyiseg:
        case Ar:
        case Ertek:
            return role == db::FigureRole ? QVariant(true) : QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const bool edit = role == Qt::EditRole;
    switch (index.column()) {
    case Ssz:
        // This is the row index as it stands in the vector.
        return index.row();
    case Cikk:
        return w.CIKKSZAM;
    case Nev:
        return w.NEV;
    case Afa:
        // A blank line with a zero rate shows an empty cell, but the editor still gets the number.
        return w.isBlank() && w.AFA == 0 && !edit ? QVariant(QString()) : QVariant(numbertext::plain(w.AFA));
    case Afa0:
        return QString();
    case Ugrato:
        return QStringLiteral(">");
    case Teaor:
        return w.ITJ;
    case Mennyiseg:
        // The editor starts from every decimal the quantity has, so that Enter alone changes nothing.
        if (w.isBlank() && w.KESZLET == 0 && !edit)
            return QString();
        return edit ? numbertext::plain(w.KESZLET) : numbertext::quantity(w.KESZLET);
    case Megyseg:
        return w.MEGYSEG;
    case Ar:
        if (w.isBlank() && w.EGYSEGAR == 0 && !edit)
            return QString();
        return edit ? numbertext::amountForEdit(w.EGYSEGAR) : numbertext::amount(w.EGYSEGAR);
    case Ertek:
        // The value comes from szertek(). It is left empty only for a blank line whose value is
        // zero.
        return w.isBlank() && w.szertek() == 0 ? QVariant(QString()) : QVariant(numbertext::amount(w.szertek()));
    default:
        return {};
    }
}

// out is written only on success.
bool WorkItemsModel::parseNumber(const QString& text, double* out)
{
    // An empty cell is nought.
    const std::optional<QVariant> v = db::numberFromText(text);
    if (v)
        *out = v->toDouble();
    return v.has_value();
}

// This returns false for read-only mode, a non-edit role, a row past the end, or a non-editable
// column. Text columns are stored unchecked. rowChanged and edited follow only a taken value.
bool WorkItemsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (readOnly_ || role != Qt::EditRole || !index.isValid() || index.row() >= rows_->size())
        return false;
    WorkItem& w = (*rows_)[index.row()];
    const QString text = value.toString();
    switch (index.column()) {
    case Nev:
        w.NEV = text;
        break;
    case Teaor:
        w.ITJ = text;
        break;
    case Megyseg:
        w.MEGYSEG = text;
        break;
    case Afa:
    case Mennyiseg:
    case Ar:
        if (!setNumber(index, text))
            return false;
        break;
    default:
        return false;
    }
    rowChanged(index.row());
    emit edited(index.row(), index.column());
    return true;
}

// Works on a copy of the line. A rate is refused with its own message by reportableRate, while a
// quantity or price gets a bound error. Typing "abc" emits the "nem szám" refusal, and nothing
// changes.
bool WorkItemsModel::setNumber(const QModelIndex& index, const QString& text)
{
    double n = 0;
    if (!parseNumber(text, &n)) {
        emit refused(QStringLiteral("A(z) \"%1\" nem szám; a cella értéke nem változott.").arg(text));
        return false;
    }
    WorkItem line = (*rows_)[index.row()];
    QString error;
    switch (index.column()) {
    case Afa:
        if (!InvoiceTotals::reportableRate(n)) {
            emit refused(InvoiceTotals::rateRefusal(n));
            return false;
        }
        line.AFA = n;
        break;
    case Mennyiseg:
        error = numberbounds::quantityError(n);
        line.KESZLET = n;
        break;
    default:
        error = numberbounds::priceError(n);
        line.EGYSEGAR = n;
    }
    // A number the work file or the totals could not hold is refused here, not at "Kész".
    if (error.isEmpty()) {
        // All rows are copied so the totals check sees the vector as it would be after the edit.
        QVector<WorkItem> after = *rows_;
        after[index.row()] = line;
        error = amountCheck_ ? amountCheck_(after) : InvoiceTotals::boundError(after);
    }
    if (!error.isEmpty()) {
        emit refused(error + QStringLiteral("\rA beírt \"%1\" ezért nem került a cellába.").arg(text));
        return false;
    }
    (*rows_)[index.row()] = line;
    return true;
}

// The reset with nothing between makes views read the whole vector again, for when it was changed
// outside the model.
void WorkItemsModel::reload()
{
    beginResetModel();
    endResetModel();
}

void WorkItemsModel::rowChanged(int row)
{
    // A row number outside the vector emits nothing.
    if (row >= 0 && row < rows_->size())
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
