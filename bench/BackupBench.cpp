// Backups, restore, the staff bulk change and the close with a purge. Each works on its own
// copy of the main data folder, so the data the other sections read stay as generated.
// Fixed pauses of the program cost nothing here (FixedClock).
#include "Baselines.h"
#include "BenchData.h"
#include "Registry.h"

#include "FixedClock.h"
#include "store/base/Dialogs.h"
#include "store/care/Backup.h"
#include "store/care/Housekeeping.h"
#include "store/care/Restore.h"
#include "store/care/StaffChange.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/DataStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

namespace kivora::bench {

namespace {

// A program folder under the main data set with a copy of its data folder.
MainState backupBenchState(const QString& name) {
    const QString app = benchData().main().appFolder() + name + u'/';
    MainState s = stateFor(app);
    s.SizeIniPath = app + QStringLiteral("Size.ini");
    // The folder copy makes only the last level: the program folder first.
    QDir().mkpath(app);
    if (!QFileInfo::exists(s.UserPath))
        (void)copyFolderFiles(benchData().main().state().DataFolder, s.DataFolder);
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
    return cp.waitForFinished(-1) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
}

// The clock of these benchmarks stands on the data set's today, in the evening.
FixedClock benchClock() {
    return FixedClock(QDateTime(benchToday(), QTime(18, 0, 0)));
}

QString currentMonth() {
    return benchClock().now().toString(QStringLiteral("yyyyMM"));
}

// Answers no to every question and keeps the last error shown.
class QuietDialogs final : public Dialogs {
public:
    void warning(const QString&) override {}
    void error(const QString& text) override {
        lastError = text;
        ++errors;
    }
    void information(const QString&) override {}
    bool confirm(const QString&) override { return false; }
    void message(const QString&) override {}
    void errorWithCaption(const QString&, const QString& text) override { error(text); }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }

    QString lastError;
    int errors = 0;
};

// ---------------------------------------------------------------------------------------
// Generation backup at close against cp of the data folder
// ---------------------------------------------------------------------------------------

// The close after a run that changed data: the generation backup of the whole data folder.
void BM_CloseGenerationBackup(benchmark::State& st) {
    MainState s = backupBenchState(QStringLiteral("bench_generation"));
    s.settings.BkupYm = currentMonth();
    FixedClock clock = benchClock();
    QuietDialogs dialogs;
    DataStore store(s);
    for (auto _ : st) {
        s.DataUpdated = 1;
        // Always the same generation, so the folder is emptied and filled every round.
        s.settings.BkupNo = 0;
        const HousekeepingResult result = runCloseHousekeeping(s, store, dialogs, clock, {});
        if (!result.automaticRan || !result.automaticOk) {
            skipWithFailure(st, dialogs.lastError);
            return;
        }
    }
}

void BM_CpDataFolder(benchmark::State& st) {
    const MainState s = backupBenchState(QStringLiteral("bench_generation"));
    const QString target = s.BkupFolder + QStringLiteral("cp_target/");
    for (auto _ : st) {
        if (!copyWithCp(s.DataFolder, target)) {
            st.SkipWithError("cp failed");
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Restore of the whole folder against cp of the same copies
// ---------------------------------------------------------------------------------------

QString restoreSource(const MainState& s) {
    return s.BkupFolder + QStringLiteral("BkupAuto01");
}

// A restore from a generation: safety copy, clearing, copy back, log line.
void BM_RestoreWholeFolder(benchmark::State& st) {
    MainState s = backupBenchState(QStringLiteral("bench_restore"));
    const QString source = restoreSource(s);
    if (const Status copied = copyFolderFiles(s.DataFolder, source); !copied.ok()) {
        skipWithFailure(st, messageOf(copied));
        return;
    }
    FixedClock clock = benchClock();
    for (auto _ : st) {
        RestoreOptions options;
        options.source = source;
        const RestoreOutcome outcome = runRestore(s, clock, options);
        st.PauseTiming();
        QDir(outcome.safetyFolder).removeRecursively();
        st.ResumeTiming();
        if (!outcome.ok()) {
            skipWithFailure(st, outcome.failure ? failureMessage(*outcome.failure)
                                                : QStringLiteral("restore failed"));
            return;
        }
    }
}

// The same copies with cp: the data folder into a safety folder, the source back over it.
void BM_CpRestoreCopies(benchmark::State& st) {
    const MainState s = backupBenchState(QStringLiteral("bench_restore"));
    const QString source = restoreSource(s);
    if (!QFileInfo::exists(source) && !copyWithCp(s.DataFolder, source)) {
        st.SkipWithError("cp failed");
        return;
    }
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

// ---------------------------------------------------------------------------------------
// Staff bulk change against reading every history file and writing the changed ones
// ---------------------------------------------------------------------------------------

const QString kStaffA = QStringLiteral("引継元担当");
const QString kStaffB = QStringLiteral("引継先担当");

// The history file of every customer of User.Tbl, in stored order.
QStringList historyFiles(const MainState& s) {
    QStringList paths;
    for (const QString& line : tableLinesOf(s.UserPath))
        paths.append(s.DataFolder + userLogFileName(fieldOf(line, 1)));
    return paths;
}

// One history file in ten gets an entry by kStaffA (once per run).
const QStringList& markedHistoryFiles(const MainState& s) {
    static const QStringList marked = [&s] {
        QStringList files;
        const QStringList paths = historyFiles(s);
        for (qsizetype i = 0; i < paths.size(); i += 10) {
            QStringList lines = tableLinesOf(paths[i]);
            if (lines.isEmpty())
                continue;
            UserLogRow row = UserLogRow::fromLine(lines.first());
            row.Man = kStaffA;
            lines.first() = row.toLine();
            if (saveTableLines(paths[i], lines).ok())
                files.append(paths[i]);
        }
        return files;
    }();
    return marked;
}

void BM_StaffBulkChange(benchmark::State& st) {
    MainState s = backupBenchState(QStringLiteral("bench_staff"));
    if (markedHistoryFiles(s).isEmpty()) {
        st.SkipWithError("no history file holds the staff name");
        return;
    }
    // The name goes back and forth, so every round changes the same files; the round is
    // kept across repetitions, so a repetition starts from the name the last one left.
    static int round = 0;
    DataStore store(s);
    for (auto _ : st) {
        const bool forth = round++ % 2 == 0;
        const StaffChangeResult result = changeStaffEverywhere(
            store, s.DataFolder, forth ? kStaffA : kStaffB, forth ? kStaffB : kStaffA);
        if (!result.ok()) {
            skipWithFailure(st, failureMessage(*result.failure));
            return;
        }
        if (result.historyEntries == 0) {
            st.SkipWithError("the staff change found nothing");
            return;
        }
    }
    st.counters["files_changed"] = double(markedHistoryFiles(s).size());
}

// Baseline: the minimal read of every history file and a plain write of the ones that hold
// the name, with the name replaced.
void BM_StaffReadAllWriteChanged(benchmark::State& st) {
    const MainState s = backupBenchState(QStringLiteral("bench_staff"));
    const QStringList& marked = markedHistoryFiles(s);
    const QSet<QString> changed(marked.begin(), marked.end());
    const QStringList paths = historyFiles(s);
    for (auto _ : st) {
        for (const QString& path : paths) {
            QStringList lines = minimalReadLines(path);
            if (!changed.contains(path))
                continue;
            lines.replaceInStrings(kStaffA, kStaffB);
            // One encode, one write.
            if (!saveBytes(path, toCp932(joinLinesCrLf(lines))).ok()) {
                st.SkipWithError("write failed");
                return;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Close with the purge of the schedule against writing Kivo.dat once
// ---------------------------------------------------------------------------------------

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The close with the purge switch on: every schedule line read, the past ones dropped.
void BM_ClosePurge(benchmark::State& st) {
    MainState s = backupBenchState(QStringLiteral("bench_purge"));
    s.settings.BkupYm = currentMonth();
    const QByteArray schedule = fileBytes(benchData().main().state().kivoPath());
    FixedClock clock = benchClock();
    QuietDialogs dialogs;
    HousekeepingOptions options;
    options.purgeChecked = true;
    DataStore store(s);
    for (auto _ : st) {
        st.PauseTiming();
        const Status restored = saveBytes(s.kivoPath(), schedule);
        // The purge's own write marks the data changed; the next round's close must not
        // turn into a generation backup.
        s.DataUpdated = 0;
        st.ResumeTiming();
        if (!restored.ok()) {
            skipWithFailure(st, messageOf(restored));
            return;
        }
        const HousekeepingResult result = runCloseHousekeeping(s, store, dialogs, clock, options);
        if (!result.purgeRan || dialogs.errors > 0) {
            skipWithFailure(st, QStringLiteral("purge did not run: ") + dialogs.lastError);
            return;
        }
    }
    st.counters["schedule_lines"] =
        double(tableLinesOf(benchData().main().state().kivoPath()).size());
}

void BM_KivoWriteOnce(benchmark::State& st) {
    const MainState s = backupBenchState(QStringLiteral("bench_purge"));
    const QStringList lines = tableLinesOf(benchData().main().state().kivoPath());
    const QString path = s.DataFolder + QStringLiteral("Kivo_once.dat");
    for (auto _ : st)
        if (!saveTableLines(path, lines).ok()) {
            st.SkipWithError("write failed");
            return;
        }
}

} // namespace

Section backupSection() {
    return {"Backups, restore, staff change and purge",
            {{"close: generation backup vs cp of the data folder",
              {"close_generation_backup", BM_CloseGenerationBackup},
              {"cp_data_folder", BM_CpDataFolder},
              1.5},
             {"restore of the whole folder vs cp of the same copies",
              {"restore_whole_folder", BM_RestoreWholeFolder},
              {"cp_restore_copies", BM_CpRestoreCopies},
              1.5},
             {"staff bulk change vs read all, write changed",
              {"staff_bulk_change", BM_StaffBulkChange},
              {"staff_read_all_write_changed", BM_StaffReadAllWriteChanged},
              2.0},
             {"close with purge vs writing Kivo.dat once",
              {"close_purge", BM_ClosePurge},
              {"kivo_write_once", BM_KivoWriteOnce},
              3.0}},
            {},
            {}};
}

} // namespace kivora::bench
