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

// Calls add with each one-, two- and three-character piece of the keys' lines.
template <typename Add> void forEachGram(QStringView keys, Add add) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (isBreak(keys[i]))
            continue;
        add(unigram(keys[i]));
        if (i + 1 >= keys.size() || isBreak(keys[i + 1]))
            continue;
        add(bigram(keys[i], keys[i + 1]));
        if (i + 2 < keys.size() && !isBreak(keys[i + 2]))
            add(trigram(keys[i], keys[i + 1], keys[i + 2]));
    }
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

// ---- The full-text table's tokenizer ----------------------------------------------------

namespace {

// The term of a piece: its units times an odd number modulo the piece's width (one to one,
// so no two pieces share a term), six bits to a byte from '0' up: three bytes for one unit,
// six for two, eight for three. The full-text table's in-memory hash takes its slot mostly
// from a term's first bytes; the plain units there would put every piece that starts with
// the same character on one chain.
int gramTerm(quint64 gram, char* out) {
    constexpr quint64 kMix = 0x9E3779B97F4A7C15ull;
    int bits = 48;
    if (gram & kUnigramTag)
        bits = 16;
    else if (!(gram & kTrigramTag))
        bits = 32;
    const quint64 mask = (quint64(1) << bits) - 1;
    const quint64 mixed = ((gram & mask) * kMix) & mask;
    const int bytes = (bits + 5) / 6;
    for (int i = 0; i < bytes; ++i)
        out[i] = char('0' + ((mixed >> (6 * i)) & 0x3F));
    return bytes;
}

// Each piece once per document: an open-addressed set cleared by generation.
class GramSet {
public:
    bool insert(quint64 gram) {
        if (size_ * 2 >= slots_.size())
            grow();
        const size_t mask = slots_.size() - 1;
        for (size_t at = size_t((gram * 0x9E3779B97F4A7C15ull) >> 20) & mask;;
             at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.generation != generation_) {
                slot = {gram, generation_};
                ++size_;
                return true;
            }
            if (slot.gram == gram)
                return false;
        }
    }
    void clear() {
        size_ = 0;
        if (++generation_ == 0) {
            std::fill(slots_.begin(), slots_.end(), Slot{});
            generation_ = 1;
        }
    }

private:
    struct Slot {
        quint64 gram = 0;
        quint32 generation = 0;
    };
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(4096, old.size() * 2), Slot{});
        size_ = 0;
        const quint32 live = generation_;
        generation_ = 1;
        for (const Slot& slot : old)
            if (slot.generation == live)
                insert(slot.gram);
    }
    std::vector<Slot> slots_;
    size_t size_ = 0;
    quint32 generation_ = 1;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A query's word (gramQuery) back to its piece; 0 when it is not one.
quint64 gramOfWord(const char* text, int size) {
    if (size != 4 && size != 8 && size != 12)
        return 0;
    quint64 value = 0;
    for (int i = 0; i < size; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            return 0;
        value = (value << 4) | quint64(digit);
    }
    return value | (size == 4 ? kUnigramTag : size == 12 ? kTrigramTag : 0);
}

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

int tokenizerCreate(void*, const char**, int, Fts5Tokenizer** out) {
    *out = reinterpret_cast<Fts5Tokenizer*>(new GramSet);
    return SQLITE_OK;
}

void tokenizerDelete(Fts5Tokenizer* tokenizer) {
    delete reinterpret_cast<GramSet*>(tokenizer);
}

// A document is the keys' lines (StoredDocs::keys) as UTF-8 and gives each of their pieces
// once; a query gives the piece of each of its hexadecimal words.
int tokenize(Fts5Tokenizer* tokenizer, void* context, int flags, const char* text, int size,
             TokenCallback token) {
    char term[8];
    if (flags & FTS5_TOKENIZE_QUERY) {
        const quint64 gram = gramOfWord(text, size);
        return gram ? token(context, 0, term, gramTerm(gram, term), 0, size) : SQLITE_OK;
    }
    GramSet& seen = *reinterpret_cast<GramSet*>(tokenizer);
    seen.clear();
    const QString keys = QString::fromUtf8(text, size);
    int code = SQLITE_OK;
    forEachGram(keys, [&](quint64 gram) {
        if (code == SQLITE_OK && seen.insert(gram))
            code = token(context, 0, term, gramTerm(gram, term), 0, size);
    });
    return code;
}

constexpr const char* kTokenizerName = "kivora_pieces";

bool registerTokenizer(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &select, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_pointer(select, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(select);
    sqlite3_finalize(select);
    if (!api || api->iVersion < 2)
        return false;
    fts5_tokenizer tokenizer{tokenizerCreate, tokenizerDelete, tokenize};
    return api->xCreateTokenizer(api, kTokenizerName, nullptr, &tokenizer, nullptr) == SQLITE_OK;
}

} // namespace

// ---- Stored documents ------------------------------------------------------------------

StoredDocs StoredDocs::of(const QVector<IndexedDoc>& docs) {
    struct Keyed {
        const IndexedDoc* doc;
        QString key;
        int date;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(docs.size()));
    for (auto it = docs.crbegin(); it != docs.crend(); ++it)
        if (QString key = documentKey(it->parts); !key.isEmpty())
            keyed.push_back({&*it, std::move(key), dateNumber(it->date)});
    // Entries without a date (0) go last, as their empty date text did.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.date > b.date; });
    StoredDocs stored;
    for (const Keyed& entry : keyed) {
        stored.keys += kDocMark;
        stored.keys += entry.key;
        appendLength(stored.dates, entry.date);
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
    gramsToWrite_.clear();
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
                            nullptr) == SQLITE_OK &&
            configure()) {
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
            configure() && createSchema())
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
// replays; a crash of the system may damage it, which costs a rebuild. The full-text table
// cannot be read or written without its tokenizer.
bool SearchIndex::configure() {
    execute(db_, "PRAGMA journal_mode=WAL");
    execute(db_, "PRAGMA synchronous=OFF");
    execute(db_, "PRAGMA temp_store=MEMORY");
    execute(db_, "PRAGMA cache_size=-16384");
    return registerTokenizer(db_);
}

bool SearchIndex::createSchema() {
    const bool made =
        execute(db_, "BEGIN") &&
        execute(db_, "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT NOT NULL)") &&
        execute(db_, "CREATE TABLE groups(name TEXT PRIMARY KEY, stamp INTEGER NOT NULL, "
                     "rid INTEGER)") &&
        execute(db_, "CREATE TABLE docsets(rid INTEGER PRIMARY KEY, code TEXT NOT NULL, "
                     "keys BLOB NOT NULL, dates BLOB NOT NULL)") &&
        execute(db_, "CREATE TABLE docparts(rid INTEGER PRIMARY KEY, parts BLOB NOT NULL)") &&
        execute(db_, "CREATE VIRTUAL TABLE grams USING fts5(g, content='', detail=none, "
                     "tokenize='kivora_pieces')") &&
        execute(db_, "PRAGMA user_version=4") &&
        execute(db_, "INSERT INTO meta VALUES('complete-schema','1')") && execute(db_, "COMMIT");
    static_assert(kSchemaVersion == 4, "the schema text names the version");
    return made;
}

bool SearchIndex::begin() {
    inTransaction_ = db_ && execute(db_, "BEGIN");
    return inTransaction_;
}

bool SearchIndex::commit() {
    if (!db_ || !inTransaction_)
        return false;
    if (!writeGrams())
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
    if (const auto waiting = gramsToWrite_.find(rid); waiting != gramsToWrite_.end()) {
        gramsToWrite_.erase(waiting); // never written to the full-text table
    } else if (keys.next()) {
        const QByteArray words = keys.utf16Blob(1).toUtf8();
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
        if (!insert.run() || !parts.run()) {
            noteError(insert.lastCode());
            noteError(parts.lastCode());
            return false;
        }
        gramsToWrite_.insert_or_assign(rid, stored.keys);
        if (!inTransaction_ && !writeGrams())
            return false;
        record.bind(3, rid);
    }
    return record.run();
}

// The full-text table keeps the rows given to it in memory and writes them out as one
// segment once it holds enough, or when the transaction ends; a row id lower than the one
// before makes it write out what it holds at once. Written by a customer at a time in the
// order they were indexed, the table would make a segment of nearly every customer and spend
// most of a build merging them; the rows of a transaction are written here in id order.
bool SearchIndex::writeGrams(QDeadlineTimer deadline) {
    Statement& index = statement(insertGrams_, "INSERT INTO grams(rowid, g) VALUES(?1, ?2)");
    while (!gramsToWrite_.empty()) {
        const auto first = gramsToWrite_.begin();
        index.bind(1, first->first).bind(2, first->second);
        const bool written = index.run();
        gramsToWrite_.erase(first);
        if (!written) {
            // The transaction would end with rows the full-text table does not know.
            noteError(index.lastCode());
            gramsToWrite_.clear();
            execute(db_, "ROLLBACK");
            inTransaction_ = false;
            return false;
        }
        if (deadline.hasExpired())
            break;
    }
    return true;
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
