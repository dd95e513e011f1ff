#include "store/records/DataStore.h"

#include "store/app/AppContext.h"
#include "store/files/TableFile.h"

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
    Result<CustomerTable> table = readCustomerTable(state_.UserPath);
    if (table.ok()) {
        customers_ = std::move(table).value();
        customersUnreadable_.reset();
    } else {
        customers_ = {};
        customersUnreadable_ = table.failure();
    }
}

const QVector<UserRow>& DataStore::customers() {
    ensureCustomers();
    return customers_.customers;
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

Status DataStore::saveCustomers(QVector<UserRow> customers) {
    ensureCustomers();
    // Writing after a failed read would replace every customer with what a window shows.
    if (customersUnreadable_)
        return *customersUnreadable_;
    sortCustomerRows(customers, 1);
    SaveOptions options;
    options.bkupSystemFolder = state_.BkupSystemFolder;
    options.encoding = customers_.encoding;
    options.originalDamaged = customers_.damage.has_value();
    if (Status saved = saveCustomerRows(state_.UserPath, customers, options); !saved)
        return saved;
    customers_.customers = std::move(customers);
    customers_.exists = true;
    // Positions moved with the sort, so an index in use is made again over the saved list.
    if (duplicates_)
        duplicates_.emplace(customers_.customers);
    noteCustomerFile();
    state_.DataUpdated = 1;
    emit customersChanged();
    return {};
}

const DuplicateIndex& DataStore::duplicateIndex() {
    ensureCustomers();
    if (!duplicates_)
        duplicates_.emplace(customers_.customers);
    return *duplicates_;
}

QStringList DataStore::customerLines() {
    return customerTableLines(customers());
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

void DataStore::announceMasterChange(Master which) {
    if (which == Master::Works)
        reloadWorkMaster();
    else
        reloadPartsMaster();
    emit mastersChanged(which);
}

void DataStore::announceHistoryChange(const QString& userCd) {
    emit historyChanged(userCd);
}

} // namespace kivora
