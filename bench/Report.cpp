/*
 * Registers every section's benchmarks with Google Benchmark, keeps the median timing of each run
 * as it is reported, and prints a summary that sets each measured operation against its baseline,
 * each growth against its small set, and the peak memory against a goal. registerSections must run
 * before the benchmarks; RecordingReporter fills its map as runs arrive, keyed by the registered
 * name. printSummary reads that map back through timing(), walking sections() in the same order,
 * so a benchmark that failed or did not run prints as not measured.
 */
#include "Report.h"

#include "BenchData.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <set>

namespace kivora::bench {

// An errored run is dropped by ReportRuns, so a comparison using this benchmark shows as not
// measured in the summary.
void skipWithFailure(benchmark::State& st, const QString& message) {
    st.SkipWithError(message.toStdString().c_str());
}

// ---------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------

namespace {

// Setup callback: frees the rows BenchData keeps for the grid sorts before a benchmark that does
// not use them.
void releaseSortRows(const benchmark::State&) {
    benchData().releaseSortRows();
}

// Registers each benchmark once by name, so a baseline shared by several comparisons
// (schedule_customers_minimal_read serves two in Queries) runs once.
class Registrar {
public:
    explicit Registrar(int repetitions) : repetitions_(repetitions) {}

    void add(const Benchmark& bench, bool usesSortRows = false) {
        // insert reports false for a name already seen; the first listing's options then stand,
        // including its usesSortRows.
        if (!registered_.insert(bench.name).second)
            return;
        // Times are reported in milliseconds, though ReportRuns still converts from each run's own
        // unit.
        auto* b = benchmark::RegisterBenchmark(bench.name.c_str(), bench.function);
        b->Unit(benchmark::kMillisecond);
        // A manual-time benchmark runs one iteration per repetition: each iteration is a child
        // process timed with SetIterationTime.
        if (bench.manualTime)
            b->UseManualTime()->Iterations(1);
        else
            b->UseRealTime();
        // Only the aggregates are reported; ReportRuns picks the median from them.
        if (repetitions_ > 1)
            b->Repetitions(repetitions_)->ReportAggregatesOnly(true);
        // Growths and diagnostics are added with the default false, so they always get this Setup.
        if (!usesSortRows)
            b->Setup(releaseSortRows);
    }

private:
    int repetitions_;
    std::set<std::string> registered_;
};

} // namespace

// Order per section: comparisons, then growths, then diagnostics; a name met again later is
// skipped.
void registerSections(int repetitions) {
    Registrar registrar(repetitions);
    for (const Section& section : sections()) {
        for (const Comparison& c : section.comparisons) {
            registrar.add(c.measured, c.usesSortRows);
            registrar.add(c.baseline, c.usesSortRows);
        }
        for (const Growth& g : section.growths) {
            registrar.add(g.small);
            registrar.add(g.large);
        }
        for (const Benchmark& bench : section.diagnostics)
            registrar.add(bench);
    }
}

// ---------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------

namespace {

// Converts a value in the run's unit to ms, e.g. 2,500,000 ns gives 2.5 ms; milliseconds fall to
// the default unchanged.
double toMillis(double value, benchmark::TimeUnit unit) {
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

} // namespace

// Keeps only a median aggregate, or an iteration run when there is a single repetition; a later
// run with the same function name overwrites an earlier one.
void RecordingReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single)
            continue;
        // The adjusted times are per iteration, in run.time_unit; lines stays 0 when the benchmark
        // sets no "lines" counter.
        Timing timing{toMillis(run.GetAdjustedRealTime(), run.time_unit),
                      toMillis(run.GetAdjustedCPUTime(), run.time_unit), 0};
        if (const auto lines = run.counters.find("lines"); lines != run.counters.end())
            timing.lines = lines->second.value;
        timings_[run.run_name.function_name] = timing;
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<Timing> RecordingReporter::timing(const std::string& name) const {
    const auto it = timings_.find(name);
    return it == timings_.end() ? std::nullopt : std::optional<Timing>(it->second);
}

// ---------------------------------------------------------------------------------------
// Summary
// ---------------------------------------------------------------------------------------

namespace {

// Two decimals under 10 ms, one above: 3.456 gives "3.46 ms", 123.46 gives "123.5 ms".
QString ms(double value) {
    return QStringLiteral("%1 ms").arg(value, 0, 'f', value < 10 ? 2 : 1);
}

QString nsPerLine(double value) {
    return QStringLiteral("%1 ns/l").arg(value, 0, 'f', 0);
}

QString ratioText(double ratio) {
    return QStringLiteral("%1x").arg(ratio, 0, 'f', 2);
}

QString megabytes(long kb) {
    return kb < 0 ? QStringLiteral("-")
                  : QStringLiteral("%1 MB").arg(double(kb) / 1024.0, 0, 'f', 1);
}

void printLine(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
}

// A negative width left-aligns the title in 62 characters; the next five cells are right-aligned,
// and a seventh cell (the result) is appended unpadded.
void printRow(const QStringList& cells) {
    static constexpr int kWidths[] = {-62, 12, 12, 8, 8, 9};
    QString line;
    for (int i = 0; i < cells.size(); ++i)
        line += (i ? QStringLiteral(" ") : QString()) +
                (i < 6 ? QStringLiteral("%1").arg(cells[i], kWidths[i]) : cells[i]);
    printLine(line);
}

QString verdict(bool met) {
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

// The 'g' format drops trailing zeros: 1.5 gives "<= 1.5x", 2.0 gives "<= 2x"; a goal of 0 gives
// "-".
QString goalText(double goal, const QString& prefix = QStringLiteral("<= ")) {
    return goal > 0 ? prefix + QStringLiteral("%1x").arg(goal, 0, 'g') : QStringLiteral("-");
}

void printNotMeasured(const QString& title) {
    printRow({title, QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("not measured")});
}

void printComparison(const RecordingReporter& recorder, const Comparison& c) {
    const QString title = QString::fromStdString(c.title);
    const auto measured = recorder.timing(c.measured.name);
    const auto baseline = recorder.timing(c.baseline.name);
    // Both baseline times are divisors below, so a zero or missing one prints the row as not
    // measured.
    if (!measured || !baseline || baseline->realMs <= 0 || baseline->cpuMs <= 0)
        return printNotMeasured(title);
    // E.g. 30 ms measured against 20 ms baseline gives 1.50x; the cpu column is the same ratio of
    // CPU times.
    const double ratio = measured->realMs / baseline->realMs;
    QStringList goals;
    bool met = true;
    // Every goal present must hold for "met"; with no goal the goal cell is "-" and the result
    // cell is empty.
    if (c.goalRatio > 0) {
        goals.append(goalText(c.goalRatio));
        met = met && ratio <= c.goalRatio;
    }
    if (c.goalMs > 0) {
        goals.append(QStringLiteral("< ") + ms(c.goalMs));
        met = met && measured->realMs < c.goalMs;
    }
    printRow({title, ms(measured->realMs), ms(baseline->realMs), ratioText(ratio),
              ratioText(measured->cpuMs / baseline->cpuMs),
              goals.isEmpty() ? QStringLiteral("-") : goals.join(QStringLiteral(", ")),
              goals.isEmpty() ? QString() : verdict(met)});
}

// Cost per line on the large set (measured column) and the small set (baseline column).
void printGrowth(const RecordingReporter& recorder, const Growth& g) {
    const QString title = QStringLiteral("per line 1k -> 50k: ") + QString::fromStdString(g.title);
    const auto small = recorder.timing(g.small.name);
    const auto large = recorder.timing(g.large.name);
    // small->realMs is the divisor of the ratio, and both line counts are divisors, so none may be
    // zero.
    if (!small || !large || small->lines <= 0 || large->lines <= 0 || small->realMs <= 0)
        return printNotMeasured(title);
    // E.g. 2 ms over 1,000 lines is 2000 ns per line; 150 ms over 50,000 lines is 3000 ns; the
    // ratio is 1.50x.
    const double smallNs = small->realMs * 1e6 / small->lines;
    const double largeNs = large->realMs * 1e6 / large->lines;
    const double ratio = largeNs / smallNs;
    const double cpuRatio = (large->cpuMs / large->lines) / (small->cpuMs / small->lines);
    printRow({title, nsPerLine(largeNs), nsPerLine(smallNs), ratioText(ratio), ratioText(cpuRatio),
              goalText(g.goalRatio), g.goalRatio > 0 ? verdict(ratio <= g.goalRatio) : QString()});
}

void printDataSets() {
    printLine(QStringLiteral("Data sets:"));
    for (const auto& [name, set] : benchData().dataSets()) {
        const auto& s = set->summary();
        // A data set with no customers gets no line.
        if (s.customers == 0)
            continue;
        printLine(QStringLiteral("  %1: %2 customers, %3 history entries, %4 schedule lines, %5 "
                                 "works, %6 parts, postal tables of all eight regions "
                                 "(generated in %7 s)")
                      .arg(name, -4)
                      .arg(s.customers)
                      .arg(s.entries)
                      .arg(s.scheduleLines)
                      .arg(s.works)
                      .arg(s.parts)
                      .arg(double(set->generateMs()) / 1000.0, 0, 'f', 1));
    }
}

} // namespace

// Prints the data sets, a header row, then every section's comparisons and growths in sections()
// order, then the memory row and the closing note on the baselines.
void printSummary(const RecordingReporter& recorder, const PeakMemory& peak) {
    printLine({});
    printLine(QStringLiteral("Summary (times are medians of real time; \"cpu\" is the ratio of CPU "
                             "times, less sensitive to a busy machine; goals apply to the "
                             "real-time ratio)"));
    printDataSets();
    printRow({QStringLiteral("operation"), QStringLiteral("measured"), QStringLiteral("baseline"),
              QStringLiteral("ratio"), QStringLiteral("cpu"), QStringLiteral("goal"),
              QStringLiteral("result")});
    for (const Section& section : sections()) {
        printLine(QStringLiteral("-- ") + QString::fromStdString(section.title));
        for (const Comparison& c : section.comparisons)
            printComparison(recorder, c);
        for (const Growth& g : section.growths)
            printGrowth(recorder, g);
    }

    printLine(QStringLiteral("-- Memory"));
    // 150 MB in kB, 153,600; the peak must stay below it.
    constexpr long kPeakGoalKb = 150 * 1024;
    // The measured column is the real program's peak, the baseline column the process that only
    // reads the files; a programKb of -1 reads as not measured.
    printRow(
        {QStringLiteral("peak (VmHWM), program at %1 customers, list open").arg(peak.customers),
         megabytes(peak.programKb), megabytes(peak.readKb), QString(), QString(),
         QStringLiteral("< 150 MB"),
         peak.programKb < 0 ? QStringLiteral("not measured")
                            : verdict(peak.programKb < kPeakGoalKb)});
    printLine(
        QStringLiteral(
            "Baselines: a read is the least work any program must do (QFile::readAll, one "
            "Shift_JIS decode, the lines split); the start-up data path is set against a lean "
            "read (the decode and the line starts, no string per line) of the files it reads: "
            "Size.ini, Setup.ini, the masters, User.Tbl, Man.Tbl, Syubetsu.Tbl and Kivo.dat (the "
            "postal tables are read at the first lookup). Launch and list paint: fresh processes "
            "from the start to the first paint (offscreen), beside an empty window. The list "
            "model: User.Tbl read, decoded, cut and sorted by the order's column. Grid sort = the "
            "same stable sort by plain code-point order; writes = the lines encoded once and "
            "written once. Follow-up extraction: the minimal read of every history file on as "
            "many threads as the extraction uses; schedule query (lines "
            "already in memory) and list load (reading Kivo.dat itself): the minimal read of "
            "Kivo.dat and User.Tbl; workbook and labels: the CSV file of the same 10,000 rows; "
            "ledger document: the minimal read of the history file, its memo files and "
            "Zairyo.Tbl, its goal a wait the user does not notice; backup and restore: cp of the "
            "same files; staff change: the minimal read of every history file and a write of "
            "the changed ones. Per line: the measured column is the cost per line read on "
            "the 50k set, the baseline column on the 1k set. Memory: the real main window and "
            "customer list (offscreen) on the 100k set; the baseline column is a process with a "
            "QApplication holding the minimal read of the same files; one that loads nothing "
            "peaks at %1.")
            .arg(megabytes(peak.idleKb)));
}

} // namespace kivora::bench
