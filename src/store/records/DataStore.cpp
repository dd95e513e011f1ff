#include "store/records/DataStore.h"

#include "store/app/AppContext.h"
#include "store/files/TableFile.h"
#include "store/app/Settings.h"

#include <QFileInfo>

namespace kivora {

DataStore::DataStore(MainState& state, QObject* parent) : QObject(parent), state_(state) {}

DataStore::FileStamp DataStore::FileStamp::of(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists())
        return {};
    return {file.lastModified(), file.size()};
}

void DataStore::ensureCustomers() {
    const FileStamp now = FileStamp::of(state_.UserPath);
    if (customersLoaded_ && now == customersStamp_)
        return;
    customersLoaded_ = true;
    duplicates_.reset();
    customersStamp_ = now;
    Result<TableRead<CustomerRecord>> table = readCustomerRecords(state_.UserPath);
    if (table.ok()) {
        customers_ = std::move(table).value();
        customersUnreadable_.reset();
    } else {
        customers_ = {};
        customersUnreadable_ = table.failure();
    }
}

const QVector<CustomerRecord>& DataStore::customerRecords() {
    ensureCustomers();
    return customers_.records;
}

QVector<UserRow> DataStore::customers() {
    ensureCustomers();
    QVector<UserRow> rows;
    rows.reserve(customers_.records.size());
    for (const CustomerRecord& customer : std::as_const(customers_.records))
        rows.append(customer.row());
    return rows;
}

const std::optional<Failure>& DataStore::customersUnreadable() {
    ensureCustomers();
    return customersUnreadable_;
}

const std::optional<Failure>& DataStore::customersDamage() {
    ensureCustomers();
    return customers_.damage;
}

void DataStore::reloadCustomers() {
    customersLoaded_ = false;
}

Status DataStore::saveCustomers(const QVector<UserRow>& customers) {
    QVector<CustomerRecord> records;
    records.reserve(customers.size());
    for (const UserRow& customer : customers)
        records.append(CustomerRecord::of(customer));
    return saveCustomerRecords(std::move(records));
}

Status DataStore::saveCustomerRecords(QVector<CustomerRecord> customers) {
    ensureCustomers();
    // Writing after a failed read would replace every customer with what a window shows.
    if (customersUnreadable_)
        return *customersUnreadable_;
    if (customers.size() > 1) {
        const QVector<int> order = customerSortOrder(customers, CustomerCol::Code);
        QVector<CustomerRecord> sorted;
        sorted.reserve(customers.size());
        for (const int from : order)
            sorted.append(std::move(customers[from]));
        customers = std::move(sorted);
    }
    SaveOptions options;
    options.bkupSystemFolder = state_.BkupSystemFolder;
    options.encoding = customers_.encoding;
    options.originalDamaged = customers_.damage.has_value();
    if (Status saved = saveTableRecords(state_.UserPath, customers, options); !saved)
        return saved;
    customers_.records = std::move(customers);
    customers_.exists = true;
    // Positions moved with the sort, so an index in use is made again over the saved list.
    if (duplicates_)
        makeDuplicateIndex();
    customersStamp_ = FileStamp::of(state_.UserPath);
    state_.DataUpdated = 1;
    emit customersChanged();
    return {};
}

const DuplicateIndex& DataStore::duplicateIndex() {
    ensureCustomers();
    if (!duplicates_)
        makeDuplicateIndex();
    return *duplicates_;
}

void DataStore::makeDuplicateIndex() {
    // One row at a time: the records are never all turned into rows at once.
    const QVector<CustomerRecord>& records = customers_.records;
    duplicates_.emplace(records.size(), [&records](qsizetype i) { return records[i].row(); });
}

QStringList DataStore::customerLines() {
    ensureCustomers();
    QStringList lines;
    lines.reserve(customers_.records.size());
    for (const CustomerRecord& customer : std::as_const(customers_.records))
        lines.append(customer.line);
    return lines;
}

QStringList DataStore::selectedPostalTables() const {
    QStringList paths;
    for (int n = 1; n <= 8; ++n)
        if (flagIsExactlyOn(state_.settings.RegionFlags[size_t(n - 1)]))
            paths.append(state_.DataFolder + QStringLiteral("Zip%1.Tbl").arg(n));
    return paths;
}

QString DataStore::postalAddress(QStringView sevenDigits) {
    const QStringList selected = selectedPostalTables();
    if (!postal_.isLoaded() || postal_.tablePaths() != selected)
        postal_.load(selected);
    return postal_.addressOf(sevenDigits);
}

DataStore::ScheduleRead DataStore::loadSchedule() {
    SourcedLines schedule = readSourcedLines(state_.kivoPath());
    ScheduleRead read;
    read.exists = schedule.info.exists;
    read.failure = std::move(schedule.info.failure);
    read.damage = std::move(schedule.info.damage);
    if (!read.exists || read.failure)
        return read;
    state_.Memo_Yotei = std::move(schedule.lines);
    state_.YoteiSources = std::move(schedule.sources);
    state_.YoteiDamaged = read.damage.has_value();
    return read;
}

TableText DataStore::readScheduleFile() const {
    return readTableFile(state_.kivoPath());
}

void DataStore::announceScheduleChange() {
    emit scheduleChanged();
}

void DataStore::announceHistoryChange(const QString& userCd) {
    emit historyChanged(userCd);
}

// ---- Staff and kinds ----------------------------------------------------------------------

DataStore::HeldNames& DataStore::ensureNames(NameList which) {
    HeldNames& held = which == NameList::Staff ? staff_ : kinds_;
    const QString& path = which == NameList::Staff ? state_.ManPath : state_.SyubetsuPath;
    const FileStamp now = FileStamp::of(path);
    if (held.loaded && now == held.stamp)
        return held;
    held.loaded = true;
    held.stamp = now;
    held.table = readTableFile(path);
    return held;
}

const QStringList& DataStore::names(NameList which) {
    return ensureNames(which).table.lines;
}

const std::optional<Failure>& DataStore::namesUnreadable(NameList which) {
    return ensureNames(which).table.failure;
}

const std::optional<Failure>& DataStore::namesDamage(NameList which) {
    return ensureNames(which).table.damage;
}

// ---- A customer's history ---------------------------------------------------------------

Result<TableRead<UserLogRow>> DataStore::history(const CustomerFiles& files) const {
    return readCustomerHistory(files.historyPath());
}

Status DataStore::saveHistory(const CustomerFiles& files, const QVector<UserLogRow>& entries,
                              bool originalDamaged) {
    if (Status saved = saveCustomerHistory(files.historyPath(), entries, state_.BkupSystemFolder,
                                           originalDamaged);
        !saved)
        return saved;
    state_.DataUpdated = 1;
    announceHistoryChange(files.userCd());
    return {};
}

// ---- Work and parts masters --------------------------------------------------------------

template <MasterRecord Record> DataStore::HeldMaster<Record>& DataStore::held() {
    if constexpr (std::is_same_v<Record, SekoRow>)
        return works_;
    else
        return parts_;
}

template <MasterRecord Record> QString DataStore::masterPath() const {
    return std::is_same_v<Record, SekoRow> ? state_.SekoPath : state_.ZairyoPath;
}

template <MasterRecord Record> DataStore::HeldMaster<Record>& DataStore::ensureMaster() {
    HeldMaster<Record>& master = held<Record>();
    const FileStamp now = FileStamp::of(masterPath<Record>());
    if (master.loaded && now == master.stamp)
        return master;
    master.loaded = true;
    master.stamp = now;
    Result<TableRead<Record>> table = readMasterTable<Record>(masterPath<Record>());
    if (table.ok()) {
        master.table = std::move(table).value();
        master.unreadable.reset();
    } else {
        master.table = {};
        master.unreadable = table.failure();
    }
    return master;
}

template <MasterRecord Record> const QVector<Record>& DataStore::master() {
    return ensureMaster<Record>().table.records;
}

template <MasterRecord Record> const std::optional<Failure>& DataStore::masterUnreadable() {
    return ensureMaster<Record>().unreadable;
}

template <MasterRecord Record> const std::optional<Failure>& DataStore::masterDamage() {
    return ensureMaster<Record>().table.damage;
}

template <MasterRecord Record> Status DataStore::saveMaster(QVector<Record> records) {
    HeldMaster<Record>& master = ensureMaster<Record>();
    // Writing after a failed read would replace every record with what a window shows.
    if (master.unreadable)
        return *master.unreadable;
    if (Status saved = saveMasterTable(masterPath<Record>(), records, state_.BkupSystemFolder,
                                       master.table.encoding, master.table.damage.has_value());
        !saved)
        return saved;
    // Read again at the next call: the records then carry the bytes now in the file.
    master.loaded = false;
    state_.DataUpdated = 1;
    emit mastersChanged(masterOf<Record>());
    return {};
}

template const QVector<SekoRow>& DataStore::master<SekoRow>();
template const QVector<ZairyoRow>& DataStore::master<ZairyoRow>();
template const std::optional<Failure>& DataStore::masterUnreadable<SekoRow>();
template const std::optional<Failure>& DataStore::masterUnreadable<ZairyoRow>();
template const std::optional<Failure>& DataStore::masterDamage<SekoRow>();
template const std::optional<Failure>& DataStore::masterDamage<ZairyoRow>();
template Status DataStore::saveMaster<SekoRow>(QVector<SekoRow>);
template Status DataStore::saveMaster<ZairyoRow>(QVector<ZairyoRow>);

} // namespace kivora
