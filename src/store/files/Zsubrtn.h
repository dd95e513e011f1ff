#pragma once

#include "store/base/Result.h"
#include "store/files/FileCopy.h"

#include <QString>
#include <QStringView>

namespace kivora {

class Dialogs;
class Clock;

// Fields first..last (1-based) of text split at delimiter, with the delimiters between
// them; last below first is taken as first. A field that is never reached is empty.
QString GetField(QStringView text, QStringView delimiter, int first, int last);
inline QString GetField(QStringView text, QStringView delimiter, int field) {
    return GetField(text, delimiter, field, field);
}
// Field n of a comma-separated table line.
inline QString fieldOf(QStringView line, int n) {
    return GetField(line, u",", n, n);
}

// 1-based position of delimiter at or after start; 0 when there is none.
int FindFrom(int start, QStringView text, QStringView delimiter);

// Removes , ' " and \. Typed texts go through cleanFieldText (StorableText.h), which also
// removes line breaks and other control characters.
QString StripCsvChars(QStringView text);

// Not empty and only the ASCII digits 0-9.
bool IsAllDigits(QStringView text);

// Copies every plain file of source into destination (both ending in "/"), overwriting,
// each through copyFileReplacing (FileCopy.h); links and temporary files of copies are
// not plain files. Stops at the first failure (NotFound for a missing folder, CopyFailed
// naming the file); files copied before it stay copied.
Status copyAllFiles(const QString& sourceFolder, const QString& destinationFolder);
// copyAllFiles with the routine's codes: 0 success, -1 when a folder is missing, -2 when a
// copy failed.
int CopyAllFiles(const QString& sourceFolder, const QString& destinationFolder);

// Deletes every plain file of folder, stopping at the first that cannot be deleted
// (NotFound for a missing folder, RemoveFailed naming the file).
Status deleteAllFiles(const QString& folder);
// deleteAllFiles with the routine's codes: 0 success, -1 folder missing, -2 deletion failed.
int DeleteAllFiles(const QString& folder);

// copyToSystemBackup and joinPath are in FileCopy (included above): the table writer needs
// them without the common routines.

// Error line in the form written to Error.log: "yyyy/mm/dd hh:nn:ss message\r\n".
QString errorLogLine(const Clock& clock, const QString& message);

// Appends text to the error log at path, in the one encoding the log is in: code page 932
// for a new log or one without a byte-order mark, where a character the code page lacks is
// written as its code point ("[U+20BB7]"); the marked encoding for a marked log. A log
// that cannot be read, or holds UTF-16 without a mark, is not touched.
Status appendToErrorLog(const QString& path, const QString& text);

// Shows the message in an error box and appends its log line to errorLogText.
void ReportError(Dialogs& dialogs, const Clock& clock, QString& errorLogText,
                 const QString& message);

// Waits the given time while the user interface keeps processing events.
void WaitWithMessages(Clock& clock, int milliseconds);

// Whole text of a table-style file with every line break made CR LF; empty for a missing
// file, a failure (ReadFailed, UnknownEncoding) for one that cannot be read.
Result<QString> LoadWholeText(const QString& filePath);

// Path of the file in folder whose name equals name without regard to letter case (the
// program has always spelt some names in several ways); empty when there is none.
QString findFileIgnoringCase(const QString& folder, const QString& name);

// The folder with exactly one trailing "/".
QString withTrailingSlash(const QString& folder);

} // namespace kivora
