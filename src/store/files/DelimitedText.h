#pragma once

#include "store/base/Result.h"
#include "store/files/Encoding.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace kivora {

// Comma- or tab-separated files as spreadsheets and address books export them (RFC 4180):
// a field may be quoted, a quoted field may hold the separator, doubled quotes and line
// breaks; records end at CR LF, LF or CR. This is the reader for files that come from
// outside; the program's own tables have no quoting and are read by TableFile.

struct DelimitedTable {
    // The records in file order, fields as written: the quotes around a field removed,
    // "" made ", a line break inside quotes kept as "\n". Blank lines are no record.
    QVector<QStringList> rows;
    // The line of the file each record starts on, from 1 (a record can span lines).
    QVector<int> lineNumbers;
    QChar separator = u',';
    TextEncoding encoding = TextEncoding::Cp932;
    // The most fields of any record; shorter records read as empty in the rest.
    int columnCount = 0;

    // Field column (from 0) of row, empty when the row is shorter.
    QString field(qsizetype row, int column) const {
        const QStringList& fields = rows[row];
        return column >= 0 && column < fields.size() ? fields[column] : QString();
    }
};

// Told how far the reading has come, in percent; answering false stops it (Cancelled).
using ReadProgress = std::function<bool(int percent)>;

// Files above this size are refused before reading: a customer list that large is no
// spreadsheet export, and reading it would keep the user waiting for minutes.
inline constexpr qint64 kLargestDelimitedFile = 50LL * 1024 * 1024;

// Tab when the first records hold at least as many tabs as commas outside quotes, else
// comma.
QChar detectSeparator(QStringView text);

// Why bytes are no text file (a workbook or a zip archive saved under a .csv name, a
// program, a picture: bytes of nothing that a text holds); nothing when they can be text.
std::optional<QString> nonTextReason(const QByteArray& bytes);

// The records of text. Fails with MalformedText (naming the line) when a quoted field is
// never closed: everything after it would be read as one field.
Result<DelimitedTable> parseDelimitedText(QStringView text, QChar separator,
                                          const ReadProgress& progress = {});

// Refuses what is not text (NotText) or fits neither code page 932 nor UTF-8
// (UnknownEncoding, naming the first line with such bytes), then detects the encoding (a
// byte-order mark, else code page 932 unless UTF-8 is the sound reading) and the separator.
Result<DelimitedTable> parseDelimitedBytes(const QByteArray& bytes, const QString& path,
                                           const ReadProgress& progress = {});

// Reads and parses the file in chunks, telling progress; a file above
// kLargestDelimitedFile is refused (TooLarge) without being read.
Result<DelimitedTable> readDelimitedFile(const QString& path, const ReadProgress& progress = {});

} // namespace kivora
