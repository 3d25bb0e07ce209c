#pragma once

class QWidget;

// The main window's commands that restart or rewrite the invoice number sequences.
namespace sequence_commands {
void changeYear();                     // "Év váltása"
void deleteDocuments(QWidget* parent); // "Bizonylatok törlése", then the starting serials
} // namespace sequence_commands
