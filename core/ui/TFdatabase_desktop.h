#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class TFdatabase_desktop;
}
class QSortFilterProxyModel;
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

// The raw table browser: any table of the database, chosen from its own list, in two grids.
class TFdatabase_desktop : public QDialog {
    Q_OBJECT
public:
    explicit TFdatabase_desktop(QWidget* parent = nullptr);
    ~TFdatabase_desktop() override;

    void BitBtn1Click();        // "Megnyitás"
    void BitBtn_bezarasClick(); // "Bezárás": closes the table, the window stays
    void BitBtn7Click();        // "OK"

    Ui::TFdatabase_desktop* form() const { return ui.get(); }
    db::Dataset* Table1() const { return table_.get(); }
    db::DatasetModel* model() const { return model_; }
    // The rows of a table without an id column, shown read-only; null otherwise.
    QSortFilterProxyModel* readOnlyModel() const { return readOnly_; }

private:
    void closeTable();
    void openReadOnly(const QString& table);
    void showRecord();
    void chooseColumns();
    void sortByCurrentColumn();
    void quickFilter(const QString& text);

    std::unique_ptr<Ui::TFdatabase_desktop> ui;
    std::unique_ptr<db::Dataset> table_;
    db::DatasetModel* model_ = nullptr;
    QSortFilterProxyModel* readOnly_ = nullptr;
};
