#pragma once
#include "core/backup/DataBackup.h"
#include <functional>
#include <memory>

class QWidget;

// The main window's backup commands.
namespace backup_commands {
void showBackupWindow(QWidget* parent); // "Mentés"
void quickBackup(QWidget* parent);      // "Gyors adatmentés"
void exitBackup(QWidget* parent);       // once a day, when the main window closes
// "Betöltés": true when the data was put back and the program has to end.
bool restore(QWidget* parent);
// A start that cannot use the data in place says why (`why`, in Hungarian) and offers the restore
// window, the same checked path as "Betöltés"; true when the data was put back.
bool offerRestoreAtStart(const QString& why);

// Runs a backup, check or restore that `start` begins, with the busy window over the program
// (its text, a running clock and a moving bar; repainted all along, other commands refused)
// until it has ended. One at a time: a second one while another runs is refused.
backup::Result runJob(const QString& text, const std::function<std::unique_ptr<backup::Job>()>& start);
} // namespace backup_commands
