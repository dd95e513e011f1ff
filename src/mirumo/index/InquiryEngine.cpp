#include "InquiryEngine.h"

#include "store/files/TableFile.h"
#include "store/records/Customers.h"
#include "store/records/History.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>

namespace kivora::search {

namespace {

const QString kCustomerTable = QStringLiteral("User.Tbl");
const QString kPartsTable = QStringLiteral("Zairyo.Tbl");
const QString kScheduleGroup = QStringLiteral("S");
const QString kHistoryPrefix = QStringLiteral("H:");

// History entries matched by the index are read up to this many per query; they come
// newest first, so only the oldest matches of a very common word are left out.
constexpr int kHistoryMatchLimit = 3000;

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
    const qsizetype keyAt = name.size() - tail - 15;
    const qsizetype markerAt = keyAt - marker.size();
    if (markerAt < 1 || !isLogKey(QStringView(name).sliced(keyAt, 15)) ||
        QStringView(name).sliced(markerAt, marker.size()).compare(marker, Qt::CaseInsensitive) != 0)
        return {};
    return name.left(markerAt);
}

quint64 fileStamp(const QFileInfo& info) {
    return qHashMulti(0x4d49524fu, info.fileName(), info.size(),
                      info.lastModified().toMSecsSinceEpoch(),
                      info.metadataChangeTime().toMSecsSinceEpoch());
}

QString fileNameOf(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

QString memoText(const QString& path, QStringList& problems) {
    const DecodedFile file = readDecodedFile(path);
    if (!file.exists)
        return {};
    if (file.failure || file.damage)
        problems.append(QFileInfo(path).fileName());
    if (file.failure)
        return {};
    QString text = file.decoded.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QStringList attachmentLines(const QString& path, QStringList& problems) {
    const TableText table = readTableFile(path);
    if (table.failure || table.damage)
        problems.append(QFileInfo(path).fileName());
    return table.lines;
}

} // namespace

InquiryEngine::InquiryEngine(QString dataFolder, QString indexPath, QDate today)
    : dataFolder_(std::move(dataFolder)), indexPath_(std::move(indexPath)), today_(today) {
    if (!dataFolder_.endsWith(u'/'))
        dataFolder_ += u'/';
}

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
    const Status opened = index_.open(indexPath_, rebuilt);
    if (opened.ok())
        indexedStamps_ = index_.groupStamps();
    return opened;
}

// A database that reported damage is replaced by an empty one and everything queued.
bool InquiryEngine::ensureIndex() {
    if (!index_.damaged() && index_.isOpen())
        return true;
    index_.close();
    QFile::remove(indexPath_);
    if (!openIndex().ok())
        return false;
    for (auto it = folderStamps_.cbegin(); it != folderStamps_.cend(); ++it)
        if (it.key() != kCustomerTable && queued_.insert(it.key()) != queued_.end())
            pending_.append(it.key());
    return true;
}

FolderChanges InquiryEngine::scanFolder() {
    FolderChanges changes;
    QHash<QString, quint64> now;
    QDirIterator files(dataFolder_, QDir::Files);
    while (files.hasNext()) {
        files.next();
        const QFileInfo info = files.fileInfo();
        const QString group = groupOfFile(info.fileName());
        if (!group.isEmpty())
            now[group] += fileStamp(info);
    }
    const bool first = !scannedOnce_;
    scannedOnce_ = true;
    const auto changed = [&](const QString& group) {
        return first || now.value(group) != folderStamps_.value(group) ||
               now.contains(group) != folderStamps_.contains(group);
    };
    const bool customersChanged = changed(kCustomerTable);
    const bool scheduleChanged = changed(kScheduleGroup);
    const bool partsChanged = changed(kPartsTable);
    folderStamps_ = now;
    if (customersChanged)
        readCustomers();
    if (scheduleChanged)
        readSchedule();
    if (partsChanged)
        readParts();
    changes.customersChanged = customersChanged || scheduleChanged;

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
    // Part names are part of every history document.
    const bool partsReindex = now.value(kPartsTable) != indexedStamps_.value(kPartsTable) ||
                              now.contains(kPartsTable) != indexedStamps_.contains(kPartsTable);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (it.key() == kCustomerTable)
            continue;
        const auto indexed = indexedStamps_.constFind(it.key());
        if (indexed == indexedStamps_.cend() || indexed.value() != it.value() ||
            (partsReindex && it.key().startsWith(kHistoryPrefix)))
            queue(it.key());
    }
    for (auto it = indexedStamps_.cbegin(); it != indexedStamps_.cend(); ++it)
        if (!now.contains(it.key()))
            queue(it.key());
    return changes;
}

bool InquiryEngine::indexPending(int budgetMs) {
    if (!ensureIndex())
        return false;
    QElapsedTimer clock;
    clock.start();
    index_.begin();
    while (!pending_.isEmpty() && clock.elapsed() < budgetMs) {
        const QString group = pending_.takeFirst();
        queued_.remove(group);
        indexGroup(group);
        ++done_;
    }
    index_.commit();
    if (index_.damaged())
        ensureIndex();
    return !pending_.isEmpty();
}

void InquiryEngine::indexGroup(const QString& group) {
    const bool present = folderStamps_.contains(group);
    const quint64 stamp = folderStamps_.value(group);
    bool recorded = false;
    problems_.remove(group);
    if (!present) {
        recorded = index_.removeGroup(group);
        if (recorded)
            indexedStamps_.remove(group);
        return;
    }
    if (group == kScheduleGroup) {
        recorded = index_.replaceGroup(group, scheduleDocs(), stamp);
    } else if (group == kPartsTable) {
        recorded = index_.replaceGroup(group, {}, stamp);
    } else if (group.startsWith(kHistoryPrefix)) {
        QStringList problems;
        bool unreadable = false;
        const QVector<IndexedDoc> docs =
            historyDocs(group.mid(kHistoryPrefix.size()), problems, unreadable);
        if (!problems.isEmpty())
            problems_.insert(group, problems);
        // An unreadable history keeps what was indexed before until it can be read.
        if (!unreadable)
            recorded = index_.replaceGroup(group, docs, stamp);
    }
    if (recorded)
        indexedStamps_.insert(group, stamp);
}

QVector<IndexedDoc> InquiryEngine::historyDocs(const QString& code, QStringList& problems,
                                               bool& unreadable) {
    QVector<IndexedDoc> docs;
    const CustomerFiles files(dataFolder_, code);
    if (!files.isUsable())
        return docs;
    const Result<CustomerHistory> history = readCustomerHistory(files.historyPath());
    if (!history.ok()) {
        problems.append(QFileInfo(files.historyPath()).fileName());
        unreadable = true;
        return docs;
    }
    if (history->damage)
        problems.append(QFileInfo(files.historyPath()).fileName());
    docs.reserve(history->entries.size());
    for (const UserLogRow& entry : history->entries) {
        IndexedDoc doc{code, entry.LogDate, {}};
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
            add(MatchField::Content, memoText(files.memoPath(entry.LogKey, 1), problems));
            add(MatchField::NextContent, memoText(files.memoPath(entry.LogKey, 2), problems));
            const QString listPath = files.attachmentListPath(entry.LogKey);
            if (QFileInfo::exists(listPath))
                for (const QString& path : attachmentLines(listPath, problems))
                    add(MatchField::Attachment, fileNameOf(path));
        }
        docs.append(std::move(doc));
    }
    return docs;
}

QVector<IndexedDoc> InquiryEngine::scheduleDocs() const {
    QVector<IndexedDoc> docs;
    docs.reserve(schedule_.size());
    for (const OverviewLine& line : schedule_) {
        IndexedDoc doc{line.visit.UserCD, line.visit.NextDate, {}};
        if (!line.visit.NextTitle.isEmpty())
            doc.parts.append({MatchField::Schedule, line.visit.NextTitle});
        if (!line.visit.Man.isEmpty())
            doc.parts.append({MatchField::Staff, line.visit.Man});
        docs.append(std::move(doc));
    }
    return docs;
}

void InquiryEngine::readCustomers() {
    const Result<CustomerTable> table = readCustomerTable(dataFolder_ + kCustomerTable);
    problems_.remove(kCustomerTable);
    if (!table.ok()) {
        problems_.insert(kCustomerTable, {kCustomerTable});
        return; // the customers read before stay searchable
    }
    if (table->damage)
        problems_.insert(kCustomerTable, {kCustomerTable});
    customers_ = table->customers;
    keys_.clear();
    keys_.reserve(customers_.size());
    customerOfCode_.clear();
    customerOfCode_.reserve(customers_.size());
    for (qsizetype i = 0; i < customers_.size(); ++i) {
        keys_.append(CustomerKeys::of(customers_[i]));
        if (!customerOfCode_.contains(customers_[i].UserCD)) // the first line of a code counts
            customerOfCode_.insert(customers_[i].UserCD, i);
    }
}

void InquiryEngine::readSchedule() {
    const TableText table = readTableFile(dataFolder_ + QStringLiteral("Kivo.dat"));
    problems_.remove(kScheduleGroup);
    if (table.failure || table.damage)
        problems_.insert(kScheduleGroup, {QStringLiteral("Kivo.dat")});
    if (table.failure)
        return;
    schedule_ = buildOverviewRows(table.lines, {}, today_).lines;
    firstVisitOfCode_.clear();
    for (qsizetype i = 0; i < schedule_.size(); ++i) {
        const YoteiRow& visit = schedule_[i].visit;
        const auto it = firstVisitOfCode_.constFind(visit.UserCD);
        if (it == firstVisitOfCode_.cend() || visit.NextDate < schedule_[it.value()].visit.NextDate)
            firstVisitOfCode_.insert(visit.UserCD, i);
    }
}

void InquiryEngine::readParts() {
    partNames_.clear();
    for (const QString& line : readTableLines(dataFolder_ + kPartsTable)) {
        const ZairyoRow part = ZairyoRow::fromLine(line);
        if (!partNames_.contains(part.SNo))
            partNames_.insert(part.SNo, part.SName);
    }
}

void InquiryEngine::markChanged(const QString& group) {
    if (queued_.contains(group))
        return;
    queued_.insert(group);
    pending_.append(group);
}

void InquiryEngine::retryProblems() {
    for (auto it = problems_.cbegin(); it != problems_.cend(); ++it) {
        if (it.key() == kCustomerTable || it.key() == kScheduleGroup) {
            folderStamps_.remove(it.key()); // the next scan reads the table again
            continue;
        }
        if (!queued_.contains(it.key())) {
            queued_.insert(it.key());
            pending_.append(it.key());
        }
    }
}

QStringList InquiryEngine::problemFiles() const {
    QStringList names;
    for (const QStringList& files : problems_)
        names += files;
    names.sort();
    names.removeDuplicates();
    return names;
}

void InquiryEngine::addHistoryHits(const SearchQuery& query, QVector<RankedHit>& hits,
                                   QHash<qsizetype, qint64>& docOfCustomer, int limit) {
    QSet<qsizetype> found;
    for (const RankedHit& hit : hits)
        found.insert(hit.position);
    int added = 0;
    for (const DocRef& doc : index_.matchRefs(query.key, kHistoryMatchLimit)) {
        const auto customer = customerOfCode_.constFind(doc.code);
        if (customer == customerOfCode_.cend() || found.contains(customer.value()))
            continue;
        found.insert(customer.value());
        hits.append({CustomerMatch{MatchRank::History, false, MatchField::Content, doc.date},
                     customer.value()});
        docOfCustomer.insert(customer.value(), doc.id);
        if (++added >= limit)
            break;
    }
}

SearchResults InquiryEngine::search(QStringView typed, int limit) {
    SearchResults results;
    const SearchQuery query = makeSearchQuery(typed);
    results.typed = query.typed;
    if (query.isEmpty())
        return results;
    QVector<RankedHit> hits;
    for (qsizetype i = 0; i < keys_.size(); ++i)
        if (const auto match = matchCustomer(keys_[i], query))
            hits.append({*match, i});
    QHash<qsizetype, qint64> docOfCustomer;
    if (query.key.size() >= 3 && index_.isOpen()) {
        results.historySearched = true;
        addHistoryHits(query, hits, docOfCustomer, limit);
    }
    const auto shown = std::min<qsizetype>(limit, hits.size());
    std::partial_sort(hits.begin(), hits.begin() + shown, hits.end(), ranksBefore);
    results.rows.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i)
        results.rows.append(resultOf(hits[i], query, docOfCustomer.value(hits[i].position, -1)));
    return results;
}

SearchResult InquiryEngine::resultOf(const RankedHit& hit, const SearchQuery& query, qint64 doc) {
    SearchResult result;
    result.customer = customers_[hit.position];
    result.rank = hit.match.rank;
    result.field = hit.match.field;
    result.date = hit.match.date;
    if (const auto visit = firstVisitOfCode_.constFind(result.customer.UserCD);
        visit != firstVisitOfCode_.cend()) {
        result.nextDate = schedule_[visit.value()].visit.NextDate;
        result.nextMark = schedule_[visit.value()].mark;
    }
    if (doc < 0) {
        const QString text = customerFieldText(result.customer, result.field);
        result.snippet = snippetAround(text, findQueryIn(text, query).value_or(TextRange{}));
        return result;
    }
    const std::optional<DocHit> found = index_.document(doc);
    if (!found)
        return result;
    for (const IndexedPart& part : found->parts) {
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
    const auto customer = customerOfCode_.constFind(code);
    if (customer == customerOfCode_.cend())
        return card;
    card.found = true;
    card.customer = customers_[customer.value()];
    for (const OverviewLine& line : schedule_)
        if (line.visit.UserCD == code)
            card.visits.append(line);
    std::stable_sort(card.visits.begin(), card.visits.end(),
                     [](const OverviewLine& a, const OverviewLine& b) {
                         return a.visit.NextDate < b.visit.NextDate;
                     });
    const CustomerFiles files(dataFolder_, code);
    if (!files.isUsable())
        return card;
    const Result<CustomerHistory> history = readCustomerHistory(files.historyPath());
    if (!history.ok()) {
        card.problems.append(QFileInfo(files.historyPath()).fileName());
        return card;
    }
    if (history->damage)
        card.problems.append(QFileInfo(files.historyPath()).fileName());
    for (const UserLogRow& row : newestFirst(history->entries)) {
        CardEntry entry{row, {}, {}, {}, {}};
        for (const PartUse& part : row.parts)
            entry.partNames.append(partNames_.value(part.ZNo));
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
