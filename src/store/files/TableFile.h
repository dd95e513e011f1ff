#pragma once

#include "store/base/Result.h"
#include "store/files/Encoding.h"
#include "store/files/SourceLine.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace kivora {

// A table file as read: its lines without line ends, how it was encoded and whether
// the last line carried a line break.
struct TableText {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Cp932;
    bool exists = false;
    bool endsWithLineBreak = true;
    // The file exists but its text could not be read (ReadFailed, UnknownEncoding): the
    // lines are empty, and the file must not be written over as if it were.
    std::optional<Failure> failure;
    // The text was read, but bytes that fit no character were replaced (UndecodableText);
    // to be reported to the user once.
    std::optional<Failure> damage;
};

// Splits at CR LF, CR or LF; the end of the text ends the last line, and an empty
// last line is not a record.
QStringList splitLines(QStringView text, bool* endsWithLineBreak = nullptr);

// Hands each line of text, as splitLines cuts it, to take as a view into text; returns
// whether the text ends with a line break (an empty text counts as one). For readers that
// turn lines into records without a string per line.
template <typename Take> bool forEachLine(QStringView text, Take&& take) {
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype lf = -1; // the next LF at or after start, n when there is none
    bool lastEndedByBreak = true;
    while (start < n) {
        // The next LF, then a CR before it: both searches are vectorised, a loop over
        // every character is not. The LF found is kept while CRs end lines before it.
        if (lf < start) {
            lf = text.indexOf(u'\n', start);
            if (lf < 0)
                lf = n;
        }
        const qsizetype cr = text.sliced(start, lf - start).indexOf(u'\r');
        if (cr >= 0) {
            const qsizetype end = start + cr;
            take(text.sliced(start, cr));
            start = end + 1 < n && text[end + 1] == u'\n' ? end + 2 : end + 1;
            lastEndedByBreak = true;
        } else {
            take(text.sliced(start, lf - start));
            lastEndedByBreak = lf < n;
            start = lf + 1;
        }
    }
    return lastEndedByBreak;
}

// A whole file decoded; `exists` false when there is no file, `failure` and `damage` as in
// TableText.
struct DecodedFile {
    bool exists = false;
    std::optional<Failure> failure;
    std::optional<Failure> damage;
    DecodedText decoded;
};
DecodedFile readDecodedFile(const QString& path);
// The same, keeping the file's bytes in `bytes`.
DecodedFile readDecodedFile(const QString& path, QByteArray& bytes);

// What reading a table file line by line found, beside its lines.
struct TableReadInfo {
    bool exists = false;
    TextEncoding encoding = TextEncoding::Cp932;
    bool endsWithLineBreak = true;
    std::optional<Failure> failure; // as in TableText: nothing was read
    std::optional<Failure> damage;  // as in TableText: bytes were replaced on reading
};

namespace detail {
struct ByteLine {
    qsizetype offset = 0;
    qsizetype length = 0;
};
// The lines of bytes from start on, cut as forEachLine cuts text (a CR or LF byte is
// never part of a character in code page 932 or UTF-8).
QVector<ByteLine> byteLines(const QByteArray& bytes, qsizetype start);
// Where a file's first line starts in its bytes (after a mark); -1 when the lines cannot
// be cut out of the bytes (UTF-16).
qsizetype firstLineOffset(TextEncoding encoding);
} // namespace detail

// Reads a table file and hands each line, as forEachLine cuts it, to
// take(QStringView line, const SourceLine& source) with the bytes it was read from. The
// sources stay unknown (every line is then encoded afresh when written) for UTF-16 files
// and for any file whose lines of bytes do not match its lines of text one to one.
template <typename Take> TableReadInfo readTableLinesWithSources(const QString& path, Take&& take) {
    auto bytes = std::make_shared<QByteArray>();
    DecodedFile file = readDecodedFile(path, *bytes);
    TableReadInfo info;
    info.exists = file.exists;
    info.failure = std::move(file.failure);
    info.damage = std::move(file.damage);
    if (!info.exists || info.failure)
        return info;
    info.encoding = file.decoded.encoding;
    const QStringView text = file.decoded.text;
    const qsizetype start = detail::firstLineOffset(info.encoding);
    QVector<detail::ByteLine> spans;
    if (start >= 0)
        spans = detail::byteLines(*bytes, start);
    qsizetype count = 0;
    forEachLine(text, [&count](QStringView) { ++count; });
    std::shared_ptr<const QByteArray> shared;
    if (start >= 0 && spans.size() == count)
        shared = std::move(bytes);
    qsizetype i = 0;
    info.endsWithLineBreak = forEachLine(text, [&](QStringView line) {
        const detail::ByteLine span = shared ? spans[i] : detail::ByteLine{};
        ++i;
        take(line, shared ? SourceLine(shared, span.offset, span.length, info.encoding, line)
                          : SourceLine());
    });
    return info;
}

// The records of a table file as read: a missing file reads as no records (exists false).
template <typename Record> struct TableRead {
    QVector<Record> records; // in file order
    TextEncoding encoding = TextEncoding::Cp932;
    bool exists = false;
    // Set when some bytes of the file were not valid text and were replaced on reading.
    std::optional<Failure> damage;
};

// Bytes of a table line that is short for its table, to reserve room for the lines of a
// file from its size.
inline constexpr qsizetype kShortestUsualLine = 24;

// A table held as a line list, with the bytes each line was read from.
struct SourcedLines {
    QStringList lines;
    LineSources sources;
    TableReadInfo info;
};
SourcedLines readSourcedLines(const QString& path);

// What the system said about a read failure (the failure's detail), empty without one.
inline QString readFailureDetail(const std::optional<Failure>& failure) {
    return failure ? failure->detail : QString();
}

TableText readTableFile(const QString& path);
// The encoding a file's byte-order mark names, for writing the file back; a file without
// a mark goes back as code page 932 (encodeFileText).
TextEncoding peekFileEncoding(const QString& path);
// Lines of a table file, none when it is missing; a failure when it exists but cannot be
// read (ReadFailed, UnknownEncoding). Bytes that fit no character come back replaced, as
// readTableFile reads them: a caller that writes the file back reads it with readTableFile.
Result<QStringList> readTableLines(const QString& path);

struct SaveOptions {
    // When set, the current file is copied here before it is replaced; a failed copy
    // stops the save, so the previous content is never lost without a copy. Without it, a
    // file holding bytes that fit no character is not replaced (UnsafeOverwrite).
    QString bkupSystemFolder;
    TextEncoding encoding = TextEncoding::Cp932;
    // The file being replaced was read with bytes that fit no character. Before the first
    // save that replaces such a file, the file is also copied into bkupSystemFolder as
    // damagedOriginalName(): a name no later save writes over.
    bool originalDamaged = false;
};

// Name under which the first damaged original of a table file is kept in the system
// backup folder: "User.Tbl" gives "User.Tbl.damaged".
QString damagedOriginalName(const QString& fileName);

// The bytes of a table file of `count` lines, each followed by CR LF. lineAt(i) gives line
// i's text and the source it was read from; a line whose source still holds its text, read
// in the encoding the file is written in, goes out as its source bytes, and every other
// line is encoded once. Code page 932 is kept unless a line encoded afresh holds a
// character it cannot carry: then the whole text is written as UTF-8 with a byte-order
// mark (encodeFileText), so nothing is lost. `used` receives the encoding written.
struct LineToWrite {
    QString text;
    SourceLine source;
};
QByteArray encodeTableLines(qsizetype count, const std::function<LineToWrite(qsizetype)>& lineAt,
                            TextEncoding preferred, TextEncoding* used = nullptr);

// Replaces the file with bytes through the one save path: the safety copy (or, without a
// backup folder, the refusal to replace a file that cannot be read back), the first damaged
// original kept, then the atomic write.
Status replaceTableFile(const QString& path, const QByteArray& bytes, const SaveOptions& options);

// Writes a line list whose untouched lines keep the bytes they were read from.
Status saveTableLines(const QString& path, const QStringList& lines, const LineSources& sources,
                      const SaveOptions& options);

// Writes records (each with toLine() and the source it was read from); a record whose line
// the user did not change is written back byte for byte.
template <typename Record>
Status saveTableRecords(const QString& path, const QVector<Record>& records,
                        const SaveOptions& options) {
    const QByteArray bytes = encodeTableLines(
        records.size(),
        [&records](qsizetype i) {
            return LineToWrite{records[i].toLine(), records[i].source};
        },
        options.encoding);
    return replaceTableFile(path, bytes, options);
}

// Writes bytes atomically: a temporary file beside the target, then a rename over it. A
// folder that refuses the temporary file refuses the save (FolderRefusesNewFiles): the
// table is never truncated and rewritten in place, where a kill would cut it short.
Status saveBytes(const QString& path, const QByteArray& bytes);

// Writes the lines, each followed by CR LF.
Status saveTableLines(const QString& path, const QStringList& lines,
                      const SaveOptions& options = {});
// Writes a whole text exactly as it stands (line breaks made CR LF, no break added at
// the end).
Status saveTableText(const QString& path, const QString& text, const SaveOptions& options = {});

// The lines joined with CR LF after each one.
QString joinLinesCrLf(const QStringList& lines);
// Every line break of text made CR LF.
QString normalizeToCrLf(QStringView text);

} // namespace kivora
