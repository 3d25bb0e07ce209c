/*
 * Turns a loaded layout and named row sources into a PreparedReport. load() or loadXml() replaces
 * the layout, and setSource() registers sources under case-folded names. prepare() first runs
 * check(), which throws LayoutError on the first unknown source or field. It then copies the
 * layout into the result and hands it to Filler. Filler's constructor resolves every band index,
 * sum slot and field reference once; run() then places title, column header, each data row
 * followed by its detail rows, the summary and the last footer, and finally writes the page count
 * into the texts that wait for it.
 */
#include "core/report/Report.h"
#include "core/base/Rounding.h"
#include "core/platform/Clock.h"
#include "core/report/NumberMask.h"
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <map>

namespace report {

namespace {

// Stands for the page count until the last page is known.
const QChar kPagesMark(0xE000);

// Source names are keyed by their case-folded form, so setSource(), check() and Filler all find a
// source whatever the case in the layout.
QString fold(const QString& s) { return s.toCaseFolded(); }

} // namespace

// Only the layout is replaced; sources set earlier stay registered.
void Report::load(const QString& path) { layout_ = readLayoutFile(path); }

void Report::loadXml(const QByteArray& xml, const QString& displayName) { layout_ = readLayout(xml, displayName); }

// Returns the first object, band by band, whose non-empty name matches case-insensitively; null
// when none does.
ReportObject* Report::findObject(const QString& name)
{
    for (Band& b : layout_.bands)
        for (ReportObject& o : b.objects)
            if (!o.name.isEmpty() && o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

// The report keeps only the pointer. A null source unregisters the name, and a second source under
// the same folded name replaces the first.
void Report::setSource(const QString& name, RowSource* source)
{
    if (source)
        sources_.insert(fold(name), source);
    else
        sources_.remove(fold(name));
}

namespace {

// The walk over the rows: places bands on pages and resolves their texts. Everything a
// row needs (sources, field positions, masks, running sums) is looked up once here, so
// the rows themselves cost only their values.
class Filler {
    // What the report counts and adds up for one row source.
    struct SourceState {
        // Run() resets a detail source's count to zero for each master row, while count keeps
        // growing.
        int lines = 0; // [#LINE]: rows so far (a detail's restart with each master row)
        int count = 0; // [COUNT()]: rows so far
        struct Sum {
            QString field;
            int index = -1; // the field's position in the source, -1: by name
            double total = 0;
            // Total is refreshed from this after every row, so the double that Ref::sum points at
            // stays exact to the fillér.
            Decimal exact = {}; // amounts add up to the fillér however large, as doubles do not
        };
        std::vector<Sum> sums;
    };
    struct Ref {
        RowSource* source = nullptr;
        int index = -1;                     // the field's position in the source, -1: by name
        const double* sum = nullptr;        // [SUM(...)]
        const SourceState* state = nullptr; // [#LINE], [COUNT(...)]
    };
    struct Object {
        std::vector<Ref> refs; // one per segment
        ValueFormat format;
        // Lets resolve() skip building pieces for the usual one-field object.
        bool singleField = false;
    };

    // A reference with no source gives a null value, which formats as an empty text.
    static QVariant value(const Ref& ref, const Segment& s)
    {
        if (!ref.source)
            return {};
        return ref.index >= 0 ? ref.source->fieldAt(ref.index) : ref.source->field(s.field);
    }

public:
    Filler(const Layout& layout, const QHash<QString, RowSource*>& sources, PreparedReport& out)
        : layout_(layout), sources_(sources), out_(out)
    {
        // The array is indexed by band type. Of several visible bands of one type, the last one in
        // the layout wins.
        bandIndex_.fill(-1);
        for (size_t i = 0; i < layout.bands.size(); ++i) {
            const Band& b = layout.bands[i];
            if (b.visible)
                bandIndex_[size_t(b.type)] = int(i);
        }
        // The sole source's key is already folded, because setSource() stored it that way.
        if (const Band* d = layout.band(Band::Type::Data))
            dataSource_ = fold(d->source);
        else if (sources.size() == 1)
            dataSource_ = sources.begin().key();
        const QSizeF page = layout.pageSizeMm();
        pageHeight_ = page.height();
        // Bands may reach this line and no further. For example, a 297 mm page with a 10 mm bottom
        // margin and a 15 mm footer gives 272.
        footerTop_ = pageHeight_ - layout.marginBottom - height(Band::Type::PageFooter);
        now_ = platform::clock().now().toLocalTime();
        // Which fields each source adds up; every sum's place is fixed before any is pointed at.
        for (const Band& b : layout.bands)
            for (const ReportObject& o : b.objects)
                for (const Segment& s : o.segments)
                    if (s.kind == Segment::Kind::Sum) {
                        const QString src = sourceOf(b, s);
                        // States_ is a std::map, so this lookup may create a state. Its node never
                        // moves afterwards.
                        auto& list = states_[src].sums;
                        bool known = false;
                        for (const SourceState::Sum& f : list)
                            known = known || f.field.compare(s.field, Qt::CaseInsensitive) == 0;
                        // Each source keeps one slot per field, compared case-insensitively,
                        // however many objects add that field up.
                        if (!known) {
                            const RowSource* rs = sources.value(src);
                            list.push_back({s.field, rs ? rs->fieldIndex(s.field) : -1, 0});
                        }
                    }
        // Each field reference resolved once: its source and, where the source can, its position.
        objects_.resize(layout.bands.size());
        for (size_t bi = 0; bi < layout.bands.size(); ++bi) {
            const Band& b = layout.bands[bi];
            objects_[bi].resize(b.objects.size());
            for (size_t oi = 0; oi < b.objects.size(); ++oi) {
                const ReportObject& o = b.objects[oi];
                Object& resolved = objects_[bi][oi];
                resolved.format = ValueFormat(o.mask);
                resolved.singleField = o.segments.size() == 1 && o.segments.front().kind == Segment::Kind::Field;
                for (const Segment& s : o.segments) {
                    Ref ref;
                    switch (s.kind) {
                    case Segment::Kind::Field:
                        ref.source = sources.value(sourceOf(b, s));
                        ref.index = ref.source ? ref.source->fieldIndex(s.field) : -1;
                        break;
                    case Segment::Kind::Sum:
                        for (const SourceState::Sum& f : states_[sourceOf(b, s)].sums)
                            if (f.field.compare(s.field, Qt::CaseInsensitive) == 0)
                                ref.sum = &f.total;
                        break;
                    case Segment::Kind::Line:
                        // In a detail band, [#LINE] counts the detail's rows; everywhere else it
                        // counts the data source's rows.
                        ref.state = &states_[b.type == Band::Type::Detail ? fold(b.source) : dataSource_];
                        break;
                    case Segment::Kind::Count:
                        ref.state = &states_[s.source.isEmpty() ? dataSource_ : fold(s.source)];
                        break;
                    default:
                        break;
                    }
                    resolved.refs.push_back(ref);
                }
            }
        }
    }

    // An explicit source wins. Otherwise data and detail bands read their own source, and every
    // other band reads the data source.
    QString sourceOf(const Band& band, const Segment& s) const
    {
        if (!s.source.isEmpty())
            return fold(s.source);
        if (band.type == Band::Type::Data || band.type == Band::Type::Detail)
            return fold(band.source);
        return dataSource_;
    }

    void run()
    {
        // Every source is rewound before the title and headers are placed, so their fields read
        // the first row.
        for (RowSource* s : sources_)
            s->first();
        newPage(false);
        place(Band::Type::Title);
        place(Band::Type::ColumnHeader);
        if (const int di = bandIndex_[size_t(Band::Type::Data)]; di >= 0) {
            const Band& data = layout_.bands[size_t(di)];
            const QString dataKey = fold(data.source);
            RowSource* src = sources_.value(dataKey);
            SourceState& dataState = states_[dataKey];
            const int detailIndex = bandIndex_[size_t(Band::Type::Detail)];
            const Band* detail = detailIndex < 0 ? nullptr : &layout_.bands[size_t(detailIndex)];
            RowSource* d = detail ? sources_.value(fold(detail->source)) : nullptr;
            SourceState* detailState = detail ? &states_[fold(detail->source)] : nullptr;
            // The row is counted and added to the sums before its band is placed, so the band's
            // own [#LINE] and [SUM] include it.
            for (src->first(); !src->eof(); src->next()) {
                ++dataState.lines;
                fit(data.height, true);
                accumulate(dataState, *src);
                place(Band::Type::Data);
                if (!detail)
                    continue;
                // Only the line number restarts for each master row; the detail's COUNT and sums
                // run on across all master rows.
                detailState->lines = 0;
                for (d->first(); !d->eof(); d->next()) {
                    ++detailState->lines;
                    fit(detail->height, true);
                    accumulate(*detailState, *d);
                    place(Band::Type::Detail);
                }
            }
        }
        // A summary that spills onto a new page gets no column header there.
        fit(height(Band::Type::Summary), false);
        place(Band::Type::Summary);
        finishPage();
        // The number of pages is known only once the last page is finished, so each waiting item
        // has its mark replaced now.
        const QString count = QString::number(out_.pages.size());
        for (const auto& [page, item] : pageCountItems_)
            out_.pages[size_t(page)].items[size_t(item)].text.replace(kPagesMark, count);
    }

private:
    double height(Band::Type t) const
    {
        const int i = bandIndex_[size_t(t)];
        return i < 0 ? 0 : layout_.bands[size_t(i)].height;
    }

    // A zero-height band never breaks the page. For example, y 265 plus h 8 exceeds 272, so a new
    // page starts first.
    void fit(double h, bool withColumnHeader)
    {
        if (h > 0 && y_ + h > footerTop_ + 1e-6)
            newPage(withColumnHeader);
    }

    void newPage(bool withColumnHeader)
    {
        // The previous page's item count sizes the new page's vector. The first page has no
        // previous page, so it gets no footer.
        const size_t last = out_.pages.empty() ? 0 : out_.pages.back().items.size();
        if (!out_.pages.empty())
            finishPage();
        out_.pages.emplace_back();
        out_.pages.back().items.reserve(last + 16); // pages of a list are alike
        y_ = layout_.marginTop;
        place(Band::Type::PageHeader);
        if (withColumnHeader)
            place(Band::Type::ColumnHeader);
    }

    void finishPage()
    {
        // The footer always sits at footerTop_, however much of the page is filled.
        y_ = footerTop_;
        place(Band::Type::PageFooter);
    }

    static void accumulate(SourceState& state, const RowSource& row)
    {
        ++state.count;
        for (SourceState::Sum& f : state.sums) {
            f.exact += Decimal::of((f.index >= 0 ? row.fieldAt(f.index) : row.field(f.field)).toDouble());
            f.total = f.exact.toDouble();
        }
    }

    void place(Band::Type t)
    {
        const int bi = bandIndex_[size_t(t)];
        if (bi < 0)
            return;
        const Band& band = layout_.bands[size_t(bi)];
        // Every object of the band shares this origin. The band's height is added even when all of
        // its objects are hidden.
        const QPointF origin(layout_.marginLeft, y_);
        auto& items = out_.pages.back().items;
        for (size_t oi = 0; oi < band.objects.size(); ++oi) {
            const ReportObject& o = band.objects[oi];
            if (!o.visible)
                continue;
            PreparedReport::Item& item = items.emplace_back(PreparedReport::Item{bi, int(oi), origin, {}});
            if (o.type == ReportObject::Type::Text && resolve(o, objects_[size_t(bi)][oi], item))
                pageCountItems_.emplace_back(int(out_.pages.size()) - 1, int(items.size()) - 1);
        }
        y_ += band.height;
    }

    static bool isNumber(const QVariant& v)
    {
        // Only numeric variant types count, so a number held as text is not a figure here.
        switch (v.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return !v.isNull();
        default:
            return false;
        }
    }

    // A value's text: an amount is written straight into the report's text store, other
    // texts are mostly the values' own. `figure` tells whether the text is a number's.
    QString text(const ValueFormat& format, const QVariant& v, bool& figure) const
    {
        // The room asked for is the mask's maximum, but text() takes only the characters written,
        // and the rest is left for the next text. When writeNumber() gives -1, the text comes from
        // number() instead.
        if (double d = 0; format.asNumber(v, d)) {
            figure = true;
            const qsizetype size = format.writeNumber(d, out_.texts.room(format.maxNumberSize()));
            return size < 0 ? format.number(d) : out_.texts.text(size);
        }
        figure = isNumber(v);
        return format.value(v);
    }

    // The object's text into the item, with the place of its figure; true when it holds the
    // page count still to come.
    bool resolve(const ReportObject& o, const Object& resolved, PreparedReport::Item& item) const
    {
        QString& out = item.text;
        bool figure = false;
        // One field alone, the usual case, needs no concatenation.
        if (resolved.singleField) {
            // With a single field, the figure spans the whole text.
            out = text(resolved.format, value(resolved.refs.front(), o.segments.front()), figure);
            if (figure && !out.isEmpty()) {
                item.figureFrom = 0;
                item.figureTo = qint32(out.size());
            }
            return false;
        }
        // The pieces first, then the text in one allocation.
        QVarLengthArray<QString, 8> pieces;
        bool pages = false;
        qsizetype at = 0; // where the next piece starts
        // At is still the start of the last piece appended. For example, "1 200,00", " / " and
        // "300,00" from two sums give figureFrom 0 and figureTo 17.
        const auto figurePiece = [&] {
            const QString& piece = pieces.back();
            if (piece.isEmpty())
                return;
            // Two figures in one text: the text between them is held as one.
            if (item.figureFrom < 0)
                item.figureFrom = qint32(at);
            item.figureTo = qint32(at + piece.size());
        };
        // At moves past each piece in the loop's step, after the switch has appended it.
        for (size_t si = 0; si < size_t(o.segments.size()); ++si, at += pieces.back().size()) {
            const Segment& s = o.segments[int(si)];
            const Ref& ref = resolved.refs[si];
            switch (s.kind) {
            case Segment::Kind::Literal:
                pieces.append(s.text);
                break;
            case Segment::Kind::Field:
                pieces.append(text(resolved.format, value(ref, s), figure));
                if (figure)
                    figurePiece();
                break;
            case Segment::Kind::Page:
                // The page being filled is the last one, so the page count so far is its number.
                pieces.append(QString::number(out_.pages.size()));
                break;
            case Segment::Kind::Pages:
                // This is a private-use character; run() replaces it with the final page count.
                pieces.append(QString(kPagesMark));
                pages = true;
                break;
            case Segment::Kind::Line:
                pieces.append(QString::number(ref.state->lines));
                break;
            case Segment::Kind::Date:
                pieces.append(now_.toString(QStringLiteral("yyyy.MM.dd")));
                break;
            case Segment::Kind::Time:
                pieces.append(now_.toString(QStringLiteral("HH:mm")));
                break;
            case Segment::Kind::Sum:
                // A sum with no slot prints as 0 through the object's mask.
                pieces.append(resolved.format.value(ref.sum ? *ref.sum : 0.0));
                figurePiece();
                break;
            case Segment::Kind::Count:
                pieces.append(resolved.format.value(ref.state->count));
                figurePiece();
                break;
            }
        }
        const qsizetype size = at;
        // An empty result leaves the item text empty, and no room is taken from the store.
        if (size == 0)
            return pages;
        // All pieces are copied into one stretch of the store, which may start a new block when
        // the current one is too small.
        char16_t* room = out_.texts.room(size);
        for (const QString& piece : pieces)
            room = std::copy_n(reinterpret_cast<const char16_t*>(piece.constData()), piece.size(), room);
        out = out_.texts.text(size);
        return pages;
    }

    const Layout& layout_;
    const QHash<QString, RowSource*>& sources_;
    PreparedReport& out_;
    // Seven entries, one for each band type.
    std::array<int, 7> bandIndex_; // band type -> band index (visible bands only), -1: none
    QString dataSource_;
    double pageHeight_ = 0;
    double footerTop_ = 0;
    double y_ = 0;
    QDateTime now_;
    std::map<QString, SourceState> states_;           // folded source name -> state; its elements stay put
    std::vector<std::vector<Object>> objects_;        // band -> object
    // These are positions as page index and item index, not pointers.
    std::vector<std::pair<int, int>> pageCountItems_; // page, item: texts waiting for the page count
};

} // namespace

// Invisible bands are checked too. COUNT is checked only for its source, and the data source name
// is folded only when it is looked up.
void Report::check() const
{
    const auto quoted = [&] { return QStringLiteral("\"%1\"").arg(layout_.fileName); };
    QString dataSource;
    if (const Band* d = layout_.band(Band::Type::Data))
        dataSource = d->source;
    else if (sources_.size() == 1)
        dataSource = sources_.begin().key();
    for (const Band& b : layout_.bands) {
        if ((b.type == Band::Type::Data || b.type == Band::Type::Detail) && !sources_.contains(fold(b.source)))
            throw LayoutError(
                QStringLiteral("A nyomtatási sablon ismeretlen adatforrásra hivatkozik: %1 – %2.").arg(quoted(), b.source));
        for (const ReportObject& o : b.objects)
            for (const Segment& s : o.segments) {
                if (s.kind != Segment::Kind::Field && s.kind != Segment::Kind::Sum && s.kind != Segment::Kind::Count)
                    continue;
                QString src = s.source;
                if (src.isEmpty())
                    src = (b.type == Band::Type::Data || b.type == Band::Type::Detail) ? b.source : dataSource;
                const RowSource* rs = sources_.value(fold(src));
                const QString ref = s.source.isEmpty() ? s.field : s.source + u'.' + s.field;
                if (!rs)
                    throw LayoutError(
                        QStringLiteral("A nyomtatási sablon ismeretlen adatforrásra hivatkozik: %1 – [%2] (%3. sor).")
                            .arg(quoted(), s.kind == Segment::Kind::Count ? src : ref)
                            .arg(o.line));
                if (s.kind != Segment::Kind::Count && !rs->hasField(s.field))
                    throw LayoutError(QStringLiteral("A nyomtatási sablon ismeretlen mezőre hivatkozik: %1 – [%2] (%3. sor).")
                                          .arg(quoted(), ref)
                                          .arg(o.line));
            }
    }
}

// The layout copy lives in the result, so the Filler's layout reference and the texts it writes
// live as long as the returned report.
std::shared_ptr<const PreparedReport> Report::prepare() const
{
    check();
    auto out = std::make_shared<PreparedReport>();
    out->layout = layout_;
    Filler(out->layout, sources_, *out).run();
    return out;
}

} // namespace report
