/*
 * Builds the paths of one customer's history file and of each entry's memo and attachment list
 * files, reads and rewrites those files, and holds the rules for editing an entry: keys,
 * next-visit proposals, save checks and change detection. The history file is written in LogKey
 * order through gridSortOrder, while the list shows it reversed through newestFirst and
 * fileOrderOf. readEntryFiles fills a StoredEntryFiles that saveEntryFiles later compares against,
 * so only changed files are written and a file that exists but could not be decoded is left alone.
 * deleteHistoryEntry rewrites the history first and touches memo files only after that succeeds,
 * each one copied to the system backup before removal.
 */
#include "store/records/History.h"

#include "store/files/StorableText.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/GridSort.h"
#include "store/rules/Schedule.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kivora {

// ---- Customer files -------------------------------------------------------------------

CustomerFiles::CustomerFiles(QString dataFolder, QString userCd)
    : dataFolder_(withTrailingSlash(dataFolder)), userCd_(std::move(userCd)),
      usable_(!customerCodeProblem(userCd_)) {}

// An unusable customer code gives an empty path; readCustomerHistory then returns an empty history
// and saveCustomerHistory fails with InvalidName.
QString CustomerFiles::historyPath() const {
    return usable_ ? dataFolder_ + userLogFileName(userCd_) : QString();
}

// An empty key, or one that cannot be part of a file name, gives an empty path: the readers then
// return empty text and the writers fail with InvalidName.
QString CustomerFiles::memoPath(const QString& logKey, int which) const {
    if (!usable_ || logKey.isEmpty() || !isFileNamePart(logKey))
        return {};
    return dataFolder_ + memoFileName(userCd_, logKey, which);
}

QString CustomerFiles::attachmentListPath(const QString& logKey) const {
    if (!usable_ || logKey.isEmpty() || !isFileNamePart(logKey))
        return {};
    return dataFolder_ + attachmentListFileName(userCd_, logKey);
}

// ---- History file ---------------------------------------------------------------------

namespace {

// A file that is already gone counts as removed. Only a remove that fails on an existing file is
// reported, with the Qt error text.
Status removeFile(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.remove())
        return {};
    return fail(Cause::RemoveFailed, path, file.errorString());
}

} // namespace

Result<TableRead<UserLogRow>> readCustomerHistory(const QString& path) {
    TableRead<UserLogRow> history;
    // An empty path, from an unusable customer code, is an empty history with `exists` left at its
    // default.
    if (path.isEmpty())
        return history;
    // The entries are taken from views of the decoded text: the lines themselves are
    // never needed.
    TableReadInfo info =
        readTableLinesWithSources(path, [&history](QStringView line, const SourceLine& source) {
            // Blank or whitespace-only lines produce no entry.
            if (line.trimmed().isEmpty())
                return;
            history.records.append(UserLogRow::fromLine(line));
            // The line's source stays with its entry, which lets a later save give back unchanged
            // entries as the bytes they were read from.
            history.records.last().source = source;
        });
    history.exists = info.exists;
    // On a read failure, the records gathered so far are dropped and only the failure is returned.
    if (info.failure)
        return *std::move(info.failure);
    history.damage = std::move(info.damage);
    history.encoding = info.encoding;
    return history;
}

namespace {

// gridSortOrder returns positions into `keys` and keeps equal keys in their previous order. For
// example, keys ["b","A","a"] give [1,2,0]: "A" and "a" compare equal under the case-insensitive
// collation and stay in file order.
QVector<UserLogRow> inKeyOrder(const QVector<UserLogRow>& entries) {
    QStringList keys;
    keys.reserve(entries.size());
    for (const UserLogRow& entry : entries)
        keys.append(entry.LogKey);
    QVector<UserLogRow> ordered;
    ordered.reserve(entries.size());
    for (int i : gridSortOrder(keys))
        ordered.append(entries[i]);
    return ordered;
}

} // namespace

// Only builds the sorted lines; nothing is written here.
QStringList historyFileLines(const QVector<UserLogRow>& entries) {
    QStringList lines;
    lines.reserve(entries.size());
    for (const UserLogRow& entry : inKeyOrder(entries))
        lines.append(entry.toLine());
    return lines;
}

Status saveCustomerHistory(const QString& path, const QVector<UserLogRow>& entries,
                           const QString& bkupSystemFolder, bool originalDamaged) {
    if (path.isEmpty())
        return fail(Cause::InvalidName, path);
    if (!entries.isEmpty()) {
        SaveOptions options;
        options.bkupSystemFolder = bkupSystemFolder;
        // The rewritten file keeps the encoding the existing file already has.
        options.encoding = peekFileEncoding(path);
        options.originalDamaged = originalDamaged;
        return saveTableRecords(path, inKeyOrder(entries), options);
    }
    // With no entries and no file there is nothing to remove, which counts as success.
    if (!QFileInfo::exists(path))
        return {};
    // The file is never removed unless its backup copy succeeded first.
    if (!CopyToSystemBackup(path, bkupSystemFolder))
        return fail(Cause::NotRemovedWithoutSafetyCopy, path, bkupSystemFolder);
    return removeFile(path);
}

// ---- Entry list order -----------------------------------------------------------------

QVector<UserLogRow> newestFirst(QVector<UserLogRow> fileOrder) {
    // Reversing twice restores the original sequence, so the pair turns file order into list order
    // and back with equal keys kept in file order.
    std::reverse(fileOrder.begin(), fileOrder.end());
    return fileOrder;
}

QVector<UserLogRow> fileOrderOf(QVector<UserLogRow> newestFirst) {
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

// ---- Keys -----------------------------------------------------------------------------

QString logKeyOf(const QDate& entryDate, const QTime& savedAt) {
    // Eight date digits, an underscore and six time digits; for example, a save at 09:07:02 gives
    // the suffix "_090702".
    return entryDate.toString(QStringLiteral("yyyyMMdd")) + u'_' +
           savedAt.toString(QStringLiteral("HHmmss"));
}

QString uniqueLogKey(const QDate& entryDate, const QTime& savedAt, const QSet<QString>& taken) {
    // Milliseconds are dropped so keys compare at whole seconds. addSecs wraps past midnight while
    // entryDate stays the same, so a taken 23:59:59 moves on to 00:00:00 of the same date part.
    QTime time = QTime(savedAt.hour(), savedAt.minute(), savedAt.second());
    // 86400 attempts visit each second of the day once before giving up.
    for (int attempt = 0; attempt < 24 * 60 * 60; ++attempt) {
        const QString key = logKeyOf(entryDate, time);
        if (!taken.contains(key))
            return key;
        time = time.addSecs(1);
    }
    return {};
}

// ---- Next visit -----------------------------------------------------------------------

int cycleDays(const QString& cycleText) {
    bool ok = false;
    // The text is trimmed first, so " 180 " gives 180, while "" or "abc" gives 0. A negative
    // number such as "-5" stays negative.
    const int days = cycleText.trimmed().toInt(&ok);
    return ok ? days : 0;
}

QDate nextVisitDate(const QDate& entryDate, const QString& cycleText) {
    return entryDate.addDays(cycleDays(cycleText));
}

QString nextTitleForWork(const SekoRow& work) {
    // Only an empty cycle or exactly "0" gets the plain "次回予定" title. Text such as "00" takes the
    // tick form.
    if (!work.Cycle.isEmpty() && work.Cycle != u"0")
        return nextTitleOnTick(work);
    return work.SName + QStringLiteral(" 次回予定");
}

QString nextTitleOnTick(const SekoRow& work) {
    // For example, name "A" with cycle "180" gives "A 180日後予定".
    return work.SName + u' ' + work.Cycle + QStringLiteral("日後予定");
}

QString nextDateCaption(const QDate& nextDate) {
    return QStringLiteral("次回予定日 （") + formatTableDate(nextDate) + QStringLiteral("）");
}

std::optional<ScheduleChange> scheduleOperationForSave(bool addingNewEntry, bool nextVisitTicked) {
    // A new entry without a tick changes nothing. An existing entry always gets Update or Delete,
    // so unticking removes its schedule item.
    if (addingNewEntry)
        return nextVisitTicked ? std::optional(ScheduleChange::Add) : std::nullopt;
    return nextVisitTicked ? ScheduleChange::Update : ScheduleChange::Delete;
}

// ---- The entry being edited -----------------------------------------------------------

EntryInput withoutCsvChars(EntryInput input) {
    // Cleans the five texts and both fields of every part; the dates and the tick are left as they
    // are.
    for (QString* text : {&input.syubetsu, &input.sName, &input.sNo, &input.nextTitle, &input.man})
        *text = cleanFieldText(*text);
    for (PartUse& part : input.parts) {
        part.ZNo = cleanFieldText(part.ZNo);
        part.Kataban = cleanFieldText(part.Kataban);
    }
    return input;
}

QStringList tableTexts(const EntryInput& input) {
    // Five texts first, then a ZNo, Kataban pair for each part: fifteen texts for five parts.
    QStringList texts{input.syubetsu, input.sName, input.sNo, input.nextTitle, input.man};
    for (const PartUse& part : input.parts)
        texts << part.ZNo << part.Kataban;
    return texts;
}

std::optional<Refusal> nextDateProblem(const EntryInput& input) {
    // Only a ticked next visit is checked. A next date equal to the entry date is refused as well.
    if (input.nextTicked && !(input.nextDate > input.logDate))
        return Refusal{RefusalReason::NextDateNotAfterEntry};
    return std::nullopt;
}

std::optional<Refusal> entryProblem(const EntryInput& input, const MasterIndexes& masters,
                                    const QString& sekoWord, const QString& zairyoWord) {
    // Required fields are checked before the master lookups, so an empty work number reports
    // NoWorkNumber, not UnknownWorkNumber.
    if (input.sNo.isEmpty())
        return Refusal{RefusalReason::NoWorkNumber, sekoWord};
    if (input.man.isEmpty())
        return Refusal{RefusalReason::NoStaffName};
    if (input.syubetsu.isEmpty())
        return Refusal{RefusalReason::NoKind};
    if (!masters.works.contains(input.sNo))
        return Refusal{RefusalReason::UnknownWorkNumber, sekoWord};
    // A part slot with an empty number is skipped, so unused slots pass; Kataban is not checked
    // against the master.
    for (const PartUse& part : input.parts)
        if (!part.ZNo.isEmpty() && !masters.parts.contains(part.ZNo))
            return Refusal{RefusalReason::UnknownPartNumber, zairyoWord};
    return std::nullopt;
}

UserLogRow entryRow(const QString& logKey, const EntryInput& input) {
    UserLogRow row;
    row.LogKey = logKey;
    row.LogDate = formatTableDate(input.logDate);
    row.Syubetsu = input.syubetsu;
    row.SName = input.sName;
    row.SNo = input.sNo;
    row.parts = input.parts;
    row.NextFlag = input.nextTicked ? QStringLiteral("1") : QStringLiteral("0");
    // The next date is written even when unticked; only the title is cleared.
    row.NextDate = formatTableDate(input.nextDate);
    row.NextTitle = input.nextTicked ? input.nextTitle : QString();
    row.Man = input.man;
    return row;
}

bool newEntryHasInput(const EntryInput& input) {
    // Parts, dates and the next visit do not count as input for a new entry.
    return !input.syubetsu.isEmpty() || !input.man.isEmpty() || !input.sNo.isEmpty() ||
           !input.sName.isEmpty();
}

bool differsFromOpenedEntry(const EntryScreen& screen, const OpenedEntry& opened) {
    const EntryInput& in = screen.input;
    const UserLogRow& row = opened.row;
    if (in.syubetsu != row.Syubetsu || in.man != row.Man || in.sNo != row.SNo ||
        in.sName != row.SName)
        return true;
    // Compares the parts slot by slot, both the number and the model text.
    for (size_t i = 0; i < in.parts.size(); ++i)
        if (in.parts[i].ZNo != row.parts[i].ZNo || in.parts[i].Kataban != row.parts[i].Kataban)
            return true;
    if (screen.memo1 != opened.savedMemo1 || screen.memo2 != opened.savedMemo2)
        return true;
    // Dates are compared as table text, the form entryRow writes.
    if (formatTableDate(in.logDate) != row.LogDate)
        return true;
    if (in.nextTicked != row.hasNext())
        return true;
    // The next date and title matter only while ticked, matching entryRow, which clears the title
    // otherwise.
    if (in.nextTicked &&
        (formatTableDate(in.nextDate) != row.NextDate || in.nextTitle != row.NextTitle))
        return true;
    // QStringList compares element by element, so reordering the attachments counts as a change.
    return screen.attachments != opened.loadedAttachments;
}

// ---- Memo and attachment list files ---------------------------------------------------

namespace {

// The refusal to replace or remove a file that could not be read.
Failure keptUnread(Failure unreadable) {
    // The path and message of the read failure are kept; only the cause changes, and the original
    // is marked as kept.
    unreadable.cause = Cause::UnsafeOverwrite;
    unreadable.originalKept = true;
    return unreadable;
}

// Why the file at path, which exists, may not be replaced or removed: it cannot be read,
// so what it holds would be lost without the user ever having seen it.
std::optional<Failure> unreadableToKeep(const QString& path) {
    // A missing path, or one that names a folder, holds nothing to protect.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const DecodedFile current = readDecodedFile(path);
    if (!current.failure)
        return std::nullopt;
    return keptUnread(*current.failure);
}

} // namespace

Result<QString> readMemo(const QString& path) {
    // Something other than a file where the memo belongs holds no memo; writing there
    // fails and says so.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    const DecodedFile file = readDecodedFile(path);
    if (file.failure)
        return *file.failure;
    // Line ends are first brought to CRLF by normalizeToCrLf, then each CRLF becomes "\n".
    QString text = normalizeToCrLf(file.decoded.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

Status writeOrRemoveMemo(const QString& path, const QString& text) {
    if (path.isEmpty())
        return fail(Cause::InvalidName, path);
    // The unreadable check comes before the empty-text check, so clearing a memo never removes a
    // file that could not be read.
    if (std::optional<Failure> unreadable = unreadableToKeep(path))
        return *std::move(unreadable);
    if (text.isEmpty())
        return removeFile(path);
    SaveOptions options;
    // A rewrite keeps the encoding of the file being replaced.
    options.encoding = peekFileEncoding(path);
    return saveTableText(path, text, options);
}

Result<QStringList> readAttachmentList(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QStringList();
    TableText table = readTableFile(path);
    if (table.failure)
        return *std::move(table.failure);
    return std::move(table.lines);
}

Status writeOrRemoveAttachmentList(const QString& path, const QStringList& paths) {
    if (path.isEmpty())
        return fail(Cause::InvalidName, path);
    if (std::optional<Failure> unreadable = unreadableToKeep(path))
        return *std::move(unreadable);
    // An empty list removes the file; a missing file counts as removed.
    if (paths.isEmpty())
        return removeFile(path);
    SaveOptions options;
    options.encoding = peekFileEncoding(path);
    return saveTableLines(path, paths, options);
}

QString attachmentFolder(const QString& documentPath) {
    // Both separators count, whichever comes last. For example, "C:\docs\a.pdf" gives "C:\docs",
    // "/a.pdf" gives "/", and "a.pdf" gives "".
    const qsizetype slash =
        std::max(documentPath.lastIndexOf(u'/'), documentPath.lastIndexOf(u'\\'));
    if (slash < 0)
        return {};
    if (slash == 0)
        return documentPath.left(1);
    return documentPath.left(slash);
}

namespace {

// The text read into `text`, or the failure into `unreadable`.
template <typename T> void take(Result<T> read, T& text, std::optional<Failure>& unreadable) {
    // On failure `text` is left as it was (empty in a fresh StoredEntryFiles).
    if (read.ok())
        text = std::move(read).value();
    else
        unreadable = read.failure();
}

// Writes one of the entry's files when its text changed and it could be read.
template <typename T, typename Write>
void saveChanged(const T& text, T& stored, const std::optional<Failure>& unreadable, Write&& write,
                 QVector<Failure>& failures) {
    // Unchanged text writes nothing, so a file whose text is unchanged keeps its bytes, including
    // an unreadable one.
    if (text == stored)
        return;
    // Only a file left over under a fresh key can be unreadable here: an opened entry
    // shows such a file read-only, so its text cannot change.
    const Status written = unreadable ? Status(keptUnread(*unreadable)) : write(text);
    if (!written.ok()) {
        // An unusable key fails all three files alike: the user hears of it once.
        const Failure& failure = written.failure();
        // Duplicates are matched on cause and path only.
        const bool known = std::any_of(failures.cbegin(), failures.cend(), [&](const Failure& f) {
            return f.cause == failure.cause && f.path == failure.path;
        });
        if (!known)
            failures.append(failure);
        return;
    }
    // `stored` moves forward only after a successful write, so a failed file is tried again on the
    // next save.
    stored = text;
}

} // namespace

StoredEntryFiles readEntryFiles(const CustomerFiles& files, const QString& logKey) {
    StoredEntryFiles stored;
    // The three files are read independently; a failure in one does not stop the others.
    take(readMemo(files.memoPath(logKey, 1)), stored.text.memo1, stored.memo1Unreadable);
    take(readMemo(files.memoPath(logKey, 2)), stored.text.memo2, stored.memo2Unreadable);
    take(readAttachmentList(files.attachmentListPath(logKey)), stored.text.attachments,
         stored.attachmentsUnreadable);
    return stored;
}

QVector<Failure> saveEntryFiles(const CustomerFiles& files, const QString& logKey,
                                const EntryFilesText& text, StoredEntryFiles& stored) {
    QVector<Failure> failures;
    // All three files are attempted even when an earlier one failed.
    saveChanged(
        text.memo1, stored.text.memo1, stored.memo1Unreadable,
        [&](const QString& memo) { return writeOrRemoveMemo(files.memoPath(logKey, 1), memo); },
        failures);
    saveChanged(
        text.memo2, stored.text.memo2, stored.memo2Unreadable,
        [&](const QString& memo) { return writeOrRemoveMemo(files.memoPath(logKey, 2), memo); },
        failures);
    saveChanged(
        text.attachments, stored.text.attachments, stored.attachmentsUnreadable,
        [&](const QStringList& paths) {
            return writeOrRemoveAttachmentList(files.attachmentListPath(logKey), paths);
        },
        failures);
    return failures;
}

QVector<Failure> saveEntryFiles(const CustomerFiles& files, const QString& logKey,
                                const EntryFilesText& text) {
    // Nothing is recorded as unreadable here, but writeOrRemoveMemo and
    // writeOrRemoveAttachmentList still refuse a left-over unreadable file themselves.
    StoredEntryFiles nothing;
    return saveEntryFiles(files, logKey, text, nothing);
}

// ---- Deleting an entry ----------------------------------------------------------------

Result<EntryDeletion> deleteHistoryEntry(const CustomerFiles& files, QVector<UserLogRow>& entries,
                                         qsizetype index, const QString& bkupSystemFolder,
                                         bool originalDamaged) {
    EntryDeletion result;
    // An index out of range changes nothing and returns an empty result, not a failure.
    if (index < 0 || index >= entries.size())
        return result;
    // Works on a copy so that `entries` stays untouched when the rewrite fails.
    QVector<UserLogRow> remaining = entries;
    const QString key = remaining.takeAt(index).LogKey;
    if (Status saved =
            saveCustomerHistory(files.historyPath(), remaining, bkupSystemFolder, originalDamaged);
        !saved.ok())
        return saved.failure();
    entries = std::move(remaining);
    // The key is searched only among the remaining entries; a duplicate key keeps the files.
    for (const UserLogRow& entry : entries)
        if (entry.LogKey == key)
            result.keyStillUsed = true;
    if (result.keyStillUsed)
        return result;
    // Only memo files 1 and 2 are removed; the attachment list file stays.
    for (int which : {1, 2}) {
        const QString path = files.memoPath(key, which);
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        // A memo that could not be backed up is left in place and reported; the other memo is
        // still tried.
        if (!CopyToSystemBackup(path, bkupSystemFolder)) {
            result.memoFailures.append(fail(Cause::NotRemovedWithoutSafetyCopy, path));
            continue;
        }
        if (Status removed = removeFile(path); !removed.ok())
            result.memoFailures.append(removed.failure());
    }
    return result;
}

} // namespace kivora
