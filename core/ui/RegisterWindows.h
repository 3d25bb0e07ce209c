#pragma once
#include <QString>

class QWidget;
class RegisterWindow;

// The registers that live for the whole run (products, customers, classification codes,
// towns) are created once at start; the named days are created for each use.
namespace registers {
void createLongLived(QWidget* owner);   // start-up, after the data module
void destroyLongLived();
void showProducts();        // Tfforaktar
void showCustomers();       // Tfugyfelek
void showTowns();           // Tvarosok
void showCodes();           // Titjsztj
void showNamedDays();       // Tnaptar

// The long-lived windows, for the callers that pick from them (created on first use
// when the start-up has not created them).
RegisterWindow* productsWindow();    // Tfforaktar
RegisterWindow* customersWindow();   // Tfugyfelek
RegisterWindow* townsWindow();       // Tvarosok
RegisterWindow* codesWindow();       // Titjsztj
} // namespace registers
