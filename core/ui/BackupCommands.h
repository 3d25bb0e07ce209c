#pragma once

class QWidget;

// The main window's backup commands.
namespace backup_commands {
void showBackupWindow(QWidget* parent);   // "Mentés"
void quickBackup(QWidget* parent);        // "Gyors adatmentés"
void exitBackup(QWidget* parent);         // once a day, when the main window closes
// "Betöltés": true when the data was put back and the program has to end.
bool restore(QWidget* parent);
} // namespace backup_commands
