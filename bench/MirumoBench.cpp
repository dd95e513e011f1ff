// Measures the inquiry viewer on generated data folders: the time from a keystroke to the
// filled results list over a table of real queries of one to eight characters, the full
// index build beside reading and decoding every file once, re-indexing one changed history
// file, and the peak memory of a process that builds the index and of one that searches.
//
//   mirumo_bench [--large] [--keep=FOLDER]   (Google Benchmark's --benchmark_* options work)
//     --large   also the set of 100,000 customers and 2,000,000 entries
//   mirumo_bench [--large] --keep=FOLDER --generate_only   only generates the sets (kept)
//   mirumo_bench --build_only=SETFOLDER   builds one set's index from nothing, for profiling
//   mirumo_bench --queries_only=SETFOLDER   the query table on a built index, no peak children
//   mirumo_bench --peak_child=MODE:DATAFOLDER:INDEX   internal: a peak-memory child
//     MODE build: index from nothing, then the query table; use: open the built index,
//     the query table and ten cards.

#include "InquiryEngine.h"
#include "SampleData.h"
#include "mirumo/ResultModel.h"
#include "store/files/Encoding.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace kivora;
using namespace kivora::search;

// One generated data set: its label, the sizes it was generated with, and its program folder. The
// peak children and the query-only and build-only modes fill in only the name and folder.
struct DataSet {
    QString name;
    int customers = 0;
    int entries = 0;
    QString folder; // program folder; its Data folder holds the tables
    QString dataFolder() const { return folder + QStringLiteral("/Data/"); }
    QString indexPath() const { return folder + QStringLiteral("/cache/index.sqlite"); }
    qint64 files = 0;
};

QDate benchToday() {
    // A fixed date passed to the generator, to every engine and to the peak-memory children, so
    // every run and every process sees the same today.
    return QDate(2024, 5, 1);
}

bool generate(DataSet& set) {
    sample::SampleDataOptions options;
    options.customers = set.customers;
    options.entries = set.entries;
    options.schedule = set.customers;
    options.works = 500;
    options.parts = 2000;
    options.today = benchToday();
    options.seed = 2024;
    // The options are filled in first, but a set whose User.Tbl already exists is kept as it is,
    // whatever sizes it was made with.
    if (QFileInfo(set.dataFolder() + QStringLiteral("User.Tbl")).isFile())
        return true; // kept from an earlier run (--keep)
    QElapsedTimer clock;
    clock.start();
    const sample::SampleDataSummary summary = sample::writeSampleData(set.folder, options);
    if (!summary.ok()) {
        std::fprintf(stderr, "sample data: %s\n", qPrintable(summary.error));
        return false;
    }
    std::fprintf(stderr, "%s: %d customers, %d entries, %d memo files, generated in %lld ms\n",
                 qPrintable(set.name), summary.customers, summary.entries, summary.memoFiles,
                 clock.elapsed());
    return true;
}

// The least any indexer must do: read every file of the data folder that it indexes and
// decode its text once.
qint64 readAndDecodeAll(const QString& dataFolder) {
    qint64 characters = 0;
    QDirIterator files(dataFolder, QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        // Files the engine puts in no group are skipped, so the baseline reads the same files an
        // index build would.
        if (InquiryEngine::groupOfFile(QFileInfo(path).fileName()).isEmpty())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Adds the UTF-16 code units of the decoded text. The total is returned so the decoding
        // work cannot be dropped as unused.
        characters += decodeFileBytes(file.readAll()).text.size();
    }
    return characters;
}

qint64 buildIndex(const DataSet& set) {
    // The index and SQLite's -wal and -shm companion files are all deleted, so the build starts
    // from nothing.
    QFile::remove(set.indexPath());
    QFile::remove(set.indexPath() + QStringLiteral("-wal"));
    QFile::remove(set.indexPath() + QStringLiteral("-shm"));
    InquiryEngine engine(set.dataFolder(), set.indexPath(), benchToday());
    if (!engine.openIndex().ok())
        return -1;
    engine.scanFolder();
    // indexPending is called again until it returns false.
    while (engine.indexPending(1000)) {
    }
    // Returns the engine's done count, or -1 when the index cannot be opened.
    return engine.doneCount();
}

// ---- The query table ------------------------------------------------------------------

struct QueryCase {
    QString kind;
    QString text;
};

// Shifts each katakana from U+30A1 to U+30F6 down by 0x60 into the hiragana block, so U+30AB
// becomes U+304B. All other characters, including the long vowel mark U+30FC, stay as they are.
QString hiragana(const QString& katakana) {
    QString text = katakana;
    for (QChar& c : text)
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6)
            c = QChar(char16_t(c.unicode() - 0x60));
    return text;
}

// Real queries taken from the data: what callers say, typed as a user would.
std::vector<QueryCase> queryTable(const QString& dataFolder) {
    std::vector<QueryCase> cases;
    const QStringList customers = [&] {
        QFile file(dataFolder + QStringLiteral("User.Tbl"));
        file.open(QIODevice::ReadOnly);
        return decodeFileBytes(file.readAll())
            .text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }();
    // About twelve customers are sampled evenly. With 10,000 lines the step is 833, and the loop
    // stops once 72 cases (six per customer) are in the table. Fewer than twelve lines give a step
    // of 1.
    const int step = std::max<int>(1, int(customers.size() / 12));
    for (int i = 0; i < customers.size() && cases.size() < 12 * 6; i += step) {
        const UserRow c = UserRow::fromLine(customers[i]);
        // The part before the first ideographic space U+3000, or the whole name when there is
        // none.
        const QString surname = c.UserName.section(QChar(0x3000), 0, 0);
        const QString reading = hiragana(c.Kana.section(QChar(0x3000), 0, 0));
        const QString phone = digitsOf(c.Tel1);
        // Blank texts, such as a missing phone or reading, add no case, so a customer can give
        // fewer than six cases.
        const auto add = [&](const char* kind, const QString& text) {
            if (!text.trimmed().isEmpty())
                cases.push_back({QString::fromLatin1(kind), text});
        };
        add("surname (kanji)", surname);
        // Readings are cut to five characters, phone prefixes to eight digits and postal codes to
        // eight characters. The address part is the three characters after the third.
        add("reading (hiragana)", reading.left(5));
        add("phone digits", phone.left(8));
        add("last four digits", phone.right(4));
        add("postal code", c.Zip.left(8));
        add("address part", c.Address.mid(3, 3));
    }
    // Model fragments and memo words from history files and memos.
    QDirIterator files(dataFolder, {QStringLiteral("User_*.Dat")}, QDir::Files);
    int histories = 0;
    // At most twelve history files are read, each giving at most one case. The first entry whose
    // first part's model (up to its first space) has five or more characters contributes
    // characters 1 to 5 of that model.
    while (files.hasNext() && histories < 12) {
        QFile file(files.next());
        file.open(QIODevice::ReadOnly);
        const QStringList lines =
            decodeFileBytes(file.readAll()).text.split(QStringLiteral("\r\n"));
        for (const QString& line : lines) {
            const UserLogRow entry = UserLogRow::fromLine(line);
            const QString model = entry.parts[0].Kataban.section(u' ', 0, 0);
            if (model.size() >= 5) {
                cases.push_back({QStringLiteral("model fragment"), model.mid(1, 5)});
                ++histories;
                break;
            }
        }
    }
    // Fixed memo words, one case each, added after the sampled cases.
    const QStringList memoWords{QStringLiteral("試運転"),         QStringLiteral("水漏れ"),
                                QStringLiteral("異音"),           QStringLiteral("交換"),
                                QStringLiteral("フィルター清掃"), QStringLiteral("配管"),
                                QStringLiteral("見積"),           QStringLiteral("点検")};
    for (const QString& word : memoWords)
        cases.push_back({QStringLiteral("memo word"), word});
    return cases;
}

struct Latencies {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    // Sorts the samples in place and picks the nearest rank, round(p × (n − 1)). With 11 samples,
    // p = 0.95 gives index 10 and p = 0.5 gives index 5. With no samples it returns 0.
    double percentile(double p) {
        if (ms.empty())
            return 0;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, size_t(p * double(ms.size() - 1) + 0.5))];
    }
};

// Types every query key by key, each keystroke measured as the window does it: the query,
// the ranking, and the results model filled.
std::map<QString, Latencies> typeQueries(InquiryEngine& engine, const std::vector<QueryCase>& cases,
                                         std::map<QString, double>* rowsPerKind = nullptr) {
    std::map<QString, Latencies> byKind;
    mirumo::ResultModel model;
    for (const QueryCase& query : cases) {
        // Each prefix, from one character up to the whole text, is searched, so a five-character
        // query yields five keystrokes. Each time is added both to its kind and to "all
        // keystrokes".
        for (qsizetype typed = 1; typed <= query.text.size(); ++typed) {
            QElapsedTimer clock;
            clock.start();
            // The clock covers both the search and setResults, the two steps between a keystroke
            // and a filled list.
            SearchResults results = engine.search(query.text.left(typed));
            model.setResults(std::move(results.rows));
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            byKind[query.kind].add(ms);
            byKind[QStringLiteral("all keystrokes")].add(ms);
            // Rows are counted only after the last keystroke, so rowsPerKind sums each complete
            // query's result rows per kind.
            if (rowsPerKind && typed == query.text.size()) {
                (*rowsPerKind)[query.kind] += model.rowCount();
                (*rowsPerKind)[QStringLiteral("all keystrokes")] += model.rowCount();
            }
        }
    }
    return byKind;
}

// Reads the peak resident size (VmHWM) in kB from Linux's /proc/self/status. Returns -1 when the
// file cannot be opened or has no such line.
long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // After the "VmHWM:" prefix, the rest of the line (for example "  51234 kB") is trimmed and
    // its first word, 51234, is parsed.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The spec is a mode, a program folder and a third part, separated by '|'. A wrong part count
// exits with 2, and an index that cannot be opened exits with 1. The peak is printed alone on
// stdout for measurePeak to read.
int runPeakChild(const QString& spec) {
    const QStringList parts = spec.split(u'|');
    if (parts.size() != 3)
        return 2;
    const QString mode = parts[0];
    DataSet set{QStringLiteral("child"), 0, 0, parts[1], 0};
    // In build mode the index is first rebuilt from nothing. Both modes then open it, bring it up
    // to date, type the whole query table and open ten cards.
    if (mode == u"build")
        buildIndex(set);
    InquiryEngine engine(set.dataFolder(), set.indexPath(), benchToday());
    if (!engine.openIndex().ok())
        return 1;
    engine.scanFolder();
    while (engine.indexPending(1000)) {
    }
    typeQueries(engine, queryTable(set.dataFolder()));
    // Opens cards for the codes 7, 14, ..., 70.
    for (int i = 1; i <= 10; ++i)
        engine.card(QString::number(i * 7));
    std::printf("%ld\n", peakKb());
    return 0;
}

// VmHWM is a per-process high-water mark, so each mode runs in a fresh copy of this program to
// measure its own peak apart from the parent's. The wait has no time limit, and a failed or
// non-zero exit gives -1.
long measurePeak(const QString& mode, const DataSet& set) {
    QProcess child;
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--peak_child=") + mode + u'|' + set.folder + QStringLiteral("|-")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toLong();
}

// ---- Google Benchmark: build against its baseline, one history file re-indexed ---------

std::vector<std::unique_ptr<DataSet>>& dataSets() {
    // Owns the sets for the whole run. Each DataSet is heap-allocated, so the pointers captured by
    // the registered benchmarks stay valid as the vector grows.
    static std::vector<std::unique_ptr<DataSet>> sets;
    return sets;
}

// Registers five benchmarks for one set, each named with the set's name after a slash. They run
// later, inside RunSpecifiedBenchmarks.
void registerSet(const DataSet* set) {
    const auto name = [set](const char* what) {
        return (QString::fromLatin1(what) + u'/' + set->name).toStdString();
    };
    // The indexer's lower bound: one pass over the files per iteration, three repetitions, with
    // only aggregates reported.
    benchmark::RegisterBenchmark(name("baseline_read_decode_every_file").c_str(),
                                 [set](benchmark::State& st) {
                                     for (auto _ : st)
                                         benchmark::DoNotOptimize(
                                             readAndDecodeAll(set->dataFolder()));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    // Runs a single iteration and repetition, since each build deletes and rebuilds the index. The
    // groups counter holds what buildIndex returns.
    benchmark::RegisterBenchmark(name("full_index_build").c_str(),
                                 [set](benchmark::State& st) {
                                     for (auto _ : st)
                                         st.counters["groups"] = double(buildIndex(*set));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(
        name("reindex_one_history_file").c_str(),
        [set](benchmark::State& st) {
            // The engine is opened and brought up to date before the loop, so this work is not
            // timed.
            InquiryEngine engine(set->dataFolder(), set->indexPath(), benchToday());
            if (!engine.openIndex().ok()) {
                st.SkipWithError("index");
                return;
            }
            engine.scanFolder();
            while (engine.indexPending(1000)) {
            }
            const QString history = set->dataFolder() + QStringLiteral("User_77.Dat");
            QFile file(history);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            file.close();
            int round = 0;
            for (auto _ : st) {
                st.PauseTiming();
                // Saved again by a rename, with one entry's staff changed: a new file.
                QByteArray changed = bytes;
                // The appended digit alternates between 1 and 0, so every round's file differs
                // from the one before it.
                changed.append(QByteArray::number(++round % 2));
                QFile temporary(history + QStringLiteral(".tmp"));
                temporary.open(QIODevice::WriteOnly);
                temporary.write(changed);
                temporary.close();
                // The old file is removed and the temporary file renamed over it, which leaves the
                // same result as a save by rename.
                QFile::remove(history);
                QFile::rename(history + QStringLiteral(".tmp"), history);
                st.ResumeTiming();
                // What the window does when the folder names the file: its stamp, its
                // documents read and indexed, written out.
                engine.filesChanged({QStringLiteral("User_77.Dat")});
                while (engine.indexPending(1000)) {
                }
            }
            // Put the original back.
            QFile restore(history);
            // Once the rounds end, the original bytes are written back.
            restore.open(QIODevice::WriteOnly);
            restore.write(bytes);
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(
        name("saved_entry_found").c_str(),
        [set](benchmark::State& st) {
            InquiryEngine engine(set->dataFolder(), set->indexPath(), benchToday());
            if (!engine.openIndex().ok()) {
                st.SkipWithError("index");
                return;
            }
            engine.scanFolder();
            while (engine.indexPending(1000)) {
            }
            // The history file of customer 91. Whether it existed is recorded so that a file
            // created here can be removed afterwards.
            const QString history = set->dataFolder() + QStringLiteral("User_91.Dat");
            QFile file(history);
            const bool existed = file.exists();
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            file.close();
            int round = 0;
            bool allFound = true;
            for (auto _ : st) {
                // An entry with a new model number saved by Kivora (a temporary file renamed
                // over the history), named by the folder, indexed, and searched for.
                const QString model = QStringLiteral("ZQ-%1").arg(++round, 5, 10, QChar(u'0'));
                QByteArray changed = bytes;
                // The new entry is appended encoded as CP932, the same encoding as the rest of the
                // file.
                changed.append(encodeFileText(
                    QStringLiteral("20240430_120000,2024/04/30,修理,エアコン修理,S01,,") + model +
                        QStringLiteral(",,,,,,,,,0,,,田中\r\n"),
                    TextEncoding::Cp932));
                QFile temporary(history + QStringLiteral(".tmp"));
                temporary.open(QIODevice::WriteOnly);
                temporary.write(changed);
                temporary.close();
                QFile::remove(history);
                QFile::rename(history + QStringLiteral(".tmp"), history);
                // Both the temporary name and the final name are reported, covering both names a
                // save by rename touches.
                engine.filesChanged(
                    {QStringLiteral("User_91.Dat.tmp"), QStringLiteral("User_91.Dat")});
                while (engine.indexPending(1000)) {
                }
                const SearchResults found = engine.search(model);
                // found stays 1 only when every round's first result belongs to customer 91.
                allFound =
                    allFound && !found.rows.isEmpty() && found.rows[0].customer.UserCD == u"91";
            }
            st.counters["found"] = allFound ? 1 : 0;
            QFile restore(history);
            restore.open(QIODevice::WriteOnly);
            restore.write(bytes);
            restore.close();
            // After restoring, a file that did not exist before is deleted, and the file is
            // re-indexed so the index matches the data for later runs.
            if (!existed)
                QFile::remove(history);
            engine.filesChanged({QStringLiteral("User_91.Dat")});
            while (engine.indexPending(1000)) {
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10)
        ->Repetitions(1);
    benchmark::RegisterBenchmark(name("look_at_folder_after_a_change").c_str(),
                                 [set](benchmark::State& st) {
                                     InquiryEngine engine(set->dataFolder(), set->indexPath(),
                                                          benchToday());
                                     if (!engine.openIndex().ok())
                                         return;
                                     // The first scan is untimed, so the timed scans all run on a
                                     // folder that has already been looked at.
                                     engine.scanFolder();
                                     for (auto _ : st)
                                         benchmark::DoNotOptimize(engine.scanFolder());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->Repetitions(1);
}

void printQueryTable(const DataSet& set, bool measurePeaks = true) {
    InquiryEngine engine(set.dataFolder(), set.indexPath(), benchToday());
    if (!engine.openIndex().ok())
        return;
    // As the window does: the tables first, then the first look at the folder.
    engine.readTables();
    // Without peak children (the queries-only mode), this process reports its own VmHWM after each
    // stage instead.
    if (!measurePeaks)
        std::printf("VmHWM after the tables were read: %ld kB\n", peakKb());
    engine.scanFolder();
    if (!measurePeaks)
        std::printf("VmHWM after the first look at the folder: %ld kB\n", peakKb());
    while (engine.indexPending(1000)) {
    }
    const std::vector<QueryCase> cases = queryTable(set.dataFolder());
    // The latencies from this first pass are discarded; only the second pass is reported.
    typeQueries(engine, cases); // warm the page cache as a running window has it
    std::map<QString, double> rows;
    std::map<QString, Latencies> byKind = typeQueries(engine, cases, &rows);
    // Counts the queries per kind, for the queries column and the rows-per-query average.
    std::map<QString, int> count;
    for (const QueryCase& c : cases)
        ++count[c.kind];
    std::printf("\nKeystroke to filled results list, %s (%d customers, %d entries); goal: "
                "p95 <= 50 ms\n",
                qPrintable(set.name), set.customers, set.entries);
    std::printf("%-20s %8s %10s %8s %8s %8s %10s  %s\n", "query kind", "queries", "keystrokes",
                "p50 ms", "p95 ms", "max ms", "rows/query", "examples");
    // std::map orders the kinds by name. Up to three query texts of each kind are shown as
    // examples.
    for (auto& [kind, latencies] : byKind) {
        QStringList examples;
        for (const QueryCase& c : cases)
            if (c.kind == kind && examples.size() < 3)
                examples << c.text;
        // For "all keystrokes" the query count is every case. Rows per query averages the rows
        // after each query's last keystroke.
        const int n = kind == u"all keystrokes" ? int(cases.size()) : count[kind];
        std::printf("%-20s %8d %10zu %8.2f %8.2f %8.2f %10.1f  %s\n", qPrintable(kind), n,
                    latencies.ms.size(), latencies.percentile(0.5), latencies.percentile(0.95),
                    latencies.percentile(1.0), n ? rows[kind] / n : 0.0,
                    qPrintable(examples.join(QStringLiteral(" / "))));
    }
    // The goal checked is a 95th percentile of at most 50 ms over all keystrokes.
    const double p95 = byKind[QStringLiteral("all keystrokes")].percentile(0.95);
    std::printf("=> p95 over all keystrokes %.2f ms: %s\n", p95,
                p95 <= 50 ? "within goal" : "OVER GOAL");
    if (!measurePeaks) {
        std::printf("VmHWM of this process after the queries: %ld kB\n", peakKb());
        return;
    }
    // Runs two children: one builds the index from nothing and queries; the other opens the built
    // index, queries and opens cards.
    std::printf("Peak memory (VmHWM): build from nothing + queries %ld kB, open + queries + "
                "cards %ld kB; goal < 200 MB at the large size\n",
                measurePeak(QStringLiteral("build"), set), measurePeak(QStringLiteral("use"), set));
    // Integer division truncates the size to whole MB.
    std::printf("Index file: %lld MB\n", QFileInfo(set.indexPath()).size() / (1024 * 1024));
}

} // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the environment names one, so QApplication starts without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // A peak child runs its one job and exits before any other option is checked. mid skips the 13
    // characters of the "--peak_child=" prefix.
    for (const QString& arg : args)
        if (arg.startsWith(QStringLiteral("--peak_child=")))
            return runPeakChild(arg.mid(13));
    for (const QString& arg : args)
        if (arg.startsWith(QStringLiteral("--queries_only="))) {
            // Only the folder is given, so the sizes print as 0.
            DataSet set{QStringLiteral("queries"), 0, 0, arg.mid(15), 0};
            printQueryTable(set, false);
            return 0;
        }
    for (const QString& arg : args)
        if (arg.startsWith(QStringLiteral("--build_only="))) {
            DataSet set{QStringLiteral("build"), 0, 0, arg.mid(13), 0};
            QElapsedTimer clock;
            clock.start();
            const qint64 groups = buildIndex(set);
            std::printf("built %lld groups in %lld ms\n", groups, clock.elapsed());
            // Exits with code 1 when the index cannot be opened.
            return groups < 0 ? 1 : 0;
        }
    bool large = args.contains(QStringLiteral("--large"));
    QString keep;
    for (const QString& arg : args)
        if (arg.startsWith(QStringLiteral("--keep=")))
            keep = arg.mid(7);
    // The scratch folder is used only when --keep is not given, and its generated sets are deleted
    // on exit. A kept folder is reused on the next run.
    QTemporaryDir scratch;
    const QString base = keep.isEmpty() ? scratch.path() : keep;

    // Each size is a customer count and a history entry count: 10,000 and 200,000, plus 100,000
    // and 2,000,000 with --large.
    std::vector<std::pair<QString, std::pair<int, int>>> sizes{
        {QStringLiteral("10k"), {10000, 200000}}};
    if (large)
        sizes.push_back({QStringLiteral("100k"), {100000, 2000000}});
    for (const auto& [name, size] : sizes) {
        auto set = std::make_unique<DataSet>();
        set->name = name;
        set->customers = size.first;
        set->entries = size.second;
        set->folder = base + u'/' + name;
        if (!generate(*set))
            return 1;
        // With --generate_only a set is generated, but no benchmarks are registered for it.
        if (args.contains(QStringLiteral("--generate_only")))
            continue;
        registerSet(set.get());
        dataSets().push_back(std::move(set));
    }
    // This program's own options are dropped. The remaining arguments, including any --benchmark_*
    // options, go to Google Benchmark.
    std::vector<char*> benchArgs;
    for (int i = 0; i < argc; ++i)
        if (!QByteArray(argv[i]).startsWith("--large") && !QByteArray(argv[i]).startsWith("--keep") &&
            !QByteArray(argv[i]).startsWith("--generate_only"))
            benchArgs.push_back(argv[i]);
    int benchArgc = int(benchArgs.size());
    benchmark::Initialize(&benchArgc, benchArgs.data());
    benchmark::RunSpecifiedBenchmarks();
    // The query tables, with their peak children, are printed only after all benchmarks have run.
    for (const auto& set : dataSets())
        printQueryTable(*set);
    return 0;
}
