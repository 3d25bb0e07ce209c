#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class Tfnaplo;
}
class QPlainTextEdit;

// The program's changes by version, newest first.
class Tfnaplo : public QDialog {
    Q_OBJECT
public:
    explicit Tfnaplo(QWidget* parent = nullptr);
    ~Tfnaplo() override;

    QPlainTextEdit* Memo1() const;
    void button1Click();

private:
    std::unique_ptr<Ui::Tfnaplo> ui;
};
