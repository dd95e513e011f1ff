#pragma once

#include "store/base/Result.h"
#include "store/search/SearchRanking.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <optional>

struct sqlite3;

namespace kivora::search {

class Statement;

// One searchable document: a history entry with its memos and attachments. Its parts keep
// the original texts for showing where a query was found.
struct IndexedPart {
    MatchField field;
    QString text;
};
struct IndexedDoc {
    QString date; // "yyyy/mm/dd"
    QVector<IndexedPart> parts;
};

// The documents of one customer as the index stores them, newest first (documents of one
// date keep their file order reversed, the later entry first): their search keys (the keys
// of a document's parts, one per line), their dates and their parts, each document's piece
// of the keys and of the parts starting with kDocMark.
struct StoredDocs {
    static constexpr QChar kDocMark = QChar(0x1E);
    QString keys;
    QString dates; // two UTF-16 units per document: its date as yyyymmdd
    QString parts;

    static StoredDocs of(const QVector<IndexedDoc>& docs);
    bool isEmpty() const { return keys.isEmpty(); }
    int newestDate() const { return dateAt(dates, 0); }

    // The place (newest first) of the newest document whose key holds `key`, -1 for none.
    static qsizetype newestHolding(QStringView keys, QStringView key);
    static int dateAt(QStringView dates, qsizetype doc);
    // The parts text of a document.
    static QStringView partsAt(QStringView parts, qsizetype doc);
};

// yyyymmdd as "yyyy/mm/dd".
QString dateText(int dateNumber);

QVector<IndexedPart> partsOf(QStringView text);

// The history and memo index in the cache folder: one row per customer with all of that
// customer's documents, and a full-text table over the one-, two- and three-character
// pieces of their search keys (a longer key is looked up by its three-character pieces and
// the customer's keys then checked). Rows are numbered by their newest document, so
// the table lists the customers with the newest entries first. Derived data only: a file
// that is missing, of another schema version or damaged is replaced by an empty one.
class SearchIndex {
public:
    static constexpr int kSchemaVersion = 4;

    SearchIndex();
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // Opens the index at path; starts afresh when it cannot be used. `rebuilt` tells
    // whether it was (re)created empty.
    Status open(const QString& path, bool* rebuilt = nullptr);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Set when the database reported damage since it was opened: the caller reopens it.
    bool damaged() const { return damaged_; }

    bool begin();
    // Writes what is left of the transaction's full-text rows (writeGrams) and ends it.
    bool commit();
    // Whether rows of the transaction wait to be written to the full-text table.
    bool gramsWaiting() const { return !gramsToWrite_.empty(); }
    // Writes the waiting full-text rows in the order of their ids (at least one) until the
    // deadline. False on an error, which ends the transaction with nothing of it kept.
    bool writeGrams(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool inTransaction() const { return inTransaction_; }

    // The stamp of each group of files (a customer's files, the parts table) as last indexed.
    QHash<QString, quint64> groupStamps();
    // Replaces the documents of a group (all of one customer) and records its stamp.
    bool replaceGroup(const QString& group, const QString& code, const QVector<IndexedDoc>& docs,
                      quint64 stamp);
    bool removeGroup(const QString& group);

    QString meta(const QString& name);
    bool setMeta(const QString& name, const QString& value);

    // Calls visit with each customer whose documents may hold `key` (every piece of it
    // is somewhere in them), the customer with the newest entry first, until it returns
    // false. newestDate is that customer's newest entry as yyyymmdd; keys and dates are
    // those of StoredDocs, valid during the call.
    using CandidateVisitor = std::function<bool(qint64 row, const QString& code, int newestDate,
                                                QStringView keys, QStringView dates)>;
    void forEachCandidate(const QString& key, const CandidateVisitor& visit);
    // The parts text of a row's document.
    QString partsOf(qint64 row, qsizetype doc);

private:
    bool configure();
    bool createSchema();
    bool deleteRow(const QString& group);
    qint64 newRowId(int newestDate);
    void noteError(int code);
    Statement& statement(std::unique_ptr<Statement>& slot, const char* sql);

    sqlite3* db_ = nullptr;
    bool damaged_ = false;
    bool inTransaction_ = false;
    QHash<int, qint64> nextIdOfDate_;
    // Rows whose pieces are not yet in the full-text table, by row id: written in the order
    // of their ids before the transaction ends (see writeGrams).
    std::map<qint64, QString> gramsToWrite_;
    std::unique_ptr<Statement> rowOfGroup_, keysOfRow_, insertRow_, insertParts_, deleteRow_,
        deleteParts_, insertGrams_, deleteGrams_, recordGroup_, forgetGroup_, matchGrams_,
        partsOfRow_;
};

// "yyyy/mm/dd" as yyyymmdd, 0 when it is not a date.
int dateNumber(QStringView date);

// The full-text query for a key: the key itself as one piece when it is up to three
// characters long, otherwise its three-character pieces. Only hexadecimal words, one per
// piece, which the table's tokenizer turns into its terms: no user text reaches the query
// syntax.
QByteArray gramQuery(QStringView key);

} // namespace kivora::search
