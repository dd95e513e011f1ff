// Measures what the user of the program waits for on the data folder of a large contractor
// (generated once per run) and prints each figure beside a baseline measured in the same
// run, the least work any program must do for the same result: reading and decoding the
// same files, the same plain sort, writing the same lines once. A summary table with the
// ratios and their goals follows Google Benchmark's own output.
//
// Adding a section: a file with the benchmark functions and a function returning its
// Section (comparisons of a measured and a baseline benchmark, growths of one operation on
// the 1k and 50k sets, diagnostics), listed in Sections.cpp. The data comes from
// benchData(); read baselines use minimalReadLines (Baselines.h).
//
// Options of this program (Google Benchmark's own --benchmark_* options work as usual):
//   --kivora_scale=F        multiply every data size by F (for a quick trial, e.g. 0.05)
//   --kivora_repetitions=N  repetitions per benchmark, the summary uses the median (default 5)
//   --kivora_no_peak        skip the peak memory children
//   --kivora_peak_child=MODE:FOLDER  internal: a peak-memory child (see PeakMemory.h)

#include "BenchData.h"
#include "PeakMemory.h"
#include "Report.h"
#include "platform/SystemDiskSync.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

using namespace kivora::bench;

struct BenchOptions {
    double scale = 1.0;
    int repetitions = 5;
    bool peak = true;
    QString peakChild; // MODE:FOLDER when this process is a peak-memory child
    benchmark::ConsoleReporter::OutputOptions console = benchmark::ConsoleReporter::OO_Tabular;
};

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
        else if (arg == u"--kivora_no_peak")
            options.peak = false;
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

// The main set at once; the 1k, 50k and 100k sets when first used (the peak memory
// children use the 100k set).
bool prepareDataSets(double scale, bool withPeak) {
    BenchData& data = benchData();
    data.setScale(scale);
    std::vector<DataSet*> sets{&data.main()};
    if (withPeak)
        sets.push_back(&data.largest());
    for (DataSet* set : sets)
        if (!set->error().isEmpty()) {
            std::fprintf(stderr, "sample data: %s\n", set->error().toUtf8().constData());
            return false;
        }
    return true;
}

// Each in a fresh process, before anything else is measured.
PeakMemory measurePeaks() {
    DataSet& largest = benchData().largest();
    PeakMemory peak;
    peak.customers = largest.summary().customers;
    peak.programKb = measurePeakKb(QStringLiteral("program"), largest.appFolder());
    peak.readKb = measurePeakKb(QStringLiteral("read"), largest.appFolder());
    peak.idleKb = measurePeakKb(QStringLiteral("idle"), largest.appFolder());
    return peak;
}

} // namespace

int main(int argc, char** argv) {
    kivora::installSystemDiskSync();
    const BenchOptions options = takeOwnOptions(argc, argv);
    if (!options.peakChild.isEmpty())
        return runPeakChild(options.peakChild, argc, argv);
    QCoreApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    std::printf("Generating sample data...\n");
    std::fflush(stdout);
    if (!prepareDataSets(options.scale, options.peak))
        return 1;
    const PeakMemory peak = options.peak ? measurePeaks() : PeakMemory{};

    registerSections(options.repetitions);
    RecordingReporter reporter(options.console);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter, peak);
    return 0;
}
