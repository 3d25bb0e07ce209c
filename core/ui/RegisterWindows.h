#pragma once

class QWidget;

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
} // namespace registers
