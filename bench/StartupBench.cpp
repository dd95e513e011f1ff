// The two waits of every working day: the main window at start-up and the customer list
// opening. Each is measured as the user waits for it, in a fresh process from its launch
// to the painted window (the window's construction and first paint included, the heap
// cold), and its data path in this process against the least work on the same files: a
// lean read (decode and line starts) for the start-up, reading, decoding, cutting and
// sorting the same column for the list.
#include "Baselines.h"
#include "BenchData.h"
#include "MeasuredPaths.h"
#include "PeakMemory.h"
#include "Registry.h"

#include <QString>

namespace kivora::bench {

namespace {

enum class Size { Main, Few, Many, Largest };

DataSet& dataSet(Size size) {
    switch (size) {
    case Size::Few:
        return benchData().few();
    case Size::Many:
        return benchData().many();
    case Size::Largest:
        return benchData().largest();
    default:
        return benchData().main();
    }
}

DataSet* dataSetOrSkip(benchmark::State& st, Size size) {
    DataSet& set = dataSet(size);
    if (!set.error().isEmpty()) {
        skipWithFailure(st, set.error());
        return nullptr;
    }
    return &set;
}

std::string sizeName(Size size) {
    switch (size) {
    case Size::Few:
        return "1k";
    case Size::Many:
        return "50k";
    case Size::Largest:
        return "100k";
    default:
        return "10k";
    }
}

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------

template <Size size> void BM_StartupDataPath(benchmark::State& st) {
    const DataSet* set = dataSetOrSkip(st, size);
    if (!set)
        return;
    for (auto _ : st) {
        StartupData data = startupDataPath(*set);
        benchmark::DoNotOptimize(data.overview->recordCount());
    }
    st.counters["lines"] = double(leanReadFiles(startupFiles(set->appFolder())));
}

template <Size size> void BM_StartupLeanRead(benchmark::State& st) {
    const DataSet* set = dataSetOrSkip(st, size);
    if (!set)
        return;
    const QStringList files = startupFiles(set->appFolder());
    qsizetype lines = 0;
    for (auto _ : st) {
        lines = leanReadFiles(files);
        benchmark::DoNotOptimize(lines);
    }
    st.counters["lines"] = double(lines);
}

// A child process per repetition: launch to the overview painted.
template <Size size> void BM_LaunchToOverview(benchmark::State& st) {
    const DataSet* set = dataSetOrSkip(st, size);
    if (!set)
        return;
    for (auto _ : st) {
        const double ms = launchToPaintMs(QStringLiteral("launch"), set->appFolder());
        if (ms < 0) {
            st.SkipWithError("the main window did not paint");
            return;
        }
        st.SetIterationTime(ms / 1000.0);
    }
}

// The same for an empty main window: what any program waits for before its first paint.
void BM_LaunchBareWindow(benchmark::State& st) {
    const DataSet* set = dataSetOrSkip(st, Size::Main);
    if (!set)
        return;
    for (auto _ : st) {
        const double ms = launchToPaintMs(QStringLiteral("bare"), set->appFolder());
        if (ms < 0) {
            st.SkipWithError("the bare window did not paint");
            return;
        }
        st.SetIterationTime(ms / 1000.0);
    }
}

template <Size size> Comparison startupDataComparison() {
    return {"start-up data path vs lean read of its files, " + sizeName(size),
            {"startup_data_path_" + sizeName(size), BM_StartupDataPath<size>},
            {"startup_lean_read_" + sizeName(size), BM_StartupLeanRead<size>},
            2.0};
}

template <Size size> Comparison launchComparison(double goalMs) {
    Comparison c{"launch to the painted overview (fresh process), " + sizeName(size) +
                     " vs an empty window",
                 {"launch_to_overview_" + sizeName(size), BM_LaunchToOverview<size>, true},
                 {"launch_bare_window", BM_LaunchBareWindow, true},
                 0};
    c.goalMs = goalMs;
    return c;
}

// ---------------------------------------------------------------------------------------
// Customer list
// ---------------------------------------------------------------------------------------

// The field of User.Tbl each stored order sorts by (the recency key is made of LastDate).
constexpr int kOrderFields[] = {7, 0, 2, 3, 4};

template <Size size, int sortIndex> void BM_CustomerListOpen(benchmark::State& st) {
    const DataSet* set = dataSetOrSkip(st, size);
    if (!set)
        return;
    const QString userPath = set->state().UserPath;
    for (auto _ : st) {
        auto model = customerListOpen(userPath, sortIndex);
        benchmark::DoNotOptimize(model->recordCount());
    }
    st.counters["lines"] = double(minimalReadLines(userPath).size());
}

template <Size size, int sortIndex> void BM_CustomerColumnSorted(benchmark::State& st) {
    const DataSet* set = dataSetOrSkip(st, size);
    if (!set)
        return;
    const QString userPath = set->state().UserPath;
    qsizetype lines = 0;
    for (auto _ : st) {
        const QVector<int> order = readAndSortColumn(userPath, kOrderFields[sortIndex]);
        lines = order.size();
        benchmark::DoNotOptimize(order.data());
    }
    st.counters["lines"] = double(lines);
}

// A child process per repetition: the click on the list's button to the list painted.
template <Size size> void BM_CustomerListPaint(benchmark::State& st) {
    const DataSet* set = dataSetOrSkip(st, size);
    if (!set)
        return;
    for (auto _ : st) {
        const double ms = customerListPaintMs(set->appFolder());
        if (ms < 0) {
            st.SkipWithError("the customer list did not paint");
            return;
        }
        st.SetIterationTime(ms / 1000.0);
    }
}

// The stored sort orders (SORT/USER) with the words the summary shows them by.
constexpr const char* kOrderNames[] = {"most recent first", "code", "reading", "postal code",
                                       "address"};

template <Size size, int sortIndex> Comparison customerListComparison() {
    const std::string suffix = "_" + sizeName(size) + "_order" + std::to_string(sortIndex);
    return {std::string("customer list model, ") + kOrderNames[sortIndex] + ", " +
                sizeName(size) + " vs read, cut and sort the column",
            {"customer_list_open" + suffix, BM_CustomerListOpen<size, sortIndex>},
            {"customer_column_sorted" + suffix, BM_CustomerColumnSorted<size, sortIndex>},
            3.0};
}

template <int sortIndex> Growth customerListGrowth() {
    const std::string suffix = "_order" + std::to_string(sortIndex);
    return {std::string("customer list model, ") + kOrderNames[sortIndex],
            {"customer_list_open_1k" + suffix, BM_CustomerListOpen<Size::Few, sortIndex>},
            {"customer_list_open_50k" + suffix, BM_CustomerListOpen<Size::Many, sortIndex>},
            1.5};
}

template <Size size> Comparison listPaintComparison(double goalMs) {
    // The baseline is the least work behind the list's default order (code).
    Comparison c{"customer list, click to painted (fresh process), " + sizeName(size) +
                     " vs read, cut and sort the code column",
                 {"customer_list_paint_" + sizeName(size), BM_CustomerListPaint<size>, true},
                 {"customer_column_sorted_" + sizeName(size) + "_order1",
                  BM_CustomerColumnSorted<size, 1>},
                 0};
    c.goalMs = goalMs;
    return c;
}

} // namespace

Section startupSection() {
    return {"Start-up",
            {startupDataComparison<Size::Main>(), startupDataComparison<Size::Largest>(),
             launchComparison<Size::Main>(250), launchComparison<Size::Largest>(450)},
            {{"start-up data path",
              {"startup_data_path_1k", BM_StartupDataPath<Size::Few>},
              {"startup_data_path_50k", BM_StartupDataPath<Size::Many>},
              1.5},
             {"lean read of the start-up files (baseline)",
              {"startup_lean_read_1k", BM_StartupLeanRead<Size::Few>},
              {"startup_lean_read_50k", BM_StartupLeanRead<Size::Many>},
              0}},
            {}};
}

Section customerListSection() {
    return {"Customer list",
            {customerListComparison<Size::Main, 0>(), customerListComparison<Size::Main, 1>(),
             customerListComparison<Size::Main, 2>(), customerListComparison<Size::Main, 3>(),
             customerListComparison<Size::Main, 4>(), customerListComparison<Size::Largest, 0>(),
             customerListComparison<Size::Largest, 1>(),
             customerListComparison<Size::Largest, 2>(),
             customerListComparison<Size::Largest, 3>(),
             customerListComparison<Size::Largest, 4>(), listPaintComparison<Size::Main>(0),
             listPaintComparison<Size::Largest>(150)},
            {customerListGrowth<0>(), customerListGrowth<1>(), customerListGrowth<2>(),
             customerListGrowth<3>(), customerListGrowth<4>()},
            {}};
}

} // namespace kivora::bench
