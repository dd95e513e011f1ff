/*
 * Start-up steps over the data store: creating the data and backup folders, reading every master
 * table while gathering what the user must be told, filling the kinds list when it is empty, and
 * checking the postal region flags. loadMasterTables asks the store to read each table and only
 * then queries that table's read problems, so the returned list follows the order of the reads.
 */
#include "store/app/Startup.h"

#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/DataStore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kivora {

Status createDataFolders(const MainState& state) {
    // The folders are tried in this order, and the first one that cannot be created ends the loop,
    // so the folders after it are not attempted.
    for (const QString& folder : {state.DataFolder, state.BkupFolder, state.BkupSystemFolder}) {
        if (QFileInfo(folder).isDir())
            continue;
        // Each folder is created on its own: a missing parent means DATA/PATH is wrong.
        if (!QDir().mkdir(folder))
            return fail(Cause::FolderNotCreatable, folder);
    }
    return {};
}

namespace {

template <MasterRecord Record> void loadMaster(DataStore& store, QVector<Failure>& problems) {
    // The read must come before the two queries below, which report on it; one table can add both
    // an unreadable and a damage entry.
    store.master<Record>();
    if (const std::optional<Failure>& unreadable = store.masterUnreadable<Record>())
        problems.append(*unreadable);
    if (const std::optional<Failure>& damage = store.masterDamage<Record>())
        problems.append(*damage);
}

} // namespace

QVector<Failure> loadMasterTables(DataStore& store) {
    QVector<Failure> problems;
    loadMaster<SekoRow>(store, problems);
    loadMaster<ZairyoRow>(store, problems);
    // The customers are read once, by the store, which hands them to the windows.
    store.reloadCustomers();
    if (const std::optional<Failure>& unreadable = store.customersUnreadable())
        problems.append(*unreadable);
    if (const std::optional<Failure>& damage = store.customersDamage())
        problems.append(*damage);
    // Staff is read before Kinds, matching the table order of the returned problems.
    for (const DataStore::NameList list :
         {DataStore::NameList::Staff, DataStore::NameList::Kinds}) {
        store.names(list);
        if (const std::optional<Failure>& unreadable = store.namesUnreadable(list))
            problems.append(*unreadable);
        if (const std::optional<Failure>& damage = store.namesDamage(list))
            problems.append(*damage);
    }
    return problems;
}

Status ensureDefaultKinds(DataStore& store) {
    return store.fillEmptyNames(DataStore::NameList::Kinds, defaultSyubetsuKinds());
}

bool anyPostalRegionSelected(const SizeSettings& settings) {
    // Only flags that flagIsExactlyOn accepts count as selected; an empty RegionFlags gives false.
    return std::any_of(settings.RegionFlags.cbegin(), settings.RegionFlags.cend(),
                       [](const QString& flag) { return flagIsExactlyOn(flag); });
}

} // namespace kivora
