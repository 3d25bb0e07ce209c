#include "core/ui/MemoEdit.h"
#include <QMimeData>

MemoEdit::MemoEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool MemoEdit::pastable(const QMimeData* source) { return source && !source->formats().isEmpty() && source->hasText(); }

bool MemoEdit::canInsertFromMimeData(const QMimeData* source) const { return pastable(source); }

void MemoEdit::insertFromMimeData(const QMimeData* source)
{
    if (!pastable(source))
        return;
    // A memo holds plain text: only the text of what was copied is taken.
    insertPlainText(source->text());
}
