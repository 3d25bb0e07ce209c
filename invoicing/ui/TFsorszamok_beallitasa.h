#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class TFsorszamok_beallitasa;
}

// Starting serials of both sequences, asked right after the documents were deleted.
// "Kilépés" saves them; Escape and the close box leave without saving (the sequences then
// start at 00001), so a serial not yet valid never keeps the user in the dialog.
class TFsorszamok_beallitasa : public QDialog {
    Q_OBJECT
public:
    explicit TFsorszamok_beallitasa(QWidget* parent = nullptr);
    ~TFsorszamok_beallitasa() override;

    void FormCreate();
    void button1Click();
    Ui::TFsorszamok_beallitasa* form() const { return ui.get(); }

private:
    // Saves the serials; false (a message shown, nothing written) when one is not acceptable.
    bool save();
    std::unique_ptr<Ui::TFsorszamok_beallitasa> ui;
    bool saved_ = false;
};
