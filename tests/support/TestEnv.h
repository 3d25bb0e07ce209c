#pragma once
#include "QtPrinters.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVector>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// The authority's published files (../shared/authority-2.0, or the folder VARNOLT_SHARED_DIR
// names, whose authority-2.0 is used); empty when absent.
QString authorityFilesDir();

// Why a check against the authority's published files did not run (they live beside the
// project, in ../shared, and are never copied into it).
inline constexpr const char* kNoAuthorityFiles =
    "../shared/authority-2.0 is not present: the check against the authority's published files did not run";

// A fresh working directory with a new database built from the shipped schema,
// recorded message boxes and a fixed clock. Nothing is shared between tests.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& relative) const;
    // Overwrites the `leaf`-th leaf page of `table` in the working database, as a damaged disk
    // would; the database is closed for it and opened again.
    void damageTablePage(const QString& table, int leaf);
    // The authority's published files beside the project; empty when absent.
    static QString sharedDir();
    // A copy of the working database (committed) at `file`, changed by `statements` through a
    // connection of its own.
    void copyDatabaseChanged(const QString& file, const QStringList& statements);
    // The customers' ids as one full read in this order and condition gives them: what a
    // dataset read a window at a time must agree with.
    static QVector<qint64> customerIds(const QString& orderBy, const QString& where = {}, const QVariantList& params = {});

    std::unique_ptr<QTemporaryDir> dir;
    platform::RecordingDialogs dialogs;
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 30, 0))};
};

// Databases a restore must refuse and a start must not use as they are: the statements that make
// one of a sound database of the program, what the program says of it, and whether the start
// takes it once it has dropped what the program does not make.
struct ForeignDatabase {
    const char* name;
    QStringList statements;
    const char* says;
    bool startDropsIt;
};
const QVector<ForeignDatabase>& foreignDatabases();

// Locale and platform for every test program (before the application object exists).
void initTestEnvironment();
