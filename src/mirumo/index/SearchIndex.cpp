#include "SearchIndex.h"

#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace kivora::search {

namespace {

// Row ids carry the newest document's date in their high bits, so the full-text table
// lists the customers with the newest entries first.
constexpr int kIdDateShift = 20;
// Longer keys are looked up by this many of their two-character pieces at most; the
// documents found are checked against the whole key anyway.
constexpr qsizetype kMaxQueryGrams = 16;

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

void appendHex(QByteArray& out, quint32 value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.append(kHex[(value >> shift) & 0xF]);
}

// Pieces as numbers: one unit, two units, or three units with a tag bit above them.
constexpr quint64 kUnigramTag = quint64(1) << 62;
constexpr quint64 kTrigramTag = quint64(1) << 63;

quint64 unigram(QChar c) {
    return kUnigramTag | c.unicode();
}

quint64 bigram(QChar first, QChar second) {
    return (quint64(first.unicode()) << 16) | second.unicode();
}

quint64 trigram(QChar first, QChar second, QChar third) {
    return kTrigramTag | (quint64(first.unicode()) << 32) | (quint64(second.unicode()) << 16) |
           third.unicode();
}

void appendGramWord(QByteArray& out, quint64 gram) {
    if (gram & kUnigramTag) {
        appendHex(out, quint32(gram & 0xFFFF), 4);
    } else if (gram & kTrigramTag) {
        appendHex(out, quint32((gram >> 32) & 0xFFFF), 4);
        appendHex(out, quint32(gram), 8);
    } else {
        appendHex(out, quint32(gram), 8);
    }
}

bool isBreak(QChar c) {
    return c == u'\n' || c == StoredDocs::kDocMark;
}

QByteArray wordsOf(std::vector<quint64>& grams) {
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    QByteArray words;
    words.reserve(qsizetype(grams.size()) * 10);
    for (const quint64 gram : grams) {
        if (!words.isEmpty())
            words.append(' ');
        appendGramWord(words, gram);
    }
    return words;
}

// Lengths inside the stored text take two UTF-16 units.
void appendLength(QString& out, qsizetype length) {
    out.append(QChar(char16_t(quint32(length) >> 16)));
    out.append(QChar(char16_t(quint32(length) & 0xFFFF)));
}

} // namespace

int dateNumber(QStringView date) {
    if (date.size() != 10 || date[4] != u'/' || date[7] != u'/')
        return 0;
    int number = 0;
    for (const qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char16_t c = date[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        number = number * 10 + (c - u'0');
    }
    return number;
}

QByteArray gramWords(QStringView keys) {
    std::vector<quint64> grams;
    grams.reserve(size_t(keys.size()) * 3);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (isBreak(keys[i]))
            continue;
        grams.push_back(unigram(keys[i]));
        if (i + 1 >= keys.size() || isBreak(keys[i + 1]))
            continue;
        grams.push_back(bigram(keys[i], keys[i + 1]));
        if (i + 2 < keys.size() && !isBreak(keys[i + 2]))
            grams.push_back(trigram(keys[i], keys[i + 1], keys[i + 2]));
    }
    return wordsOf(grams);
}

QByteArray gramQuery(QStringView key) {
    std::vector<quint64> grams;
    switch (key.size()) {
    case 0:
        return {};
    case 1:
        grams.push_back(unigram(key[0]));
        break;
    case 2:
        grams.push_back(bigram(key[0], key[1]));
        break;
    default: {
        const qsizetype pieces = key.size() - 2;
        const qsizetype step =
            std::max<qsizetype>(1, (pieces + kMaxQueryGrams - 1) / kMaxQueryGrams);
        for (qsizetype i = 0; i < pieces; i += step)
            grams.push_back(trigram(key[i], key[i + 1], key[i + 2]));
        grams.push_back(trigram(key[pieces - 1], key[pieces], key[pieces + 1]));
    }
    }
    return wordsOf(grams);
}

QString dateText(int number) {
    if (number <= 0)
        return {};
    return QStringLiteral("%1/%2/%3")
        .arg(number / 10000, 4, 10, QChar(u'0'))
        .arg(number / 100 % 100, 2, 10, QChar(u'0'))
        .arg(number % 100, 2, 10, QChar(u'0'));
}

// ---- Stored documents ------------------------------------------------------------------

StoredDocs StoredDocs::of(const QVector<IndexedDoc>& docs) {
    struct Keyed {
        const IndexedDoc* doc;
        QString key;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(docs.size()));
    for (auto it = docs.crbegin(); it != docs.crend(); ++it)
        if (QString key = documentKey(it->parts); !key.isEmpty())
            keyed.push_back({&*it, std::move(key)});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.doc->date > b.doc->date; });
    StoredDocs stored;
    for (const Keyed& entry : keyed) {
        stored.keys += kDocMark;
        stored.keys += entry.key;
        appendLength(stored.dates, dateNumber(entry.doc->date));
        stored.parts += kDocMark;
        stored.parts += partsText(entry.doc->parts);
    }
    return stored;
}

qsizetype StoredDocs::newestHolding(QStringView keys, QStringView key) {
    const qsizetype at = keys.indexOf(key);
    if (at < 0)
        return -1;
    return keys.first(at).count(kDocMark) - 1;
}

int StoredDocs::dateAt(QStringView dates, qsizetype doc) {
    if (doc < 0 || doc * 2 + 1 >= dates.size())
        return 0;
    return int((quint32(dates[doc * 2].unicode()) << 16) | dates[doc * 2 + 1].unicode());
}

QStringView StoredDocs::partsAt(QStringView parts, qsizetype doc) {
    qsizetype start = -1;
    for (qsizetype i = 0; i <= doc; ++i) {
        start = parts.indexOf(kDocMark, start + 1);
        if (start < 0)
            return {};
    }
    const qsizetype end = parts.indexOf(kDocMark, start + 1);
    return parts.sliced(start + 1, (end < 0 ? parts.size() : end) - start - 1);
}

QVector<IndexedPart> partsOf(QStringView text) {
    QVector<IndexedPart> parts;
    for (const QStringView piece : text.split(QChar(0x1F))) {
        if (piece.isEmpty())
            continue;
        const int field = piece[0].unicode() - u'A';
        if (field < 0 || field > int(MatchField::Schedule))
            continue;
        parts.append({MatchField(field), piece.sliced(1).toString()});
    }
    return parts;
}

// ---- The database ----------------------------------------------------------------------

SearchIndex::SearchIndex() = default;

SearchIndex::~SearchIndex() {
    close();
}

void SearchIndex::close() {
    for (auto* slot :
         {&rowOfGroup_, &keysOfRow_, &insertRow_, &insertParts_, &deleteRow_, &deleteParts_,
          &insertGrams_, &deleteGrams_, &recordGroup_, &forgetGroup_, &matchGrams_, &partsOfRow_})
        slot->reset();
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    inTransaction_ = false;
    nextIdOfDate_.clear();
}

Statement& SearchIndex::statement(std::unique_ptr<Statement>& slot, const char* sql) {
    if (!slot)
        slot = std::make_unique<Statement>(db_, sql);
    slot->reset();
    return *slot;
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
            configure();
            Statement version(db_, "PRAGMA user_version");
            const bool readable = version.next();
            const qint64 found = readable ? version.integer(0) : -1;
            // Damage deeper in the file shows when it is read, and the index is made
            // afresh then (damaged()); a full check here would hold up every start.
            if (found == kSchemaVersion && meta(QStringLiteral("complete-schema")) == u"1")
                break;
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

// The index is derived data: a crash of the program leaves a write-ahead log that SQLite
// replays; a crash of the system may damage it, which costs a rebuild.
void SearchIndex::configure() {
    execute(db_, "PRAGMA journal_mode=WAL");
    execute(db_, "PRAGMA synchronous=OFF");
    execute(db_, "PRAGMA temp_store=MEMORY");
    execute(db_, "PRAGMA cache_size=-16384");
}

bool SearchIndex::createSchema() {
    configure();
    const bool made =
        execute(db_, "BEGIN") &&
        execute(db_, "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT NOT NULL)") &&
        execute(db_, "CREATE TABLE groups(name TEXT PRIMARY KEY, stamp INTEGER NOT NULL, "
                     "rid INTEGER)") &&
        execute(db_, "CREATE TABLE docsets(rid INTEGER PRIMARY KEY, code TEXT NOT NULL, "
                     "keys BLOB NOT NULL, dates BLOB NOT NULL)") &&
        execute(db_, "CREATE TABLE docparts(rid INTEGER PRIMARY KEY, parts BLOB NOT NULL)") &&
        execute(db_, "CREATE VIRTUAL TABLE grams USING fts5(g, content='', detail=none, "
                     "tokenize='ascii')") &&
        execute(db_, "PRAGMA user_version=3") &&
        execute(db_, "INSERT INTO meta VALUES('complete-schema','1')") && execute(db_, "COMMIT");
    static_assert(kSchemaVersion == 3, "the schema text names the version");
    return made;
}

bool SearchIndex::begin() {
    inTransaction_ = db_ && execute(db_, "BEGIN");
    return inTransaction_;
}

bool SearchIndex::commit() {
    if (!db_ || !inTransaction_)
        return false;
    inTransaction_ = false;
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

// Takes a group's row out of the full-text table (a table without stored content is told
// the words it was given) and out of the documents.
bool SearchIndex::deleteRow(const QString& group) {
    Statement& row = statement(rowOfGroup_, "SELECT rid FROM groups WHERE name=?1");
    row.bind(1, group);
    if (!row.next() || row.isNull(0)) {
        noteError(row.lastCode());
        return row.lastCode() == SQLITE_DONE || row.lastCode() == SQLITE_ROW;
    }
    const qint64 rid = row.integer(0);
    row.reset();
    Statement& keys = statement(keysOfRow_, "SELECT code, keys, dates FROM docsets WHERE rid=?1");
    keys.bind(1, rid);
    if (keys.next()) {
        const QByteArray words = gramWords(keys.utf16Blob(1));
        keys.reset();
        Statement& unindex =
            statement(deleteGrams_, "INSERT INTO grams(grams, rowid, g) VALUES('delete', ?1, ?2)");
        unindex.bind(1, rid).bindUtf8(2, words);
        if (!unindex.run()) {
            noteError(unindex.lastCode());
            return false;
        }
    }
    noteError(keys.lastCode());
    Statement& drop = statement(deleteRow_, "DELETE FROM docsets WHERE rid=?1");
    drop.bind(1, rid);
    Statement& dropParts = statement(deleteParts_, "DELETE FROM docparts WHERE rid=?1");
    dropParts.bind(1, rid);
    return drop.run() && dropParts.run();
}

qint64 SearchIndex::newRowId(int newestDate) {
    auto it = nextIdOfDate_.find(newestDate);
    if (it == nextIdOfDate_.end()) {
        const qint64 first = qint64(newestDate) << kIdDateShift;
        Statement last(db_, "SELECT max(rid) FROM docsets WHERE rid BETWEEN ?1 AND ?2");
        last.bind(1, first).bind(2, first + (qint64(1) << kIdDateShift) - 1);
        qint64 next = first;
        if (last.next() && !last.isNull(0))
            next = last.integer(0) + 1;
        it = nextIdOfDate_.insert(newestDate, next);
    }
    return it.value()++;
}

bool SearchIndex::replaceGroup(const QString& group, const QString& code,
                               const QVector<IndexedDoc>& docs, quint64 stamp) {
    if (!db_ || !deleteRow(group))
        return false;
    const StoredDocs stored = StoredDocs::of(docs);
    Statement& record = statement(
        recordGroup_, "INSERT OR REPLACE INTO groups(name, stamp, rid) VALUES(?1, ?2, ?3)");
    record.bind(1, group).bind(2, qint64(stamp));
    if (!stored.isEmpty()) {
        const qint64 rid = newRowId(stored.newestDate());
        Statement& insert = statement(
            insertRow_, "INSERT INTO docsets(rid, code, keys, dates) VALUES(?1, ?2, ?3, ?4)");
        insert.bind(1, rid).bind(2, code).bindUtf16Blob(3, stored.keys);
        insert.bindUtf16Blob(4, stored.dates);
        Statement& parts =
            statement(insertParts_, "INSERT INTO docparts(rid, parts) VALUES(?1, ?2)");
        parts.bind(1, rid).bindUtf16Blob(2, stored.parts);
        Statement& index = statement(insertGrams_, "INSERT INTO grams(rowid, g) VALUES(?1, ?2)");
        index.bind(1, rid).bindUtf8(2, gramWords(stored.keys));
        if (!insert.run() || !parts.run() || !index.run()) {
            noteError(insert.lastCode());
            noteError(parts.lastCode());
            noteError(index.lastCode());
            return false;
        }
        record.bind(3, rid);
    }
    return record.run();
}

bool SearchIndex::removeGroup(const QString& group) {
    if (!db_ || !deleteRow(group))
        return false;
    Statement& forget = statement(forgetGroup_, "DELETE FROM groups WHERE name=?1");
    forget.bind(1, group);
    return forget.run();
}

void SearchIndex::forEachCandidate(const QString& key, const CandidateVisitor& visit) {
    const QByteArray query = gramQuery(key);
    if (!db_ || query.isEmpty())
        return;
    Statement& match =
        statement(matchGrams_, "SELECT rowid FROM grams WHERE grams MATCH ?1 ORDER BY rowid DESC");
    match.bindUtf8(1, query);
    Statement& row = statement(keysOfRow_, "SELECT code, keys, dates FROM docsets WHERE rid=?1");
    while (match.next()) {
        const qint64 rid = match.integer(0);
        row.reset();
        row.bind(1, rid);
        if (!row.next()) {
            noteError(row.lastCode());
            continue;
        }
        if (!visit(rid, row.text(0), int(rid >> kIdDateShift), row.utf16Blob(1), row.utf16Blob(2)))
            break;
    }
    noteError(match.lastCode());
    match.reset();
    row.reset();
}

QString SearchIndex::partsOf(qint64 rid, qsizetype doc) {
    Statement& row = statement(partsOfRow_, "SELECT parts FROM docparts WHERE rid=?1");
    row.bind(1, rid);
    if (!row.next()) {
        noteError(row.lastCode());
        return {};
    }
    const QString parts = row.utf16Blob(0);
    row.reset();
    return StoredDocs::partsAt(parts, doc).toString();
}

} // namespace kivora::search
