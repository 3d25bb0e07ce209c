/*
 * Both register lists are prepared through preview. A layout or database failure is shown in the
 * error box, and no preview opens; otherwise the prepared report goes to ReportPreview under its
 * title.
 */
#include "core/ui/RegisterLists.h"
#include "core/registers/RegisterListReports.h"
#include "core/db/DbError.h"
#include "core/platform/ShowErrors.h"
#include "core/report/Layout.h"
#include "core/ui/ReportPreview.h"

namespace {

template <typename Prepare>
void preview(QWidget* parent, const QString& title, Prepare prepare)
{
    std::shared_ptr<const report::PreparedReport> prepared;
    try {
        prepared = prepare();
    } catch (const report::LayoutError& e) {
        platform::showError(e);
        return;
    } catch (const db::DbError& e) {
        platform::showError(e, QStringLiteral("A lista nem készíthető el: %1"));
        return;
    }
    // The prepared report is moved into the preview.
    ReportPreview::open(parent, std::move(prepared), title);
}

} // namespace

void raklistakodPrint(QWidget* parent, db::Dataset& products)
{
    // The dataset is captured by reference; preview calls the lambda before it returns, so the
    // reference is still valid.
    preview(parent, QStringLiteral("Alapanyagok, számlázható tevékenységek listája"), [&] {
        return registerlists::prepareProductList(products);
    });
}

void vtszlistaPrint(QWidget* parent, db::Dataset& codes)
{
    preview(parent, QStringLiteral("TEAOR számok listája"), [&] { return registerlists::prepareCodeList(codes); });
}
