// Measures the program's main operations on the data folder of a large contractor
// (generated once per run) and prints each beside a baseline measured in the same run:
// the plain cost of reading, writing or sorting the same data. A summary table with the
// ratios and their goals follows Google Benchmark's own output.
//
// Adding an operation: write the measured and the baseline benchmark function below (the
// data comes from benchData()), then add one entry to comparisons() (marked usesSortRows
// when it reads customerRows() or historyRows(), which are dropped before the others).
//
// Options of this program (Google Benchmark's own --benchmark_* options work as usual):
//   --kivora_scale=F        multiply every data size by F (for a quick trial, e.g. 0.05)
//   --kivora_repetitions=N  repetitions per benchmark, the summary uses the median (default 5)
//   --kivora_peak_child=MODE:FOLDER  internal: run one load in a fresh process and print
//                                    its peak memory (MODE idle, read or load)

#include "SampleData.h"

#include "office/Outputs.h"
#include "store/Labels.h"
#include "store/LedgerDocument.h"
#include "store/OutputRequest.h"

#include "FixedClock.h"
#include "store/AppContext.h"
#include "store/Customers.h"
#include "store/FollowUp.h"
#include "store/GridSort.h"
#include "store/History.h"
#include "store/Overview.h"
#include "store/Records.h"
#include "store/Schedule.h"
#include "store/ScheduleList.h"
#include "store/ScheduleQuery.h"
#include "store/Startup.h"
#include "store/TableFile.h"
#include "store/Zsubrtn.h"
#include "widgets/RecordTableModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using kivora::sample::SampleDataOptions;

const QDate kToday(2024, 5, 1);

// ---------------------------------------------------------------------------------------
// Options and the data shared by every benchmark
// ---------------------------------------------------------------------------------------

struct BenchOptions {
    double scale = 1.0;
    int repetitions = 5;
    QString peakChild; // MODE:FOLDER when this process is a peak-memory child
    benchmark::ConsoleReporter::OutputOptions console = benchmark::ConsoleReporter::OO_Tabular;
};

SampleDataOptions dataSizes(double scale) {
    const auto scaled = [scale](int n) { return std::max(1, int(n * scale)); };
    SampleDataOptions o;
    o.customers = scaled(10000);
    o.entries = scaled(200000);
    o.schedule = scaled(10000);
    o.works = scaled(500);
    o.parts = scaled(2000);
    o.today = kToday;
    o.seed = 2024;
    return o;
}

// A MainState whose folders point at a program folder.
kivora::MainState stateFor(const QString& appFolder) {
    kivora::MainState state;
    state.AppFolder = kivora::withTrailingSlash(appFolder);
    state.deriveFolders();
    return state;
}

// Every table file the start-up reads.
QStringList startupFiles(const kivora::MainState& s) {
    return {s.SekoPath, s.ZairyoPath, s.UserPath, s.ManPath, s.SyubetsuPath, s.kivoPath()};
}

class BenchData {
public:
    bool generate(const SampleDataOptions& sizes) {
        sizes_ = sizes;
        QElapsedTimer timer;
        timer.start();
        summary_ = kivora::sample::writeSampleData(dir_.path(), sizes);
        generateMs_ = timer.elapsed();
        return summary_.ok();
    }

    QString appFolder() const { return kivora::withTrailingSlash(dir_.path()); }
    kivora::MainState state() const { return stateFor(appFolder()); }
    const kivora::sample::SampleDataSummary& summary() const { return summary_; }
    qint64 generateMs() const { return generateMs_; }

    // Rows of the customer list: the eight fields of User.Tbl.
    const QVector<QStringList>& customerRows() {
        if (customerRows_.isEmpty())
            for (const QString& line : kivora::readTableLines(state().UserPath))
                customerRows_.append(kivora::splitFields(line, 8));
        return customerRows_;
    }
    static constexpr int kCustomerAddressColumn = 4;

    // One row per history entry, with its customer's name and address, as the follow-up
    // extraction lists them.
    const QVector<QStringList>& historyRows() {
        if (historyRows_.isEmpty())
            loadHistoryRows();
        return historyRows_;
    }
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
    QString scratchFolder() {
        const QString folder = appFolder() + QStringLiteral("scratch/");
        QDir().mkpath(folder + QStringLiteral("Data"));
        QDir().mkpath(folder + QStringLiteral("BkupSystem"));
        return folder;
    }

    // One customer with kHistoryEntries entries in a program folder of its own, made on
    // first use from entries of the generated customers (with their memo files).
    struct LongHistory {
        QString appFolder;
        QString bkupSystemFolder;
        kivora::CustomerFiles files{QString(), QString()};
        int entries = 0;
        int memoFiles = 0;
        QString error;
    };
    static constexpr int kHistoryEntries = 500;
    const LongHistory& longHistory() {
        if (longHistory_.appFolder.isEmpty())
            makeLongHistory();
        return longHistory_;
    }

private:
    void makeLongHistory();

    void loadHistoryRows() {
        const kivora::MainState s = state();
        historyRows_.reserve(sizes_.entries);
        for (const QString& line : kivora::readTableLines(s.UserPath)) {
            const kivora::UserRow customer = kivora::UserRow::fromLine(line);
            const QString path = s.DataFolder + kivora::userLogFileName(customer.UserCD);
            for (const QString& entryLine : kivora::readTableLines(path)) {
                const kivora::UserLogRow e = kivora::UserLogRow::fromLine(entryLine);
                historyRows_.append({customer.UserCD, customer.UserName, customer.Address,
                                     e.LogDate, e.Syubetsu, e.SName, e.parts[0].ZNo,
                                     e.parts[0].Kataban, e.Man});
            }
        }
    }

    QTemporaryDir dir_;
    SampleDataOptions sizes_;
    kivora::sample::SampleDataSummary summary_;
    qint64 generateMs_ = 0;
    QVector<QStringList> customerRows_, historyRows_;
    LongHistory longHistory_;
};

BenchData& benchData() {
    static BenchData data;
    return data;
}

// The entry moved to the long history's customer under a key no other of its entries
// has: the original date and time, moved on a second at a time while taken.
QString keyInLongHistory(const QString& originalKey, QSet<QString>& taken) {
    const QDate date = QDate::fromString(originalKey.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(originalKey.mid(9, 6), QStringLiteral("HHmmss"));
    const QString key = kivora::uniqueLogKey(date.isValid() ? date : kToday,
                                             time.isValid() ? time : QTime(9, 0), taken);
    taken.insert(key);
    return key;
}

void BenchData::makeLongHistory() {
    LongHistory& h = longHistory_;
    h.appFolder = appFolder() + QStringLiteral("long_history/");
    const kivora::MainState target = stateFor(h.appFolder);
    QDir().mkpath(target.DataFolder);
    QDir().mkpath(target.BkupSystemFolder);
    h.bkupSystemFolder = target.BkupSystemFolder;
    h.files = kivora::CustomerFiles(target.DataFolder, QStringLiteral("9000500"));

    const kivora::MainState source = state();
    QVector<kivora::UserLogRow> entries;
    QSet<QString> taken;
    for (const QString& line : kivora::readTableLines(source.UserPath)) {
        const kivora::CustomerFiles from(source.DataFolder, kivora::UserRow::fromLine(line).UserCD);
        const kivora::Result<kivora::CustomerHistory> read =
            kivora::readCustomerHistory(from.historyPath());
        if (!read.ok())
            continue;
        for (kivora::UserLogRow entry : read->entries) {
            if (entries.size() == kHistoryEntries)
                break;
            const kivora::EntryFilesText text = kivora::readEntryFiles(from, entry.LogKey);
            entry.LogKey = keyInLongHistory(entry.LogKey, taken);
            entries.append(entry);
            if (text.memo1.isEmpty() && text.memo2.isEmpty() && text.attachments.isEmpty())
                continue;
            h.memoFiles += int(!text.memo1.isEmpty()) + int(!text.memo2.isEmpty());
            const QVector<kivora::Failure> failures =
                kivora::saveEntryFiles(h.files, entry.LogKey, text);
            if (!failures.isEmpty()) {
                h.error = kivora::failureMessage(failures.first());
                return;
            }
        }
        if (entries.size() == kHistoryEntries)
            break;
    }
    h.entries = int(entries.size());
    if (h.entries < kHistoryEntries)
        h.error = QStringLiteral("only %1 history entries in the sample data").arg(h.entries);
    else if (const kivora::Status saved =
                 kivora::saveCustomerHistory(h.files.historyPath(), entries, QString());
             !saved.ok())
        h.error = kivora::failureMessage(saved.failure());
}

// ---------------------------------------------------------------------------------------
// Start-up data load
// ---------------------------------------------------------------------------------------

// What the main window does with the data at start: the master tables into their line
// lists, the schedule file, and the overview rows with marks and the customer join.
kivora::OverviewRows startupLoad(kivora::MainState& s) {
    kivora::loadMasterTables(s);
    s.Memo_Yotei = kivora::readTableLines(s.kivoPath());
    return kivora::buildOverviewRows(s.Memo_Yotei, s.Memo_User, kToday);
}

void startupReadOnly(const kivora::MainState& s) {
    for (const QString& path : startupFiles(s)) {
        QStringList lines = kivora::readTableLines(path);
        benchmark::DoNotOptimize(lines);
    }
}

void BM_StartupLoad(benchmark::State& st) {
    const QString folder = benchData().appFolder();
    for (auto _ : st) {
        kivora::MainState s = stateFor(folder);
        kivora::OverviewRows rows = startupLoad(s);
        benchmark::DoNotOptimize(rows);
    }
}

// The overview alone, from line lists already in memory (for finding where start-up time
// goes; not part of the comparisons).
void BM_OverviewRows(benchmark::State& st) {
    kivora::MainState s = benchData().state();
    kivora::loadMasterTables(s);
    s.Memo_Yotei = kivora::readTableLines(s.kivoPath());
    for (auto _ : st) {
        kivora::OverviewRows rows = kivora::buildOverviewRows(s.Memo_Yotei, s.Memo_User, kToday);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_StartupReadFiles(benchmark::State& st) {
    const kivora::MainState s = benchData().state();
    for (auto _ : st)
        startupReadOnly(s);
}

// ---------------------------------------------------------------------------------------
// Grid sort by an address column
// ---------------------------------------------------------------------------------------

// The same shape as gridSortRows with a plain code-point comparison: what a stable sort
// of these rows costs without the Japanese, case-insensitive collation.
void plainSortRows(QVector<QStringList>& rows, int column) {
    QStringList cells;
    cells.reserve(rows.size());
    for (const QStringList& row : rows)
        cells.append(column < row.size() ? row[column] : QString());
    QVector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cells[a] < cells[b]; });
    QVector<QStringList> sorted;
    sorted.reserve(rows.size());
    for (int i : order)
        sorted.append(std::move(rows[i]));
    rows = std::move(sorted);
}

using RowSorter = std::function<void(QVector<QStringList>&, int)>;

void runSort(benchmark::State& st, const QVector<QStringList>& source, int column,
             const RowSorter& sort) {
    for (auto _ : st) {
        st.PauseTiming();
        QVector<QStringList> rows = source;
        rows.detach();
        st.ResumeTiming();
        sort(rows, column);
        benchmark::DoNotOptimize(rows);
    }
    st.counters["rows"] = double(source.size());
}

void BM_GridSortCustomers(benchmark::State& st) {
    runSort(st, benchData().customerRows(), BenchData::kCustomerAddressColumn,
            kivora::gridSortRows);
}
void BM_PlainSortCustomers(benchmark::State& st) {
    runSort(st, benchData().customerRows(), BenchData::kCustomerAddressColumn, plainSortRows);
}
void BM_GridSortHistory(benchmark::State& st) {
    runSort(st, benchData().historyRows(), BenchData::kHistoryAddressColumn, kivora::gridSortRows);
}
void BM_PlainSortHistory(benchmark::State& st) {
    runSort(st, benchData().historyRows(), BenchData::kHistoryAddressColumn, plainSortRows);
}

// ---------------------------------------------------------------------------------------
// Schedule change "U" against writing the schedule file once
// ---------------------------------------------------------------------------------------

void BM_ScheduleUpdate(benchmark::State& st) {
    const QString scratch = benchData().scratchFolder();
    kivora::MainState s = stateFor(scratch);
    s.Memo_Yotei = kivora::readTableLines(benchData().state().kivoPath());
    if (s.Memo_Yotei.isEmpty()) {
        st.SkipWithError("no schedule lines");
        return;
    }
    const kivora::YoteiRow target =
        kivora::YoteiRow::fromLine(s.Memo_Yotei[s.Memo_Yotei.size() / 2]);
    s.YoteiOp = QStringLiteral("U");
    s.YoteiRequest = {target.LogKey, target.UserCD, target.NextDate, target.NextTitle, target.Man};
    const QStringList dates{target.NextDate, kivora::formatTableDate(kToday.addDays(45))};
    kivora::FixedClock clock;
    int round = 0;
    for (auto _ : st) {
        // Every round really changes the line: its date flips between two values.
        s.YoteiRequest.NextDate = dates[round++ % 2];
        const kivora::Status result = kivora::updateSchedule(s, clock, 0);
        if (!result.ok()) {
            st.SkipWithError(kivora::failureMessage(result.failure()).toStdString().c_str());
            return;
        }
    }
}

void BM_ScheduleWriteOnce(benchmark::State& st) {
    const QString path = benchData().scratchFolder() + QStringLiteral("Data/Kivo_once.dat");
    const QStringList lines = kivora::readTableLines(benchData().state().kivoPath());
    for (auto _ : st) {
        const kivora::Status result = kivora::saveTableLines(path, lines);
        if (!result.ok()) {
            st.SkipWithError(kivora::failureMessage(result.failure()).toStdString().c_str());
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Customer list: opening it and writing User.Tbl
// ---------------------------------------------------------------------------------------

// The order the list opens in when Size.ini names none: by code.
constexpr int kDefaultCustomerOrder = 1;

// The list's columns: each shows its text of the customer, as the window's table does.
QVector<kivora::RecordTableModel<kivora::UserRow>::Column> customerColumns() {
    QVector<kivora::RecordTableModel<kivora::UserRow>::Column> columns;
    for (int column = 0; column < kivora::CustomerCol::Count; ++column)
        columns.append({QString(), 100, [column](const kivora::UserRow& customer) {
                            return kivora::customerColumnText(customer, column);
                        }});
    return columns;
}

// What the list does when it opens: User.Tbl into list rows, sorted, into the grid model.
void BM_CustomerListOpen(benchmark::State& st) {
    const QString userPath = benchData().state().UserPath;
    for (auto _ : st) {
        kivora::Result<kivora::CustomerTable> table = kivora::readCustomerTable(userPath);
        if (!table.ok()) {
            st.SkipWithError(kivora::failureMessage(table.failure()).toStdString().c_str());
            return;
        }
        QVector<kivora::UserRow> customers = std::move(table).value().customers;
        kivora::sortCustomerRows(customers, kDefaultCustomerOrder);
        kivora::RecordTableModel<kivora::UserRow> model(customerColumns());
        model.setRecords(std::move(customers));
        benchmark::DoNotOptimize(model.recordCount());
    }
}

void BM_CustomerTableRead(benchmark::State& st) {
    const QString userPath = benchData().state().UserPath;
    for (auto _ : st) {
        QStringList lines = kivora::readTableLines(userPath);
        benchmark::DoNotOptimize(lines);
    }
}

// A copy of User.Tbl in the scratch folder, so writing it leaves the shared data alone;
// its rows as the list shows them most recent first (writing puts them in code order).
struct CustomerWriteSetup {
    kivora::MainState state;
    QVector<kivora::UserRow> rows;
};

CustomerWriteSetup customerWriteSetup() {
    CustomerWriteSetup setup{stateFor(benchData().scratchFolder()), {}};
    const QString source = benchData().state().UserPath;
    QFile::remove(setup.state.UserPath);
    QFile::copy(source, setup.state.UserPath);
    if (kivora::Result<kivora::CustomerTable> table = kivora::readCustomerTable(source); table.ok())
        setup.rows = std::move(table).value().customers;
    kivora::sortCustomerRows(setup.rows, 0);
    return setup;
}

void BM_CustomerTableWrite(benchmark::State& st) {
    const CustomerWriteSetup setup = customerWriteSetup();
    for (auto _ : st) {
        const kivora::Status result = kivora::writeCustomerTable(
            setup.state.UserPath, setup.state.BkupSystemFolder, setup.rows);
        if (!result.ok()) {
            st.SkipWithError(kivora::failureMessage(result.failure()).toStdString().c_str());
            return;
        }
    }
    st.counters["rows"] = double(setup.rows.size());
}

void BM_CustomerLinesWriteOnce(benchmark::State& st) {
    const CustomerWriteSetup setup = customerWriteSetup();
    QVector<kivora::UserRow> inCodeOrder = setup.rows;
    kivora::sortCustomerRows(inCodeOrder, kDefaultCustomerOrder);
    const QStringList lines = kivora::customerTableLines(inCodeOrder);
    const QString path = setup.state.DataFolder + QStringLiteral("User_once.Tbl");
    for (auto _ : st) {
        const kivora::Status result = kivora::saveTableLines(path, lines);
        if (!result.ok()) {
            st.SkipWithError(kivora::failureMessage(result.failure()).toStdString().c_str());
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// History editor: loading and saving a customer with a long history
// ---------------------------------------------------------------------------------------

const BenchData::LongHistory* longHistoryOrSkip(benchmark::State& st) {
    const BenchData::LongHistory& history = benchData().longHistory();
    if (!history.error.isEmpty()) {
        st.SkipWithError(history.error.toStdString().c_str());
        return nullptr;
    }
    return &history;
}

// The entry list's columns as the editor shows them.
QVector<kivora::RecordTableModel<kivora::UserLogRow>::Column> historyColumns() {
    using Entry = kivora::UserLogRow;
    return {{QString(), 10, {}},
            {QStringLiteral("日付"), 90, [](const Entry& e) { return e.LogDate; }},
            {QStringLiteral("種類"), 50, [](const Entry& e) { return e.Syubetsu; }},
            {QStringLiteral("施工名"), 150, [](const Entry& e) { return e.SName; }}};
}

// What the editor does when it opens: the history file into entries, newest first, into
// the grid model.
void loadHistoryInto(kivora::RecordTableModel<kivora::UserLogRow>& model, const QString& path) {
    kivora::Result<kivora::CustomerHistory> history = kivora::readCustomerHistory(path);
    if (history.ok())
        model.setRecords(kivora::newestFirst(std::move(history).value().entries));
}

void BM_HistoryLoad(benchmark::State& st) {
    const auto* history = longHistoryOrSkip(st);
    if (!history)
        return;
    const QString path = history->files.historyPath();
    for (auto _ : st) {
        kivora::RecordTableModel<kivora::UserLogRow> model(historyColumns());
        loadHistoryInto(model, path);
        benchmark::DoNotOptimize(model.recordCount());
    }
    st.counters["entries"] = history->entries;
}

void BM_HistoryReadOnce(benchmark::State& st) {
    const auto* history = longHistoryOrSkip(st);
    if (!history)
        return;
    const QString path = history->files.historyPath();
    for (auto _ : st) {
        QStringList lines = kivora::readTableLines(path);
        benchmark::DoNotOptimize(lines);
    }
}

// Saving the list as the editor does after an entry changed: the rows back into entries,
// the file rewritten in key order after the copy into BkupSystem.
void BM_HistorySave(benchmark::State& st) {
    const auto* history = longHistoryOrSkip(st);
    if (!history)
        return;
    const QString path = history->files.historyPath();
    kivora::RecordTableModel<kivora::UserLogRow> model(historyColumns());
    loadHistoryInto(model, path);
    for (auto _ : st) {
        const kivora::Status saved = kivora::saveCustomerHistory(
            path, kivora::fileOrderOf(model.records()), history->bkupSystemFolder);
        if (!saved.ok()) {
            st.SkipWithError(kivora::failureMessage(saved.failure()).toStdString().c_str());
            return;
        }
    }
    st.counters["entries"] = history->entries;
}

void BM_HistoryWriteOnce(benchmark::State& st) {
    const auto* history = longHistoryOrSkip(st);
    if (!history)
        return;
    const QStringList lines = kivora::readTableLines(history->files.historyPath());
    const QString path = history->appFolder + QStringLiteral("Data/User_once.Dat");
    for (auto _ : st) {
        const kivora::Status result = kivora::saveTableLines(path, lines);
        if (!result.ok()) {
            st.SkipWithError(kivora::failureMessage(result.failure()).toStdString().c_str());
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Queries: follow-up extraction, schedule query, schedule list load
// ---------------------------------------------------------------------------------------

// Every history entry from 2000 to 2099: the widest range the pickers offer in practice.
kivora::FollowUpConditions wideFollowUp() {
    kivora::FollowUpConditions c;
    c.from = QStringLiteral("2000/01/01");
    c.to = QStringLiteral("2099/12/31");
    return c;
}

// The extraction as the window runs it on the main window's line lists, then the date sort.
void BM_FollowUpExtraction(benchmark::State& st) {
    kivora::MainState s = benchData().state();
    kivora::loadMasterTables(s);
    kivora::FollowUpInput input;
    input.userLines = s.Memo_User;
    input.zairyoLines = s.Memo_Zairyo;
    input.dataFolder = s.DataFolder;
    qsizetype rows = 0;
    for (auto _ : st) {
        kivora::FollowUpResult result = kivora::extractFollowUps(wideFollowUp(), input);
        kivora::sortRecords(result.rows, kivora::FuDate);
        rows = result.rows.size();
        benchmark::DoNotOptimize(result);
    }
    st.counters["rows"] = double(rows);
}

// Baseline: reading and decoding every customer's history file once, on one thread.
void BM_HistoryFilesReadOnce(benchmark::State& st) {
    kivora::MainState s = benchData().state();
    const QStringList users = kivora::readTableLines(s.UserPath);
    for (auto _ : st) {
        for (const QString& line : users) {
            const QString path = s.DataFolder + kivora::userLogFileName(kivora::fieldOf(line, 1));
            kivora::DecodedFile file = kivora::readDecodedFile(path);
            benchmark::DoNotOptimize(file);
        }
    }
}

// The schedule query over every line (a range wide enough for all), joined and sorted.
void BM_ScheduleQuery(benchmark::State& st) {
    kivora::MainState s = benchData().state();
    kivora::loadMasterTables(s);
    s.Memo_Yotei = kivora::readTableLines(s.kivoPath());
    const kivora::ScheduleQueryConditions c{
        QStringLiteral("0000/00/00"), QStringLiteral("9999/99/99"), {}, {}};
    for (auto _ : st) {
        QVector<kivora::ScheduleQueryRow> rows =
            kivora::querySchedule(c, s.Memo_Yotei, s.Memo_User);
        kivora::sortRecords(rows, kivora::SqDate);
        benchmark::DoNotOptimize(rows);
    }
}

// The schedule list as the window opens it: Kivo.dat read, marks, customers, date order.
void BM_ScheduleListLoad(benchmark::State& st) {
    kivora::MainState s = benchData().state();
    kivora::loadMasterTables(s);
    for (auto _ : st) {
        const kivora::TableText schedule = kivora::readTableFile(s.kivoPath());
        QVector<kivora::ScheduleListRow> rows =
            kivora::loadScheduleList(schedule.lines, s.Memo_User, kToday);
        benchmark::DoNotOptimize(rows);
    }
}

// Baseline of both: reading and decoding Kivo.dat and User.Tbl.
void BM_ScheduleAndCustomersRead(benchmark::State& st) {
    const kivora::MainState s = benchData().state();
    for (auto _ : st) {
        QStringList schedule = kivora::readTableLines(s.kivoPath());
        QStringList users = kivora::readTableLines(s.UserPath);
        benchmark::DoNotOptimize(schedule);
        benchmark::DoNotOptimize(users);
    }
}

// ---------------------------------------------------------------------------------------
// Peak memory of the start-up load, measured in fresh child processes
// ---------------------------------------------------------------------------------------

// VmHWM of this process in kB, -1 when unknown.
long peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Child side: do one kind of load, then report the peak.
int runPeakChild(const QString& spec) {
    const QString mode = spec.section(u':', 0, 0);
    const kivora::MainState base = stateFor(spec.section(u':', 1));
    if (mode == u"read") {
        startupReadOnly(base);
    } else if (mode == u"load") {
        kivora::MainState s = base;
        const kivora::OverviewRows rows = startupLoad(s);
        std::printf("rows=%lld\n", static_cast<long long>(rows.lines.size()));
    } else if (mode != u"idle") {
        return 2;
    }
    std::printf("VmHWM_kB=%ld\n", peakResidentKb());
    return 0;
}

// Parent side: peak in kB of a fresh process doing `mode`, -1 on failure.
long measurePeakKb(const QString& mode) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--kivora_peak_child=") + mode + u':' + benchData().appFolder()});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return -1;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("VmHWM_kB="))
            return line.mid(9).toLong();
    return -1;
}

struct PeakMemory {
    long idleKb = -1, readKb = -1, loadKb = -1;
};

// ---------------------------------------------------------------------------------------
// List outputs and the ledger document
// ---------------------------------------------------------------------------------------

constexpr int kOutputRows = 10000;

// Follow-up rows (grid columns 1-26) made from the sample history: every entry with its
// customer, until kOutputRows rows; the same rows feed the workbook, the labels and the
// CSV file they are compared with.
const QVector<QStringList>& outputRows() {
    static QVector<QStringList> rows;
    if (!rows.isEmpty())
        return rows;
    const kivora::MainState s = benchData().state();
    const QStringList parts = kivora::readTableLines(s.ZairyoPath);
    const QHash<QString, qsizetype> partIndex = kivora::indexByFirstField(parts);
    auto partName = [&](const QString& number) {
        const qsizetype i = partIndex.value(number, -1);
        return i < 0 ? QString() : kivora::fieldOf(parts[i], 2);
    };
    rows.reserve(kOutputRows);
    for (const QString& line : kivora::readTableLines(s.UserPath)) {
        const kivora::UserRow c = kivora::UserRow::fromLine(line);
        const kivora::CustomerFiles files(s.DataFolder, c.UserCD);
        const kivora::Result<kivora::CustomerHistory> history =
            kivora::readCustomerHistory(files.historyPath());
        if (!history.ok())
            continue;
        for (const kivora::UserLogRow& e : history->entries) {
            QStringList row{e.LogDate, e.Man, e.Syubetsu, e.SNo, e.SName};
            for (const kivora::PartUse& part : e.parts)
                row << part.ZNo << partName(part.ZNo) << part.Kataban;
            row << c.UserCD << c.UserName << c.Address << c.Zip << c.Tel1 << c.Tel2;
            rows.append(row);
            if (rows.size() == kOutputRows)
                return rows;
        }
    }
    return rows;
}

QString outputPath(const QString& name) {
    return benchData().scratchFolder() + name;
}

void skipOnFailure(benchmark::State& st, const kivora::Status& status) {
    if (!status.ok())
        st.SkipWithError(kivora::messageOf(status).toStdString().c_str());
}

void BM_FollowUpWorkbook(benchmark::State& st) {
    const QVector<QStringList>& rows = outputRows();
    kivora::OutputRequest request;
    request.Path = outputPath(QStringLiteral("follow.xlsx"));
    request.AutoFilter = 1;
    request.FreezeHeader = 1;
    for (auto _ : st)
        skipOnFailure(st, kivora::writeFollowUpWorkbook(rows, request, QStringLiteral("作業"),
                                                        QStringLiteral("部品")));
    st.counters["rows"] = double(rows.size());
}

void BM_FollowUpLabels(benchmark::State& st) {
    // One label per row: the same number of labels as rows.
    QVector<kivora::MailingLabel> labels;
    for (const QStringList& row : outputRows())
        labels.append({row.value(23), row.value(22), row.value(21)});
    kivora::OutputRequest request;
    request.Path = outputPath(QStringLiteral("labels.docx"));
    request.PrintBorders = 1;
    for (auto _ : st)
        skipOnFailure(st, kivora::writeLabelDocument(labels, request));
    st.counters["labels"] = double(labels.size());
}

void BM_FollowUpCsv(benchmark::State& st) {
    const QVector<QStringList>& rows = outputRows();
    const QString path = outputPath(QStringLiteral("follow.csv"));
    for (auto _ : st)
        skipOnFailure(st, kivora::writeFollowUpCsv(rows, path));
    st.counters["rows"] = double(rows.size());
}

// The history editor's 台帳: the ledger content of the long history (memo files read) and
// the document written.
void BM_LedgerDocument(benchmark::State& st) {
    const auto* history = longHistoryOrSkip(st);
    if (!history)
        return;
    kivora::LedgerSource source;
    source.customer = kivora::UserRow::fromLine(QStringLiteral(
        "9000500,山田太郎,ﾔﾏﾀﾞﾀﾛｳ,100-0001,東京都千代田区1-1,03-1111-2222,,20240501"));
    source.dataFolder = stateFor(history->appFolder).DataFolder;
    source.zairyoLines = kivora::readTableLines(benchData().state().ZairyoPath);
    source.sekoWord = QStringLiteral("作業");
    source.zairyoWord = QStringLiteral("部品");
    const QString path = history->appFolder + QStringLiteral("ledger.docx");
    for (auto _ : st) {
        kivora::Result<kivora::CustomerHistory> read =
            kivora::readCustomerHistory(history->files.historyPath());
        if (!read.ok()) {
            st.SkipWithError("history not readable");
            return;
        }
        source.entries = std::move(read).value().entries;
        skipOnFailure(st, kivora::writeLedgerDocument(kivora::buildLedgerDocument(source), path));
    }
    st.counters["entries"] = history->entries;
}

// ---------------------------------------------------------------------------------------
// Registry, summary and main
// ---------------------------------------------------------------------------------------

using BenchFunction = void (*)(benchmark::State&);

struct Benchmark {
    std::string name;
    BenchFunction function;
};

// An operation measured beside its baseline; the summary prints one line per comparison.
struct Comparison {
    std::string title;
    Benchmark measured, baseline;
    double goalRatio = 0;      // measured / baseline must not exceed it; 0: no goal
    bool usesSortRows = false; // needs the rows BenchData keeps for the grid sorts
};

// The backup section at the end of this file adds its comparisons to the list.
std::vector<Comparison> withBackupComparisons(std::vector<Comparison> list);

const std::vector<Comparison>& comparisons() {
    static const std::vector<Comparison> list{
        {"start-up load vs reading the files",
         {"startup_load", BM_StartupLoad},
         {"startup_read_files", BM_StartupReadFiles},
         2.0},
        {"grid sort, customers by address",
         {"grid_sort_customers", BM_GridSortCustomers},
         {"plain_sort_customers", BM_PlainSortCustomers},
         0,
         true},
        {"grid sort, history rows by address",
         {"grid_sort_history", BM_GridSortHistory},
         {"plain_sort_history", BM_PlainSortHistory},
         0,
         true},
        {"schedule change U vs writing once",
         {"schedule_update_U", BM_ScheduleUpdate},
         {"schedule_write_once", BM_ScheduleWriteOnce},
         3.0},
        {"customer list open vs reading User.Tbl",
         {"customer_list_open", BM_CustomerListOpen},
         {"customer_table_read", BM_CustomerTableRead},
         3.0},
        {"customer table write vs writing once",
         {"customer_table_write", BM_CustomerTableWrite},
         {"customer_lines_write_once", BM_CustomerLinesWriteOnce},
         3.0},
        {"history load (500) vs reading the file",
         {"history_load_500", BM_HistoryLoad},
         {"history_read_once_500", BM_HistoryReadOnce},
         3.0},
        {"history save (500) vs writing once",
         {"history_save_500", BM_HistorySave},
         {"history_write_once_500", BM_HistoryWriteOnce},
         3.0},
        {"follow-up extraction vs reading histories",
         {"followup_extraction_wide", BM_FollowUpExtraction},
         {"history_files_read_once", BM_HistoryFilesReadOnce},
         1.5},
        {"schedule query vs reading Kivo+User",
         {"schedule_query_all", BM_ScheduleQuery},
         {"schedule_customers_read", BM_ScheduleAndCustomersRead},
         2.0},
        {"schedule list load vs reading Kivo+User",
         {"schedule_list_load", BM_ScheduleListLoad},
         {"schedule_customers_read", BM_ScheduleAndCustomersRead},
         2.0},
        {"workbook of 10,000 rows vs the CSV file",
         {"follow_up_workbook_10000", BM_FollowUpWorkbook},
         {"follow_up_csv_10000", BM_FollowUpCsv},
         3.0},
        {"10,000 labels vs the CSV file",
         {"follow_up_labels_10000", BM_FollowUpLabels},
         {"follow_up_csv_10000", BM_FollowUpCsv},
         3.0},
        {"ledger document (500) vs reading the file",
         {"ledger_document_500", BM_LedgerDocument},
         {"history_read_once_500", BM_HistoryReadOnce}},
    };
    static const std::vector<Comparison> all = withBackupComparisons(list);
    return all;
}

// Measured for diagnosis only, outside the summary.
const std::vector<Benchmark>& diagnostics() {
    static const std::vector<Benchmark> list{
        {"overview_rows_only", BM_OverviewRows},
    };
    return list;
}

void releaseSortRows(const benchmark::State&) {
    benchData().releaseSortRows();
}

void registerBenchmark(const Benchmark& bench, int repetitions, bool usesSortRows) {
    auto* b = benchmark::RegisterBenchmark(bench.name.c_str(), bench.function);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    if (repetitions > 1)
        b->Repetitions(repetitions)->ReportAggregatesOnly(true);
    if (!usesSortRows)
        b->Setup(releaseSortRows);
}

void registerBenchmarks(int repetitions) {
    // A baseline shared by several comparisons runs once.
    std::set<std::string> registered;
    for (const Comparison& c : comparisons())
        for (const Benchmark* bench : {&c.measured, &c.baseline})
            if (registered.insert(bench->name).second)
                registerBenchmark(*bench, repetitions, c.usesSortRows);
    for (const Benchmark& bench : diagnostics())
        registerBenchmark(bench, repetitions, false);
}

struct Timing {
    double realMs = 0;
    double cpuMs = 0;
};

// Console output as usual, and the median times of every benchmark kept for the summary.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    explicit RecordingReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single)
                timings_[run.run_name.function_name] = {
                    toMillis(run.GetAdjustedRealTime(), run.time_unit),
                    toMillis(run.GetAdjustedCPUTime(), run.time_unit)};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<Timing> timing(const std::string& name) const {
        const auto it = timings_.find(name);
        return it == timings_.end() ? std::nullopt : std::optional<Timing>(it->second);
    }

private:
    static double toMillis(double value, benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return value / 1e6;
        case benchmark::kMicrosecond:
            return value / 1e3;
        case benchmark::kSecond:
            return value * 1e3;
        default:
            return value;
        }
    }
    std::map<std::string, Timing> timings_;
};

QString ms(double value) {
    return QStringLiteral("%1 ms").arg(value, 0, 'f', value < 10 ? 2 : 1);
}

QString ratioText(double ratio) {
    return QStringLiteral("%1x").arg(ratio, 0, 'f', 2);
}

void printLine(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
}

void printRow(const QStringList& cells) {
    static constexpr int kWidths[] = {-40, 11, 11, 8, 8, 9};
    QString line;
    for (int i = 0; i < cells.size(); ++i)
        line += (i ? QStringLiteral(" ") : QString()) +
                (i < 6 ? QStringLiteral("%1").arg(cells[i], kWidths[i]) : cells[i]);
    printLine(line);
}

QString verdict(bool met) {
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

void printComparison(const RecordingReporter& recorder, const Comparison& c) {
    const QString title = QString::fromStdString(c.title);
    const auto measured = recorder.timing(c.measured.name);
    const auto baseline = recorder.timing(c.baseline.name);
    if (!measured || !baseline || baseline->realMs <= 0 || baseline->cpuMs <= 0) {
        printRow({title, QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("not measured")});
        return;
    }
    const double ratio = measured->realMs / baseline->realMs;
    const bool hasGoal = c.goalRatio > 0;
    printRow({title, ms(measured->realMs), ms(baseline->realMs), ratioText(ratio),
              ratioText(measured->cpuMs / baseline->cpuMs),
              hasGoal ? QStringLiteral("<= %1x").arg(c.goalRatio, 0, 'g') : QStringLiteral("-"),
              hasGoal ? verdict(ratio <= c.goalRatio) : QString()});
}

QString megabytes(long kb) {
    return kb < 0 ? QStringLiteral("-")
                  : QStringLiteral("%1 MB").arg(double(kb) / 1024.0, 0, 'f', 1);
}

void printSummary(const RecordingReporter& recorder, const PeakMemory& peak) {
    const auto& s = benchData().summary();
    printLine({});
    printLine(QStringLiteral("Summary on %1 customers, %2 history entries, %3 schedule lines, %4 "
                             "works, %5 parts (generated in %6 s); times are medians of real time")
                  .arg(s.customers)
                  .arg(s.entries)
                  .arg(s.scheduleLines)
                  .arg(s.works)
                  .arg(s.parts)
                  .arg(double(benchData().generateMs()) / 1000.0, 0, 'f', 1));
    printRow({QStringLiteral("operation"), QStringLiteral("measured"), QStringLiteral("baseline"),
              QStringLiteral("ratio"), QStringLiteral("cpu"), QStringLiteral("goal"),
              QStringLiteral("result")});
    for (const Comparison& c : comparisons())
        printComparison(recorder, c);

    constexpr long kPeakGoalKb = 150 * 1024;
    printRow(
        {QStringLiteral("peak memory (VmHWM), start-up load"), megabytes(peak.loadKb),
         megabytes(peak.readKb), QString(), QString(), QStringLiteral("< 150 MB"),
         peak.loadKb < 0 ? QStringLiteral("not measured") : verdict(peak.loadKb < kPeakGoalKb)});
    printLine(
        QStringLiteral("Baselines: start-up = reading and decoding the same files; grid sort = "
                       "the same stable sort by plain code-point order; schedule change = "
                       "writing Kivo.dat once with saveTableLines; customer list = reading "
                       "and decoding User.Tbl with readTableLines (the list opens in code "
                       "order); customer table write = saveTableLines of the same lines "
                       "without the safety copy (the measured write starts from the "
                       "most-recent-first order); history = readTableLines, and "
                       "saveTableLines without the safety copy, of one customer's file with "
                       "%2 entries (%3 memo files beside it); memory = a process reading "
                       "the same files (one that loads nothing peaks at %1); follow-up "
                       "extraction = reading and decoding every history file once on one "
                       "thread (the extraction may use every core); schedule query (lines "
                       "already in memory, as the window has them) and schedule list load "
                       "(reading Kivo.dat itself) = reading and decoding Kivo.dat and "
                       "User.Tbl. \"cpu\" is the "
                       "ratio of CPU times, less sensitive to a busy machine; goals apply to "
                       "the real-time ratio.")
            .arg(megabytes(peak.idleKb))
            .arg(benchData().longHistory().entries)
            .arg(benchData().longHistory().memoFiles));
}

BenchOptions takeOwnOptions(int& argc, char** argv) {
    BenchOptions options;
    // Colour on a terminal unless --benchmark_color says otherwise, as Google Benchmark does.
    bool colour = isatty(fileno(stdout)) != 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--kivora_scale="))
            options.scale = arg.section(u'=', 1).toDouble();
        else if (arg.startsWith(u"--kivora_repetitions="))
            options.repetitions = std::max(1, arg.section(u'=', 1).toInt());
        else if (arg.startsWith(u"--kivora_peak_child="))
            options.peakChild = arg.section(u'=', 1);
        else
            argv[kept++] = argv[i];
        if (arg.startsWith(u"--benchmark_color="))
            colour = QStringList{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("1")}
                         .contains(arg.section(u'=', 1));
    }
    if (colour)
        options.console = benchmark::ConsoleReporter::OO_ColorTabular;
    argc = kept;
    if (options.scale <= 0)
        options.scale = 1.0;
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const BenchOptions options = takeOwnOptions(argc, argv);
    QCoreApplication app(argc, argv);
    if (!options.peakChild.isEmpty())
        return runPeakChild(options.peakChild);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    std::printf("Generating sample data...\n");
    std::fflush(stdout);
    if (!benchData().generate(dataSizes(options.scale))) {
        std::fprintf(stderr, "sample data: %s\n", benchData().summary().error.toUtf8().constData());
        return 1;
    }
    // Peak memory first, each in a fresh process, before anything else is measured.
    PeakMemory peak;
    peak.idleKb = measurePeakKb(QStringLiteral("idle"));
    peak.readKb = measurePeakKb(QStringLiteral("read"));
    peak.loadKb = measurePeakKb(QStringLiteral("load"));

    registerBenchmarks(options.repetitions);
    RecordingReporter reporter(options.console);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter, peak);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Backups, restore, staff bulk change and the close with a purge
// ---------------------------------------------------------------------------------------
// Each works on its own copy of the sample data folder, so the data the other benchmarks
// read stay as generated. Fixed pauses of the program cost nothing here (FixedClock).

#include "store/Backup.h"
#include "store/Dialogs.h"
#include "store/Housekeeping.h"
#include "store/Restore.h"
#include "store/StaffChange.h"

#include <QProcess>

namespace {

// A program folder under the sample data with a copy of its data folder.
kivora::MainState backupBenchState(const QString& name) {
    const QString app = benchData().appFolder() + name + u'/';
    kivora::MainState s = stateFor(app);
    s.SizeIniPath = app + QStringLiteral("Size.ini");
    if (!QFileInfo::exists(s.UserPath))
        (void)kivora::copyFolderFiles(benchData().state().DataFolder, s.DataFolder);
    QDir().mkpath(s.BkupFolder);
    QDir().mkpath(s.BkupSystemFolder);
    return s;
}

// cp of every plain file of source into target, as a user would copy them.
bool copyWithCp(const QString& source, const QString& target) {
    QDir().mkpath(target);
    QProcess cp;
    cp.start(QStringLiteral("find"),
             {source, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-type"),
              QStringLiteral("f"), QStringLiteral("-exec"), QStringLiteral("cp"),
              QStringLiteral("-t"), target, QStringLiteral("{}"), QStringLiteral("+")});
    return cp.waitForFinished(-1) && cp.exitCode() == 0;
}

// The clock of these benchmarks stands on the sample data's today.
kivora::FixedClock benchClock() {
    return kivora::FixedClock(QDateTime(kToday, QTime(18, 0, 0)));
}

QString currentMonth() {
    return benchClock().now().toString(QStringLiteral("yyyyMM"));
}

// The close after a run that changed data: the generation backup of the whole data folder.
void BM_CloseGenerationBackup(benchmark::State& st) {
    kivora::MainState s = backupBenchState(QStringLiteral("bench_generation"));
    s.settings.BkupYm = currentMonth();
    kivora::FixedClock clock = benchClock();
    struct Silent final : kivora::Dialogs {
        void warning(const QString&) override {}
        void error(const QString& t) override { last = t; }
        void information(const QString&) override {}
        bool confirm(const QString&) override { return false; }
        void message(const QString&) override {}
        void errorWithCaption(const QString&, const QString&) override {}
        QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
        QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
        QString folderName(const QString&, const QString&) override { return {}; }
        QString last;
    } dialogs;
    for (auto _ : st) {
        s.DataUpdated = 1;
        // Always the same generation, so the folder is emptied and filled every round.
        s.settings.BkupNo = 0;
        const kivora::HousekeepingResult result =
            kivora::runCloseHousekeeping(s, dialogs, clock, {});
        if (!result.automaticOk) {
            st.SkipWithError(dialogs.last.toStdString().c_str());
            return;
        }
    }
}

void BM_CpDataFolder(benchmark::State& st) {
    const kivora::MainState s = backupBenchState(QStringLiteral("bench_generation"));
    const QString target = s.BkupFolder + QStringLiteral("cp_target/");
    for (auto _ : st) {
        if (!copyWithCp(s.DataFolder, target)) {
            st.SkipWithError("cp failed");
            return;
        }
    }
}

// A restore from a generation: safety copy, clearing, copy back, log line.
void BM_RestoreWholeFolder(benchmark::State& st) {
    kivora::MainState s = backupBenchState(QStringLiteral("bench_restore"));
    const QString source = s.BkupFolder + QStringLiteral("BkupAuto01");
    (void)kivora::copyFolderFiles(s.DataFolder, source);
    kivora::FixedClock clock = benchClock();
    for (auto _ : st) {
        kivora::RestoreOptions options;
        options.source = source;
        const kivora::RestoreOutcome outcome = kivora::runRestore(s, clock, options);
        st.PauseTiming();
        const bool ok = outcome.ok();
        QDir(outcome.safetyFolder).removeRecursively();
        st.ResumeTiming();
        if (!ok) {
            st.SkipWithError("restore failed");
            return;
        }
    }
}

// The same copies with cp: the data folder into a safety folder, the source back over it.
void BM_CpRestoreCopies(benchmark::State& st) {
    const kivora::MainState s = backupBenchState(QStringLiteral("bench_restore"));
    const QString source = s.BkupFolder + QStringLiteral("BkupAuto01");
    const QString safety = s.BkupFolder + QStringLiteral("cp_safety/");
    for (auto _ : st) {
        const bool ok = copyWithCp(s.DataFolder, safety) && copyWithCp(source, s.DataFolder);
        st.PauseTiming();
        QDir(safety).removeRecursively();
        st.ResumeTiming();
        if (!ok) {
            st.SkipWithError("cp failed");
            return;
        }
    }
}

const QString kStaffA = QStringLiteral("引継元担当");
const QString kStaffB = QStringLiteral("引継先担当");

// One history file in ten gets an entry by kStaffA (once per run).
QStringList markedHistoryFiles(const kivora::MainState& s) {
    static QStringList marked;
    if (!marked.isEmpty())
        return marked;
    const QStringList users = kivora::readTableLines(s.UserPath);
    for (qsizetype i = 0; i < users.size(); i += 10) {
        const QString path = s.DataFolder + kivora::userLogFileName(kivora::fieldOf(users[i], 1));
        QStringList lines = kivora::readTableLines(path);
        if (lines.isEmpty())
            continue;
        kivora::UserLogRow row = kivora::UserLogRow::fromLine(lines.first());
        row.Man = kStaffA;
        lines.first() = row.toLine();
        if (kivora::saveTableLines(path, lines).ok())
            marked.append(path);
    }
    return marked;
}

void BM_StaffBulkChange(benchmark::State& st) {
    kivora::MainState s = backupBenchState(QStringLiteral("bench_staff"));
    markedHistoryFiles(s);
    int round = 0;
    for (auto _ : st) {
        // The name goes back and forth, so every round changes the same files.
        const bool forth = round++ % 2 == 0;
        const kivora::StaffChangeResult result =
            kivora::changeStaffEverywhere(s, forth ? kStaffA : kStaffB, forth ? kStaffB : kStaffA);
        if (!result.ok() || result.historyEntries == 0) {
            st.SkipWithError("staff change failed or found nothing");
            return;
        }
    }
}

// Reading every history file once and writing the ones that hold the name.
void BM_StaffReadAllWriteChanged(benchmark::State& st) {
    const kivora::MainState s = backupBenchState(QStringLiteral("bench_staff"));
    const QStringList marked = markedHistoryFiles(s);
    const QSet<QString> changed(marked.begin(), marked.end());
    const QStringList users = kivora::readTableLines(s.UserPath);
    for (auto _ : st) {
        for (const QString& user : users) {
            const QString path = s.DataFolder + kivora::userLogFileName(kivora::fieldOf(user, 1));
            const kivora::DecodedFile file = kivora::readDecodedFile(path);
            if (changed.contains(path))
                (void)kivora::saveBytes(
                    path, kivora::encodeFileText(file.decoded.text, file.decoded.encoding));
        }
    }
}

// The close with the purge switch on: 10,000 schedule lines, the past ones dropped.
void BM_ClosePurge(benchmark::State& st) {
    kivora::MainState s = backupBenchState(QStringLiteral("bench_purge"));
    s.settings.BkupYm = currentMonth();
    const QByteArray schedule = [&s] {
        QFile file(s.kivoPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    kivora::FixedClock clock = benchClock();
    struct NoDialogs final : kivora::Dialogs {
        void warning(const QString&) override {}
        void error(const QString&) override { ++errors; }
        void information(const QString&) override {}
        bool confirm(const QString&) override { return false; }
        void message(const QString&) override {}
        void errorWithCaption(const QString&, const QString&) override {}
        QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
        QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
        QString folderName(const QString&, const QString&) override { return {}; }
        int errors = 0;
    } dialogs;
    kivora::HousekeepingOptions options;
    options.purgeChecked = true;
    for (auto _ : st) {
        st.PauseTiming();
        (void)kivora::saveBytes(s.kivoPath(), schedule);
        st.ResumeTiming();
        const kivora::HousekeepingResult result =
            kivora::runCloseHousekeeping(s, dialogs, clock, options);
        if (!result.purgeRan || dialogs.errors > 0) {
            st.SkipWithError("purge did not run");
            return;
        }
    }
}

void BM_KivoWriteOnce(benchmark::State& st) {
    const kivora::MainState s = backupBenchState(QStringLiteral("bench_purge"));
    const QStringList lines = kivora::readTableLines(benchData().state().kivoPath());
    const QString path = s.DataFolder + QStringLiteral("Kivo_once.dat");
    for (auto _ : st)
        if (!kivora::saveTableLines(path, lines).ok()) {
            st.SkipWithError("write failed");
            return;
        }
}

std::vector<Comparison> withBackupComparisons(std::vector<Comparison> list) {
    list.push_back({"close: generation backup vs cp of the data folder",
                    {"close_generation_backup", BM_CloseGenerationBackup},
                    {"cp_data_folder", BM_CpDataFolder},
                    1.5});
    list.push_back({"restore vs cp of the same copies",
                    {"restore_whole_folder", BM_RestoreWholeFolder},
                    {"cp_restore_copies", BM_CpRestoreCopies},
                    1.5});
    list.push_back({"staff bulk change vs read all, write changed",
                    {"staff_bulk_change", BM_StaffBulkChange},
                    {"staff_read_all_write_changed", BM_StaffReadAllWriteChanged},
                    2.0});
    list.push_back({"close with purge vs writing Kivo.dat once",
                    {"close_purge", BM_ClosePurge},
                    {"kivo_write_once", BM_KivoWriteOnce},
                    3.0});
    return list;
}

} // namespace
