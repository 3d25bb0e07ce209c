/*
 * Opens the invoice lists and turnover reports. Each command runs the shared period dialog, fills
 * its kind's Filter from the dialog, prepares the report and opens it in a preview under the given
 * title and object name. setPeriod runs only the dialog.
 */
#include "invoicing/ui/InvoiceListWindows.h"
#include "core/platform/ShowErrors.h"
#include "core/report/Layout.h"
#include "core/ui/ReportPreview.h"
#include "core/ui/Tdatumtolig.h"

namespace listwindows {

namespace {

// Builds the report from the period dialog's values after "OK" and previews it.
template <class Filter, class Prepare>
void run(QWidget* owner, const QString& title, const QString& objectName, Prepare prepare)
{
    Tdatumtolig* dialog = Tdatumtolig::instance(owner);
    if (!dialog->ask())
        return;
    const auto range = dialog->range();
    if (!range)
        return; // "OK" lets no unreadable date through
    Filter filter;
    filter.range = *range;
    filter.fromText = dialog->fromText();
    filter.toText = dialog->toText();
    // The customer text is copied only when the Filter type has a customer member, which is
    // checked at compile time. turnover::Filter has none.
    if constexpr (requires { filter.customer; })
        filter.customer = dialog->customerText();
    std::shared_ptr<const report::PreparedReport> prepared;
    // Only a layout error is caught and shown here. Any other exception, such as a database error,
    // passes on to the caller.
    try {
        prepared = prepare(filter);
    } catch (const report::LayoutError& e) {
        platform::showError(e);
    }
    // After a caught error nothing was prepared, so no preview opens.
    if (!prepared)
        return;
    ReportPreview* preview = ReportPreview::open(owner, std::move(prepared), title);
    preview->setObjectName(objectName);
}

} // namespace

void openInvoiceList(QWidget* owner, invoicelists::Kind kind)
{
    const invoicelists::ListKind& k = invoicelists::listKind(kind);
    run<invoicelists::Filter>(owner, k.title, QLatin1String(k.window), [kind](const invoicelists::Filter& f) {
        return invoicelists::prepare(kind, f);
    });
}

void openTurnover(QWidget* owner, turnover::Kind kind)
{
    const bool customers = kind == turnover::Kind::Customers;
    run<turnover::Filter>(owner,
                          customers ? QStringLiteral("Vásárlók forgalma név szerint növekvő sorrendben")
                                    : QStringLiteral("Termékek forgalma név szerint növekvő sorrendben"),
                          customers ? QStringLiteral("Tfvevok_forgalma") : QStringLiteral("Tftermekek_forgalma"),
                          [kind](const turnover::Filter& f) { return turnover::prepare(kind, f); });
}

// The dialog's answer is not used here.
void setPeriod(QWidget* owner) { Tdatumtolig::instance(owner)->ask(); }

} // namespace listwindows
