#pragma once
#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVector>
#include <stdexcept>
#include <vector>

namespace report {

// A layout that cannot be used: the message is the Hungarian text shown to the user,
// naming the layout file.
class LayoutError : public std::runtime_error {
public:
    explicit LayoutError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// A piece of an object's text: literal text, a field of a row source, or a value
// the report supplies (page number, page count, line number, date, sums).
struct Segment {
    enum class Kind { Literal, Field, Page, Pages, Line, Date, Time, Sum, Count };
    Kind kind = Kind::Literal;
    QString text;     // literal text
    QString source;   // row source name; empty = the band's (or the data band's) source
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
    int line = 0;           // line in the layout file, for messages
    QRectF rect;            // text, frame, picture; a line goes from topLeft to bottomRight
    bool visible = true;

    // text
    QVector<Segment> segments;
    QString mask;
    QString fontFamily;
    double fontSize = 9;    // points
    bool bold = false;
    bool italic = false;
    int alignment = 0;      // Qt::Alignment flags
    bool wrap = false;
    int frameSides = 0;
    QColor fill;            // invalid = none

    // line, frame and text frame
    double penWidth = 0.2;  // millimetres

    // picture
    QString file;           // relative to the working directory
    QImage image;
    bool keepAspect = true;

    // Operations for the program before printing.
    QString text() const;                      // the literal text, fields in brackets
    void setText(const QString& literal);      // replaces the template's text, no fields
    void setVisible(bool on) { visible = on; }
    void setSize(double widthMm, double heightMm);
    bool loadPicture(const QString& fileName); // relative to the working directory
    void setPicture(const QImage& picture) { image = picture; }
};

struct Band {
    enum class Type { Title, PageHeader, ColumnHeader, Data, Detail, Summary, PageFooter };
    Type type = Type::Data;
    QString name;
    QString source;   // Data and Detail: the row source walked
    double height = 0;
    bool visible = true;
    std::vector<ReportObject> objects;
};

// A whole layout, as read from a layout file.
struct Layout {
    QString fileName;   // as shown in messages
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
