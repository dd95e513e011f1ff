#pragma once

#include "store/app/AppContext.h"

namespace kivora {

// Creates DataFolder, BkupFolder and BkupSystemFolder when missing; FolderNotCreatable
// names the folder that could not be created.
Status createDataFolders(const MainState& state);

class DataStore;

// Loads Sekou.Tbl and Zairyo.Tbl into the store, has the store read User.Tbl, then Man.Tbl
// and Syubetsu.Tbl. Returns what the user
// must be told, in table order: tables that exist but cannot be read (their lists stay empty)
// and tables whose unreadable bytes were replaced.
QVector<Failure> loadMasterTables(DataStore& store);

// When the store's kinds hold no line (the file is missing or its text is empty), writes
// the fifteen default kinds to Syubetsu.Tbl (joined by CR LF, no break after the last); the
// store writes them and reads them at its next call. A Syubetsu.Tbl that exists but cannot
// be read is left alone.
Status ensureDefaultKinds(DataStore& store);

// The postal tables are not read at start: the data store reads and indexes them at the
// first lookup (DataStore::postalAddress).

// Whether any postal-code region is selected (a new installation has none).
bool anyPostalRegionSelected(const SizeSettings& settings);

} // namespace kivora
