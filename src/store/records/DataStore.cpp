/*
 * Keeps in memory the customer table, the schedule file, the staff and kinds name lists and the
 * work and parts masters, each read on first use. Each one is read again when its file's
 * modification time or size no longer matches the FileStamp taken at the last read. Every getter
 * goes through an ensure method first, so callers always see the file as it now is. Saves refuse
 * to write after a failed read. They pass the backup folder, the encoding that was read and the
 * damage flag to the table save paths. After a successful write they update or drop the held copy,
 * set state_.DataUpdated to 1 and emit the matching changed signal. Calls for history, entry files
 * and customer file removal go straight to the free functions, and add only that flag and the
 * historyChanged signal.
 */
#include "store/records/DataStore.h"

#include "store/app/AppContext.h"
#include "store/files/TableFile.h"
#include "store/app/Settings.h"
#include "store/records/GridSort.h"
#include "store/rules/Schedule.h"

#include <QFileInfo>
#include <vector>

namespace kivora {

DataStore::DataStore(MainState& state, QObject* parent) : QObject(parent), state_(state) {}

// A missing file gets the empty stamp, so a file that appears or disappears differs from the stamp
// held since the last read, and the next ensure call reads it again.
DataStore::FileStamp DataStore::FileStamp::of(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists())
        return {};
    return {file.lastModified(), file.size()};
}

// Reads User.Tbl again when it was never read, after reloadCustomers, or when the file's time or
// size changed since the last read or save.
void DataStore::ensureCustomers() {
    const FileStamp now = FileStamp::of(state_.UserPath);
    if (customersLoaded_ && now == customersStamp_)
        return;
    customersLoaded_ = true;
    // The duplicate index holds positions into the old records, so it is dropped here and built
    // again over the new ones only when duplicateIndex asks for it.
    duplicates_.reset();
    customersStamp_ = now;
    Result<TableRead<CustomerRecord>> table = readCustomerRecords(state_.UserPath);
    if (table.ok()) {
        customers_ = std::move(table).value();
        customersUnreadable_.reset();
    } else {
        customers_ = {};
        // The failure is kept, not thrown away, so that saveCustomerRecords can refuse to
        // overwrite a file whose customers never reached the window.
        customersUnreadable_ = table.failure();
    }
}

const QVector<CustomerRecord>& DataStore::customerRecords() {
    ensureCustomers();
    return customers_.records;
}

// Builds a UserRow for every record on each call; customerRecords and customerLines return the
// held lines without splitting them.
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

// Nothing is read here; the next accessor sees the cleared flag and reads the file again.
void DataStore::reloadCustomers() {
    customersLoaded_ = false;
}

// CustomerRecord::of keeps each row's source, so a customer that nobody changed is written back as
// the bytes it was read from.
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
    // A list of zero or one records is already in order, so no sort is needed.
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
    // The file is written in the encoding it was read in, and a damaged original is reported to
    // the save path instead of being silently overwritten as sound.
    options.encoding = customers_.encoding;
    options.originalDamaged = customers_.damage.has_value();
    if (Status saved = saveTableRecords(state_.UserPath, customers, options); !saved)
        return saved;
    // The saved records become the held copy, so no read of the file just written is needed.
    customers_.records = std::move(customers);
    customers_.exists = true;
    // Positions moved with the sort, so an index in use is made again over the saved list.
    if (duplicates_)
        makeDuplicateIndex();
    // The stamp is taken after the write, so the next ensureCustomers treats the file as unchanged
    // rather than reading back its own save.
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

// The index gets the record count and a function that makes the row at a given position, reading
// through a reference to the held records.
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

// Lists Zip1.Tbl to Zip8.Tbl in the data folder for each region whose flag passes flagIsExactlyOn.
// For example, with flags 1 and 3 on, the result is DataFolder + "Zip1.Tbl" and DataFolder +
// "Zip3.Tbl", in that order.
QStringList DataStore::selectedPostalTables() const {
    QStringList paths;
    for (int n = 1; n <= 8; ++n)
        if (flagIsExactlyOn(state_.settings.RegionFlags[size_t(n - 1)]))
            paths.append(state_.DataFolder + QStringLiteral("Zip%1.Tbl").arg(n));
    return paths;
}

// The postal tables load again only when none are loaded or the chosen region set changed; unlike
// the other tables, no file stamp is checked here.
QString DataStore::postalAddress(QStringView sevenDigits) {
    const QStringList selected = selectedPostalTables();
    if (!postal_.isLoaded() || postal_.tablePaths() != selected)
        postal_.load(selected);
    return postal_.addressOf(sevenDigits);
}

// ---- Schedule ---------------------------------------------------------------------------

DataStore::HeldSchedule& DataStore::ensureSchedule() {
    const QString path = state_.kivoPath();
    const FileStamp now = FileStamp::of(path);
    // The path comes from state_.kivoPath() and can change, so a held schedule counts only when it
    // was read from the same path with the same stamp.
    if (schedule_.loaded && schedule_.path == path && now == schedule_.stamp)
        return schedule_;
    schedule_.loaded = true;
    schedule_.path = path;
    schedule_.stamp = now;
    SourcedLines read = readSourcedLines(path);
    schedule_.read = {read.info.exists, std::move(read.info.failure),
                      std::move(read.info.damage)};
    schedule_.encoding = read.info.encoding;
    // A missing or unreadable file holds no lines, while read still carries the failure so
    // saveSchedule can refuse.
    if (!schedule_.read.exists || schedule_.read.failure) {
        schedule_.lines.clear();
        schedule_.sources.clear();
    } else {
        schedule_.lines = std::move(read.lines);
        schedule_.sources = std::move(read.sources);
    }
    return schedule_;
}

DataStore::ScheduleRead DataStore::loadSchedule() {
    return ensureSchedule().read;
}

const QStringList& DataStore::scheduleLines() {
    return ensureSchedule().lines;
}

// The change is applied to the held lines, and the result is sorted without regard to case before
// it is written.
Status DataStore::changeSchedule(ScheduleChange change, const YoteiRow& request) {
    QStringList lines = applyScheduleChange(ensureSchedule().lines, change, request);
    sortLinesCaseInsensitive(lines);
    return saveSchedule(std::move(lines));
}

namespace {

// A line with more than five fields that a writer cuts to five keeps the bytes of its first
// five fields, as they were read.
void noteSourcesOfCutLines(const QStringList& lines, LineSources& sources) {
    // For example, "a,b,c,d,e,f" has five commas, at 1, 3, 5, 7 and 9. The loop stops at index 9,
    // so the cut text is "a,b,c,d,e" and takes its bytes from the first five fields of the read
    // line.
    for (const QString& line : lines) {
        // Four commas or fewer means five fields or fewer, so the writer has nothing to cut.
        if (line.count(u',') <= 4)
            continue;
        const SourceLine source = sources.find(line);
        // A line with no known source, such as one added in a window, has no read bytes to carry
        // over.
        if (!source.isKnown())
            continue;
        qsizetype fifth = -1;
        for (int seen = 0; seen < 5; ++seen)
            fifth = line.indexOf(u',', fifth + 1);
        const QString cut = line.left(fifth);
        sources.add(cut, source.cutBeforeComma(5, cut));
    }
}

} // namespace

Status DataStore::saveSchedule(QStringList lines) {
    HeldSchedule& held = ensureSchedule();
    // Writing after a failed read would replace every visit with what a window holds.
    if (held.read.failure)
        return *held.read.failure;
    // The cut forms are added to the sources before encoding, so the lookup below finds the
    // five-field lines a writer produced.
    noteSourcesOfCutLines(held.lines, held.sources);
    SaveOptions options;
    options.bkupSystemFolder = state_.BkupSystemFolder;
    options.encoding = held.encoding;
    options.originalDamaged = held.read.damage.has_value();
    // encodeTableLines reports through `used` the encoding it actually wrote, and that encoding is
    // kept as the held one for the next save.
    TextEncoding used = options.encoding;
    const LineSources& sources = held.sources;
    // Each line is matched by its text in the sources; a match is written as its read bytes, and
    // any other line is encoded anew.
    const QByteArray bytes = encodeTableLines(
        lines.size(),
        [&](qsizetype i) {
            const QString& line = lines[i];
            SourceLine source = sources.find(line);
            // A line that gained an empty sixth field keeps the bytes it was read from.
            if (!source.isKnown() && line.endsWith(u','))
                source = sources.find(line.chopped(1)).withTrailingComma();
            return LineToWrite{line, source};
        },
        options.encoding, &used);
    if (Status saved = replaceTableFile(held.path, bytes, options); !saved)
        return saved;
    // The untouched lines keep their sources: the file holds those bytes again.
    held.lines = std::move(lines);
    held.encoding = used;
    held.read.exists = true;
    held.stamp = FileStamp::of(held.path);
    state_.DataUpdated = 1;
    emit scheduleChanged();
    return {};
}

void DataStore::announceHistoryChange(const QString& userCd) {
    emit historyChanged(userCd);
}

// ---- Staff and kinds ----------------------------------------------------------------------

DataStore::HeldNames& DataStore::ensureNames(NameList which) {
    // Unlike customers and masters, a read failure stays inside held.table, so names() returns
    // whatever lines the failed read left.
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

// Writes the default names as one CRLF-separated text, but only when the file gave no lines and no
// failure; any other case leaves the file as it is.
Status DataStore::fillEmptyNames(NameList which, const QStringList& defaults) {
    const HeldNames& held = ensureNames(which);
    // Only an empty text is empty: a file holding a line break holds one (blank) name. An
    // empty list from a file that could not be read says nothing about its names.
    if (!held.table.lines.isEmpty() || held.table.failure)
        return {};
    SaveOptions options;
    options.bkupSystemFolder = state_.BkupSystemFolder;
    if (Status saved =
            saveTableText(namesPath(which), defaults.join(QStringLiteral("\r\n")), options);
        !saved)
        return saved;
    (which == NameList::Staff ? staff_ : kinds_).loaded = false;
    emit namesChanged(which);
    return {};
}

// ---- A customer's history ---------------------------------------------------------------

Result<TableRead<UserLogRow>> DataStore::history(const CustomerFiles& files) const {
    return historyFile(files.historyPath());
}

Status DataStore::saveHistory(const CustomerFiles& files, const QVector<UserLogRow>& entries,
                              bool originalDamaged) {
    return saveHistoryFile(files.historyPath(), files.userCd(), entries, originalDamaged);
}

Result<TableRead<UserLogRow>> DataStore::historyFile(const QString& path) const {
    return readCustomerHistory(path);
}

Status DataStore::saveHistoryFile(const QString& path, const QString& userCd,
                                  const QVector<UserLogRow>& entries, bool originalDamaged) {
    if (Status saved =
            saveCustomerHistory(path, entries, state_.BkupSystemFolder, originalDamaged);
        !saved)
        return saved;
    state_.DataUpdated = 1;
    announceHistoryChange(userCd);
    return {};
}

// ---- Writes of a customer's files and of the staff and kinds lists ----------------------

StoredEntryFiles DataStore::entryFiles(const CustomerFiles& files, const QString& logKey) const {
    return readEntryFiles(files, logKey);
}

QVector<Failure> DataStore::saveEntryFiles(const CustomerFiles& files, const QString& logKey,
                                           const EntryFilesText& text,
                                           StoredEntryFiles& stored) {
    // The text is copied before the save, since kivora::saveEntryFiles updates stored and the
    // comparison below needs the old value.
    const EntryFilesText before = stored.text;
    // Memo and attachment list files are replaced without a safety copy, as they always were;
    // only deleting an entry copies its memos first.
    QVector<Failure> failures = kivora::saveEntryFiles(files, logKey, text, stored);
    const EntryFilesText& after = stored.text;
    // The flag and signal follow only a real change to memo 1, memo 2 or the attachment list, even
    // when some files failed.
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
    // An entry counts as deleted only when the call succeeded and the list actually got shorter.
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
    // Listeners hear of the change once the history file is gone, even when the status reports a
    // memo file that stayed.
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
    // The dialog lists are bound by reference, and the write lambdas below capture those same
    // references, which stay valid because writeAllOrNone runs before this function returns.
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
        // Which lists changed is decided before anything is written, so only those emit
        // namesChanged after a successful write.
        if (held.table.lines != lines)
            changed.push_back(which);
        SaveOptions options;
        options.bkupSystemFolder = state_.BkupSystemFolder;
        // A file that does not yet exist is written as Cp932; an existing one keeps the encoding
        // it was read in.
        options.encoding = held.table.exists ? held.table.encoding : TextEncoding::Cp932;
        options.originalDamaged = held.table.damage.has_value();
        const QString path = namesPath(which);
        writes.append(
            {path, [path, &lines, options] { return saveTableLines(path, lines, options); }});
    }
    // The caller's planned writes join the two name lists, so writeAllOrNone applies all of them
    // together or none; notRestored receives what it reports.
    writes.append(alongside);
    const Status written = writeAllOrNone(writes, notRestored);
    // Both lists are read again at the next call: as written, or as put back.
    staff_.loaded = kinds_.loaded = false;
    if (!written)
        return written;
    state_.DataUpdated = 1;
    for (const NameList which : changed)
        emit namesChanged(which);
    return {};
}

// ---- Work and parts masters --------------------------------------------------------------

template <MasterRecord Record> DataStore::HeldMaster<Record>& DataStore::held() {
    // SekoRow selects the works master; any other MasterRecord selects the parts master.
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

// The member templates are defined in this file, so only the master record types instantiated
// here, SekoRow and ZairyoRow, can be used from other files.
template const QVector<SekoRow>& DataStore::master<SekoRow>();
template const QVector<ZairyoRow>& DataStore::master<ZairyoRow>();
template const std::optional<Failure>& DataStore::masterUnreadable<SekoRow>();
template const std::optional<Failure>& DataStore::masterUnreadable<ZairyoRow>();
template const std::optional<Failure>& DataStore::masterDamage<SekoRow>();
template const std::optional<Failure>& DataStore::masterDamage<ZairyoRow>();
template Status DataStore::saveMaster<SekoRow>(QVector<SekoRow>);
template Status DataStore::saveMaster<ZairyoRow>(QVector<ZairyoRow>);

} // namespace kivora
