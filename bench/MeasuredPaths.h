#pragma once

#include "BenchData.h"
#include "store/records/Customers.h"
#include "store/records/DataStore.h"
#include "store/rules/Overview.h"
#include "widgets/RecordTableModel.h"

#include <memory>

namespace kivora::bench {

// What the main window has once its data is loaded: the shared state with every line
// list, the data store with the customers, and the overview grid's model filled in date
// order.
struct StartupData {
    std::unique_ptr<MainState> state;
    std::unique_ptr<DataStore> store;
    std::unique_ptr<RecordTableModel<OverviewEntry>> overview;
};

// The data part of the main window's creation, step by step as TMainForm::FormCreate
// takes it (without the controls and the password gate): Setup.ini, Size.ini, the data
// folders, the master tables, User.Tbl through the data store, Man.Tbl, Syubetsu.Tbl,
// Kivo.dat into the overview entries with their marks and customers, sorted by date into
// the grid model. The postal tables are not read at start. The cells of the first screen
// are asked for, as the grid does when painted.
StartupData startupDataPath(const DataSet& set);

// Every file startupDataPath reads in a program folder, for its baseline.
QStringList startupFiles(const QString& appFolder);

// What the customer list shows when it opens with a stored sort order (0 to 4), from a
// data store that has not read User.Tbl yet: the customer records into the grid model
// with the list's columns, sorted once by the order's column; the cells of the first
// screen asked for.
std::unique_ptr<RecordTableModel<CustomerRecord>> customerListOpen(const QString& userPath,
                                                                   int sortIndex);

} // namespace kivora::bench
