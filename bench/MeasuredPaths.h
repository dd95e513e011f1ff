#pragma once

#include "BenchData.h"
#include "store/rules/Overview.h"
#include "widgets/RecordTableModel.h"

#include <memory>

namespace kivora::bench {

// What the main window has once its data is loaded: the shared state with every line
// list, and the overview grid's model filled in date order.
struct StartupData {
    MainState state;
    std::unique_ptr<RecordTableModel<OverviewLine>> overview;
};

// The data part of the main window's creation, step by step as TMainForm::FormCreate
// takes it (without the controls and the password gate): Setup.ini, Size.ini, the data
// folders, the master tables, User.Tbl, Man.Tbl, Syubetsu.Tbl, Kivo.dat into the overview
// rows with their marks and customers, sorted by date into the grid model, and the postal
// tables of the selected regions. The cells of the first screen are asked for, as the
// grid does when painted.
StartupData startupDataPath(const DataSet& set);

// Every file startupDataPath reads in a program folder, for its baseline.
QStringList startupFiles(const QString& appFolder);

// What the customer list does when it opens with a stored sort order (0 to 4): User.Tbl
// into customer records, into the grid model with the list's columns, sorted once by the
// order's column; the cells of the first screen asked for.
std::unique_ptr<RecordTableModel<UserRow>> customerListOpen(const QString& userPath, int sortIndex);

} // namespace kivora::bench
