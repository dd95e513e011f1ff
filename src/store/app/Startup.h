#pragma once

#include "store/app/AppContext.h"

namespace kivora {

// Creates DataFolder, BkupFolder and BkupSystemFolder when missing; FolderNotCreatable
// names the folder that could not be created.
Status createDataFolders(const MainState& state);

// Loads Sekou.Tbl and Zairyo.Tbl into the store, User.Tbl into its line list, then Man.Tbl
// and Syubetsu.Tbl into the store. Returns what the user must be told, in table order:
// tables that exist but cannot be read (their lists stay empty) and tables whose unreadable
// bytes were replaced.
QVector<Failure> loadMasterTables(MainState& state, DataStore& store);

// When the store's kinds hold no line (the file is missing or its text is empty), writes
// the fifteen default kinds to Syubetsu.Tbl (joined by CR LF, no break after the last); the
// store reads them at its next call. A Syubetsu.Tbl that exists but cannot be read is left
// alone.
Status ensureDefaultKinds(const MainState& state, DataStore& store);

// Memo_Zip from the postal-code tables of the regions whose flag is exactly "-1".
void buildPostalList(MainState& state);

// Whether any postal-code region is selected (a new installation has none).
bool anyPostalRegionSelected(const SizeSettings& settings);

// Address of a seven-digit postal code from Memo_Zip (first match), empty when unknown.
class PostalIndex {
public:
    explicit PostalIndex(const QStringList& zipLines);
    QString addressOf(const QString& sevenDigits) const;

private:
    QHash<QString, qsizetype> index_;
    const QStringList& lines_;
};

} // namespace kivora
