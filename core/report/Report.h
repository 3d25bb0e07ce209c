#pragma once
#include "core/report/Layout.h"
#include "core/report/PreparedReport.h"
#include "core/report/RowSource.h"
#include <QHash>
#include <memory>

namespace report {

// A layout with its row sources. The program loads a layout, binds the row sources the
// layout names, sets named objects (text, visibility, size, picture) and prepares it;
// the prepared report is then painted to PDF, a printer or a preview.
class Report {
public:
    Report() = default;
    explicit Report(Layout layout) : layout_(std::move(layout)) {}

    // Both throw LayoutError with the Hungarian message naming the file.
    void load(const QString& path);
    void loadXml(const QByteArray& xml, const QString& displayName);

    const Layout& layout() const { return layout_; }
    // Object by name, case-insensitive; nullptr when the layout has none.
    ReportObject* findObject(const QString& name);

    // Not owned; must outlive prepare().
    void setSource(const QString& name, RowSource* source);

    // Checks every field reference first (unknown source or field: LayoutError, nothing
    // prepared), then walks the rows and breaks them into pages.
    std::shared_ptr<const PreparedReport> prepare() const;

private:
    void check() const;

    Layout layout_;
    QHash<QString, RowSource*> sources_; // folded name -> source
};

} // namespace report
