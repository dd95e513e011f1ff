/*
 * Replays, for benchmarks, the data work done when the main window starts and when the customer
 * list opens, without building any controls. startupDataPath fills a MainState from Setup.ini and
 * Size.ini, hands it to a DataStore, loads the master tables and fills the overview model in date
 * order. startupFiles lists the files that path reads, so a baseline can read just those files.
 * Both startupDataPath and customerListOpen finish by asking their model for the first screen's
 * cell texts, as painting the grid would.
 */
#include "MeasuredPaths.h"

#include "ledger/Sub_UserSelUnit.h"
#include "shell/MainUnit.h"
#include "store/app/Settings.h"
#include "store/app/Startup.h"
#include "store/files/TableFile.h"
#include "store/records/Customers.h"
#include "store/records/DataStore.h"

#include <benchmark/benchmark.h>

namespace kivora::bench {

namespace {

// Rows each grid shows without scrolling.
constexpr int kOverviewScreenRows = 19;
constexpr int kCustomerListScreenRows = 15;

// The texts of the cells a grid paints first: the visible columns of its first rows.
void askFirstScreen(const RecordGridModel& model, int rows) {
    // A model with fewer rows than a screen is fine, and an empty model asks for nothing.
    const int shown = std::min(rows, model.rowCount());
    for (int row = 0; row < shown; ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            if (model.columnWidth(column) > 0) {
                // Columns of width zero are not painted, so they are skipped.
                QString text = model.text(row, column);
                benchmark::DoNotOptimize(text);
            }
}

// As TMainForm::Yotei_Load: the store reads Kivo.dat, the overview entries share its lines
// and are sorted by date before the grid is filled.
void loadOverview(DataStore& store, RecordTableModel<OverviewEntry>& model) {
    const DataStore::ScheduleRead schedule = store.loadSchedule();
    // A missing or unreadable schedule leaves the grid empty and builds no entries.
    if (!schedule.exists || schedule.failure) {
        model.setRecords({});
        return;
    }
    OverviewEntries overview =
        buildOverviewEntries(store.scheduleLines(), store.customerLines(), benchToday());
    QVector<OverviewEntry> byDate;
    byDate.reserve(overview.entries.size());
    // overviewSortOrder gives source indices in date order. Each entry is moved out of overview,
    // which is not used afterwards.
    for (int from : overviewSortOrder(overview.entries, OvDate))
        byDate.append(std::move(overview.entries[from]));
    model.setRecords(std::move(byDate));
}

} // namespace

StartupData startupDataPath(const DataSet& set) {
    StartupData data;
    // The state lives on the heap, so the MainState the DataStore is built from keeps its address
    // when StartupData is returned.
    data.state = std::make_unique<MainState>();
    MainState& s = *data.state;
    s.AppFolder = set.appFolder();
    const SetupRecord setup = updateSetupRecord(set.setupFolder(), s.AppFolder, benchToday());
    s.SetupPath = setup.SetupPath;
    s.SetupDate = setup.SetupDate;
    s.SizeIniPath = s.AppFolder + QStringLiteral("Size.ini");
    // Size.ini's settings replace the defaults only when the file loads.
    if (const Result<SizeSettings> settings = loadSizeSettings(s.SizeIniPath))
        s.settings = *settings;
    // Folders are derived only after AppFolder and the settings are set. The data folders are then
    // created, and only after that is the store built.
    s.deriveFolders();
    (void)createDataFolders(s);
    data.store = std::make_unique<DataStore>(s);
    (void)loadMasterTables(*data.store);
    data.overview = std::make_unique<RecordTableModel<OverviewEntry>>(TMainForm::columns());
    loadOverview(*data.store, *data.overview);
    (void)ensureDefaultKinds(*data.store);
    askFirstScreen(*data.overview, kOverviewScreenRows);
    return data;
}

QStringList startupFiles(const QString& appFolder) {
    const MainState s = stateFor(appFolder);
    return {s.AppFolder + QStringLiteral("Size.ini"),
            setupFolderOf(appFolder) + QStringLiteral("Setup.ini"),
            s.SekoPath,
            s.ZairyoPath,
            s.UserPath,
            s.ManPath,
            s.SyubetsuPath,
            s.kivoPath()};
}

std::unique_ptr<RecordTableModel<CustomerRecord>> customerListOpen(const QString& userPath,
                                                                   int sortIndex) {
    auto model =
        std::make_unique<RecordTableModel<CustomerRecord>>(TSub_UserSelForm::columns());
    // Only UserPath is set on this state before the store reads the customer records.
    MainState s;
    s.UserPath = userPath;
    DataStore store(s);
    model->setRecords(store.customerRecords());
    // A single record or none needs no sort.
    if (model->recordCount() > 1)
        model->reorder(customerSortOrder(model->records(), customerSortColumn(sortIndex)));
    askFirstScreen(*model, kCustomerListScreenRows);
    return model;
}

} // namespace kivora::bench
