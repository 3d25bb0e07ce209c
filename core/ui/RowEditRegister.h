#pragma once
#include "core/ui/RegisterWindow.h"

class QLineEdit;
class QPlainTextEdit;
class QToolButton;
namespace db {
class FieldBinder;
}

// The town and code registers: a register with edits for the current row, a navigator
// with Post and Cancel, and "Új", "Javít(ja)", "Töröl".
class RowEditRegister : public RegisterWindow {
    Q_OBJECT
public:
    using RegisterWindow::RegisterWindow;

    void BitBtn1Click(); // "Új"
    void BitBtn3Click(); // "Javít" / "Javítja"
    void BitBtn4Click(); // "Töröl"

protected:
    struct RowControls {
        QLineEdit* DBE_kod = nullptr;
        QLineEdit* DBE_nev = nullptr;
        QPlainTextEdit* DBMemo1 = nullptr;
        QToolButton* post = nullptr;
        QToolButton* cancel = nullptr;
        QAbstractButton* BitBtn1 = nullptr;
        QAbstractButton* BitBtn3 = nullptr;
        QAbstractButton* BitBtn4 = nullptr;
    };
    void setUpRows(const RowControls& r);
    void activated() override;

private:
    RowControls r_;
};
