#include "core/ui/TextFit.h"
#include <QFontMetrics>
#include <QLineEdit>

int widthForText(const QLineEdit* edit, const QString& text)
{
    // The line edit's own least size holds one widest character with its frame, margins and
    // buttons; the text takes that character's place, with the two-pixel margins on both
    // sides of the text and the cursor.
    const QFontMetrics fm = edit->fontMetrics();
    return edit->QLineEdit::minimumSizeHint().width() - fm.maxWidth() + fm.horizontalAdvance(text) + 2 * 2 + 1;
}

void fitToText(QLineEdit* edit, const QString& text)
{
    edit->setMinimumWidth(qMax(edit->minimumWidth(), widthForText(edit, text)));
}

void showWhole(QLineEdit* edit, const QString& text, int maxChars)
{
    edit->setText(text);
    edit->setCursorPosition(0);
    fitToText(edit, text.left(maxChars));
}
