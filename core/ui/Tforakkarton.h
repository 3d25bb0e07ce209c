/*
 * Declares the stock-card dialog. It holds the product code and name it was opened with, the
 * fetched lines and the grid's model, and exposes the form, the lines and the model through
 * read-only accessors. filled_ lets FormActivate fill them only once.
 */
#pragma once
#include "core/registers/StockCard.h"
#include <QDialog>
#include <memory>

namespace Ui {
class Tforakkarton;
}
class QStandardItemModel;

// The stock card of one product, built into "forg100.dbf" when first shown.
class Tforakkarton : public QDialog {
    Q_OBJECT
public:
    Tforakkarton(const QString& karton_cikkszam, const QString& karton_cikknev, QWidget* parent = nullptr);
    ~Tforakkarton() override;

    void FormActivate();
    void Button1Click(); // "Kilépés"

    Ui::Tforakkarton* form() const { return ui.get(); }
    const QVector<stockcard::Line>& lines() const { return lines_; }
    QStandardItemModel* model() const { return model_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<Ui::Tforakkarton> ui;
    QString cikkszam_;
    QString cikknev_;
    bool filled_ = false;
    QVector<stockcard::Line> lines_;
    QStandardItemModel* model_ = nullptr;
};
