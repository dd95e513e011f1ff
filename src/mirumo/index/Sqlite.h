#pragma once

#include <QString>
#include <sqlite3.h>

namespace kivora::search {

// A prepared statement; texts are always bound as parameters, never joined into the SQL.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int index, const QString& text);
    Statement& bind(int index, qint64 number);
    // ASCII or UTF-8 text that is already bytes.
    Statement& bindUtf8(int index, const QByteArray& text);
    // A text stored as its UTF-16 units in a blob.
    Statement& bindUtf16Blob(int index, const QString& text);
    // Steps once: true while a row is there.
    bool next();
    // Runs a statement that returns no rows; false on an error.
    bool run();
    void reset();
    QString text(int column) const;
    qint64 integer(int column) const;
    QString utf16Blob(int column) const;
    bool isNull(int column) const;
    int lastCode() const { return lastCode_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int lastCode_ = SQLITE_OK;
};

// Runs SQL without parameters; false on an error.
bool execute(sqlite3* db, const char* sql);

} // namespace kivora::search
