#pragma once

#include "SearchIndex.h"
#include "store/records/Records.h"
#include "store/rules/Overview.h"
#include "store/search/SearchRanking.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

namespace kivora::search {

// One line of the results list.
struct SearchResult {
    UserRow customer;
    QString nextDate, nextMark; // the customer's earliest scheduled visit and its mark
    MatchRank rank = MatchRank::History;
    MatchField field = MatchField::Name;
    QString date;    // of the history entry or schedule line that matched
    Snippet snippet; // the text that matched, with the match inside it
};

struct SearchResults {
    QString typed; // the query as searched (cut, cleaned)
    QVector<SearchResult> rows;
    // Whether the history and memos were searched (they are, whenever the index is open).
    bool historySearched = false;
};

// One history entry on the card, with what its files hold.
struct CardEntry {
    UserLogRow row;
    QStringList partNames; // the parts master's name of each of the five parts
    QString memo1, memo2;
    QStringList attachments;
};

struct CustomerCard {
    bool found = false;
    UserRow customer;
    QVector<OverviewLine> visits; // the customer's schedule lines with their marks, by date
    QVector<CardEntry> entries;   // newest first
    QStringList problems;         // files of the customer that could not be read cleanly
};

// What a look at the data folder found.
struct FolderChanges {
    bool customersChanged = false; // User.Tbl or Kivo.dat was re-read
    qsizetype groupsQueued = 0;
};

// Everything Mirumo knows of one data folder: the customers and the schedule (in memory,
// searched directly) and the history and memos (in the index). Any length of query
// searches all of them. Reads the data folder only; the index is its own file.
class InquiryEngine {
public:
    InquiryEngine(QString dataFolder, QString indexPath, QDate today);

    // Opens (or starts afresh) the index; `rebuilt` when everything must be indexed again.
    Status openIndex(bool* rebuilt = nullptr);
    // Reads the customer, schedule and parts tables, so customers can be searched before
    // the first look at the whole folder has ended.
    void readTables();
    // Compares the whole data folder with what was indexed: re-reads the customer and
    // schedule tables when they changed and queues every group of files that changed,
    // appeared or went away. Looks at every file: done at the start, and when the folder
    // cannot tell which files changed.
    FolderChanges scanFolder();
    // The same for the named files of the data folder only (written, created, deleted or
    // renamed): costs what changed, whatever the size of the folder.
    FolderChanges filesChanged(const QStringList& names);
    // Indexes queued groups for about budgetMs; false once nothing is left.
    bool indexPending(int budgetMs);
    // Whether indexPending has more to do: groups queued, or a transaction to finish.
    bool hasWork() const { return !pending_.isEmpty() || index_.inTransaction(); }
    qsizetype pendingCount() const { return pending_.size(); }
    // Groups indexed since the queue last ran empty, and how many were queued in all.
    qsizetype doneCount() const { return done_; }
    qsizetype queuedTotal() const { return queuedTotal_; }
    // Queues one group as a look at the folder would when its files changed.
    void markChanged(const QString& group);
    // Puts the groups whose files could not be read (cleanly) back into the queue and reads
    // a table that could not be read again; true when it did (the results may change).
    bool retryProblems();
    // Files that could not be read or held damaged bytes, as their names.
    QStringList problemFiles() const;

    SearchResults search(QStringView typed, int limit = 200);
    CustomerCard card(const QString& code);

    qsizetype customerCount() const { return customerLines_.size(); }
    void setToday(const QDate& today) { today_ = today; }

    // The group of a data-folder file ("" when it belongs to none): "H:<code>" for a
    // customer's history, memo and attachment list files, "S" for the schedule, and the
    // table names for the customer and parts tables.
    static QString groupOfFile(const QString& fileName);

private:
    bool ensureIndex();
    void readCustomers();
    void readSchedule();
    void readParts();
    void indexGroup(const QString& group);
    QVector<IndexedDoc> historyDocs(const QString& code, QStringList& problems, bool& unreadable);
    void buildCustomerText();
    void buildScheduleText();
    QVector<RankedHit> customerHits(const SearchQuery& query) const;
    CustomerKeys keysAt(qsizetype customer) const;
    // Where a history-rank hit was found: a history entry's parts, or a schedule line.
    struct HistorySource {
        qsizetype line = -1; // in schedule_, when the hit is a schedule line
        qint64 row = 0;      // otherwise the index row and the document in it
        qsizetype doc = 0;
    };
    void addHistoryHits(const SearchQuery& query, QVector<RankedHit>& hits,
                        QHash<qsizetype, HistorySource>& sources, qsizetype need);
    SearchResult resultOf(const RankedHit& hit, const SearchQuery& query,
                          const HistorySource* source);

    QString dataFolder_;
    QString indexPath_;
    QDate today_;
    SearchIndex index_;

    // The customer table's lines as read, each made a record when it is shown: 100,000
    // records of fifteen texts each would hold several times the memory.
    QStringList customerLines_;
    UserRow customerAt(qsizetype customer) const {
        return UserRow::fromLine(customerLines_[customer]);
    }
    QHash<QString, qsizetype> customerOfCode_;
    // The customers' search keys in one text, each customer's part starting with a line
    // break: code, name, reading and address; and their digits (postal code, phones).
    // A query is looked for in the whole text at once.
    QString customerKeys_, customerDigits_;
    std::vector<qsizetype> keysStart_, digitsStart_;
    // A schedule line as the overview has it, with only the fields that line fills.
    struct ScheduleLine {
        QString logKey, code, date, title, man, mark;
        OverviewLine overview() const;
    };
    QVector<ScheduleLine> schedule_;
    QHash<QString, qsizetype> firstVisitOfCode_;
    // The schedule lines' keys (content, staff), one line break before each line's part.
    QString scheduleKeys_;
    std::vector<qsizetype> scheduleStart_;
    QHash<QString, QString> partNames_;

    QHash<QString, quint64> indexedStamps_; // as recorded in the index
    struct GroupSeen {
        quint64 stamp = 0; // the sum of its files' stamps
        int files = 0;
    };
    FolderChanges applyChanges(const QSet<QString>& affected,
                               const QHash<QString, GroupSeen>& before, bool first);
    QHash<QString, GroupSeen> folderGroups_; // as the data folder holds them now
    // The stamp of every file of a group, by a hash of its name: memo and attachment list
    // files are opened only when they are there.
    QHash<quint64, quint64> fileStamps_;
    bool scannedOnce_ = false;
    QHash<QString, quint64> tablesRead_; // group -> stamp, of the tables readTables read
    QStringList pending_;
    QSet<QString> queued_;
    qsizetype done_ = 0, queuedTotal_ = 0;
    QHash<QString, QStringList> problems_; // group -> file names
    QElapsedTimer transactionClock_;
};

} // namespace kivora::search
