#include "invoicing/WorkItemsModel.h"
#include "core/routines/NumberText.h"
#include "invoicing/InvoiceTotals.h"
#include "core/db/Record.h"

WorkItemsModel::WorkItemsModel(QVector<WorkItem>* rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}

int WorkItemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_->size()); }
int WorkItemsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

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
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case Ssz:
        case Afa:
        case Mennyiseg:
        case Ar:
        case Ertek:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const bool edit = role == Qt::EditRole;
    switch (index.column()) {
    case Ssz:
        return index.row();
    case Cikk:
        return w.CIKKSZAM;
    case Nev:
        return w.NEV;
    case Afa:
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
        return w.isBlank() && w.szertek() == 0 ? QVariant(QString()) : QVariant(numbertext::amount(w.szertek()));
    default:
        return {};
    }
}

bool WorkItemsModel::parseNumber(const QString& text, double* out)
{
    // An empty cell is nought.
    const std::optional<QVariant> v = db::numberFromText(text);
    if (v)
        *out = v->toDouble();
    return v.has_value();
}

bool WorkItemsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (readOnly_ || role != Qt::EditRole || !index.isValid() || index.row() >= rows_->size())
        return false;
    WorkItem& w = (*rows_)[index.row()];
    const QString text = value.toString();
    double n = 0;
    const bool numeric = index.column() == Afa || index.column() == Mennyiseg || index.column() == Ar;
    if (numeric && !parseNumber(text, &n)) {
        emit refused(QStringLiteral("A(z) \"%1\" nem szám; a cella értéke nem változott.").arg(text));
        return false;
    }
    // The line goes through the item work file, whose fields hold 13 places before the point.
    if ((index.column() == Mennyiseg || index.column() == Ar) && !ItemWorkFile::holds(n)) {
        emit refused(QStringLiteral("A(z) \"%1\" túl nagy szám egy tételhez; a cella értéke nem változott.").arg(text));
        return false;
    }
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
        if (!parseNumber(text, &n))
            return false;
        if (!InvoiceTotals::reportableRate(n)) {
            emit refused(InvoiceTotals::rateRefusal(n));
            return false;
        }
        w.AFA = n;
        break;
    case Mennyiseg:
        if (!parseNumber(text, &n))
            return false;
        w.KESZLET = n;
        break;
    case Ar:
        if (!parseNumber(text, &n))
            return false;
        w.EGYSEGAR = n;
        break;
    default:
        return false;
    }
    rowChanged(index.row());
    emit edited(index.row(), index.column());
    return true;
}

void WorkItemsModel::reload()
{
    beginResetModel();
    endResetModel();
}

void WorkItemsModel::rowChanged(int row)
{
    if (row >= 0 && row < rows_->size())
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
