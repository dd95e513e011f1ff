#pragma once

#include "store/base/Result.h"
#include "store/search/SearchRanking.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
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

// The documents of one customer as the index stores them: newest first, each with its
// date, its search key (the keys of its parts, one per line) and its parts.
class StoredDocs {
public:
    StoredDocs() = default;
    explicit StoredDocs(QString text) : text_(std::move(text)) {}
    // Sorted newest first; documents with the same date keep their file order reversed
    // (the later entry first).
    static StoredDocs of(const QVector<IndexedDoc>& docs);

    struct Doc {
        QStringView date, key, parts;
    };
    // Calls visit for each document, newest first, until it returns false.
    void forEach(const std::function<bool(const Doc&)>& visit) const;
    // The newest document whose key holds `key`.
    std::optional<Doc> newestHolding(QStringView key) const;
    // The keys of all documents, for the gram table.
    QStringList keys() const;
    // The newest document's date as yyyymmdd.
    int newestDate() const;
    const QString& text() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }

private:
    QString text_;
};

QVector<IndexedPart> partsOf(QStringView text);

// The history and memo index in the cache folder: one row per customer with all of that
// customer's documents, and a full-text table over the one- and two-character pieces of
// their search keys (a key of three or more characters is looked up by its two-character
// pieces, and the documents then checked). Rows are numbered by their newest document, so
// the table lists the customers with the newest entries first. Derived data only: a file
// that is missing, of another schema version or damaged is replaced by an empty one.
class SearchIndex {
public:
    static constexpr int kSchemaVersion = 2;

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
    bool commit();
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
    // false. newestDate is that customer's newest entry as yyyymmdd.
    using CandidateVisitor =
        std::function<bool(const QString& code, int newestDate, const StoredDocs& docs)>;
    void forEachCandidate(const QString& key, const CandidateVisitor& visit);

private:
    void configure();
    bool createSchema();
    bool deleteRow(const QString& group);
    qint64 newRowId(int newestDate);
    void noteError(int code);
    Statement& statement(std::unique_ptr<Statement>& slot, const char* sql);

    sqlite3* db_ = nullptr;
    bool damaged_ = false;
    bool inTransaction_ = false;
    QHash<int, qint64> nextIdOfDate_;
    std::unique_ptr<Statement> rowOfGroup_, bodyOfRow_, insertRow_, deleteRow_, insertGrams_,
        deleteGrams_, recordGroup_, forgetGroup_, matchGrams_;
};

// "yyyy/mm/dd" as yyyymmdd, 0 when it is not a date.
int dateNumber(QStringView date);

// The one- and two-character pieces of a key's lines, as the full-text table's words.
QByteArray gramWords(const QStringList& keys);
// The full-text query for a key: its one piece when it is one or two characters long,
// otherwise all its two-character pieces. Only hexadecimal words: no user text reaches
// the query syntax.
QByteArray gramQuery(QStringView key);

} // namespace kivora::search
