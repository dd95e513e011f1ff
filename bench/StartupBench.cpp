// The two waits of every working day: the main window's data at start-up and the
// customer list opening, each against the minimal read of the files it reads, and on a
// small and a large data folder for the cost per line.
#include "Baselines.h"
#include "BenchData.h"
#include "MeasuredPaths.h"
#include "Registry.h"

#include <QString>

namespace kivora::bench {

namespace {

enum class Size { Main, Few, Many };

DataSet& dataSet(Size size) {
    switch (size) {
    case Size::Few:
        return benchData().few();
    case Size::Many:
        return benchData().many();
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
    st.counters["lines"] = double(minimalReadFiles(startupFiles(set->appFolder())));
}

template <Size size> void BM_StartupMinimalRead(benchmark::State& st) {
    const DataSet* set = dataSetOrSkip(st, size);
    if (!set)
        return;
    const QStringList files = startupFiles(set->appFolder());
    qsizetype lines = 0;
    for (auto _ : st) {
        lines = minimalReadFiles(files);
        benchmark::DoNotOptimize(lines);
    }
    st.counters["lines"] = double(lines);
}

// ---------------------------------------------------------------------------------------
// Customer list
// ---------------------------------------------------------------------------------------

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

template <Size size> void BM_CustomerTableMinimalRead(benchmark::State& st) {
    const DataSet* set = dataSetOrSkip(st, size);
    if (!set)
        return;
    const QString userPath = set->state().UserPath;
    qsizetype lines = 0;
    for (auto _ : st) {
        QStringList read = minimalReadLines(userPath);
        lines = read.size();
        benchmark::DoNotOptimize(read);
    }
    st.counters["lines"] = double(lines);
}

// The stored sort orders (SORT/USER) with the words the summary shows them by.
constexpr const char* kOrderNames[] = {"most recent first", "code", "reading", "postal code",
                                       "address"};

template <int sortIndex> Comparison customerListComparison() {
    return {std::string("customer list open, ") + kOrderNames[sortIndex] +
                " vs minimal read of User.Tbl",
            {"customer_list_open_order" + std::to_string(sortIndex),
             BM_CustomerListOpen<Size::Main, sortIndex>},
            {"customer_table_minimal_read", BM_CustomerTableMinimalRead<Size::Main>},
            3.0};
}

template <int sortIndex> Growth customerListGrowth() {
    const std::string suffix = "_order" + std::to_string(sortIndex);
    return {std::string("customer list open, ") + kOrderNames[sortIndex],
            {"customer_list_open_1k" + suffix, BM_CustomerListOpen<Size::Few, sortIndex>},
            {"customer_list_open_50k" + suffix, BM_CustomerListOpen<Size::Many, sortIndex>},
            1.5};
}

} // namespace

Section startupSection() {
    return {"Start-up",
            {{"start-up data path vs minimal read of its files",
              {"startup_data_path", BM_StartupDataPath<Size::Main>},
              {"startup_minimal_read", BM_StartupMinimalRead<Size::Main>},
              2.0}},
            {{"start-up data path",
              {"startup_data_path_1k", BM_StartupDataPath<Size::Few>},
              {"startup_data_path_50k", BM_StartupDataPath<Size::Many>},
              1.5},
             {"minimal read of the start-up files (baseline)",
              {"startup_minimal_read_1k", BM_StartupMinimalRead<Size::Few>},
              {"startup_minimal_read_50k", BM_StartupMinimalRead<Size::Many>},
              0}},
            {}};
}

Section customerListSection() {
    return {"Customer list",
            {customerListComparison<0>(), customerListComparison<1>(), customerListComparison<2>(),
             customerListComparison<3>(), customerListComparison<4>()},
            {customerListGrowth<0>(),
             customerListGrowth<1>(),
             customerListGrowth<2>(),
             customerListGrowth<3>(),
             customerListGrowth<4>(),
             {"minimal read of User.Tbl (baseline)",
              {"customer_table_minimal_read_1k", BM_CustomerTableMinimalRead<Size::Few>},
              {"customer_table_minimal_read_50k", BM_CustomerTableMinimalRead<Size::Many>},
              0}},
            {}};
}

} // namespace kivora::bench
