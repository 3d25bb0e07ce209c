/*
 * Parses the XML report layout into Layout, Band and ReportObject values, and gives objects the
 * helpers a program uses before printing. Reader holds the display name for messages. read parses
 * the document, hands each <page> and <band> child to page and band in document order, then checks
 * cross-band rules; band turns each child into an object, and object splits text through segments
 * and reference. Every error throws LayoutError through fail, naming the file and the source line.
 * readLayoutFile checks that the file exists and opens before handing its bytes to readLayout.
 */
#include "core/report/Layout.h"
#include "core/platform/WorkDir.h"
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <optional>

namespace report {

namespace {

QString quoted(const QString& name) { return QStringLiteral("\"%1\"").arg(name); }

// Always throws, so callers such as flag can end without a return after it.
[[noreturn]] void fail(const QString& file, const QString& what, int line)
{
    throw LayoutError(QStringLiteral("A nyomtatási sablon hibás: %1 – %2 (%3. sor).").arg(quoted(file), what).arg(line));
}

class Reader {
public:
    explicit Reader(QString file) : file_(std::move(file)) {}

    double number(const QDomElement& e, const QString& attr, std::optional<double> def = {}) const
    {
        if (!e.hasAttribute(attr)) {
            if (def)
                return *def;
            fail(file_, QStringLiteral("hiányzik a(z) %1 érték a(z) <%2> elemből").arg(attr, e.tagName()), e.lineNumber());
        }
        bool ok = false;
        const double v = e.attribute(attr).trimmed().toDouble(&ok);
        if (!ok || v < 0 || v > 10000)
            fail(file_, QStringLiteral("hibás szám: %1=\"%2\"").arg(attr, e.attribute(attr)), e.lineNumber());
        return v;
    }

    // Compared after trimming and lowering case, so "TRUE" and " 1 " are accepted. A missing
    // attribute gives def, and any other word fails.
    bool flag(const QDomElement& e, const QString& attr, bool def) const
    {
        if (!e.hasAttribute(attr))
            return def;
        const QString v = e.attribute(attr).trimmed().toLower();
        if (v == u"1" || v == u"true" || v == u"yes")
            return true;
        if (v == u"0" || v == u"false" || v == u"no")
            return false;
        fail(file_, QStringLiteral("hibás érték: %1=\"%2\"").arg(attr, e.attribute(attr)), e.lineNumber());
    }

    // Splits a text into literal and reference segments in order: "Total: [SUM(AMOUNT)] Ft" gives
    // a literal "Total: ", a Sum of AMOUNT and a literal " Ft". A lone ']' stays literal text.
    QVector<Segment> segments(const QString& text, int line) const
    {
        QVector<Segment> out;
        QString literal;
        // Empty literals are never stored, so two adjacent references produce no empty segment
        // between them.
        auto flush = [&] {
            if (!literal.isEmpty())
                out.push_back({Segment::Kind::Literal, literal, {}, {}});
            literal.clear();
        };
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != u'[') {
                literal += c;
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == u'[') { // "[[" is a bracket
                literal += u'[';
                ++i;
                continue;
            }
            // A reference ends at the first ']', so its text cannot contain one.
            const int close = text.indexOf(u']', i + 1);
            if (close < 0)
                fail(file_, QStringLiteral("lezáratlan mezőhivatkozás: %1").arg(text.mid(i)), line);
            flush();
            out.push_back(reference(text.mid(i + 1, close - i - 1).trimmed(), line));
            // The loop's increment then moves past the ']'.
            i = close;
        }
        flush();
        return out;
    }

    // Variable names match whole and case-insensitively, so [#page] is a page number, while
    // [#PAGEX] falls through to the name check and fails.
    Segment reference(const QString& ref, int line) const
    {
        using K = Segment::Kind;
        static const QList<QPair<QString, K>> variables = {{QStringLiteral("#PAGE"), K::Page},
                                                           {QStringLiteral("#PAGES"), K::Pages},
                                                           {QStringLiteral("#LINE"), K::Line},
                                                           {QStringLiteral("#DATE"), K::Date},
                                                           {QStringLiteral("#TIME"), K::Time}};
        for (const auto& [name, kind] : variables)
            if (ref.compare(name, Qt::CaseInsensitive) == 0)
                return {kind, {}, {}, {}};
        Segment s{K::Field, {}, {}, {}};
        QString inner = ref;
        const QString upper = ref.toUpper();
        if ((upper.startsWith(QLatin1String("SUM(")) || upper.startsWith(QLatin1String("COUNT("))) && ref.endsWith(u')')) {
            s.kind = upper.startsWith(u'S') ? K::Sum : K::Count;
            // The inner text lies between the first '(' and the final ')', trimmed: "sum(
            // rows.AMOUNT )" gives "rows.AMOUNT".
            inner = ref.mid(ref.indexOf(u'(') + 1).chopped(1).trimmed();
            if (s.kind == K::Count) { // COUNT(source) or COUNT()
                // The whole inner text becomes the source, without the name check below; COUNT()
                // leaves it empty.
                s.source = inner;
                return s;
            }
        }
        // The first dot splits source from field; "a.b.c" leaves the field "b.c", which then fails
        // the name check.
        const int dot = inner.indexOf(u'.');
        if (dot >= 0) {
            s.source = inner.left(dot).trimmed();
            s.field = inner.mid(dot + 1).trimmed();
        } else {
            s.field = inner;
        }
        static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!name.match(s.field).hasMatch() || (!s.source.isEmpty() && !name.match(s.source).hasMatch()))
            fail(file_, QStringLiteral("hibás mezőhivatkozás: [%1]").arg(ref), line);
        return s;
    }

    // Only the four known tags are accepted. width (default 0.2) is read for every kind. A line
    // needs x1, y1, x2 and y2, while the other kinds need x, y, w and h, none with a default.
    ReportObject object(const QDomElement& e, const Layout& layout) const
    {
        const QString tag = e.tagName();
        if (tag != u"line" && tag != u"frame" && tag != u"picture" && tag != u"text")
            fail(file_, QStringLiteral("ismeretlen elem: <%1>").arg(tag), e.lineNumber());
        ReportObject o;
        o.name = e.attribute(QStringLiteral("name"));
        o.line = e.lineNumber();
        o.visible = flag(e, QStringLiteral("visible"), true);
        o.penWidth = number(e, QStringLiteral("width"), 0.2);
        if (tag == u"line") {
            o.type = ReportObject::Type::Line;
            // The first point becomes the rect's top-left and the second its bottom-right, even
            // when the second lies left of or above the first.
            o.rect = QRectF(QPointF(number(e, QStringLiteral("x1")), number(e, QStringLiteral("y1"))),
                            QPointF(number(e, QStringLiteral("x2")), number(e, QStringLiteral("y2"))));
            return o;
        }
        o.rect = QRectF(number(e, QStringLiteral("x")),
                        number(e, QStringLiteral("y")),
                        number(e, QStringLiteral("w")),
                        number(e, QStringLiteral("h")));
        if (tag == u"frame") {
            o.type = ReportObject::Type::Frame;
        } else if (tag == u"picture") {
            o.type = ReportObject::Type::Picture;
            o.file = e.attribute(QStringLiteral("file"));
            o.keepAspect = flag(e, QStringLiteral("keepAspect"), true);
            if (!o.file.isEmpty())
                o.loadPicture(o.file); // a missing picture prints as an empty place
        } else {
            o.type = ReportObject::Type::Text;
            o.segments = segments(e.text(), e.lineNumber());
            o.mask = e.attribute(QStringLiteral("mask"));
            // The default is the layout font as read so far, so a <page> placed after this band
            // does not change its texts.
            o.fontFamily = e.attribute(QStringLiteral("font"), layout.fontFamily);
            // The size passes the general range check first, then must be at least 1 point.
            o.fontSize = number(e, QStringLiteral("size"), 9.0);
            if (o.fontSize < 1)
                fail(file_, QStringLiteral("hibás betűméret: %1").arg(o.fontSize), e.lineNumber());
            o.bold = flag(e, QStringLiteral("bold"), false);
            o.italic = flag(e, QStringLiteral("italic"), false);
            o.wrap = flag(e, QStringLiteral("wrap"), false);
            o.shrink = flag(e, QStringLiteral("shrink"), false);
            o.alignment = alignment(e);
            o.frameSides = sides(e);
            // Without the attribute, fill stays an invalid colour, meaning no fill; a value QColor
            // cannot parse fails.
            if (e.hasAttribute(QStringLiteral("fill"))) {
                o.fill = QColor(e.attribute(QStringLiteral("fill")));
                if (!o.fill.isValid())
                    fail(file_, QStringLiteral("hibás szín: %1").arg(e.attribute(QStringLiteral("fill"))), e.lineNumber());
            }
        }
        return o;
    }

    // The words are case-sensitive. Without these attributes a text is left-aligned and vertically
    // centred.
    int alignment(const QDomElement& e) const
    {
        int a = 0;
        const QString h = e.attribute(QStringLiteral("align"), QStringLiteral("left"));
        if (h == u"left")
            a |= Qt::AlignLeft;
        else if (h == u"center")
            a |= Qt::AlignHCenter;
        else if (h == u"right")
            a |= Qt::AlignRight;
        else
            fail(file_, QStringLiteral("hibás igazítás: %1").arg(h), e.lineNumber());
        const QString v = e.attribute(QStringLiteral("valign"), QStringLiteral("center"));
        if (v == u"top")
            a |= Qt::AlignTop;
        else if (v == u"center")
            a |= Qt::AlignVCenter;
        else if (v == u"bottom")
            a |= Qt::AlignBottom;
        else
            fail(file_, QStringLiteral("hibás igazítás: %1").arg(v), e.lineNumber());
        return a;
    }

    // "all" sets all four bits (15). Otherwise the comma-separated sides are OR-ed, with empty
    // parts skipped and repeats harmless; for example "left, top" gives 1|2 = 3. An unknown part
    // fails, quoting the whole attribute.
    int sides(const QDomElement& e) const
    {
        const QString f = e.attribute(QStringLiteral("frame")).trimmed();
        if (f.isEmpty() || f == u"none")
            return 0;
        if (f == u"all")
            return ReportObject::AllSides;
        int s = 0;
        for (const QString& part : f.split(u',', Qt::SkipEmptyParts)) {
            const QString p = part.trimmed();
            if (p == u"left")
                s |= ReportObject::Left;
            else if (p == u"top")
                s |= ReportObject::Top;
            else if (p == u"right")
                s |= ReportObject::Right;
            else if (p == u"bottom")
                s |= ReportObject::Bottom;
            else
                fail(file_, QStringLiteral("hibás keret: %1").arg(f), e.lineNumber());
        }
        return s;
    }

    Layout read(const QByteArray& xml)
    {
        QDomDocument doc;
        QString error;
        int line = 0;
        int column = 0;
        // A parse error is reported with the parser's line and column instead of an element's
        // line.
        if (!doc.setContent(xml, &error, &line, &column))
            throw LayoutError(QStringLiteral("A nyomtatási sablon hibás: %1 – nem olvasható XML (%2. sor, %3. oszlop).")
                                  .arg(quoted(file_))
                                  .arg(line)
                                  .arg(column));
        const QDomElement root = doc.documentElement();
        if (root.tagName() != u"report")
            fail(file_, QStringLiteral("a gyökérelem nem <report>"), root.lineNumber());
        Layout layout;
        layout.fileName = file_;
        // Children are handled in document order. A second <page> overrides the first, and band
        // sees only the bands before it.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() == u"page")
                page(e, layout);
            else if (e.tagName() == u"band")
                layout.bands.push_back(band(e, layout));
            else
                fail(file_, QStringLiteral("ismeretlen elem: <%1>").arg(e.tagName()), e.lineNumber());
        }
        // A detail band follows each data row, so it needs a data band.
        if (layout.band(Band::Type::Detail) && !layout.band(Band::Type::Data))
            fail(file_, QStringLiteral("a részletező sávhoz nincs fő adatsáv"), root.lineNumber());
        // The page header, column header and footer take room on every page, so their heights join
        // the margins in the fixed part. Each band must fit alongside it, with the repeated bands
        // counted once. A4 portrait is 297 mm: with margins of 10 + 10, a 20 mm header and a 15 mm
        // footer, fixed is 55, and any other band over 242 mm fails. Hidden bands count too.
        double fixed = layout.marginTop + layout.marginBottom;
        for (Band::Type t : {Band::Type::PageHeader, Band::Type::ColumnHeader, Band::Type::PageFooter})
            if (const Band* b = layout.band(t))
                fixed += b->height;
        for (const Band& b : layout.bands)
            if (fixed
                    + (b.type == Band::Type::PageHeader || b.type == Band::Type::ColumnHeader || b.type == Band::Type::PageFooter
                           ? 0
                           : b.height)
                > layout.pageSizeMm().height())
                fail(file_, QStringLiteral("a(z) %1 sáv nem fér el az oldalon").arg(b.name), root.lineNumber());
        return layout;
    }

    // The size word is upper-cased, so "a4" is accepted, but orientation is case-sensitive.
    // Margins default to 10 mm and pass the 0–10000 check.
    void page(const QDomElement& e, Layout& layout) const
    {
        const QString size = e.attribute(QStringLiteral("size"), QStringLiteral("A4")).toUpper();
        static const QHash<QString, QPageSize::PageSizeId> sizes = {{QStringLiteral("A4"), QPageSize::A4},
                                                                    {QStringLiteral("A5"), QPageSize::A5},
                                                                    {QStringLiteral("A3"), QPageSize::A3},
                                                                    {QStringLiteral("LETTER"), QPageSize::Letter}};
        if (!sizes.contains(size))
            fail(file_, QStringLiteral("ismeretlen lapméret: %1").arg(size), e.lineNumber());
        layout.pageSize = QPageSize(sizes.value(size));
        const QString o = e.attribute(QStringLiteral("orientation"), QStringLiteral("portrait"));
        if (o == u"portrait")
            layout.orientation = QPageLayout::Portrait;
        else if (o == u"landscape")
            layout.orientation = QPageLayout::Landscape;
        else
            fail(file_, QStringLiteral("ismeretlen lapirány: %1").arg(o), e.lineNumber());
        layout.marginLeft = number(e, QStringLiteral("left"), 10.0);
        layout.marginTop = number(e, QStringLiteral("top"), 10.0);
        layout.marginRight = number(e, QStringLiteral("right"), 10.0);
        layout.marginBottom = number(e, QStringLiteral("bottom"), 10.0);
        layout.fontFamily = e.attribute(QStringLiteral("font"), layout.fontFamily);
    }

    // Type words are case-sensitive, and the band name defaults to its type word. Each type may
    // appear once, checked against the bands read has already pushed; read adds this band only
    // after it returns.
    Band band(const QDomElement& e, const Layout& layout) const
    {
        static const QHash<QString, Band::Type> types = {{QStringLiteral("title"), Band::Type::Title},
                                                         {QStringLiteral("pageHeader"), Band::Type::PageHeader},
                                                         {QStringLiteral("columnHeader"), Band::Type::ColumnHeader},
                                                         {QStringLiteral("data"), Band::Type::Data},
                                                         {QStringLiteral("detail"), Band::Type::Detail},
                                                         {QStringLiteral("summary"), Band::Type::Summary},
                                                         {QStringLiteral("pageFooter"), Band::Type::PageFooter}};
        const QString type = e.attribute(QStringLiteral("type"));
        if (!types.contains(type))
            fail(file_, QStringLiteral("ismeretlen sávtípus: %1").arg(type), e.lineNumber());
        Band b;
        b.type = types.value(type);
        b.name = e.attribute(QStringLiteral("name"), type);
        if (layout.band(b.type))
            fail(file_, QStringLiteral("a(z) %1 sáv kétszer szerepel").arg(type), e.lineNumber());
        b.height = number(e, QStringLiteral("height"));
        b.visible = flag(e, QStringLiteral("visible"), true);
        b.source = e.attribute(QStringLiteral("source"));
        // Data and detail bands walk rows, so they must name a source.
        if ((b.type == Band::Type::Data || b.type == Band::Type::Detail) && b.source.isEmpty())
            fail(file_, QStringLiteral("az adatsávnak nincs adatforrása"), e.lineNumber());
        // Every child element becomes an object; an unknown tag fails in object.
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            b.objects.push_back(object(c, layout));
        return b;
    }

private:
    QString file_;
};

} // namespace

// Rebuilds a bracketed text: literals have '[' doubled again and fields come back as [field] or
// [source.field]. Page, date, sum and the other values print as "[...]", so the result is no exact
// copy of the template text.
QString ReportObject::text() const
{
    QString out;
    for (const Segment& s : segments) {
        switch (s.kind) {
        case Segment::Kind::Literal:
            out += QString(s.text).replace(u'[', QLatin1String("[["));
            break;
        case Segment::Kind::Field:
            out += u'[' + (s.source.isEmpty() ? s.field : s.source + u'.' + s.field) + u']';
            break;
        default:
            out += QStringLiteral("[...]");
        }
    }
    return out;
}

// Drops every field and value; an empty string leaves no segments at all.
void ReportObject::setText(const QString& literal)
{
    segments.clear();
    if (!literal.isEmpty())
        segments.push_back({Segment::Kind::Literal, literal, {}, {}});
}

// Negative sizes clamp to zero; the top-left corner stays.
void ReportObject::setSize(double widthMm, double heightMm) { rect.setSize(QSizeF(qMax(0.0, widthMm), qMax(0.0, heightMm))); }

// The path is resolved through platform::workPath. The name is stored even when reading fails;
// then image is a null QImage and the result is false.
bool ReportObject::loadPicture(const QString& fileName)
{
    file = fileName;
    QImageReader reader(platform::workPath(fileName));
    image = reader.read();
    return !image.isNull();
}

// Width and height swap in landscape: A4's 210 x 297 becomes 297 x 210.
QSizeF Layout::pageSizeMm() const
{
    const QSizeF s = pageSize.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

// Returns the first band of that type, or null. The pointer points into bands, so it is valid only
// until the vector grows.
const Band* Layout::band(Band::Type type) const
{
    for (const Band& b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

Layout readLayout(const QByteArray& xml, const QString& displayName) { return Reader(displayName).read(xml); }

// Messages give only the file name, not its directory. Existence is checked first, so a missing
// file and an unreadable one get different messages.
Layout readLayoutFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.exists())
        throw LayoutError(QStringLiteral("A nyomtatási sablon nem található: %1.").arg(quoted(name)));
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(QStringLiteral("A nyomtatási sablon nem olvasható: %1.").arg(quoted(name)));
    return readLayout(f.readAll(), name);
}

} // namespace report
