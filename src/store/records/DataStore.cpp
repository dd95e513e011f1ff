#include "store/records/DataStore.h"

#include "store/app/AppContext.h"
#include "store/files/TableFile.h"
#include "store/app/Settings.h"

#include <QFileInfo>

namespace kivora {

DataStore::DataStore(MainState& state, QObject* parent) : QObject(parent), state_(state) {}

void DataStore::noteCustomerFile() {
    const QFileInfo file(state_.UserPath);
    customersModified_ = file.exists() ? file.lastModified() : QDateTime();
    customersSize_ = file.exists() ? file.size() : -1;
}

bool DataStore::customerFileChanged() const {
    const QFileInfo file(state_.UserPath);
    if (!file.exists())
        return customersSize_ != -1;
    return file.size() != customersSize_ || file.lastModified() != customersModified_;
}

void DataStore::ensureCustomers() {
    if (customersLoaded_ && !customerFileChanged())
        return;
    customersLoaded_ = true;
    duplicates_.reset();
    noteCustomerFile();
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
    noteCustomerFile();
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

void DataStore::reloadWorkMaster() {
    state_.Memo_Seko = readTableLines(state_.SekoPath);
}

void DataStore::reloadPartsMaster() {
    state_.Memo_Zairyo = readTableLines(state_.ZairyoPath);
}

void DataStore::announceScheduleChange() {
    emit scheduleChanged();
}

} // namespace kivora
