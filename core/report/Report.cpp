#include "core/report/Report.h"
#include "core/platform/Clock.h"
#include "core/report/NumberMask.h"

namespace report {

namespace {

// Stands for the page count until the last page is known.
const QChar kPagesMark(0xE000);

QString fold(const QString& s) { return s.toCaseFolded(); }

} // namespace

void Report::load(const QString& path) { layout_ = readLayoutFile(path); }

void Report::loadXml(const QByteArray& xml, const QString& displayName) { layout_ = readLayout(xml, displayName); }

ReportObject* Report::findObject(const QString& name)
{
    for (Band& b : layout_.bands)
        for (ReportObject& o : b.objects)
            if (!o.name.isEmpty() && o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

void Report::setSource(const QString& name, RowSource* source)
{
    if (source)
        sources_.insert(fold(name), source);
    else
        sources_.remove(fold(name));
}

namespace {

// The walk over the rows: places bands on pages and resolves their texts.
class Filler {
    struct Ref {
        QString key;            // folded source name
        RowSource* source = nullptr;
        int index = -1;         // the field's position in the source, -1: by name
        QString sumKey;
    };
    struct SumField {
        QString name;
        QString key;
        int index = -1;
    };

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
        for (size_t i = 0; i < layout.bands.size(); ++i) {
            const Band& b = layout.bands[i];
            if (b.visible)
                index_[int(b.type)] = int(i);
        }
        if (const Band* d = layout.band(Band::Type::Data))
            dataSource_ = fold(d->source);
        else if (sources.size() == 1)
            dataSource_ = sources.begin().key();
        const QSizeF page = layout.pageSizeMm();
        pageHeight_ = page.height();
        footerTop_ = pageHeight_ - layout.marginBottom - height(Band::Type::PageFooter);
        now_ = platform::clock().now();
        dataKey_ = dataSource_;
        // Each field reference resolved once: its source and, where the source can, its position.
        resolved_.resize(layout.bands.size());
        for (size_t bi = 0; bi < layout.bands.size(); ++bi) {
            const Band& b = layout.bands[bi];
            resolved_[bi].resize(b.objects.size());
            for (size_t oi = 0; oi < b.objects.size(); ++oi)
                for (const Segment& s : b.objects[oi].segments) {
                    Ref ref;
                    if (s.kind == Segment::Kind::Field || s.kind == Segment::Kind::Sum) {
                        ref.key = sourceOf(b, s);
                        ref.source = sources.value(ref.key);
                        ref.index = ref.source ? ref.source->fieldIndex(s.field) : -1;
                        ref.sumKey = ref.key + u'.' + fold(s.field);
                    }
                    resolved_[bi][oi].push_back(std::move(ref));
                }
        }
        // Which fields each source adds up.
        for (const Band& b : layout.bands)
            for (const ReportObject& o : b.objects)
                for (const Segment& s : o.segments)
                    if (s.kind == Segment::Kind::Sum) {
                        const QString src = sourceOf(b, s);
                        auto& list = sumFields_[src];
                        bool known = false;
                        for (const SumField& f : list)
                            known = known || f.name.compare(s.field, Qt::CaseInsensitive) == 0;
                        if (!known) {
                            const RowSource* rs = sources.value(src);
                            list.push_back({s.field, src + u'.' + fold(s.field), rs ? rs->fieldIndex(s.field) : -1});
                        }
                    }
    }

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
        for (RowSource* s : sources_)
            s->first();
        newPage(false);
        place(Band::Type::Title);
        place(Band::Type::ColumnHeader);
        if (const int di = index_.value(int(Band::Type::Data), -1); di >= 0) {
            const Band& data = layout_.bands[size_t(di)];
            const QString dataKey = fold(data.source);
            RowSource* src = sources_.value(dataKey);
            const int detailIndex = index_.value(int(Band::Type::Detail), -1);
            int& lines = lines_[dataKey];
            for (src->first(); !src->eof(); src->next()) {
                ++lines;
                fit(data.height, true);
                accumulate(dataKey, *src);
                place(Band::Type::Data);
                if (detailIndex < 0)
                    continue;
                const Band& detail = layout_.bands[size_t(detailIndex)];
                const QString dname = fold(detail.source);
                RowSource* d = sources_.value(dname);
                lines_[dname] = 0;
                for (d->first(); !d->eof(); d->next()) {
                    ++lines_[dname];
                    fit(detail.height, true);
                    accumulate(dname, *d);
                    place(Band::Type::Detail);
                }
            }
        }
        fit(height(Band::Type::Summary), false);
        place(Band::Type::Summary);
        finishPage();
        const QString count = QString::number(out_.pages.size());
        for (PreparedReport::Page& p : out_.pages)
            for (PreparedReport::Item& item : p.items)
                if (item.text.contains(kPagesMark))
                    item.text.replace(kPagesMark, count);
    }

private:
    double height(Band::Type t) const
    {
        const int i = index_.value(int(t), -1);
        return i < 0 ? 0 : layout_.bands[size_t(i)].height;
    }

    void fit(double h, bool withColumnHeader)
    {
        if (h > 0 && y_ + h > footerTop_ + 1e-6)
            newPage(withColumnHeader);
    }

    void newPage(bool withColumnHeader)
    {
        const size_t last = out_.pages.empty() ? 0 : out_.pages.back().items.size();
        if (!out_.pages.empty())
            finishPage();
        out_.pages.emplace_back();
        out_.pages.back().items.reserve(last + 16);   // pages of a list are alike
        y_ = layout_.marginTop;
        place(Band::Type::PageHeader);
        if (withColumnHeader)
            place(Band::Type::ColumnHeader);
    }

    void finishPage()
    {
        y_ = footerTop_;
        place(Band::Type::PageFooter);
    }

    void accumulate(const QString& source, const RowSource& row)
    {
        ++counts_[source];
        const auto it = sumFields_.constFind(source);
        if (it == sumFields_.cend())
            return;
        for (const SumField& f : *it)
            sums_[f.key] += (f.index >= 0 ? row.fieldAt(f.index) : row.field(f.name)).toDouble();
    }

    void place(Band::Type t)
    {
        const int bi = index_.value(int(t), -1);
        if (bi < 0)
            return;
        const Band& band = layout_.bands[size_t(bi)];
        const QPointF origin(layout_.marginLeft, y_);
        auto& items = out_.pages.back().items;
        for (size_t oi = 0; oi < band.objects.size(); ++oi) {
            const ReportObject& o = band.objects[oi];
            if (!o.visible)
                continue;
            PreparedReport::Item item{bi, int(oi), origin, {}};
            if (o.type == ReportObject::Type::Text)
                item.text = resolve(band, o, resolved_[size_t(bi)][oi]);
            items.push_back(std::move(item));
        }
        y_ += band.height;
    }

    QString resolve(const Band& band, const ReportObject& o, const std::vector<Ref>& refs) const
    {
        // One field alone, the usual case, needs no concatenation.
        if (o.segments.size() == 1 && o.segments.front().kind == Segment::Kind::Field)
            return formatValue(value(refs.front(), o.segments.front()), o.mask);
        QString out;
        for (size_t si = 0; si < size_t(o.segments.size()); ++si) {
            const Segment& s = o.segments[int(si)];
            switch (s.kind) {
            case Segment::Kind::Literal:
                out += s.text;
                break;
            case Segment::Kind::Field:
                out += formatValue(value(refs[si], s), o.mask);
                break;
            case Segment::Kind::Page:
                out += QString::number(out_.pages.size());
                break;
            case Segment::Kind::Pages:
                out += kPagesMark;
                break;
            case Segment::Kind::Line: {
                const QString src = band.type == Band::Type::Detail ? fold(band.source) : dataSource_;
                out += QString::number(lines_.value(src));
                break;
            }
            case Segment::Kind::Date:
                out += now_.toString(QStringLiteral("yyyy.MM.dd"));
                break;
            case Segment::Kind::Time:
                out += now_.toString(QStringLiteral("HH:mm"));
                break;
            case Segment::Kind::Sum:
                out += formatValue(sums_.value(refs[si].sumKey), o.mask);
                break;
            case Segment::Kind::Count:
                out += formatValue(counts_.value(s.source.isEmpty() ? dataSource_ : fold(s.source)), o.mask);
                break;
            }
        }
        return out;
    }

    const Layout& layout_;
    const QHash<QString, RowSource*>& sources_;
    PreparedReport& out_;
    QHash<int, int> index_;   // band type -> band index (visible bands only)
    QString dataSource_;
    double pageHeight_ = 0;
    double footerTop_ = 0;
    double y_ = 0;
    QDateTime now_;
    QString dataKey_;
    std::vector<std::vector<std::vector<Ref>>> resolved_;   // band -> object -> segment
    QHash<QString, std::vector<SumField>> sumFields_;
    QHash<QString, double> sums_;
    QHash<QString, int> counts_;
    QHash<QString, int> lines_;
};

} // namespace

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
            throw LayoutError(QStringLiteral("A nyomtatási sablon ismeretlen adatforrásra hivatkozik: %1 – %2.")
                                  .arg(quoted(), b.source));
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
                    throw LayoutError(QStringLiteral("A nyomtatási sablon ismeretlen adatforrásra hivatkozik: %1 – [%2] (%3. sor).")
                                          .arg(quoted(), s.kind == Segment::Kind::Count ? src : ref)
                                          .arg(o.line));
                if (s.kind != Segment::Kind::Count && !rs->hasField(s.field))
                    throw LayoutError(QStringLiteral("A nyomtatási sablon ismeretlen mezőre hivatkozik: %1 – [%2] (%3. sor).")
                                          .arg(quoted(), ref)
                                          .arg(o.line));
            }
    }
}

std::shared_ptr<const PreparedReport> Report::prepare() const
{
    check();
    auto out = std::make_shared<PreparedReport>();
    out->layout = layout_;
    Filler(out->layout, sources_, *out).run();
    return out;
}

} // namespace report
