#pragma once
#include "core/routines/PeriodRules.h"
#include <QDialog>
#include <memory>
#include <optional>

class QComboBox;
namespace Ui {
class Tdatumtolig;
}

// The period and filter dialog of the lists and turnover reports. One instance lives as
// long as the main window and keeps its values from one showing to the next; the callers
// read what it holds after it closed.
class Tdatumtolig : public QDialog {
    Q_OBJECT
public:
    explicit Tdatumtolig(QWidget* parent = nullptr);
    ~Tdatumtolig() override;

    // The one instance, created on first use as a child of `owner`.
    static Tdatumtolig* instance(QWidget* owner = nullptr);
    static void destroyInstance();

    // Shows the dialog modally. True when the user confirmed a usable period with "OK";
    // false after "Mégse" or the close box.
    bool ask();

    // What the callers read.
    QString fromText() const; // "2024.01.01"
    QString toText() const;
    QString customerText() const; // code, a blank and the name, or empty
    // The period of the date texts; nullopt when one of them is not a date.
    std::optional<period::Range> range() const;

    // Handlers
    void evChange();
    void evEnter();
    void evExit();
    void honapokChange();
    void negyedevChange();
    void BitBtn_avkodClick();   // "Ügyfél sorszáma és megnevezése ->"
    void BitBtn_cikknevClick(); // "Termék sorszáma és megnevezése ->"
    void BitBtn3Click();        // "OK"
    void BitBtn2Click();        // "Mégse"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool checkingYear = false;
    std::optional<int> year(bool complain) const;
    // A month or quarter chosen from `box` or typed into it; a text that names none is said so.
    void choosePart(QComboBox* box, int items, int (*ofText)(const QString&), std::optional<period::Range> (*rangeOf)(int, int),
                    const QString& message);
    void setRange(const period::Range& r);

    std::unique_ptr<Ui::Tdatumtolig> ui;
};
