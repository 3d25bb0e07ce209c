/*
 * Keeps one instance of each long-lived register window behind guarded pointers; ensure() makes a
 * window on demand, parented to the window set through setOwner() or createLongLived(). The
 * accessors return that window, and the show functions browse it or do nothing when none could be
 * made. The named days dialog is built, run modally and destroyed on each call instead.
 */
#include "core/ui/RegisterWindows.h"
#include "core/db/Tadat.h"
#include "core/ui/Tfforaktar.h"
#include "core/ui/Tfugyfelek.h"
#include "core/ui/Titjsztj.h"
#include "core/ui/Tnaptar.h"
#include "core/ui/Tvarosok.h"
#include <QPointer>

namespace registers {

namespace {
QPointer<Tfforaktar> fforaktar;
QPointer<Tfugyfelek> fugyfelek;
QPointer<Titjsztj> itjsztj;
QPointer<Tvarosok> varosok;
QPointer<QWidget> owner;

template <class W>
W* ensure(QPointer<W>& w)
{
    // No window is made while adat is null, so the accessors return null until it is set. A window
    // already deleted reads as null through QPointer and is made again here.
    if (!w && adat)
        w = new W(owner);
    return w;
}
} // namespace

void setOwner(QWidget* o) { owner = o; }

// The owner is set first because ensure() passes it to each new window's constructor.
void createLongLived(QWidget* o)
{
    setOwner(o);
    ensure(fforaktar);
    ensure(fugyfelek);
    ensure(itjsztj);
    ensure(varosok);
}

// Each QPointer reads null once its window is gone, so a later accessor call builds a fresh
// window; deleting a null pointer does nothing.
void destroyLongLived()
{
    delete fforaktar;
    delete fugyfelek;
    delete itjsztj;
    delete varosok;
}

RegisterWindow* productsWindow() { return ensure(fforaktar); }
RegisterWindow* customersWindow() { return ensure(fugyfelek); }
RegisterWindow* townsWindow() { return ensure(varosok); }
RegisterWindow* codesWindow() { return ensure(itjsztj); }

void showProducts()
{
    if (auto* w = productsWindow())
        w->browse();
}

void showCustomers()
{
    if (auto* w = customersWindow())
        w->browse();
}

void showTowns()
{
    if (auto* w = townsWindow())
        w->browse();
}

void showCodes()
{
    if (auto* w = codesWindow())
        w->browse();
}

void showNamedDays()
{
    // Without adat the dialog is not built at all.
    if (!adat)
        return;
    Tnaptar naptar(owner);
    naptar.exec();
}

} // namespace registers
