#pragma once
#include <QString>

class QWidget;
class RegisterWindow;

// The registers that live for the whole run (products, customers, classification codes,
// towns) are created once, after the main window's first paint or when first asked for; the named
// days are created for each use.
namespace registers {
void setOwner(QWidget* owner);        // the window the long-lived registers belong to
void createLongLived(QWidget* owner); // setOwner(), then each of them made
void destroyLongLived();
void showProducts();  // Tfforaktar
void showCustomers(); // Tfugyfelek
void showTowns();     // Tvarosok
void showCodes();     // Titjsztj
void showNamedDays(); // Tnaptar

// The long-lived windows, for the callers that pick from them (created on first use
// when the start-up has not created them).
RegisterWindow* productsWindow();  // Tfforaktar
RegisterWindow* customersWindow(); // Tfugyfelek
RegisterWindow* townsWindow();     // Tvarosok
RegisterWindow* codesWindow();     // Titjsztj
} // namespace registers
