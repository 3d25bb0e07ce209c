#pragma once
#include <QDialog>
#include <QHash>
#include <memory>

class QLineEdit;
namespace Ui {
class Tregisztracio2;
}
namespace db {
class Dataset;
class FieldBinder;
} // namespace db

// The settings dialog: edits the one row of `system` in place. The new values take
// effect at the next start.
class Tregisztracio2 : public QDialog {
    Q_OBJECT
public:
    explicit Tregisztracio2(QWidget* parent = nullptr);
    ~Tregisztracio2() override;

    db::Dataset* Table1() const { return table1_; }
    db::FieldBinder* binder() const { return binder_; }

    void FormCreate();
    void button2Click(); // "Rendben": post and close
    void button1Click(); // "Mégse" (hidden): cancel and close

private:
    std::unique_ptr<Ui::Tregisztracio2> ui;
    db::Dataset* table1_;
    db::FieldBinder* binder_;
    QHash<QLineEdit*, int> columnChars_; // each edit's column width in characters
};
