#pragma once

#include "store/base/Result.h"
#include "store/search/SearchRanking.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

struct sqlite3;

namespace kivora::search {

// One searchable document: a history entry with its memos and attachments, or a schedule
// line. Its parts keep the original texts for showing where a query was found.
struct IndexedPart {
    MatchField field;
    QString text;
};
struct IndexedDoc {
    QString code; // customer code
    QString date; // "yyyy/mm/dd"
    QVector<IndexedPart> parts;
};

struct DocRef {
    qint64 id = 0;
    QString code, date;
};

struct DocHit {
    QString code, date;
    QVector<IndexedPart> parts;
};

// The history and memo index in the cache folder: an SQLite database with a full-text
// table (trigram tokens) over the search keys. Derived data only: a file that is missing,
// of another schema version or damaged is replaced by an empty one.
class SearchIndex {
public:
    static constexpr int kSchemaVersion = 1;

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

    // The stamp of each group of files (a customer's files, the schedule) as last indexed.
    QHash<QString, quint64> groupStamps();
    // Replaces the documents of a group and records its stamp.
    bool replaceGroup(const QString& group, const QVector<IndexedDoc>& docs, quint64 stamp);
    bool removeGroup(const QString& group);

    QString meta(const QString& name);
    bool setMeta(const QString& name, const QString& value);

    // Documents whose key holds `key` (at least three characters), newest first.
    QVector<qint64> match(const QString& key, int limit);
    // The same, with each document's customer and date.
    QVector<DocRef> matchRefs(const QString& key, int limit);
    std::optional<DocHit> document(qint64 id);

private:
    bool createSchema();
    bool deleteDocs(const QString& group);
    qint64 newId(const QString& date);
    void noteError(int code);

    sqlite3* db_ = nullptr;
    bool damaged_ = false;
    QHash<int, qint64> nextIdOfDate_;
};

// "yyyy/mm/dd" as yyyymmdd, 0 when it is not a date.
int dateNumber(const QString& date);

} // namespace kivora::search
