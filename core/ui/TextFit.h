#pragma once
#include <QString>

class QLineEdit;

// The width a line edit needs to show `text` whole: the text, its frame, its margins and the
// buttons inside it (a date field's calendar).
int widthForText(const QLineEdit* edit, const QString& text);
// Makes the edit at least that wide, so that a layout never squeezes it below its text.
void fitToText(QLineEdit* edit, const QString& text);
// A value shown in a read-only edit: the edit made wide enough for it (for its first
// `maxChars` characters when it is longer) and showing it from its first character, where
// setText would leave the end in sight.
void showWhole(QLineEdit* edit, const QString& text, int maxChars = 40);
