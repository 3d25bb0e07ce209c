#pragma once

class QWidget;

// The main window's maintenance commands on the master data.
namespace maintenance_commands {
void deleteMasterData();                 // "Cikktörzs,ügyféltörzs törlése"
void fillAddressNames();                 // customers' address names for the exports
void showTableBrowser(QWidget* parent);  // "Database desktop"
void showSoundSettings(QWidget* parent); // "Hang"
void showStockCard(QWidget* parent);     // "Esemény karton": the product is picked first
} // namespace maintenance_commands
