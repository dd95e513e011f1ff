#include "SearchIndex.h"

#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace kivora::search {

namespace {

// Ids carry the date in their high bits, so the full-text table lists newest first by id.
constexpr int kIdDateShift = 20;

QString partsText(const QVector<IndexedPart>& parts) {
    QString text;
    for (const IndexedPart& part : parts) {
        if (!text.isEmpty())
            text += QChar(0x1F);
        text += QChar(char16_t(u'A' + int(part.field)));
        text += part.text;
    }
    return text;
}

QVector<IndexedPart> partsOf(const QString& text) {
    QVector<IndexedPart> parts;
    for (const QStringView piece : QStringView(text).split(QChar(0x1F))) {
        if (piece.isEmpty())
            continue;
        const int field = piece[0].unicode() - u'A';
        if (field < 0 || field > int(MatchField::Schedule))
            continue;
        parts.append({MatchField(field), piece.sliced(1).toString()});
    }
    return parts;
}

// The search key of a document: the keys of its parts, one per line, so that no match
// runs from one part into the next.
QString documentKey(const QVector<IndexedPart>& parts) {
    QString key;
    for (const IndexedPart& part : parts) {
        const QString partKey = searchKey(part.text);
        if (partKey.isEmpty())
            continue;
        if (!key.isEmpty())
            key += u'\n';
        key += partKey;
    }
    return key;
}

bool removeDatabaseFiles(const QString& path) {
    bool removed = true;
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        if (QFileInfo::exists(path + suffix))
            removed = QFile::remove(path + suffix) && removed;
    return removed;
}

} // namespace

int dateNumber(const QString& date) {
    if (date.size() != 10 || date[4] != u'/' || date[7] != u'/')
        return 0;
    bool ok = false;
    const int number = QString(date.left(4) + date.mid(5, 2) + date.mid(8, 2)).toInt(&ok);
    return ok ? number : 0;
}

SearchIndex::SearchIndex() = default;

SearchIndex::~SearchIndex() {
    close();
}

void SearchIndex::close() {
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    nextIdOfDate_.clear();
}

void SearchIndex::noteError(int code) {
    const int primary = code & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR)
        damaged_ = true;
}

Status SearchIndex::open(const QString& path, bool* rebuilt) {
    close();
    damaged_ = false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool fresh = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QByteArray file = QFile::encodeName(path);
        if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) == SQLITE_OK) {
            execute(db_, "PRAGMA journal_mode=WAL");
            execute(db_, "PRAGMA synchronous=NORMAL");
            execute(db_, "PRAGMA temp_store=MEMORY");
            execute(db_, "PRAGMA cache_size=-16000");
            Statement version(db_, "PRAGMA user_version");
            const bool readable = version.next();
            const qint64 found = readable ? version.integer(0) : -1;
            if (found == kSchemaVersion && meta(QStringLiteral("complete-schema")) == u"1") {
                Statement check(db_, "PRAGMA quick_check(1)");
                if (check.next() && check.text(0) == u"ok")
                    break;
            }
        }
        // Missing, another version, or damaged: start again with an empty index.
        close();
        fresh = true;
        if (!removeDatabaseFiles(path))
            return fail(Cause::RemoveFailed, path);
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            createSchema())
            break;
        close();
    }
    if (!db_)
        return fail(Cause::WriteFailed, path, QStringLiteral("検索用の索引を作れません"));
    if (rebuilt)
        *rebuilt = fresh;
    return {};
}

bool SearchIndex::createSchema() {
    execute(db_, "PRAGMA journal_mode=WAL");
    execute(db_, "PRAGMA synchronous=NORMAL");
    const bool made =
        execute(db_, "BEGIN") &&
        execute(db_, "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT NOT NULL)") &&
        execute(db_, "CREATE TABLE groups(name TEXT PRIMARY KEY, stamp INTEGER NOT NULL)") &&
        execute(db_, "CREATE TABLE docs(id INTEGER PRIMARY KEY, grp TEXT NOT NULL, "
                     "code TEXT NOT NULL, date TEXT NOT NULL, parts TEXT NOT NULL, "
                     "skey TEXT NOT NULL)") &&
        execute(db_, "CREATE INDEX docs_grp ON docs(grp)") &&
        execute(db_, "CREATE VIRTUAL TABLE fts USING fts5(skey, content='docs', "
                     "content_rowid='id', tokenize='trigram')") &&
        execute(db_, "PRAGMA user_version=1") &&
        execute(db_, "INSERT INTO meta VALUES('complete-schema','1')") && execute(db_, "COMMIT");
    static_assert(kSchemaVersion == 1, "the schema text names the version");
    return made;
}

bool SearchIndex::begin() {
    return db_ && execute(db_, "BEGIN");
}

bool SearchIndex::commit() {
    if (!db_)
        return false;
    const int code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    noteError(code);
    return code == SQLITE_OK;
}

QHash<QString, quint64> SearchIndex::groupStamps() {
    QHash<QString, quint64> stamps;
    Statement rows(db_, "SELECT name, stamp FROM groups");
    while (rows.next())
        stamps.insert(rows.text(0), quint64(rows.integer(1)));
    noteError(rows.lastCode());
    return stamps;
}

QString SearchIndex::meta(const QString& name) {
    Statement row(db_, "SELECT value FROM meta WHERE name=?1");
    if (!row.ok())
        return {};
    row.bind(1, name);
    return row.next() ? row.text(0) : QString();
}

bool SearchIndex::setMeta(const QString& name, const QString& value) {
    Statement row(db_, "INSERT OR REPLACE INTO meta(name, value) VALUES(?1, ?2)");
    row.bind(1, name).bind(2, value);
    return row.run();
}

bool SearchIndex::deleteDocs(const QString& group) {
    Statement old(db_, "SELECT id, skey FROM docs WHERE grp=?1");
    Statement unindex(db_, "INSERT INTO fts(fts, rowid, skey) VALUES('delete', ?1, ?2)");
    old.bind(1, group);
    while (old.next()) {
        unindex.bind(1, old.integer(0)).bind(2, old.text(1));
        if (!unindex.run()) {
            noteError(unindex.lastCode());
            return false;
        }
    }
    noteError(old.lastCode());
    Statement drop(db_, "DELETE FROM docs WHERE grp=?1");
    drop.bind(1, group);
    return drop.run();
}

qint64 SearchIndex::newId(const QString& date) {
    const int day = dateNumber(date);
    auto it = nextIdOfDate_.find(day);
    if (it == nextIdOfDate_.end()) {
        const qint64 first = qint64(day) << kIdDateShift;
        Statement last(db_, "SELECT max(id) FROM docs WHERE id BETWEEN ?1 AND ?2");
        last.bind(1, first).bind(2, first + (qint64(1) << kIdDateShift) - 1);
        qint64 next = first;
        if (last.next() && last.integer(0) > 0)
            next = last.integer(0) + 1;
        it = nextIdOfDate_.insert(day, next);
    }
    return it.value()++;
}

bool SearchIndex::replaceGroup(const QString& group, const QVector<IndexedDoc>& docs,
                               quint64 stamp) {
    if (!db_ || !deleteDocs(group))
        return false;
    Statement insert(db_, "INSERT INTO docs(id, grp, code, date, parts, skey) "
                          "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    Statement index(db_, "INSERT INTO fts(rowid, skey) VALUES(?1, ?2)");
    for (const IndexedDoc& doc : docs) {
        const QString key = documentKey(doc.parts);
        if (key.isEmpty())
            continue;
        const qint64 id = newId(doc.date);
        insert.bind(1, id).bind(2, group).bind(3, doc.code).bind(4, doc.date);
        insert.bind(5, partsText(doc.parts)).bind(6, key);
        index.bind(1, id).bind(2, key);
        if (!insert.run() || !index.run()) {
            noteError(insert.lastCode());
            noteError(index.lastCode());
            return false;
        }
    }
    Statement record(db_, "INSERT OR REPLACE INTO groups(name, stamp) VALUES(?1, ?2)");
    record.bind(1, group).bind(2, qint64(stamp));
    return record.run();
}

bool SearchIndex::removeGroup(const QString& group) {
    if (!db_ || !deleteDocs(group))
        return false;
    Statement forget(db_, "DELETE FROM groups WHERE name=?1");
    forget.bind(1, group);
    return forget.run();
}

QVector<qint64> SearchIndex::match(const QString& key, int limit) {
    QVector<qint64> ids;
    if (!db_ || key.size() < 3)
        return ids;
    // The whole key as one quoted phrase: quotes doubled, so nothing the user typed is
    // read as query syntax.
    QString phrase = key;
    phrase.replace(u'"', QStringLiteral("\"\""));
    phrase = u'"' + phrase + u'"';
    Statement rows(db_, "SELECT rowid FROM fts WHERE fts MATCH ?1 ORDER BY rowid DESC LIMIT ?2");
    rows.bind(1, phrase).bind(2, qint64(limit));
    while (rows.next())
        ids.append(rows.integer(0));
    noteError(rows.lastCode());
    return ids;
}

QVector<DocRef> SearchIndex::matchRefs(const QString& key, int limit) {
    QVector<DocRef> refs;
    const QVector<qint64> ids = match(key, limit);
    Statement row(db_, "SELECT code, date FROM docs WHERE id=?1");
    refs.reserve(ids.size());
    for (const qint64 id : ids) {
        row.reset();
        row.bind(1, id);
        if (row.next())
            refs.append({id, row.text(0), row.text(1)});
    }
    return refs;
}

std::optional<DocHit> SearchIndex::document(qint64 id) {
    Statement row(db_, "SELECT code, date, parts FROM docs WHERE id=?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return DocHit{row.text(0), row.text(1), partsOf(row.text(2))};
}

} // namespace kivora::search
