#pragma once
#include <QString>

// Fills the database of a working directory with realistic data for the benchmarks:
// customers, products, and forint invoices with their items. The same seed gives the
// same data.
struct GeneratedSizes {
    int customers = 2000;
    int products = 50000;
    int invoices = 100000;
    int minItemsPerInvoice = 1;
    int maxItemsPerInvoice = 5;
    unsigned seed = 20200430;
};

// Creates (or replaces) "szamla_fp_5_0_0_2020_utf8.db" in `workDir` and fills it.
// The program's connection is left closed.
void generateDatabase(const QString& workDir, const GeneratedSizes& sizes = {});

// The generated database for `sizes`, kept in the temporary folder between runs (its name
// carries the sizes and the schema version) and copied into `workDir`. The program's
// connection is left closed.
void copyGeneratedDatabase(const QString& workDir, const GeneratedSizes& sizes = {});

// Number of invoices for the benchmarks: VARNOLT_BENCH_INVOICES, or 100 000.
int benchInvoiceCount();
