/*
 * Wraps SQLite prepared statements and the plain exec call. A statement whose SQL fails to prepare
 * keeps a null handle: ok() reports it, and next() and run() then return false without touching
 * the database. Read rows with next() until it returns false, then call reset(), which also clears
 * the bindings; run() steps once and resets itself.
 */
#include "Sqlite.h"

#include <cstring>

namespace kivora::search {

Statement::Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
        stmt_ = nullptr;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // bind returns.
    sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, qint64 number) {
    sqlite3_bind_int64(stmt_, index, number);
    return *this;
}

Statement& Statement::bindUtf8(int index, const QByteArray& text) {
    sqlite3_bind_text(stmt_, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindUtf16Blob(int index, const QString& text) {
    // The blob holds the string's UTF-16 units, two bytes each, in the machine's byte order;
    // utf16Blob reads them back the same way.
    sqlite3_bind_blob(stmt_, index, text.constData(), int(text.size() * 2), SQLITE_TRANSIENT);
    return *this;
}

bool Statement::next() {
    if (!stmt_)
        return false;
    lastCode_ = sqlite3_step(stmt_);
    return lastCode_ == SQLITE_ROW;
}

bool Statement::run() {
    if (!stmt_)
        return false;
    lastCode_ = sqlite3_step(stmt_);
    // Resetting right away lets the same statement be run again; its bindings stay until they are
    // bound anew or reset() clears them.
    sqlite3_reset(stmt_);
    return lastCode_ == SQLITE_DONE || lastCode_ == SQLITE_ROW;
}

void Statement::reset() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
}

qint64 Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

QString Statement::utf16Blob(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    // An odd trailing byte is dropped: 7 bytes give 3 units.
    const qsizetype units = sqlite3_column_bytes(stmt_, column) / 2;
    QString text(units, Qt::Uninitialized);
    if (units > 0)
        std::memcpy(text.data(), data, size_t(units) * 2); // the blob may be unaligned
    return text;
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace kivora::search
