#pragma once
#include "reporting/AuditExport.h"
#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class Tnav_export;
}

// The audit export window: the invoices of one kind within a range of issue dates or of
// invoice numbers into "nav_export/nav_export_<kind>.xml". Created for one opening.
class Tnav_export : public QDialog {
    Q_OBJECT
public:
    explicit Tnav_export(QWidget* parent = nullptr);
    ~Tnav_export() override;

    // Handlers
    void c_szamlatipusExit();
    void DirectoryEdit1Click();
    void DirectoryEdit1KeyPress();
    void honapokChange();
    void Btn_datumClick();   // "Adatfeladás elkészitése" for a range of dates
    void Btn_sorszamClick(); // "Adatfeladás elkészitése" for a range of invoice numbers
    void btn_vegeClick();

    // The folder chooser of DirectoryEdit1Click (a file dialog; tests answer it).
    std::function<QString(const QString& start)> chooseFolder;

    Ui::Tnav_export* form() const { return ui.get(); }
    QString kindCode() const { return kindCode_; }

private:
    void runExport(auditexport::Range range);
    void setBusy(bool busy);

    std::unique_ptr<Ui::Tnav_export> ui;
    QString kindCode_ = QStringLiteral("BSZ");
    auditexport::Tables tables_{QStringLiteral("mszkifej"), QStringLiteral("mktet")};
    QString exportDate_;
    bool kisadozo_ = false;
    bool vallalkozo_ = false;
};
