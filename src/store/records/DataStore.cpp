#include "store/records/DataStore.h"

#include "store/app/AppContext.h"
#include "store/files/TableFile.h"
#include "store/app/Settings.h"

#include <QFileInfo>
#include <vector>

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
    Result<CustomerRecordTable> table = readCustomerRecords(state_.UserPath);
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
    return customers_.customers;
}

QVector<UserRow> DataStore::customers() {
    ensureCustomers();
    QVector<UserRow> rows;
    rows.reserve(customers_.customers.size());
    for (const CustomerRecord& customer : std::as_const(customers_.customers))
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
    customers_.customers = std::move(customers);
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
    const QVector<CustomerRecord>& records = customers_.customers;
    duplicates_.emplace(records.size(), [&records](qsizetype i) { return records[i].row(); });
}

QStringList DataStore::customerLines() {
    ensureCustomers();
    QStringList lines;
    lines.reserve(customers_.customers.size());
    for (const CustomerRecord& customer : std::as_const(customers_.customers))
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
    const QString path = namesPath(which);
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

Result<CustomerHistory> DataStore::history(const CustomerFiles& files) const {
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

// ---- Writes of a customer's files and of the staff and kinds lists ----------------------

StoredEntryFiles DataStore::entryFiles(const CustomerFiles& files, const QString& logKey) const {
    return readEntryFiles(files, logKey);
}

QVector<Failure> DataStore::saveEntryFiles(const CustomerFiles& files, const QString& logKey,
                                           const EntryFilesText& text,
                                           StoredEntryFiles& stored) {
    const EntryFilesText before = stored.text;
    // Memo and attachment list files are replaced without a safety copy, as they always were;
    // only deleting an entry copies its memos first.
    QVector<Failure> failures = kivora::saveEntryFiles(files, logKey, text, stored);
    const EntryFilesText& after = stored.text;
    if (after.memo1 != before.memo1 || after.memo2 != before.memo2 ||
        after.attachments != before.attachments) {
        state_.DataUpdated = 1;
        emit historyChanged(files.userCd());
    }
    return failures;
}

Result<EntryDeletion> DataStore::deleteHistoryEntry(const CustomerFiles& files,
                                                    QVector<UserLogRow>& entries, qsizetype index,
                                                    bool originalDamaged) {
    const qsizetype before = entries.size();
    Result<EntryDeletion> deletion = kivora::deleteHistoryEntry(
        files, entries, index, state_.BkupSystemFolder, originalDamaged);
    if (deletion.ok() && entries.size() != before) {
        state_.DataUpdated = 1;
        emit historyChanged(files.userCd());
    }
    return deletion;
}

CustomerFilesRemoval DataStore::removeCustomerFiles(const QString& code, Clock& clock,
                                                    int pauseMs) {
    CustomerFilesRemoval removal =
        kivora::removeCustomerFiles(state_.DataFolder, state_.BkupSystemFolder, code, clock,
                                    pauseMs);
    if (removal.historyRemoved()) {
        state_.DataUpdated = 1;
        emit historyChanged(code);
    }
    return removal;
}

QString DataStore::namesPath(NameList which) const {
    return which == NameList::Staff ? state_.ManPath : state_.SyubetsuPath;
}

Status DataStore::saveNameLists(const QStringList& staff, const QStringList& kinds,
                                const QList<PlannedWrite>& alongside, QStringList& notRestored) {
    const std::pair<NameList, const QStringList&> lists[] = {{NameList::Staff, staff},
                                                             {NameList::Kinds, kinds}};
    QList<PlannedWrite> writes;
    std::vector<NameList> changed;
    for (const auto& [which, lines] : lists) {
        const HeldNames& held = ensureNames(which);
        // The dialog showed an empty list for a file it could not read: writing it would
        // replace names the user never saw.
        if (held.table.failure)
            return *held.table.failure;
        if (held.table.lines != lines)
            changed.push_back(which);
        SaveOptions options;
        options.bkupSystemFolder = state_.BkupSystemFolder;
        options.encoding = held.table.exists ? held.table.encoding : TextEncoding::Cp932;
        options.originalDamaged = held.table.damage.has_value();
        const QString path = namesPath(which);
        writes.append(
            {path, [path, &lines, options] { return saveTableLines(path, lines, options); }});
    }
    writes.append(alongside);
    if (Status written = writeAllOrNone(writes, notRestored); !written) {
        // A list put back, or left new, is read again at the next call.
        staff_.loaded = kinds_.loaded = false;
        return written;
    }
    staff_.loaded = kinds_.loaded = false;
    state_.DataUpdated = 1;
    for (const NameList which : changed)
        emit namesChanged(which);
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
    Result<MasterTable<Record>> table = readMasterTable<Record>(masterPath<Record>());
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
