#pragma once

#include "store/base/Result.h"
#include "store/files/Encoding.h"

#include <QString>
#include <QStringList>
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

// What the system said about a read failure (the failure's detail), empty without one.
inline QString readFailureDetail(const std::optional<Failure>& failure) {
    return failure ? failure->detail : QString();
}

TableText readTableFile(const QString& path);
// The encoding a file's byte-order mark names, for writing the file back; a file without
// a mark goes back as code page 932 (encodeFileText).
TextEncoding peekFileEncoding(const QString& path);
// Lines of a table file, empty when it is missing.
QStringList readTableLines(const QString& path);

struct SaveOptions {
    // When set, the current file is copied here before it is replaced; a failed copy
    // stops the save, so the previous content is never lost without a copy. Without it, a
    // file holding bytes that fit no character is not replaced (UnsafeOverwrite).
    QString bkupSystemFolder;
    TextEncoding encoding = TextEncoding::Cp932;
};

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
