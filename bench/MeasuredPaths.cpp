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
    const int shown = std::min(rows, model.rowCount());
    for (int row = 0; row < shown; ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            if (model.columnWidth(column) > 0) {
                QString text = model.text(row, column);
                benchmark::DoNotOptimize(text);
            }
}

// As TMainForm::Yotei_Load: the overview rows sorted by date before the grid is filled.
void loadOverview(MainState& s, RecordTableModel<OverviewLine>& model) {
    const TableText schedule = readTableFile(s.kivoPath());
    if (!schedule.exists || schedule.failure) {
        model.setRecords({});
        return;
    }
    s.Memo_Yotei = schedule.lines;
    OverviewRows overview = buildOverviewRows(s.Memo_Yotei, s.Memo_User, benchToday());
    QVector<OverviewLine> byDate;
    byDate.reserve(overview.lines.size());
    for (int from : overviewSortOrder(overview.lines, OvDate))
        byDate.append(std::move(overview.lines[from]));
    model.setRecords(std::move(byDate));
}

} // namespace

StartupData startupDataPath(const DataSet& set) {
    StartupData data;
    MainState& s = data.state;
    s.AppFolder = set.appFolder();
    const SetupRecord setup = updateSetupRecord(set.setupFolder(), s.AppFolder, benchToday());
    s.SetupPath = setup.SetupPath;
    s.SetupDate = setup.SetupDate;
    s.SizeIniPath = s.AppFolder + QStringLiteral("Size.ini");
    if (const Result<SizeSettings> settings = loadSizeSettings(s.SizeIniPath))
        s.settings = *settings;
    s.deriveFolders();
    (void)createDataFolders(s);
    DataStore store(s);
    (void)loadMasterTables(s, store);
    data.overview = std::make_unique<RecordTableModel<OverviewLine>>(TMainForm::columns());
    loadOverview(s, *data.overview);
    (void)ensureDefaultKinds(s, store);
    buildPostalList(s);
    askFirstScreen(*data.overview, kOverviewScreenRows);
    return data;
}

QStringList startupFiles(const QString& appFolder) {
    const MainState s = stateFor(appFolder);
    QStringList files{s.AppFolder + QStringLiteral("Size.ini"),
                      setupFolderOf(appFolder) + QStringLiteral("Setup.ini"),
                      s.SekoPath,
                      s.ZairyoPath,
                      s.UserPath,
                      s.ManPath,
                      s.SyubetsuPath,
                      s.kivoPath()};
    for (int region = 1; region <= 8; ++region)
        files.append(s.DataFolder + QStringLiteral("Zip%1.Tbl").arg(region));
    return files;
}

std::unique_ptr<RecordTableModel<UserRow>> customerListOpen(const QString& userPath,
                                                            int sortIndex) {
    auto model = std::make_unique<RecordTableModel<UserRow>>(TSub_UserSelForm::columns());
    Result<CustomerTable> table = readCustomerTable(userPath);
    model->setRecords(table.ok() ? std::move(table).value().customers : QVector<UserRow>{});
    if (model->recordCount() > 1)
        model->reorder(customerSortOrder(model->records(), customerSortColumn(sortIndex)));
    askFirstScreen(*model, kCustomerListScreenRows);
    return model;
}

} // namespace kivora::bench
