/*
 * Ties widgets to the fields of a dataset's current row. Each binding keeps a load closure (row to
 * widget) and, except for labels, a store closure (widget to row). Loads run on currentChanged and
 * when a widget is bound to an open dataset. The widgets' own change signals feed written(), which
 * puts the row into edit mode only for a real change. The loading_ flag stops the echo both ways:
 * widget setters firing signals during a load, and a row change raised while a value is set.
 */
#include "core/ui/FieldBinder.h"
#include "core/ui/DateField.h"
#include "core/routines/NumberText.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <memory>

namespace db {

FieldBinder::FieldBinder(Dataset* dataset, QObject* parent) : QObject(parent), dataset_(dataset)
{
    // loading_ is also set while written() sets a value, so a currentChanged raised then does not
    // reload the widgets over what the user is typing.
    connect(dataset_, &Dataset::currentChanged, this, [this] {
        if (!loading_)
            load();
    });
}

void FieldBinder::add(QWidget* w, const QString& field, std::function<void()> load, std::function<void()> store)
{
    // An unknown field throws DbError before anything is recorded, so a misspelt name fails when
    // it is bound rather than at the first write.
    dataset_->columns().indexOf(field) >= 0 ? void() : throw DbError(QStringLiteral("Ismeretlen mező: %1").arg(field));
    bindings_.append({w, field, std::move(load), std::move(store)});
    // A widget bound before the dataset opens keeps its content until currentChanged or load().
    if (dataset_->isOpen())
        bindings_.last().load();
}

void FieldBinder::written(const QString& field, const QVariant& v)
{
    // Skipped while widgets are being filled, since their change signals would otherwise write the
    // row's values straight back and start an edit.
    if (loading_ || !dataset_->isOpen())
        return;
    if (!dataset_->isEditing()) {
        // A row in browse mode is put into edit only when the value differs, so store() or a
        // commit that writes the same value leaves the row untouched.
        if (dataset_->value(field) == v)
            return;
        dataset_->edit();
    }
    loading_ = true;
    dataset_->setValue(field, v);
    loading_ = false;
}

void FieldBinder::load()
{
    loading_ = true;
    for (auto& b : bindings_)
        if (b.widget)
            b.load();
    loading_ = false;
}

void FieldBinder::store()
{
    for (auto& b : bindings_)
        if (b.widget && b.store)
            b.store();
}

void FieldBinder::bind(QLineEdit* w, const QString& field) { bindLine(w, field, &numbertext::plain); }
void FieldBinder::bindAmount(QLineEdit* w, const QString& field) { bindLine(w, field, &numbertext::amountForEdit); }

void FieldBinder::bindLine(QLineEdit* w, const QString& field, QString (*number)(double))
{
    const int i = dataset_->columns().indexOf(field);
    // Only a column the dataset marks as a number is formatted by `number`; any other column shows
    // the dataset's text.
    const bool numeric = i >= 0 && dataset_->columns().at(i).isNumber();
    // The text last shown: a widget still showing it is not written back, so a number shown
    // rounded or grouped never changes the stored value unless it is typed over.
    auto shown = std::make_shared<QString>();
    add(
        w,
        field,
        [this, w, field, numeric, number, shown] {
            const QVariant v = dataset_->value(field);
            bool isNumber = false;
            // A NULL, a string held in a number column, or a value that does not convert falls
            // back to the dataset's text.
            const double d = numeric && !v.isNull() && v.typeId() != QMetaType::QString ? v.toDouble(&isNumber) : 0;
            *shown = isNumber ? number(d) : dataset_->text(field);
            w->setText(*shown);
        },
        [this, w, field, shown] {
            // Without this check, a stored 3250 shown as "3 250,00" would be written back as that
            // string, and the row would go into edit.
            if (w->text() != *shown)
                written(field, w->text());
        });
    // textEdited fires only for the user's typing, not for setText in a load, so each keystroke
    // writes the raw text.
    connect(w, &QLineEdit::textEdited, this, [this, field](const QString& t) { written(field, t); });
}

void FieldBinder::bind(QCheckBox* w, const QString& field)
{
    add(
        w,
        field,
        [this, w, field] { w->setChecked(dataset_->boolean(field)); },
        [this, w, field] { written(field, w->isChecked()); });
    connect(w, &QCheckBox::toggled, this, [this, field](bool on) { written(field, on); });
}

void FieldBinder::bind(QPlainTextEdit* w, const QString& field)
{
    add(
        w,
        field,
        [this, w, field] { w->setPlainText(dataset_->text(field)); },
        [this, w, field] { written(field, w->toPlainText()); });
    connect(w, &QPlainTextEdit::textChanged, this, [this, w, field] { written(field, w->toPlainText()); });
}

void FieldBinder::bind(QTextEdit* w, const QString& field)
{
    add(
        w,
        field,
        [this, w, field] { w->setPlainText(dataset_->text(field)); },
        [this, w, field] { written(field, w->toPlainText()); });
    connect(w, &QTextEdit::textChanged, this, [this, w, field] { written(field, w->toPlainText()); });
}

void FieldBinder::bind(QSpinBox* w, const QString& field)
{
    add(
        w,
        field,
        [this, w, field] { w->setValue(int(dataset_->integer(field))); },
        [this, w, field] { written(field, w->value()); });
    connect(w, &QSpinBox::valueChanged, this, [this, field](int v) { written(field, v); });
}

void FieldBinder::bind(QDoubleSpinBox* w, const QString& field)
{
    add(
        w, field, [this, w, field] { w->setValue(dataset_->number(field)); }, [this, w, field] { written(field, w->value()); });
    connect(w, &QDoubleSpinBox::valueChanged, this, [this, field](double v) { written(field, v); });
}

void FieldBinder::bind(DateField* w, const QString& field)
{
    // An invalid date becomes a null QVariant, so the field is stored as NULL.
    const auto value = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    add(
        w,
        field,
        [this, w, field] { w->setDate(dataset_->date(field)); },
        [this, w, field, value] {
            // Any typed text is taken first; a refused text leaves date() at the former date, and
            // that is what gets written.
            w->commit();
            written(field, value(w->date()));
        });
    connect(w, &DateField::dateEdited, this, [this, field, value](const QDate& d) { written(field, value(d)); });
}

void FieldBinder::bind(QComboBox* w, const QString& field)
{
    add(
        w,
        field,
        [this, w, field] { w->setCurrentText(dataset_->text(field)); },
        [this, w, field] { written(field, w->currentText()); });
    connect(w, &QComboBox::currentTextChanged, this, [this, field](const QString& t) { written(field, t); });
}

void FieldBinder::bind(QLabel* w, const QString& field)
{
    // Shown only: there is no store closure and no signal connection.
    add(w, field, [this, w, field] { w->setText(dataset_->text(field)); }, {});
}

} // namespace db
