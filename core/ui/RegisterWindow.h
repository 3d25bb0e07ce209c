#pragma once
#include "core/registers/RegisterSearch.h"
#include "core/models/DatasetModel.h"
#include "core/ui/Commands.h"
#include <QDialog>
#include <functional>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableView;

// What a register's row dialog is doing (the product and customer registers): the
// register posts the row after the dialog unless the dialog's "Mégsem" left it cancelled.
enum class RowEditMode { Idle, Insert, Modify, Cancelled };

// What the five register windows share: the grid of whole rows on the register's dataset,
// the search edit, the order buttons, the word filter, the leaving keys and buttons, and
// the picker convention. The windows differ in their forms and their RegisterDescription.
class RegisterWindow : public QDialog {
    Q_OBJECT
public:
    RegisterWindow(const RegisterDescription& desc, db::Dataset* dataset, QWidget* parent);

    RegisterSearch& search() { return search_; }
    db::Dataset* dataset() const { return search_.dataset(); }
    db::DatasetModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }

    // Shown as a register (main menu).
    void browse();
    // Shown as a picker with the search text preset (a null key keeps it); true when a row
    // was chosen (the dataset stands on it). A cancel marks the search (see RegisterSearch).
    bool pick(const QString& key);
    // The callers that re-caption the exit button and show "Mégse" while they pick.
    void setPickerButtons(const QString& exitCaption, bool cancelVisible);

    // A grid column of a field, `width` characters wide.
    static db::GridColumn column(const QString& field, const QString& title, int width,
                                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

    void Kilepes();         // "Kilépés": the current row is the result
    void Megse();           // "Mégse": cancel mark, close
    void reject() override; // Escape and the close box cancel as "Mégse" does

protected:
    struct Controls {
        QTableView* grid = nullptr;
        QLineEdit* betuk = nullptr;
        QAbstractButton* exit = nullptr;
        QAbstractButton* cancel = nullptr;
        QRadioButton* sorszam = nullptr;
        QRadioButton* vevonev = nullptr;
        QLineEdit* mszuro = nullptr;
        QComboBox* msturomezonev = nullptr;
    };
    // Called by the window after its form is set up.
    void setUpRegister(const Controls& c, QList<db::GridColumn> columns);
    // Edits bound to the current row: usable only while there is a row to write into.
    void addRowEditors(const QList<QWidget*>& editors);
    // The pop-up menu of the customer and product registers.
    void addStandardPopup(std::function<void()> add, std::function<void()> modify, std::function<void()> remove,
                          std::function<void()> print);
    // Shows the row's edit dialog; the row is posted unless the dialog left `mode` cancelled.
    // A row the database refuses is shown again in the dialog.
    void editRowIn(QDialog& dialog, const RowEditMode& mode);
    // Refreshes the search edit from the search text.
    void syncBetuk();
    // The grid shows the dataset's current row.
    void showCurrent();
    // FormActivate: the registers add their own steps.
    virtual void activated() {}
    // Pending edits are kept when the window is left; false when the post was refused.
    virtual bool leaving();

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void betukEnter();
    void applyWordFilter();
    void enableRowEditors();
    void moveToRow(int row);
    int rowsInSight() const; // whole or partly, in the grid's present height

    RegisterSearch search_;
    Controls c_;
    QTableView* grid_ = nullptr;
    db::DatasetModel* model_ = nullptr;
    QList<QWidget*> rowEditors_;
    bool syncing_ = false;
};
