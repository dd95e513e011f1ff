/*
 * Provides text helpers that use one-based positions and delimited fields, together with file
 * helpers for copying or deleting all plain files of a folder, for copying a table into the system
 * backup folder and for finding a file name without regard to case. Errors are shown in a dialog
 * and appended as timestamped lines to the run's error log text. LoadWholeText rebuilds a file's
 * text from readTableFile, so its line breaks come out as CRLF.
 */
#include "Zsubrtn.h"

#include "Clock.h"
#include "Dialogs.h"
#include "TableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kivora {

// Positions count from 1 and 0 means not found, so FindFrom(1, "a,b", ",") is 2; a start outside
// 1..size or an empty delimiter also gives 0.
int FindFrom(int start, QStringView text, QStringView delimiter) {
    if (start < 1 || start > text.size() || delimiter.isEmpty())
        return 0;
    const qsizetype index = text.indexOf(delimiter, start - 1);
    return index < 0 ? 0 : int(index) + 1;
}

// Returns fields first..last, counted from 1, with the delimiters between them. For "a,b,c", ","
// and fields 2..3, start becomes 3, no comma follows position 5, end becomes 5, and the result is
// "b,c". A last below first is raised to first.
QString GetField(QStringView text, QStringView delimiter, int first, int last) {
    if (last < first)
        last = first;
    const int n = int(text.size());
    const int d = int(delimiter.size());
    // A first of 0 or less starts at the text's beginning; otherwise start is past the end, so if
    // the text has fewer fields than first, end < start and the result is empty.
    int start = first <= 0 ? 1 : n + 1;
    int end = 0;
    int pos = 1;
    for (int k = 1; k <= last;) {
        if (k == first)
            start = pos;
        const int p = FindFrom(pos, text, delimiter);
        if (p > 0) {
            if (k == last)
                end = p - 1;
            pos = p + d;
            ++k;
        } else {
            // With no further delimiter the current field runs to the end of the text, which also
            // covers a last beyond the field count.
            end = n;
            break;
        }
    }
    if (end < start)
        return {};
    return text.mid(start - 1, end - start + 1).toString();
}

// Drops every comma, single or double quote and backslash and keeps all other characters.
QString StripCsvChars(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c != u',' && c != u'\'' && c != u'"' && c != u'\\')
            out.append(c);
    }
    return out;
}

// Empty text is not all digits; only ASCII 0-9 count.
bool IsAllDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

namespace {
QStringList plainFilesOf(const QDir& dir) {
    return dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

// Returns -1 when either folder is missing and -2 at the first file that fails, with earlier files
// already copied. An existing target is removed first because QFile::copy does not overwrite.
int CopyAllFiles(const QString& sourceFolder, const QString& destinationFolder) {
    QDir source(sourceFolder);
    QDir destination(destinationFolder);
    if (!source.exists() || !destination.exists())
        return -1;
    for (const QString& name : plainFilesOf(source)) {
        const QString target = destination.filePath(name);
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return -2;
        if (!QFile::copy(source.filePath(name), target))
            return -2;
    }
    return 0;
}

// Returns -1 when the folder is missing and -2 at the first file that cannot be removed;
// subfolders are untouched.
int DeleteAllFiles(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists())
        return -1;
    for (const QString& name : plainFilesOf(dir))
        if (!QFile::remove(dir.filePath(name)))
            return -2;
    return 0;
}

// A missing source counts as success. The copy goes to a ".copying" name and is renamed
// afterwards, so a copy that stops midway never carries the backup's name; the old backup is
// removed first because rename does not overwrite.
bool CopyToSystemBackup(const QString& filePath, const QString& bkupSystemFolder) {
    if (!QFileInfo::exists(filePath))
        return true;
    const QString target = joinPath(bkupSystemFolder, QFileInfo(filePath).fileName());
    const QString temporary = target + QStringLiteral(".copying");
    QFile::remove(temporary);
    if (!QFile::copy(filePath, temporary))
        return false;
    QFile::remove(target);
    return QFile::rename(temporary, target);
}

QString errorLogLine(const Clock& clock, const QString& message) {
    const QDateTime now = clock.now();
    // The line reads as date, time and message separated by spaces, ended by CRLF.
    return now.toString(QStringLiteral("yyyy/MM/dd")) + u' ' +
           now.toString(QStringLiteral("HH:mm:ss")) + u' ' + message + QStringLiteral("\r\n");
}

void ReportError(Dialogs& dialogs, const Clock& clock, QString& errorLogText,
                 const QString& message) {
    dialogs.error(message);
    errorLogText += errorLogLine(clock, message);
}

void WaitWithMessages(Clock& clock, int milliseconds) {
    clock.pause(milliseconds);
}

// The final CRLF is added back only when the file ended with a break; a missing or unreadable file
// gives empty text.
QString LoadWholeText(const QString& filePath) {
    const TableText table = readTableFile(filePath);
    QString text = table.lines.join(QStringLiteral("\r\n"));
    if (table.endsWithLineBreak && !table.lines.isEmpty())
        text += QStringLiteral("\r\n");
    return text;
}

// The exact name is tried first; otherwise the folder, hidden files included, is scanned for a
// case-insensitive match. Returns an empty string when nothing matches.
QString findFileIgnoringCase(const QString& folder, const QString& name) {
    const QString exact = joinPath(folder, name);
    if (QFileInfo(exact).isFile())
        return exact;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

QString withTrailingSlash(const QString& folder) {
    // An empty folder stays empty, so joinPath gives the bare name.
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString joinPath(const QString& folder, const QString& name) {
    return withTrailingSlash(folder) + name;
}

} // namespace kivora
