#pragma once
#include <QPlainTextEdit>

// The memo field of every window. A paste with nothing usable on the clipboard (empty, or
// no text in it) is ignored: Qt 6.4's text control reads the first format of the pasted
// data without checking that there is one and crashes on an empty clipboard.
class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MemoEdit(QWidget* parent = nullptr);

    static bool pastable(const QMimeData* source);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
