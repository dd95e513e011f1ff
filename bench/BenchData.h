#pragma once

#include "SampleData.h"
#include "store/app/AppContext.h"
#include "store/files/Zsubrtn.h"
#include "store/records/History.h"
#include "store/records/Records.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <utility>
#include <vector>

namespace kivora::bench {

// The day every data set is generated for and every measured path runs on.
QDate benchToday();

// The lines of a table file of the benchmark data; stops the run when it cannot be read.
QStringList tableLinesOf(const QString& path);

// Customers of the main data set, and of the two sets the cost per line is compared on.
inline constexpr int kCustomers = 10000;
inline constexpr int kFewCustomers = 1000;
inline constexpr int kManyCustomers = 50000;
// The largest contractor the waits at start-up and at the customer list are set for.
inline constexpr int kLargestCustomers = 100000;

// The sizes of a data folder with this many customers: twenty history entries and one
// schedule line per customer, the masters of a contractor of any size.
kivora::sample::SampleDataOptions dataSizes(int customers);

// A MainState whose folders point at a program folder.
MainState stateFor(const QString& appFolder);
// The folder of Setup.ini the benchmark gives a program folder (inside it).
QString setupFolderOf(const QString& appFolder);

// A program folder made by the sample data generator, then given what a real installation
// has: the postal tables of all Japan with every region selected in Size.ini, and a
// Setup.ini that already names the folder (so reading it writes nothing).
class DataSet {
public:
    explicit DataSet(int customers) : customers_(customers) {}

    // Generates the folder on first use; false (see error()) when that failed.
    bool prepare(double scale);
    const QString& error() const { return error_; }

    QString appFolder() const { return withTrailingSlash(dir_.path()); }
    QString setupFolder() const { return setupFolderOf(appFolder()); }
    MainState state() const { return stateFor(appFolder()); }
    const kivora::sample::SampleDataSummary& summary() const { return summary_; }
    qint64 generateMs() const { return generateMs_; }

private:
    bool addPostalTables();
    bool selectAllRegions();
    bool recordSetup();

    int customers_;
    bool prepared_ = false;
    QString error_;
    QTemporaryDir dir_;
    kivora::sample::SampleDataSummary summary_;
    qint64 generateMs_ = 0;
};

// The data sets of one run and what the benchmarks derive from them.
class BenchData {
public:
    void setScale(double scale) { scale_ = scale; }
    double scale() const { return scale_; }

    // The main set (10,000 customers), generated before anything is measured.
    DataSet& main() { return prepared(main_); }
    // The sets the cost per line is compared on, generated on first use.
    DataSet& few() { return prepared(few_); }
    DataSet& many() { return prepared(many_); }
    // 100,000 customers: start-up, the customer list and peak memory; generated on first use.
    DataSet& largest() { return prepared(largest_); }
    // The three sets by name, as they are (a set not used yet is not generated).
    std::vector<std::pair<QString, const DataSet*>> dataSets() const {
        return {{QStringLiteral("main"), &main_},
                {QStringLiteral("1k"), &few_},
                {QStringLiteral("50k"), &many_},
                {QStringLiteral("100k"), &largest_}};
    }

    // Rows of the customer list: the eight fields of User.Tbl.
    const QVector<QStringList>& customerRows();
    static constexpr int kCustomerAddressColumn = 4;

    // One row per history entry, with its customer's name and address, as the follow-up
    // extraction lists them.
    const QVector<QStringList>& historyRows();
    static constexpr int kHistoryAddressColumn = 2;

    // Drops the rows kept for the grid sorts (the history rows alone take about 100 MB in
    // small blocks), so what is measured after the sorts runs on a heap like the program's
    // rather than one crowded by another benchmark's data.
    void releaseSortRows() {
        customerRows_ = {};
        historyRows_ = {};
    }

    // A scratch program folder for operations that write, so the shared data stays as
    // it was generated.
    QString scratchFolder();

    // One customer with kHistoryEntries entries in a program folder of its own, made on
    // first use from entries of the generated customers (with their memo files).
    struct LongHistory {
        QString appFolder;
        QString bkupSystemFolder;
        CustomerFiles files{QString(), QString()};
        int entries = 0;
        int memoFiles = 0;
        QString error;
    };
    static constexpr int kHistoryEntries = 500;
    const LongHistory& longHistory();

private:
    DataSet& prepared(DataSet& set) {
        set.prepare(scale_);
        return set;
    }
    void makeLongHistory();

    double scale_ = 1.0;
    DataSet main_{kCustomers}, few_{kFewCustomers}, many_{kManyCustomers},
        largest_{kLargestCustomers};
    QVector<QStringList> customerRows_, historyRows_;
    LongHistory longHistory_;
};

BenchData& benchData();

} // namespace kivora::bench
