// The restore window's list of restore points: thirty generations, two monthly copies and a
// safety folder of an earlier restore, each a full copy of the main data set (its files
// linked, not copied, so the folders cost no disk), against the least work the list needs:
// listing each folder and reading its User.Tbl once.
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

void BM_ListRestorePoints(benchmark::State& st) {
    if (restorePointFolders().isEmpty()) {
        st.SkipWithError("the backup folders could not be made");
        return;
    }
    RestorePointPlaces places;
    places.bkupFolder = restoreBenchBkupFolder();
    qsizetype points = 0;
    for (auto _ : st) {
        const QVector<RestorePoint> list = listRestorePoints(places);
        benchmark::DoNotOptimize(list.data());
        points = list.size();
    }
    if (points < kGenerations) {
        st.SkipWithError("the list missed generations");
        return;
    }
    st.counters["points"] = double(points);
}

// Baseline: each folder listed once and its User.Tbl read whole.
void BM_ListFoldersReadTables(benchmark::State& st) {
    const QStringList& folders = restorePointFolders();
    if (folders.isEmpty()) {
        st.SkipWithError("the backup folders could not be made");
        return;
    }
    for (auto _ : st) {
        qsizetype entries = 0;
        for (const QString& folder : folders) {
            std::error_code error;
            for (auto it = std::filesystem::directory_iterator(
                     QFile::encodeName(folder).toStdString(), error);
                 !error && it != std::filesystem::directory_iterator(); it.increment(error))
                ++entries;
            QFile table(folder + QStringLiteral("/User.Tbl"));
            if (table.open(QIODevice::ReadOnly))
                benchmark::DoNotOptimize(table.readAll().size());
        }
        benchmark::DoNotOptimize(entries);
    }
}

} // namespace

Section restorePointsSection() {
    return {"Restore points",
            {{"restore window's list of 33 backups vs listing them and reading User.Tbl",
              {"list_restore_points", BM_ListRestorePoints},
              {"list_folders_read_tables", BM_ListFoldersReadTables},
              2.0,
              false,
              200.0}},
            {},
            {}};
}

} // namespace kivora::bench
