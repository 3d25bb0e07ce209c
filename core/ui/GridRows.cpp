/*
 * Sizes and wires QTableView grids. It gives fixed, hidden row headings and works out column
 * widths from character counts and bold heading widths. One column can be made to take the free
 * width through an event-filter object owned by the grid. It also sets a minimum width that keeps
 * every column visible, and repaints headings on row moves. Read failures of a dataset model end
 * in the error box.
 */
#include "core/ui/GridRows.h"
#include "core/models/DatasetModel.h"
#include "core/platform/ShowErrors.h"
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableView>
#include <algorithm>

void useUniformRows(QTableView* grid, int height)
{
    QHeaderView* rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(height);
    // Every row gets `height` pixels and the user cannot resize them.
    rows->hide();
}

int headingWidth(const QTableView* grid, int column)
{
    const QHeaderView* h = grid->horizontalHeader();
    // Without a model there is no heading text, so the width is 0.
    if (!grid->model())
        return 0;
    QFont bold = h->font();
    bold.setBold(true);
    const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    // The wider of the header's own hint and the title measured in bold, plus both margins and 6
    // spare pixels.
    return qMax(h->sectionSizeHint(column), QFontMetrics(bold).horizontalAdvance(title) + 2 * margin + 6);
}

namespace {

// Gives one column the room the others leave free, each time the grid changes its size.
class StretchColumn : public QObject {
public:
    // Parented to the grid, so it is deleted with it; the viewport is filtered because that is
    // where the free width is measured.
    StretchColumn(QTableView* grid, int column, int minWidth)
        : QObject(grid), grid_(grid), viewport_(grid->viewport()), column_(column), minWidth_(minWidth)
    {
        viewport_->installEventFilter(this);
        // A resize of any other column re-fits this one; its own resize is ignored, so
        // setColumnWidth in apply() does not recurse.
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int i) {
            if (i != column_)
                apply();
        });
        apply();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize && o == viewport_)
            apply();
        // Never consumes the event, so the viewport still gets its resize.
        return false;
    }

private:
    void apply()
    {
        const QHeaderView* h = grid_->horizontalHeader();
        int others = 0;
        for (int i = 0; i < h->count(); ++i)
            if (i != column_ && !h->isSectionHidden(i))
                others += h->sectionSize(i);
        // For example, a viewport of 600, other visible columns of 450 and a minWidth of 120 give
        // 150. With the others at 520 the column stays at 120 and the grid scrolls.
        grid_->setColumnWidth(column_, qMax(minWidth_, grid_->viewport()->width() - others));
    }

    QTableView* grid_;
    QObject* viewport_;
    int column_;
    int minWidth_;
};

} // namespace

void sizeColumns(QTableView* grid, const QList<int>& chars, int stretch)
{
    if (!grid->model())
        return;
    // A character of text, or a digit: figures are wider than the average letter.
    const int cw = grid->fontMetrics().averageCharWidth();
    const int digit = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int columns = grid->model()->columnCount();
    for (int i = 0; i < columns; ++i) {
        // Columns past the list get 0 and keep their width unless their heading needs more.
        const int n = i < chars.size() ? chars[i] : 0;
        if (n > 0 || i == stretch)
            grid->setColumnWidth(i, std::max({cw * (n + 2), digit * n + 12, headingWidth(grid, i)}));
        else if (grid->columnWidth(i) < headingWidth(grid, i))
            grid->setColumnWidth(i, headingWidth(grid, i));
    }
    // A stretch index outside the columns, such as -1, leaves every column fixed.
    if (stretch >= 0 && stretch < columns) {
        // Set up once per grid; the filter holds the width the column had as its least.
        for (QObject* c : grid->children())
            if (auto* s = dynamic_cast<StretchColumn*>(c))
                delete s;
        // The width just set becomes the least the column may shrink to.
        new StretchColumn(grid, stretch, grid->columnWidth(stretch));
    }
}

void keepEveryColumnInSight(QTableView* grid)
{
    const QHeaderView* h = grid->horizontalHeader();
    int columns = 0;
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i))
            columns += h->sectionSize(i);
    // Row headings count only when visible; useUniformRows hides them.
    const int rowHeadings = grid->verticalHeader()->isHidden() ? 0 : grid->verticalHeader()->sizeHint().width();
    const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    // Room for a vertical scroll bar and both frame edges is kept, so overflowing rows push no
    // column out of sight.
    grid->setMinimumWidth(columns + rowHeadings + scrollBar + 2 * grid->frameWidth());
}

void sizeColumns(QTableView* grid, int stretch)
{
    // Only a DatasetModel carries per-column character widths; a grid with any other model is left
    // as it is.
    auto* m = qobject_cast<db::DatasetModel*>(grid->model());
    if (!m)
        return;
    QList<int> chars;
    for (const db::GridColumn& c : m->gridColumns())
        chars << c.width;
    sizeColumns(grid, chars, stretch);
}

namespace {
bool wholeRows(const QItemSelection& s, int columns)
{
    // An empty selection does not count as whole rows, so clearing the selection still repaints
    // the heading.
    return !s.isEmpty() && std::all_of(s.cbegin(), s.cend(), [columns](const QItemSelectionRange& r) {
        return r.left() == 0 && r.right() == columns - 1;
    });
}
} // namespace

void keepHeadingsOnRowMoves(QTableView* grid)
{
    QItemSelectionModel* sm = grid->selectionModel();
    QHeaderView* h = grid->horizontalHeader();
    if (!sm || !h)
        return;
    // The heading highlights a column that meets the selection; with whole rows selected that
    // is every column, before and after a move.
    QObject::disconnect(
        sm, SIGNAL(selectionChanged(QItemSelection, QItemSelection)), h, SLOT(selectionChanged(QItemSelection, QItemSelection)));
    QObject::connect(sm,
                     &QItemSelectionModel::selectionChanged,
                     h,
                     [grid, h](const QItemSelection& selected, const QItemSelection& deselected) {
                         const int columns = grid->model() ? grid->model()->columnCount() : 0;
                         // Moving a whole-row selection from one row to another keeps every column
                         // highlighted, so that case skips the repaint.
                         if (!wholeRows(selected, columns) || !wholeRows(deselected, columns))
                             h->viewport()->update();
                     });
}

void showReadErrors(const db::DatasetModel* model)
{
    // The model is also the context object, so the connection ends with it.
    QObject::connect(model, &db::DatasetModel::readFailed, model, [](const std::exception_ptr& error) {
        // Rethrowing inside showErrors restores the stored exception's type, so the usual error
        // box shows it.
        platform::showErrors([&] { std::rethrow_exception(error); });
    });
}
