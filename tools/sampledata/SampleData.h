#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace kivora::sample {

// Sizes and the fixed points of a generated data folder. The same options always give
// the same bytes.
struct SampleDataOptions {
    int customers = 200;
    int entries = 2000; // history entries over all customers
    int schedule = 200; // schedule lines, each made by one history entry (at most `entries`)
    int works = 50;
    int parts = 200;
    QDate today = QDate(2024, 5, 1); // schedule dates lie before, near and far after it
    quint64 seed = 1;
};

struct SampleDataSummary {
    QString error; // empty on success
    int customers = 0;
    int customersWithHistory = 0;
    int entries = 0;
    int scheduleLines = 0;
    int works = 0;
    int parts = 0;
    int postalCodes = 0;
    int memoFiles = 0;
    int attachmentLists = 0;
    bool ok() const { return error.isEmpty(); }
};

// Writes a complete program folder: <folder>/Data/ with User.Tbl, the history, memo and
// attachment list files, Sekou.Tbl, Zairyo.Tbl, Man.Tbl, Syubetsu.Tbl, Kivo.dat,
// Zip3.Tbl and Zip5.Tbl; the empty Bkup/ and BkupSystem/ folders; and the region keys of
// <folder>/Size.ini (Kanto and Kansai on). A Data folder that already holds files is
// refused, so real data is never overwritten.
SampleDataSummary writeSampleData(const QString& folder, const SampleDataOptions& options);

} // namespace kivora::sample
