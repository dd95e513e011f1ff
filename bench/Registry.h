#pragma once

#include <QString>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace kivora::bench {

using BenchFunction = void (*)(benchmark::State&);

struct Benchmark {
    std::string name;
    BenchFunction function;
    // The function times each iteration itself (SetIterationTime), e.g. a child process
    // from its launch to a paint; such a benchmark runs one iteration per repetition.
    bool manualTime = false;
};

// An operation measured beside its baseline; the summary prints one line per comparison.
struct Comparison {
    std::string title;
    Benchmark measured, baseline;
    double goalRatio = 0;      // measured / baseline must not exceed it; 0: no goal
    bool usesSortRows = false; // needs the rows BenchData keeps for the grid sorts
    double goalMs = 0;         // measured real time must stay under it; 0: no goal
};

// One operation on a small and a large data set: the summary prints how its cost per line
// grows. Both benchmarks set the counter "lines" (the lines the operation reads).
struct Growth {
    std::string title;
    Benchmark small, large;
    double goalRatio = 0; // cost per line, large / small, must not exceed it; 0: no goal
};

// A self-contained block of the program: its comparisons, growths and the benchmarks that
// only help find where time goes (measured, not summarised).
struct Section {
    std::string title;
    std::vector<Comparison> comparisons;
    std::vector<Growth> growths;
    std::vector<Benchmark> diagnostics;
};

// Every section of the program, in the order they run and are summarised (Sections.cpp).
const std::vector<Section>& sections();

// Ends a benchmark with the message in place of its figures.
void skipWithFailure(benchmark::State& st, const QString& message);

} // namespace kivora::bench
