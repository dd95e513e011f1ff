#pragma once

#include "SearchIndex.h"
#include "store/records/Records.h"
#include "store/rules/Overview.h"
#include "store/search/SearchRanking.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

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
    // History and memos take part only from three characters on.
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

// Everything Mirumo knows of one data folder: the customers (in memory, searched directly
// for any length of query) and the history, memos and schedule (in the index, searched
// from three characters). Reads the data folder only; the index is its own file.
class InquiryEngine {
public:
    InquiryEngine(QString dataFolder, QString indexPath, QDate today);

    // Opens (or starts afresh) the index; `rebuilt` when everything must be indexed again.
    Status openIndex(bool* rebuilt = nullptr);
    // Compares the data folder with what was indexed: re-reads the customer and schedule
    // tables when they changed and queues every group of files that changed, appeared or
    // went away.
    FolderChanges scanFolder();
    // Indexes queued groups for about budgetMs; false once nothing is left.
    bool indexPending(int budgetMs);
    qsizetype pendingCount() const { return pending_.size(); }
    // Groups indexed since the queue last ran empty, and how many were queued in all.
    qsizetype doneCount() const { return done_; }
    qsizetype queuedTotal() const { return queuedTotal_; }
    // Queues one group as a look at the folder would when its files changed.
    void markChanged(const QString& group);
    // Puts the groups whose files could not be read (cleanly) back into the queue.
    void retryProblems();
    // Files that could not be read or held damaged bytes, as their names.
    QStringList problemFiles() const;

    SearchResults search(QStringView typed, int limit = 200);
    CustomerCard card(const QString& code);

    qsizetype customerCount() const { return customers_.size(); }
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
    QVector<IndexedDoc> scheduleDocs() const;
    void addHistoryHits(const SearchQuery& query, QVector<RankedHit>& hits,
                        QHash<qsizetype, qint64>& docOfCustomer, int limit);
    SearchResult resultOf(const RankedHit& hit, const SearchQuery& query, qint64 doc);

    QString dataFolder_;
    QString indexPath_;
    QDate today_;
    SearchIndex index_;

    QVector<UserRow> customers_;
    QVector<CustomerKeys> keys_;
    QHash<QString, qsizetype> customerOfCode_;
    QVector<OverviewLine> schedule_;
    QHash<QString, qsizetype> firstVisitOfCode_;
    QHash<QString, QString> partNames_;

    QHash<QString, quint64> indexedStamps_; // as recorded in the index
    QHash<QString, quint64> folderStamps_;  // as the last scan found them
    bool scannedOnce_ = false;
    QStringList pending_;
    QSet<QString> queued_;
    qsizetype done_ = 0, queuedTotal_ = 0;
    QHash<QString, QStringList> problems_; // group -> file names
};

} // namespace kivora::search
