// The ledger's other operations: grid sorts, the schedule change, writing User.Tbl and a
// customer's long history loaded and saved by the history editor.
#include "Baselines.h"
#include "BenchData.h"
#include "Registry.h"

#include "FixedClock.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/Customers.h"
#include "store/records/DataStore.h"
#include "store/records/GridSort.h"
#include "store/records/History.h"
#include "store/rules/Schedule.h"
#include "widgets/RecordTableModel.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <numeric>

namespace kivora::bench {

namespace {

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
    runSort(st, benchData().customerRows(), BenchData::kCustomerAddressColumn, gridSortRows);
}
void BM_PlainSortCustomers(benchmark::State& st) {
    runSort(st, benchData().customerRows(), BenchData::kCustomerAddressColumn, plainSortRows);
}
void BM_GridSortHistory(benchmark::State& st) {
    runSort(st, benchData().historyRows(), BenchData::kHistoryAddressColumn, gridSortRows);
}
void BM_PlainSortHistory(benchmark::State& st) {
    runSort(st, benchData().historyRows(), BenchData::kHistoryAddressColumn, plainSortRows);
}

// ---------------------------------------------------------------------------------------
// Schedule change "U" against writing the schedule file once
// ---------------------------------------------------------------------------------------

void BM_ScheduleUpdate(benchmark::State& st) {
    const QString scratch = benchData().scratchFolder();
    MainState s = stateFor(scratch);
    // The store holds the schedule as the main window has it: read once, with its bytes.
    QFile::remove(s.kivoPath());
    QFile::copy(benchData().main().state().kivoPath(), s.kivoPath());
    DataStore store(s);
    const QStringList& lines = store.scheduleLines();
    if (lines.isEmpty()) {
        st.SkipWithError("no schedule lines");
        return;
    }
    const YoteiRow target = YoteiRow::fromLine(lines[lines.size() / 2]);
    YoteiRow request{target.LogKey, target.UserCD, target.NextDate, target.NextTitle, target.Man};
    const QStringList dates{target.NextDate, formatTableDate(benchToday().addDays(45))};
    int round = 0;
    for (auto _ : st) {
        // Every round really changes the line: its date flips between two values.
        request.NextDate = dates[round++ % 2];
        const Status result = store.changeSchedule(ScheduleChange::Update, request);
        if (!result.ok()) {
            skipWithFailure(st, failureMessage(result.failure()));
            return;
        }
    }
}

// The least work of any write: the lines encoded once, the bytes written once (atomically,
// as every table is written).
void writeLinesOnce(benchmark::State& st, const QString& path, const QStringList& lines) {
    for (auto _ : st) {
        const Status result = saveBytes(path, toCp932(joinLinesCrLf(lines)));
        if (!result.ok()) {
            skipWithFailure(st, failureMessage(result.failure()));
            return;
        }
    }
}

void BM_ScheduleWriteOnce(benchmark::State& st) {
    writeLinesOnce(st, benchData().scratchFolder() + QStringLiteral("Data/Kivo_once.dat"),
                   tableLinesOf(benchData().main().state().kivoPath()));
}

// ---------------------------------------------------------------------------------------
// Writing User.Tbl
// ---------------------------------------------------------------------------------------

// A copy of User.Tbl in the scratch folder, so writing it leaves the shared data alone;
// its rows as the list shows them most recent first (writing puts them in code order).
struct CustomerWriteSetup {
    MainState state;
    QVector<CustomerRecord> records;
};

CustomerWriteSetup customerWriteSetup() {
    CustomerWriteSetup setup{stateFor(benchData().scratchFolder()), {}};
    const QString source = benchData().main().state().UserPath;
    QFile::remove(setup.state.UserPath);
    QFile::copy(source, setup.state.UserPath);
    if (Result<TableRead<CustomerRecord>> table = readCustomerRecords(source); table.ok())
        setup.records = std::move(table).value().records;
    const QVector<int> order = customerSortOrder(setup.records, CustomerCol::Recency);
    QVector<CustomerRecord> shown;
    for (const int from : order)
        shown.append(setup.records[from]);
    setup.records = std::move(shown);
    return setup;
}

// The list's save: the data store writes the records it is given in code order, the
// untouched lines as the bytes they were read from, after the safety copy.
void BM_CustomerTableWrite(benchmark::State& st) {
    CustomerWriteSetup setup = customerWriteSetup();
    DataStore store(setup.state);
    for (auto _ : st) {
        const Status result = store.saveCustomerRecords(setup.records);
        if (!result.ok()) {
            skipWithFailure(st, failureMessage(result.failure()));
            return;
        }
    }
    st.counters["rows"] = double(setup.records.size());
}

void BM_CustomerLinesWriteOnce(benchmark::State& st) {
    const CustomerWriteSetup setup = customerWriteSetup();
    QStringList lines;
    for (const int from : customerSortOrder(setup.records, CustomerCol::Code))
        lines.append(setup.records[from].line);
    writeLinesOnce(st, setup.state.DataFolder + QStringLiteral("User_once.Tbl"), lines);
}

// ---------------------------------------------------------------------------------------
// History editor: loading and saving a customer with a long history
// ---------------------------------------------------------------------------------------

const BenchData::LongHistory* longHistoryOrSkip(benchmark::State& st) {
    const BenchData::LongHistory& history = benchData().longHistory();
    if (!history.error.isEmpty()) {
        skipWithFailure(st, history.error);
        return nullptr;
    }
    return &history;
}

// The entry list's columns as the editor shows them.
QVector<RecordTableModel<UserLogRow>::Column> historyColumns() {
    using Entry = UserLogRow;
    return {{QString(), 10, {}},
            {QStringLiteral("日付"), 90, [](const Entry& e) { return e.LogDate; }},
            {QStringLiteral("種類"), 50, [](const Entry& e) { return e.Syubetsu; }},
            {QStringLiteral("施工名"), 150, [](const Entry& e) { return e.SName; }}};
}

// What the editor does when it opens: the history file into entries, newest first, into
// the grid model.
void loadHistoryInto(RecordTableModel<UserLogRow>& model, const QString& path) {
    Result<TableRead<UserLogRow>> history = readCustomerHistory(path);
    if (history.ok())
        model.setRecords(newestFirst(std::move(history).value().records));
}

void BM_HistoryLoad(benchmark::State& st) {
    const auto* history = longHistoryOrSkip(st);
    if (!history)
        return;
    const QString path = history->files.historyPath();
    for (auto _ : st) {
        RecordTableModel<UserLogRow> model(historyColumns());
        loadHistoryInto(model, path);
        benchmark::DoNotOptimize(model.recordCount());
    }
    st.counters["entries"] = history->entries;
}

void BM_HistoryMinimalRead(benchmark::State& st) {
    const auto* history = longHistoryOrSkip(st);
    if (!history)
        return;
    const QString path = history->files.historyPath();
    for (auto _ : st) {
        QStringList lines = minimalReadLines(path);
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
    RecordTableModel<UserLogRow> model(historyColumns());
    loadHistoryInto(model, path);
    for (auto _ : st) {
        const Status saved =
            saveCustomerHistory(path, fileOrderOf(model.records()), history->bkupSystemFolder);
        if (!saved.ok()) {
            skipWithFailure(st, failureMessage(saved.failure()));
            return;
        }
    }
    st.counters["entries"] = history->entries;
}

void BM_HistoryWriteOnce(benchmark::State& st) {
    const auto* history = longHistoryOrSkip(st);
    if (!history)
        return;
    writeLinesOnce(st, history->appFolder + QStringLiteral("Data/User_once.Dat"),
                   tableLinesOf(history->files.historyPath()));
}

} // namespace

Section gridSortSection() {
    return {"Grid sorts",
            {{"grid sort, customers by address",
              {"grid_sort_customers", BM_GridSortCustomers},
              {"plain_sort_customers", BM_PlainSortCustomers},
              0,
              true},
             {"grid sort, history rows by address",
              {"grid_sort_history", BM_GridSortHistory},
              {"plain_sort_history", BM_PlainSortHistory},
              0,
              true}},
            {},
            {}};
}

Section ledgerWriteSection() {
    return {"Schedule and customer table writes",
            {{"schedule change U vs writing once",
              {"schedule_update_U", BM_ScheduleUpdate},
              {"schedule_write_once", BM_ScheduleWriteOnce},
              3.0},
             {"customer table write vs writing once",
              {"customer_table_write", BM_CustomerTableWrite},
              {"customer_lines_write_once", BM_CustomerLinesWriteOnce},
              3.0}},
            {},
            {}};
}

Section historySection() {
    return {"History editor",
            {{"history load (500) vs minimal read of the file",
              {"history_load_500", BM_HistoryLoad},
              {"history_minimal_read_500", BM_HistoryMinimalRead},
              3.0},
             {"history save (500) vs writing once",
              {"history_save_500", BM_HistorySave},
              {"history_write_once_500", BM_HistoryWriteOnce},
              3.0}},
            {},
            {}};
}

} // namespace kivora::bench
