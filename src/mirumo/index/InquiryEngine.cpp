/*
 * Keeps searchable text for a data folder of customer, parts and schedule tables and per-customer
 * history files. Customers and the schedule are held in memory as newline-joined key texts with
 * start offsets and searched by plain substring scans; history entries go into an on-disk index in
 * groups, one per customer plus one for the parts table. A look at the folder sums per-file stamps
 * into group stamps, compares them with the stamps stored in the index and queues stale groups,
 * which indexPending works through in time budgets inside long transactions. search merges
 * customer-field, history and schedule hits, ranks them and fills snippets; card reads one
 * customer's history directly.
 */
#include "InquiryEngine.h"

#include "store/files/FieldViews.h"
#include "store/files/TableFile.h"
#include "store/records/Customers.h"
#include "store/records/History.h"
#include "store/rules/Schedule.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace kivora::search {

namespace {

// Group names are the canonical file names for the two tables, kScheduleGroup for the schedule
// file, and kHistoryPrefix plus a customer code for every file of one customer's history.
const QString kCustomerTable = QStringLiteral("User.Tbl");
const QString kPartsTable = QStringLiteral("Zairyo.Tbl");
const QString kScheduleGroup = QStringLiteral("S");
const QString kHistoryPrefix = QStringLiteral("H:");

// Customers whose documents are read for one query at most. They come newest first and
// the reading stops as soon as no later one can rank among those shown; only a word that
// many customers have, but none of them lately, reaches this.
constexpr int kMaxCandidatesRead = 4000;
// A transaction is committed once it has been open this long, even with groups still queued.
constexpr qint64 kCommitEveryMs = 1000;

// Accepts exactly fifteen characters, digits everywhere except an underscore at position 8, such
// as 12345678_123456.
bool isLogKey(QStringView key) {
    if (key.size() != 15 || key[8] != u'_')
        return false;
    for (qsizetype i = 0; i < 15; ++i)
        if (i != 8 && !key[i].isDigit())
            return false;
    return true;
}

// The customer code of a per-entry file "<code><marker><key><tail>", empty when the name
// is not one.
QString codeOfEntryFile(const QString& name, QStringView marker, qsizetype tail) {
    // Example with marker "_Tenpu_" and tail 4: "AB_Tenpu_12345678_123456.dat" has 28 characters,
    // so keyAt is 9, markerAt is 2 and the code is "AB". markerAt below 1 rejects an empty code
    // and names too short to hold a key.
    const qsizetype keyAt = name.size() - tail - 15;
    const qsizetype markerAt = keyAt - marker.size();
    if (markerAt < 1 || !isLogKey(QStringView(name).sliced(keyAt, 15)) ||
        QStringView(name).sliced(markerAt, marker.size()).compare(marker, Qt::CaseInsensitive) != 0)
        return {};
    return name.left(markerAt);
}

// Kivora saves by writing a new file and renaming it over the old one, so a saved file
// has a new modification time.
quint64 fileStamp(const QFileInfo& info) {
    // A group's stamp is the sum of its files' stamps, so adding, removing, resizing or re-saving
    // any one file changes it, and filesChanged can subtract one file's old stamp and add its new
    // one.
    return qHashMulti(0x4d49524fu, info.fileName(), info.size(),
                      info.lastModified().toMSecsSinceEpoch());
}

quint64 nameKey(const QString& fileName) {
    // fileStamps_ is keyed by this hash of the bare file name, so historyDocs can test a name it
    // builds without asking the file system.
    return quint64(qHash(fileName, size_t(0x6d69726f)));
}

QString fileNameOf(const QString& path) {
    // Either separator counts; with none, lastIndexOf gives -1 and the whole string is returned.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

QString memoText(const QString& path, QStringList& problems) {
    const DecodedFile file = readDecodedFile(path);
    if (!file.exists)
        return {};
    if (!file.exists)
        return {};
    // A damaged file still yields its text, with its name noted; only a failure yields nothing.
    if (file.failure || file.damage)
        problems.append(QFileInfo(path).fileName());
    if (file.failure)
        return {};
    QString text = file.decoded.text;
    // Line ends are made single newlines before the text is stored or shown.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QStringList attachmentLines(const QString& path, QStringList& problems) {
    const TableText table = readTableFile(path);
    // The name is noted on failure or damage; the lines that were read are returned either way.
    if (table.failure || table.damage)
        problems.append(QFileInfo(path).fileName());
    return table.lines;
}

} // namespace

InquiryEngine::InquiryEngine(QString dataFolder, QString indexPath, QDate today)
    : dataFolder_(std::move(dataFolder)), indexPath_(std::move(indexPath)), today_(today) {
    // The trailing slash lets file names be appended directly to the folder.
    if (!dataFolder_.endsWith(u'/'))
        dataFolder_ += u'/';
    // Building from empty data leaves each offset vector with its end entry, so a query before
    // readTables scans an empty text and finds nothing.
    buildCustomerText();
    buildScheduleText();
}

// Matching ignores case, and the canonical group name is returned, so differently cased names of
// one file fall in the same group. For "User_AB.dat" (11 characters) the code is mid(5, 2), "AB".
QString InquiryEngine::groupOfFile(const QString& name) {
    if (name.compare(kCustomerTable, Qt::CaseInsensitive) == 0)
        return kCustomerTable;
    if (name.compare(kPartsTable, Qt::CaseInsensitive) == 0)
        return kPartsTable;
    if (name.compare(u"Kivo.dat", Qt::CaseInsensitive) == 0)
        return kScheduleGroup;
    if (!name.endsWith(u".dat", Qt::CaseInsensitive))
        return {};
    if (QString code = codeOfEntryFile(name, u"_Memo_", 5); !code.isEmpty())
        return kHistoryPrefix + code;
    if (QString code = codeOfEntryFile(name, u"_Tenpu_", 4); !code.isEmpty())
        return kHistoryPrefix + code;
    if (name.startsWith(u"User_", Qt::CaseInsensitive) && name.size() > 9)
        return kHistoryPrefix + name.mid(5, name.size() - 9);
    return {};
}

Status InquiryEngine::openIndex(bool* rebuilt) {
    // The stored group stamps are loaded only on success; on failure the earlier ones stay.
    const Status opened = index_.open(indexPath_, rebuilt);
    if (opened.ok())
        indexedStamps_ = index_.groupStamps();
    return opened;
}

// A database that reported damage is replaced by an empty one and everything queued.
bool InquiryEngine::ensureIndex() {
    // Each slice passes here, so a damaged or unopened index is deleted and opened empty again;
    // every history group and the parts table are then queued, while the customer and schedule
    // tables are never stored in the index.
    if (!index_.damaged() && index_.isOpen())
        return true;
    index_.close();
    QFile::remove(indexPath_);
    if (!openIndex().ok())
        return false;
    for (auto it = folderGroups_.cbegin(); it != folderGroups_.cend(); ++it)
        if (it.key() != kCustomerTable && it.key() != kScheduleGroup &&
            !queued_.contains(it.key())) {
            queued_.insert(it.key());
            pending_.append(it.key());
        }
    return true;
}

FolderChanges InquiryEngine::scanFolder() {
    QHash<QString, GroupSeen> groups;
    QHash<quint64, quint64> files;
    // A full listing: groups and file stamps are rebuilt from scratch and replace the old ones.
    QDirIterator entries(dataFolder_, QDir::Files);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        const QString group = groupOfFile(info.fileName());
        if (group.isEmpty())
            continue;
        const quint64 stamp = fileStamp(info);
        GroupSeen& seen = groups[group];
        seen.stamp += stamp;
        ++seen.files;
        files.insert(nameKey(info.fileName()), stamp);
    }
    // Groups seen now, seen at the last look and stored in the index are all checked, so a group
    // whose files have all gone is still found stale and removed from the index.
    QSet<QString> affected;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        affected.insert(it.key());
    for (auto it = folderGroups_.cbegin(); it != folderGroups_.cend(); ++it)
        affected.insert(it.key());
    for (auto it = indexedStamps_.cbegin(); it != indexedStamps_.cend(); ++it)
        affected.insert(it.key()); // indexed before, gone since
    const QHash<QString, GroupSeen> before = std::exchange(folderGroups_, std::move(groups));
    fileStamps_ = std::move(files);
    // On the first look there is no earlier state to compare with, so applyChanges compares the
    // tables with the stamps readTables took.
    const bool first = !scannedOnce_;
    scannedOnce_ = true;
    const FolderChanges changes = applyChanges(affected, before, first);
    // Only the first look uses the stamps readTables took.
    tablesRead_.clear();
    return changes;
}

FolderChanges InquiryEngine::filesChanged(const QStringList& names) {
    // Before the first full look fileStamps_ is empty and old stamps could not be subtracted, so a
    // full scan is done instead.
    if (!scannedOnce_)
        return scanFolder();
    QSet<QString> affected;
    QHash<QString, GroupSeen> before;
    for (const QString& name : names) {
        const QString group = groupOfFile(name);
        if (group.isEmpty())
            continue;
        // before keeps the group as it was ahead of the first name in this batch that touched it.
        if (!before.contains(group))
            before.insert(group, folderGroups_.value(group));
        affected.insert(group);
        GroupSeen& seen = folderGroups_[group];
        const quint64 key = nameKey(name);
        // The file's old stamp is taken out and its new one put in; a deleted file is only taken
        // out. Example: two files stamped 10 and 20 give 30; the second re-saved with stamp 25
        // gives 30 - 20 + 25 = 35 with still two files.
        if (const auto old = fileStamps_.constFind(key); old != fileStamps_.cend()) {
            seen.stamp -= old.value();
            --seen.files;
            fileStamps_.erase(old);
        }
        const QFileInfo info(dataFolder_ + name);
        if (info.isFile()) {
            const quint64 stamp = fileStamp(info);
            seen.stamp += stamp;
            ++seen.files;
            fileStamps_.insert(key, stamp);
        }
        // A group left with no files is dropped, as a full scan would leave it out.
        if (seen.files <= 0)
            folderGroups_.remove(group);
    }
    // A group that was not there before counts as absent, not as stamp 0.
    for (auto it = before.begin(); it != before.end(); ++it)
        if (it.value().files == 0)
            it.value().stamp = 0;
    return applyChanges(affected, before, false);
}

FolderChanges InquiryEngine::applyChanges(const QSet<QString>& affected,
                                          const QHash<QString, GroupSeen>& before, bool first) {
    FolderChanges changes;
    // A group counts as changed when its stamp differs or it appeared or disappeared since before.
    const auto changed = [&](const QString& group) {
        if (!affected.contains(group))
            return false;
        const GroupSeen was = before.value(group);
        const GroupSeen is = folderGroups_.value(group);
        if (first) {
            // A table readTables read is read again only when it changed since.
            const auto read = tablesRead_.constFind(group);
            // A table missing from tablesRead_ counts as changed and is read.
            return read == tablesRead_.cend() || read.value() != is.stamp;
        }
        return was.stamp != is.stamp || (was.files > 0) != (is.files > 0);
    };
    const bool customersChanged = changed(kCustomerTable);
    const bool scheduleChanged = changed(kScheduleGroup);
    if (customersChanged)
        readCustomers();
    if (scheduleChanged)
        readSchedule();
    if (changed(kPartsTable))
        readParts();
    // Either table changes the shown results, so either one makes the worker rerun the query.
    changes.customersChanged = customersChanged || scheduleChanged;

    // The counters restart only when the queue was empty, so work queued during a build adds to
    // it: 3 of 5 done plus 2 newly queued shows 3 of 7.
    if (pending_.isEmpty())
        done_ = queuedTotal_ = 0;
    const auto queue = [&](const QString& group) {
        if (queued_.contains(group))
            return;
        queued_.insert(group);
        pending_.append(group);
        ++queuedTotal_;
        ++changes.groupsQueued;
    };
    // Present in only one of the folder and the index counts as stale; present in both, the stamps
    // are compared. A group indexed earlier whose files are gone is therefore queued and then
    // removed.
    const auto stale = [&](const QString& group) {
        const auto now = folderGroups_.constFind(group);
        const auto indexed = indexedStamps_.constFind(group);
        if (now == folderGroups_.cend() || indexed == indexedStamps_.cend())
            return (now == folderGroups_.cend()) != (indexed == indexedStamps_.cend());
        return now.value().stamp != indexed.value();
    };
    // Part names are part of every history document.
    if (affected.contains(kPartsTable) && stale(kPartsTable)) {
        // Part names are written into every history document, so a changed parts table queues
        // every history group as well.
        queue(kPartsTable);
        for (auto it = folderGroups_.cbegin(); it != folderGroups_.cend(); ++it)
            if (it.key().startsWith(kHistoryPrefix))
                queue(it.key());
    }
    for (const QString& group : affected)
        if (group != kCustomerTable && group != kScheduleGroup && stale(group))
            queue(group); // the customer and schedule tables are read into memory instead
    return changes;
}

bool InquiryEngine::indexPending(int budgetMs) {
    // Without an index nothing is done and false is returned, so the worker stops slicing with the
    // queue kept.
    if (!ensureIndex())
        return false;
    QElapsedTimer clock;
    clock.start();
    // One transaction spans many slices: queries between them read what is written so
    // far, and the index is written out about once a second and when the queue runs empty.
    // The full-text rows of a transaction are written at its end, in slices as well, so a
    // query waits at most one slice then too.
    if (!index_.inTransaction()) {
        index_.begin();
        transactionClock_.start();
    }
    // writeGrams gets what is left of this slice's budget, measured from here.
    const QDeadlineTimer deadline(budgetMs);
    // The loop ends when the queue is empty, the slice's budget is spent or the transaction has
    // been open for kCommitEveryMs.
    while (!pending_.isEmpty() && transactionClock_.elapsed() < kCommitEveryMs &&
           clock.elapsed() < budgetMs) {
        const QString group = pending_.takeFirst();
        // Leaving queued_ before indexing lets a change noticed later queue the group again.
        queued_.remove(group);
        indexGroup(group);
        ++done_;
    }
    if (pending_.isEmpty() || transactionClock_.elapsed() >= kCommitEveryMs) {
        const bool written = index_.writeGrams(deadline);
        // Commit waits until writeGrams has nothing waiting, which can take several slices. If
        // writing or committing fails, the stamps are reloaded from the index and every group that
        // differs is queued again.
        if (!written || (!index_.gramsWaiting() && !index_.commit())) {
            // What the transaction held is lost: index again what the index does not have.
            indexedStamps_ = index_.groupStamps();
            for (auto it = folderGroups_.cbegin(); it != folderGroups_.cend(); ++it)
                if (it.key() != kCustomerTable && it.key() != kScheduleGroup &&
                    indexedStamps_.value(it.key()) != it.value().stamp)
                    markChanged(it.key());
        }
    }
    if (index_.damaged())
        ensureIndex();
    return hasWork();
}

void InquiryEngine::indexGroup(const QString& group) {
    // A group with no files left is removed from the index and its stamp forgotten.
    const bool present = folderGroups_.contains(group);
    const quint64 stamp = folderGroups_.value(group).stamp;
    bool recorded = false;
    // A group's problems are cleared here and added again below if its files are still unreadable.
    problems_.remove(group);
    if (!present) {
        recorded = index_.removeGroup(group);
        if (recorded)
            indexedStamps_.remove(group);
        return;
    }
    if (group == kPartsTable) {
        readParts(); // a table that could not be read is tried again
        // The parts table is stored with no documents, only its stamp, so the next look can tell
        // whether it is stale.
        recorded = index_.replaceGroup(group, {}, {}, stamp);
    } else if (group.startsWith(kHistoryPrefix)) {
        const QString code = group.mid(kHistoryPrefix.size());
        QStringList problems;
        bool unreadable = false;
        const QVector<IndexedDoc> docs = historyDocs(code, problems, unreadable);
        if (!problems.isEmpty())
            problems_.insert(group, problems);
        // An unreadable history keeps what was indexed before until it can be read.
        if (!unreadable)
            recorded = index_.replaceGroup(group, code, docs, stamp);
    }
    // A stamp is recorded only when the index took the group, so a failed write stays stale and is
    // queued again by the next look.
    if (recorded)
        indexedStamps_.insert(group, stamp);
}

QVector<IndexedDoc> InquiryEngine::historyDocs(const QString& code, QStringList& problems,
                                               bool& unreadable) {
    // One document per history entry, dated by the entry, with its texts kept by field; an
    // unusable file set gives no documents.
    QVector<IndexedDoc> docs;
    const CustomerFiles files(dataFolder_, code);
    if (!files.isUsable())
        return docs;
    const Result<TableRead<UserLogRow>> history = readCustomerHistory(files.historyPath());
    // An unreadable history file sets unreadable, which makes indexGroup keep the entries already
    // stored.
    if (!history.ok()) {
        problems.append(QFileInfo(files.historyPath()).fileName());
        unreadable = true;
        return docs;
    }
    if (history->damage)
        problems.append(QFileInfo(files.historyPath()).fileName());
    docs.reserve(history->records.size());
    for (const UserLogRow& entry : history->records) {
        IndexedDoc doc{entry.LogDate, {}};
        const auto add = [&doc](MatchField field, const QString& text) {
            if (!text.isEmpty())
                doc.parts.append({field, text});
        };
        add(MatchField::Kind, entry.Syubetsu);
        add(MatchField::Work, entry.SName);
        add(MatchField::Staff, entry.Man);
        for (const PartUse& part : entry.parts) {
            if (!part.ZNo.isEmpty())
                add(MatchField::Part, (part.ZNo + u' ' + partNames_.value(part.ZNo)).trimmed());
            add(MatchField::Model, part.Kataban);
        }
        if (entry.hasNext())
            add(MatchField::NextTitle, entry.NextTitle);
        if (isLogKey(entry.LogKey)) {
            // Only the files the last look at the folder saw are opened: most entries
            // have none, and asking the file system for each would cost more than reading.
            for (const int which : {1, 2})
                if (const QString memo = memoFileName(code, entry.LogKey, which);
                    fileStamps_.contains(nameKey(memo)))
                    add(which == 1 ? MatchField::Content : MatchField::NextContent,
                        memoText(dataFolder_ + memo, problems));
            if (const QString list = attachmentListFileName(code, entry.LogKey);
                fileStamps_.contains(nameKey(list)))
                for (const QString& path : attachmentLines(dataFolder_ + list, problems))
                    add(MatchField::Attachment, fileNameOf(path));
        }
        docs.append(std::move(doc));
    }
    return docs;
}

void InquiryEngine::readTables() {
    // Stamped before they are read: a change meanwhile makes the first look read them again.
    for (const QString& name : {kCustomerTable, kPartsTable, QStringLiteral("Kivo.dat")}) {
        const QFileInfo info(dataFolder_ + name);
        tablesRead_.insert(groupOfFile(name), info.isFile() ? fileStamp(info) : 0);
    }
    readCustomers();
    readSchedule();
    readParts();
}

// Lines are collected first and swapped in only if the read did not fail.
void InquiryEngine::readCustomers() {
    QStringList lines;
    const TableReadInfo info = readTableLinesWithSources(
        dataFolder_ + kCustomerTable,
        [&lines](QStringView line, const SourceLine&) { lines.append(line.toString()); });
    problems_.remove(kCustomerTable);
    if (info.failure) {
        problems_.insert(kCustomerTable, {kCustomerTable});
        return; // the customers read before stay searchable
    }
    // A damaged table is still used, with its name noted as a problem.
    if (info.damage)
        problems_.insert(kCustomerTable, {kCustomerTable});
    customerLines_ = std::move(lines);
    buildCustomerText();
}

// Each customer adds "\ncode\nname\nkana\naddress" to customerKeys_ and its digit fields to
// customerDigits_, and the start of that piece is recorded; a final newline and an end offset
// close both texts. Customers of 10 and 12 characters give keysStart_ {0, 10, 23} and a
// 23-character text.
void InquiryEngine::buildCustomerText() {
    customerKeys_.clear();
    customerDigits_.clear();
    keysStart_.clear();
    digitsStart_.clear();
    customerOfCode_.clear();
    customerOfCode_.reserve(customerLines_.size());
    keysStart_.reserve(size_t(customerLines_.size()) + 1);
    digitsStart_.reserve(size_t(customerLines_.size()) + 1);
    for (qsizetype i = 0; i < customerLines_.size(); ++i) {
        const UserRow customer = customerAt(i);
        // With duplicate codes the first line wins in lookups by code.
        if (!customerOfCode_.contains(customer.UserCD)) // the first line of a code counts
            customerOfCode_.insert(customer.UserCD, i);
        const CustomerKeys keys = CustomerKeys::of(customer);
        keysStart_.push_back(customerKeys_.size());
        for (const QString* field : {&keys.code, &keys.name, &keys.kana, &keys.address})
            customerKeys_ += u'\n' + *field;
        digitsStart_.push_back(customerDigits_.size());
        for (const QString* field : {&keys.zipDigits, &keys.tel1Digits, &keys.tel2Digits})
            customerDigits_ += u'\n' + *field;
    }
    customerKeys_ += u'\n';
    customerDigits_ += u'\n';
    keysStart_.push_back(customerKeys_.size());
    digitsStart_.push_back(customerDigits_.size());
    customerKeys_.squeeze();
    customerDigits_.squeeze();
}

// Splits the piece between this customer's start and the next start on newlines, skipping the
// leading one. The QStrings point into customerKeys_ and customerDigits_ and are valid only until
// buildCustomerText rebuilds them.
CustomerKeys InquiryEngine::keysAt(qsizetype customer) const {
    // Views into the texts: no copies for the customers a query looks at.
    const auto fields = [](const QString& text, qsizetype from, qsizetype to) {
        QVector<QString> pieces;
        qsizetype at = from + 1;
        while (at <= to) {
            qsizetype end = text.indexOf(u'\n', at);
            // The last field of a piece ends at the next start, which is the following customer's
            // leading newline or the end of text.
            if (end < 0 || end > to)
                end = to;
            pieces.append(QString::fromRawData(text.constData() + at, end - at));
            at = end + 1;
        }
        return pieces;
    };
    const size_t i = size_t(customer);
    const QVector<QString> keys = fields(customerKeys_, keysStart_[i], keysStart_[i + 1]);
    const QVector<QString> digits = fields(customerDigits_, digitsStart_[i], digitsStart_[i + 1]);
    return {keys.value(0),   keys.value(1),   keys.value(2),  keys.value(3),
            digits.value(0), digits.value(1), digits.value(2)};
}

void InquiryEngine::readSchedule() {
    const TableText table = readTableFile(dataFolder_ + QStringLiteral("Kivo.dat"));
    // Failure keeps the schedule read before; damage still replaces it, with the file noted as a
    // problem.
    problems_.remove(kScheduleGroup);
    if (table.failure || table.damage)
        problems_.insert(kScheduleGroup, {QStringLiteral("Kivo.dat")});
    if (table.failure)
        return;
    // The overview's lines (a line without a valid date is left out), without the
    // overview's copies of the customers' fields.
    QVector<ScheduleLine> lines;
    lines.reserve(table.lines.size());
    for (const QString& text : table.lines) {
        // LogKey, UserCD, NextDate, NextTitle, Man
        const auto fields = fieldViews<5>(text);
        const QDate date = parseTableDate(fields[2]);
        if (!date.isValid())
            continue;
        lines.append({fields[0].toString(), fields[1].toString(), fields[2].toString(),
                      fields[3].toString(), fields[4].toString(), urgencyMark(date, today_)});
    }
    schedule_ = std::move(lines);
    firstVisitOfCode_.clear();
    // Each code maps to its line with the smallest date text; of lines with equal dates the first
    // one stays.
    for (qsizetype i = 0; i < schedule_.size(); ++i) {
        const ScheduleLine& visit = schedule_[i];
        const auto it = firstVisitOfCode_.constFind(visit.code);
        if (it == firstVisitOfCode_.cend() || visit.date < schedule_[it.value()].date)
            firstVisitOfCode_.insert(visit.code, i);
    }
    buildScheduleText();
}

OverviewLine InquiryEngine::ScheduleLine::overview() const {
    OverviewLine line;
    line.mark = mark;
    line.visit.LogKey = logKey;
    line.visit.UserCD = code;
    line.visit.NextDate = date;
    line.visit.NextTitle = title;
    line.visit.Man = man;
    return line;
}

// Each schedule line adds "\ntitle\nstaff" in search-key form, with the same start and end layout
// as the customer texts.
void InquiryEngine::buildScheduleText() {
    scheduleKeys_.clear();
    scheduleStart_.clear();
    scheduleStart_.reserve(size_t(schedule_.size()) + 1);
    for (const ScheduleLine& line : schedule_) {
        scheduleStart_.push_back(scheduleKeys_.size());
        scheduleKeys_ += u'\n' + searchKey(line.title) + u'\n' + searchKey(line.man);
    }
    scheduleKeys_ += u'\n';
    scheduleStart_.push_back(scheduleKeys_.size());
    scheduleKeys_.squeeze();
}

void InquiryEngine::readParts() {
    const Result<QStringList> lines = readTableLines(dataFolder_ + kPartsTable);
    // On failure the part names read before stay in use.
    problems_.remove(kPartsTable);
    if (!lines) {
        problems_.insert(kPartsTable, {kPartsTable});
        return; // the part names read before stay in the histories' texts
    }
    partNames_.clear();
    for (const QString& line : *lines) {
        const ZairyoRow part = ZairyoRow::fromLine(line);
        // The first name of a part number wins.
        if (!partNames_.contains(part.SNo))
            partNames_.insert(part.SNo, part.SName);
    }
}

// Queues a group unless already queued; like applyChanges, it restarts the counters only when the
// queue was empty.
void InquiryEngine::markChanged(const QString& group) {
    if (queued_.contains(group))
        return;
    if (pending_.isEmpty())
        done_ = queuedTotal_ = 0;
    queued_.insert(group);
    pending_.append(group);
    ++queuedTotal_;
}

bool InquiryEngine::retryProblems() {
    // The two in-memory tables are read again here; every other problem group is queued for
    // indexing again.
    const bool customers = problems_.contains(kCustomerTable);
    const bool schedule = problems_.contains(kScheduleGroup);
    for (auto it = problems_.cbegin(); it != problems_.cend(); ++it)
        if (it.key() != kCustomerTable && it.key() != kScheduleGroup)
            markChanged(it.key());
    // The tables are read again at once, as a change to them would.
    if (customers)
        readCustomers();
    if (schedule)
        readSchedule();
    return customers || schedule;
}

QStringList InquiryEngine::problemFiles() const {
    QStringList names;
    for (const QStringList& files : problems_)
        names += files;
    // Files named by several groups appear once, in sorted order.
    names.sort();
    names.removeDuplicates();
    return names;
}

namespace {

// Calls visit with the number of each part of text (parts start at `starts`, the last entry
// being the end of text) that holds needle, once per part, in order.
template <typename Visit>
void forEachPartHolding(const QString& text, const std::vector<qsizetype>& starts,
                        QStringView needle, Visit visit) {
    // After a hit in a part, the search jumps to the start of the next part, so each part is
    // reported once. With starts {0, 10, 23}, a hit at 12 gives upper_bound pointing at 23,
    // reports part 1 and continues from 23.
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0)
            return;
        const auto next = std::upper_bound(starts.begin(), starts.end(), at);
        visit(qsizetype(next - starts.begin()) - 1);
        // A hit at or after the last start lies past all parts and ends the scan.
        if (next == starts.end())
            return;
        from = *next;
    }
}

struct HistoryFound {
    int date = 0;
    qsizetype customer = 0;
    qint64 row = 0;    // of the index
    qsizetype doc = 0; // within the row
};

// Newer first, then the customers' order, as the results list has them.
bool foundBefore(const HistoryFound& a, const HistoryFound& b) {
    // Orders by date number, newest first, then by place in the customer table.
    return a.date != b.date ? a.date > b.date : a.customer < b.customer;
}

} // namespace

QVector<RankedHit> InquiryEngine::customerHits(const SearchQuery& query) const {
    // The texts are searched for the key (and the digits of a number); only the customers
    // found there are matched field by field.
    std::vector<bool> seen(size_t(customerLines_.size()), false);
    std::vector<qsizetype> candidates;
    // A customer found in both texts is matched once.
    const auto note = [&](qsizetype customer) {
        if (customer >= 0 && customer < customerLines_.size() && !seen[size_t(customer)]) {
            seen[size_t(customer)] = true;
            candidates.push_back(customer);
        }
    };
    forEachPartHolding(customerKeys_, keysStart_, query.key, note);
    if (query.isNumber()) {
        // Fewer than three digits match a phone or postal code only as a whole.
        if (query.digits.size() >= 3)
            forEachPartHolding(customerDigits_, digitsStart_, query.digits, note);
        else
            forEachPartHolding(customerDigits_, digitsStart_, u'\n' + query.digits + u'\n', note);
    }
    QVector<RankedHit> hits;
    hits.reserve(qsizetype(candidates.size()));
    for (const qsizetype customer : candidates)
        if (const auto match = matchCustomer(keysAt(customer), query))
            hits.append({*match, customer});
    return hits;
}

void InquiryEngine::addHistoryHits(const SearchQuery& query, QVector<RankedHit>& hits,
                                   QHash<qsizetype, HistorySource>& sources, qsizetype need) {
    // Customers already matched on their own data are skipped; their hit ranks higher.
    QSet<qsizetype> found;
    for (const RankedHit& hit : hits)
        found.insert(hit.position);
    // The best `need` customers of the index so far in a heap, the one ranked last on top.
    std::vector<HistoryFound> best;
    int read = 0;
    index_.forEachCandidate(query.key, [&](qint64 row, const QString& code, int newestDate,
                                           QStringView keys, QStringView dates) {
        const qsizetype customer = customerOfCode_.value(code, -1);
        if (customer < 0 || found.contains(customer))
            return true;
        // Candidates come by their newest entry: once that is older than the last of a
        // full list, no later candidate can enter it.
        if (qsizetype(best.size()) >= need && newestDate < best.front().date)
            return false;
        if (++read > kMaxCandidatesRead)
            return false;
        // The newest of the row's documents whose keys hold the query; -1 when none, so the
        // candidate is passed over.
        const qsizetype doc = StoredDocs::newestHolding(keys, query.key);
        if (doc < 0)
            return true;
        const HistoryFound entry{StoredDocs::dateAt(dates, doc), customer, row, doc};
        // Until need entries are held each is added; after that an entry replaces the top only
        // when it ranks before it.
        if (qsizetype(best.size()) < need) {
            best.push_back(entry);
            std::push_heap(best.begin(), best.end(), foundBefore);
        } else if (foundBefore(entry, best.front())) {
            std::pop_heap(best.begin(), best.end(), foundBefore);
            best.back() = entry;
            std::push_heap(best.begin(), best.end(), foundBefore);
        }
        return true;
    });
    QHash<qsizetype, qsizetype> historyOf; // customer -> place in best
    for (qsizetype i = 0; i < qsizetype(best.size()); ++i)
        historyOf.insert(best[size_t(i)].customer, i);

    // The schedule lines, in memory: each customer's newest line that holds the key.
    QHash<qsizetype, qsizetype> lineOf;
    forEachPartHolding(scheduleKeys_, scheduleStart_, query.key, [&](qsizetype line) {
        if (line < 0 || line >= schedule_.size())
            return;
        const qsizetype customer = customerOfCode_.value(schedule_[line].code, -1);
        if (customer < 0 || found.contains(customer))
            return;
        const auto known = lineOf.constFind(customer);
        if (known == lineOf.cend() ||
            schedule_[line].date > schedule_[known.value()].date)
            lineOf.insert(customer, line);
    });
    // A customer's newest matching schedule line is used when it is newer than their best history
    // entry; on equal dates the history entry is kept.
    for (auto it = lineOf.cbegin(); it != lineOf.cend(); ++it) {
        const ScheduleLine& visit = schedule_[it.value()];
        const auto history = historyOf.constFind(it.key());
        if (history != historyOf.cend() &&
            best[size_t(history.value())].date >= dateNumber(visit.date))
            continue;
        hits.append({CustomerMatch{MatchRank::History, false, MatchField::Schedule, visit.date},
                     it.key()});
        sources.insert(it.key(), {it.value(), 0, 0});
    }
    for (const HistoryFound& entry : best) {
        if (sources.contains(entry.customer))
            continue; // a newer schedule line
        hits.append(
            {CustomerMatch{MatchRank::History, false, MatchField::Content, dateText(entry.date)},
             entry.customer});
        // line -1 marks a history source, read back from the index row and document.
        sources.insert(entry.customer, {-1, entry.row, entry.doc});
    }
}

SearchResults InquiryEngine::search(QStringView typed, int limit) {
    SearchResults results;
    const SearchQuery query = makeSearchQuery(typed);
    results.typed = query.typed;
    if (query.isEmpty())
        return results;
    QVector<RankedHit> hits = customerHits(query);
    QHash<qsizetype, HistorySource> sources;
    // Tells the window whether history could be searched at all.
    results.historySearched = index_.isOpen();
    // History matches rank after every customer-data match: with the list full of those,
    // the history cannot add to it.
    if (hits.size() < limit)
        addHistoryHits(query, hits, sources, limit - hits.size());
    const auto shown = std::min<qsizetype>(limit, hits.size());
    // Only the shown hits are put in ranking order.
    std::partial_sort(hits.begin(), hits.begin() + shown, hits.end(), ranksBefore);
    results.rows.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i) {
        const auto source = sources.constFind(hits[i].position);
        results.rows.append(
            resultOf(hits[i], query, source == sources.cend() ? nullptr : &source.value()));
    }
    return results;
}

SearchResult InquiryEngine::resultOf(const RankedHit& hit, const SearchQuery& query,
                                     const HistorySource* source) {
    SearchResult result;
    result.customer = customerAt(hit.position);
    result.rank = hit.match.rank;
    result.field = hit.match.field;
    result.date = hit.match.date;
    // The next visit is the earliest schedule line of the customer's code.
    if (const auto visit = firstVisitOfCode_.constFind(result.customer.UserCD);
        visit != firstVisitOfCode_.cend()) {
        result.nextDate = schedule_[visit.value()].date;
        result.nextMark = schedule_[visit.value()].mark;
    }
    // A customer-field hit takes its snippet from that field; with no match found there the range
    // is empty.
    if (!source) {
        const QString text = customerFieldText(result.customer, result.field);
        result.snippet = snippetAround(text, findQueryIn(text, query).value_or(TextRange{}));
        return result;
    }
    QVector<IndexedPart> parts;
    if (source->line >= 0) {
        const ScheduleLine& visit = schedule_[source->line];
        parts = {{MatchField::Schedule, visit.title}, {MatchField::Staff, visit.man}};
    } else {
        parts = partsOf(index_.partsOf(source->row, source->doc));
    }
    // The first part holding the query sets the shown field and snippet; if none does, the field
    // from ranking stays and the snippet is left empty.
    for (const IndexedPart& part : parts) {
        if (const auto range = findQueryIn(part.text, query)) {
            result.field = part.field;
            result.snippet = snippetAround(part.text, *range);
            return result;
        }
    }
    return result;
}

CustomerCard InquiryEngine::card(const QString& code) {
    CustomerCard card;
    // An unknown code gives a card with found false and nothing else.
    const auto customer = customerOfCode_.constFind(code);
    if (customer == customerOfCode_.cend())
        return card;
    card.found = true;
    card.customer = customerAt(customer.value());
    for (const ScheduleLine& line : schedule_)
        if (line.code == code)
            card.visits.append(line.overview());
    // Sorted by the date text; stable_sort keeps the file order of visits on the same date.
    std::stable_sort(card.visits.begin(), card.visits.end(),
                     [](const OverviewLine& a, const OverviewLine& b) {
                         return a.visit.NextDate < b.visit.NextDate;
                     });
    const CustomerFiles files(dataFolder_, code);
    if (!files.isUsable())
        return card;
    const Result<TableRead<UserLogRow>> history = readCustomerHistory(files.historyPath());
    if (!history.ok()) {
        card.problems.append(QFileInfo(files.historyPath()).fileName());
        return card;
    }
    if (history->damage)
        card.problems.append(QFileInfo(files.historyPath()).fileName());
    for (const UserLogRow& row : newestFirst(history->records)) {
        CardEntry entry{row, {}, {}, {}, {}};
        for (const PartUse& part : row.parts)
            entry.partNames.append(partNames_.value(part.ZNo));
        // Memos and attachments belong only to entries with a valid key; a missing memo gives
        // empty text, and the attachment list is read only when its file exists.
        if (isLogKey(row.LogKey)) {
            entry.memo1 = memoText(files.memoPath(row.LogKey, 1), card.problems);
            entry.memo2 = memoText(files.memoPath(row.LogKey, 2), card.problems);
            const QString listPath = files.attachmentListPath(row.LogKey);
            if (QFileInfo::exists(listPath))
                entry.attachments = attachmentLines(listPath, card.problems);
        }
        card.entries.append(std::move(entry));
    }
    return card;
}

} // namespace kivora::search
