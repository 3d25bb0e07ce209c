#pragma once
#include "core/db/Dataset.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QLineEdit;
class QCheckBox;
class QPlainTextEdit;
class QTextEdit;
class QSpinBox;
class QDoubleSpinBox;
class DateField;
class QComboBox;
class QLabel;

namespace db {

// Ties edit widgets to fields of a dataset's current row, as data-aware controls do:
// the widgets show the current row, and typing into one puts the row into edit mode
// and writes the field.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(Dataset* dataset, QObject* parent = nullptr);

    // A number column shows its value with the decimal comma ("2,5"); an amount with its
    // thousands grouped and at least two decimals ("3 250,00"). Both are read back as typed.
    void bind(QLineEdit* w, const QString& field);
    void bindAmount(QLineEdit* w, const QString& field);
    void bind(QCheckBox* w, const QString& field);
    void bind(QPlainTextEdit* w, const QString& field);
    void bind(QTextEdit* w, const QString& field);
    void bind(QSpinBox* w, const QString& field);
    void bind(QDoubleSpinBox* w, const QString& field);
    void bind(DateField* w, const QString& field); // NULL shows empty, empty is NULL
    void bind(QComboBox* w, const QString& field); // the combo's text is the value
    void bind(QLabel* w, const QString& field);    // shown only

    // Writes every widget's content into the row (before a post).
    void store();
    // Shows the current row in every widget.
    void load();
    Dataset* dataset() const { return dataset_; }

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        std::function<void()> load;
        std::function<void()> store;
    };
    void add(QWidget* w, const QString& field, std::function<void()> load, std::function<void()> store);
    void written(const QString& field, const QVariant& v);
    void bindLine(QLineEdit* w, const QString& field, QString (*number)(double));

    Dataset* dataset_;
    QList<Binding> bindings_;
    bool loading_ = false;
};

} // namespace db
