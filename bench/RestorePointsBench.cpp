// The restore window's list of restore points: thirty generations, two monthly copies and a
// safety folder of an earlier restore, each a full copy of the main data set (its files
// linked, not copied, so the folders cost no disk). The window shows the list with times
// and customers first (against reading each User.Tbl once), then counts the history files
// of every folder (against listing the folders).
#include "BenchData.h"
#include "Registry.h"

#include "store/care/RestorePoints.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kivora::bench {

namespace {

constexpr int kGenerations = 30;

QString restoreBenchBkupFolder() {
    return benchData().main().appFolder() + QStringLiteral("bench_restore_points/Bkup/");
}

// Every plain file of source linked into target (copied where linking is refused).
bool linkFolderFiles(const QString& source, const QString& target) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(QFile::encodeName(target).toStdString(), error);
    if (error)
        return false;
    const fs::path to(QFile::encodeName(target).toStdString());
    for (const fs::directory_entry& entry :
         fs::directory_iterator(QFile::encodeName(source).toStdString(), error)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path linked = to / entry.path().filename();
        if (fs::exists(linked))
            continue;
        fs::create_hard_link(entry.path(), linked, error);
        if (error) {
            error.clear();
            fs::copy_file(entry.path(), linked, error);
        }
        if (error)
            return false;
    }
    return !error;
}

// The folders the list reads, made once per run.
const QStringList& restorePointFolders() {
    static const QStringList folders = [] {
        const QString bkup = restoreBenchBkupFolder();
        const QString data = benchData().main().state().DataFolder;
        QStringList made;
        for (int g = 1; g <= kGenerations; ++g)
            made.append(bkup + QStringLiteral("BkupAuto%1").arg(g, 2, 10, QLatin1Char('0')));
        made.append(bkup + QStringLiteral("BkupMonthly202403"));
        made.append(bkup + QStringLiteral("BkupMonthly202404"));
        made.append(bkup + QStringLiteral("Bkupリストア直前20240420093000"));
        for (const QString& folder : made)
            if (!linkFolderFiles(data, folder))
                return QStringList();
        return made;
    }();
    return folders;
}

// The folders, or none with the benchmark ended when they could not be made (its loop
// then runs no round).
const QStringList& restorePointFoldersOrSkip(benchmark::State& st) {
    const QStringList& folders = restorePointFolders();
    if (folders.isEmpty())
        st.SkipWithError("the backup folders could not be made");
    return folders;
}

// What the user waits for before choosing: the points with their times and customers.
void BM_ListRestorePoints(benchmark::State& st) {
    if (restorePointFoldersOrSkip(st).isEmpty())
        return;
    RestorePointPlaces places;
    places.bkupFolder = restoreBenchBkupFolder();
    qsizetype points = 0;
    for (auto _ : st) {
        const QVector<RestorePoint> list = listRestorePoints(places, HistoryCount::Later);
        benchmark::DoNotOptimize(list.data());
        points = list.size();
    }
    if (points < kGenerations) {
        st.SkipWithError("the list missed generations");
        return;
    }
    st.counters["points"] = double(points);
}

// Baseline: each folder's User.Tbl read whole.
void BM_ReadEveryCustomerTable(benchmark::State& st) {
    const QStringList& folders = restorePointFoldersOrSkip(st);
    for (auto _ : st)
        for (const QString& folder : folders) {
            QFile table(folder + QStringLiteral("/User.Tbl"));
            if (table.open(QIODevice::ReadOnly))
                benchmark::DoNotOptimize(table.readAll().size());
        }
}

// Then, while the list is shown: the history files of every point.
void BM_CountHistoryFiles(benchmark::State& st) {
    const QStringList& folders = restorePointFoldersOrSkip(st);
    for (auto _ : st)
        for (const QString& folder : folders)
            if (countHistoryFiles(folder) <= 0) {
                st.SkipWithError("a folder without history files");
                return;
            }
}

// Baseline: each folder listed once.
void BM_ListEveryFolder(benchmark::State& st) {
    const QStringList& folders = restorePointFoldersOrSkip(st);
    for (auto _ : st) {
        qsizetype entries = 0;
        for (const QString& folder : folders) {
            std::error_code error;
            for (auto it = std::filesystem::directory_iterator(
                     QFile::encodeName(folder).toStdString(), error);
                 !error && it != std::filesystem::directory_iterator(); it.increment(error))
                ++entries;
        }
        benchmark::DoNotOptimize(entries);
    }
}

} // namespace

Section restorePointsSection() {
    return {"Restore points",
            {{"restore window's list of 33 backups vs reading each User.Tbl",
              {"list_restore_points", BM_ListRestorePoints},
              {"read_every_customer_table", BM_ReadEveryCustomerTable},
              0,
              false,
              200.0},
             {"their history files counted vs listing the folders",
              {"count_history_files", BM_CountHistoryFiles},
              {"list_every_folder", BM_ListEveryFolder},
              1.5}},
            {},
            {}};
}

} // namespace kivora::bench
