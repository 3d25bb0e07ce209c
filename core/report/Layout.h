#pragma once
#include "core/base/AppError.h"
#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVector>
#include <vector>

// Layout files are XML of our own:
//
//   <report>
//     <page size="A4|A5|A3|Letter" orientation="portrait|landscape"
//           left="10" top="10" right="10" bottom="10" font="DejaVu Sans"/>
//     <band type="title|pageHeader|columnHeader|data|detail|summary|pageFooter"
//           height="mm" source="rows (data, detail)" visible="1">
//       <text name="Memo1" x="" y="" w="" h="" size="9" bold="0" italic="0"
//             align="left|center|right" valign="top|center|bottom" wrap="0" shrink="0"
//             frame="none|all|left,top,right,bottom" width="0.2" fill="#e6e6e6"
//             mask="### ### ##0.00 Ft">Literal [FIELD] [source.FIELD] [#PAGE]/[#PAGES]</text>
//       <line x1="" y1="" x2="" y2="" width="0.2"/>
//       <frame x="" y="" w="" h="" width="0.2"/>
//       <picture name="Picture1" x="" y="" w="" h="" file="logo.jpg" keepAspect="1"/>
//     </band>
//   </report>
//
// Sizes are millimetres, positions relative to the band. In a text, [FIELD] reads the
// band's own row source (other bands: the data band's), [source.FIELD] a named one;
// [#PAGE], [#PAGES], [#LINE] (row number), [#DATE], [#TIME]; [SUM(FIELD)] and
// [SUM(source.FIELD)] add up the rows printed so far, [COUNT()] / [COUNT(source)] count
// them; "[[" is a literal bracket. The page header and footer repeat on every page, the
// column header on every page with rows; the title comes once, the summary at the end.
// A detail band follows each row of the data band, its source read again for each.
// shrink="1": a text too long for its box is printed in a smaller font (down to 5 points),
// wrapped at its words where wrap="1", and where a word still runs over, anywhere.
// A figure (a field's number, a sum, a count) prints whole with its sign on one line,
// whatever the attributes: smaller (down to 5 points) where its box is too narrow, and "###"
// in its place where even that does not fit. A text in the same box (a quantity's unit) gives
// way first: it shrinks, or goes onto lines below the figure, and prints whole; the figure
// then keeps at least two thirds of the object's size.

namespace report {

// A layout that cannot be used: the message is the Hungarian text shown to the user,
// naming the layout file.
class LayoutError : public AppError {
public:
    using AppError::AppError;
};

// A piece of an object's text: literal text, a field of a row source, or a value
// the report supplies (page number, page count, line number, date, sums).
struct Segment {
    enum class Kind { Literal, Field, Page, Pages, Line, Date, Time, Sum, Count };
    Kind kind = Kind::Literal;
    QString text;   // literal text
    QString source; // row source name; empty = the band's (or the data band's) source
    QString field;
};

// One printed object of a band. Positions and sizes are in millimetres from the band's
// top-left corner.
class ReportObject {
public:
    enum class Type { Text, Line, Frame, Picture };
    enum Sides { Left = 1, Top = 2, Right = 4, Bottom = 8, AllSides = 15 };

    Type type = Type::Text;
    QString name;
    int line = 0; // line in the layout file, for messages
    QRectF rect;  // text, frame, picture; a line goes from topLeft to bottomRight
    bool visible = true;

    // text
    QVector<Segment> segments;
    QString mask;
    QString fontFamily;
    double fontSize = 9; // points
    bool bold = false;
    bool italic = false;
    int alignment = 0; // Qt::Alignment flags
    bool wrap = false;
    bool shrink = false; // smaller font until the text fits its box
    int frameSides = 0;
    QColor fill; // invalid = none

    // line, frame and text frame
    double penWidth = 0.2; // millimetres

    // picture
    QString file; // relative to the working directory
    QImage image;
    bool keepAspect = true;

    // Operations for the program before printing.
    QString text() const;                 // the literal text, fields in brackets
    void setText(const QString& literal); // replaces the template's text, no fields
    void setVisible(bool on) { visible = on; }
    void setSize(double widthMm, double heightMm);
    bool loadPicture(const QString& fileName); // relative to the working directory
    void setPicture(const QImage& picture) { image = picture; }
};

struct Band {
    enum class Type { Title, PageHeader, ColumnHeader, Data, Detail, Summary, PageFooter };
    Type type = Type::Data;
    QString name;
    QString source; // Data and Detail: the row source walked
    double height = 0;
    bool visible = true;
    std::vector<ReportObject> objects;
};

// A whole layout, as read from a layout file.
struct Layout {
    QString fileName; // as shown in messages
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    std::vector<Band> bands;

    QSizeF pageSizeMm() const;
    const Band* band(Band::Type type) const;
};

// Reads a layout from its XML text; throws LayoutError naming displayName.
Layout readLayout(const QByteArray& xml, const QString& displayName);
// Reads a layout file (a file name or a resource path); throws LayoutError.
Layout readLayoutFile(const QString& path);

} // namespace report
