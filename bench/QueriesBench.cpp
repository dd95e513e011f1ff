// The query windows: the follow-up extraction over every history file, the schedule query
// and the schedule list as it opens.
#include "Baselines.h"
#include "BenchData.h"
#include "Registry.h"

#include "store/app/Startup.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/queries/FollowUp.h"
#include "store/queries/ScheduleQuery.h"
#include "store/records/DataStore.h"
#include "store/rules/ScheduleList.h"


#include <algorithm>
#include <atomic>
#include <vector>

namespace kivora::bench {

namespace {

// ---------------------------------------------------------------------------------------
// Follow-up extraction against reading every history file once
// ---------------------------------------------------------------------------------------

// Every history entry from 2000 to 2099: the widest range the pickers offer in practice.
FollowUpConditions wideFollowUp() {
    FollowUpConditions c;
    c.from = QStringLiteral("2000/01/01");
    c.to = QStringLiteral("2099/12/31");
    return c;
}

// The extraction as the window runs it on the main window's line lists, then the date sort.
void BM_FollowUpExtraction(benchmark::State& st) {
    MainState s = benchData().main().state();
    DataStore store(s);
    loadMasterTables(store);
    FollowUpInput input;
    input.userLines = store.customerLines();
    input.parts = store.parts();
    input.dataFolder = s.DataFolder;
    qsizetype rows = 0;
    for (auto _ : st) {
        FollowUpResult result = extractFollowUps(wideFollowUp(), input);
        sortRecords(result.rows, FuDate);
        rows = result.rows.size();
        benchmark::DoNotOptimize(result);
    }
    st.counters["rows"] = double(rows);
}

// The history file of every customer of User.Tbl, in stored order.
QStringList historyFiles(const MainState& s) {
    QStringList paths;
    for (const QString& line : tableLinesOf(s.UserPath))
        paths.append(s.DataFolder + userLogFileName(fieldOf(line, 1)));
    return paths;
}

// Baseline: the minimal read of every customer's history file, once, on as many threads as
// the extraction uses (one per core, one per 64 customers at most), each taking the next
// file as it is free.
void BM_HistoryFilesMinimalRead(benchmark::State& st) {
    const QStringList paths = historyFiles(benchData().main().state());
    const int threads = followUpThreadCount(paths.size());
    qsizetype lines = 0;
    for (auto _ : st) {
        std::atomic<qsizetype> next{0};
        std::atomic<qsizetype> read{0};
        const auto work = [&] {
            qsizetype mine = 0;
            for (qsizetype i; (i = next.fetch_add(1)) < paths.size();)
                mine += minimalReadLines(paths[i]).size();
            read += mine;
        };
        runOnThreads(threads, work);
        lines = read;
        benchmark::DoNotOptimize(lines);
    }
    st.counters["files"] = double(paths.size());
    st.counters["entries"] = double(lines);
}

// ---------------------------------------------------------------------------------------
// Schedule query and schedule list against reading Kivo.dat and User.Tbl
// ---------------------------------------------------------------------------------------

// The schedule query over every line (a range wide enough for all), joined and sorted;
// the lines are in memory, as the window has them from the main window.
void BM_ScheduleQuery(benchmark::State& st) {
    MainState s = benchData().main().state();
    DataStore store(s);
    loadMasterTables(store);
    const QStringList& schedule = store.scheduleLines();
    const QStringList customers = store.customerLines();
    const ScheduleQueryConditions c{
        QStringLiteral("0000/00/00"), QStringLiteral("9999/99/99"), {}, {}};
    qsizetype rows = 0;
    for (auto _ : st) {
        QVector<ScheduleQueryRow> result = querySchedule(c, schedule, customers);
        sortRecords(result, SqDate);
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    st.counters["rows"] = double(rows);
}

// The schedule list as the window opens it: Kivo.dat read, marks, customers, date order.
void BM_ScheduleListLoad(benchmark::State& st) {
    MainState s = benchData().main().state();
    DataStore store(s);
    loadMasterTables(store);
    const QStringList customers = store.customerLines();
    qsizetype rows = 0;
    for (auto _ : st) {
        // A store of its own each round, so Kivo.dat is read each time.
        DataStore fresh(s);
        QVector<ScheduleListRow> result =
            loadScheduleList(fresh.scheduleLines(), customers, benchToday());
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    st.counters["rows"] = double(rows);
}

// Baseline of both: the minimal read of Kivo.dat and User.Tbl.
void BM_ScheduleCustomersMinimalRead(benchmark::State& st) {
    const MainState s = benchData().main().state();
    const QStringList paths{s.kivoPath(), s.UserPath};
    for (auto _ : st) {
        qsizetype lines = minimalReadFiles(paths);
        benchmark::DoNotOptimize(lines);
    }
}

} // namespace

Section queriesSection() {
    return {"Queries",
            {{"follow-up extraction vs minimal read of every history file",
              {"followup_extraction_wide", BM_FollowUpExtraction},
              {"history_files_minimal_read", BM_HistoryFilesMinimalRead},
              1.5},
             {"schedule query vs minimal read of Kivo.dat and User.Tbl",
              {"schedule_query_all", BM_ScheduleQuery},
              {"schedule_customers_minimal_read", BM_ScheduleCustomersMinimalRead},
              2.0},
             {"schedule list load vs minimal read of Kivo.dat and User.Tbl",
              {"schedule_list_load", BM_ScheduleListLoad},
              {"schedule_customers_minimal_read", BM_ScheduleCustomersMinimalRead},
              2.0}},
            {},
            {}};
}

} // namespace kivora::bench
