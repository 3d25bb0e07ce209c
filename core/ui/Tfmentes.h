#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class Tfmentes;
}

// The backup window; also made, without being waited for, by the quick and the exit backup.
class Tfmentes : public QDialog {
    Q_OBJECT
public:
    explicit Tfmentes(QWidget* parent = nullptr);
    ~Tfmentes() override;

    void FormCreate();
    // "Mentés indítása ->": makes the backup named in `mentesnev`, the busy window showing
    // `busyText` (by default "Adatmentés: " and the name) meanwhile. True when the archive was written.
    bool Button2Click(const QString& busyText = {});
    void Button1Click(); // "Kilépés"

    Ui::Tfmentes* form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::Tfmentes> ui;
};
