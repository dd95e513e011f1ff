#pragma once

#include "store/base/Result.h"
#include "store/files/Encoding.h"
#include "store/records/Customers.h"
#include "store/records/Records.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>
#include <array>
#include <optional>

namespace kivora {

// ---- Customer files -------------------------------------------------------------------

// The files of one customer's history in the data folder. Every path is empty while the
// code (or, for the per-entry files, the key) is not a safe part of a file name.
class CustomerFiles {
public:
    CustomerFiles(QString dataFolder, QString userCd);

    bool isUsable() const { return usable_; }
    const QString& userCd() const { return userCd_; }
    QString historyPath() const;
    // which: 1 contents of the contact, 2 contents of the next visit.
    QString memoPath(const QString& logKey, int which) const;
    QString attachmentListPath(const QString& logKey) const;

private:
    QString dataFolder_;
    QString userCd_;
    bool usable_ = false;
};

// ---- History file ---------------------------------------------------------------------

// Reads User_<code>.Dat; a missing file is an empty history, short lines read with empty
// fields, blank lines carry no entry. A file that exists but cannot be read fails with
// Cause::ReadFailed.
Result<TableRead<UserLogRow>> readCustomerHistory(const QString& path);

// The lines of the history file: every entry's 19 fields in LogKey order (the grid
// comparison, equal keys keeping their order).
QStringList historyFileLines(const QVector<UserLogRow>& entries);

// Rewrites the history file in LogKey order after copying the old file into the system
// backup folder; with no entry left the file is removed (after the same copy). On
// failure the old file is left as it was. Entries nobody changed go back as the bytes they
// were read from; `originalDamaged` as in SaveOptions.
Status saveCustomerHistory(const QString& path, const QVector<UserLogRow>& entries,
                           const QString& bkupSystemFolder, bool originalDamaged = false);

// ---- Entry list order -----------------------------------------------------------------

// The entry list shows the newest entry (the last in the file) on top; entries added in
// the window go on top. These turn file order into list order and back; entries with
// equal keys keep their file order through the pair.
QVector<UserLogRow> newestFirst(QVector<UserLogRow> fileOrder);
QVector<UserLogRow> fileOrderOf(QVector<UserLogRow> newestFirst);

// ---- Keys -----------------------------------------------------------------------------

// "yyyymmdd_hhnnss" from the entry date and the time of the first save.
QString logKeyOf(const QDate& entryDate, const QTime& savedAt);

// A key not in `taken`: the entry date with the time of saving, moved on second by
// second while that key is already used by another entry of the customer (wrapping from
// 23:59:59 to 00:00:00 within the same date part). Empty only when all 86400 are taken.
QString uniqueLogKey(const QDate& entryDate, const QTime& savedAt, const QSet<QString>& taken);

// ---- Next visit -----------------------------------------------------------------------

// The cycle text of the work master as days; text that is not a whole number counts as 0.
int cycleDays(const QString& cycleText);
// The next visit proposed for a work: the entry date plus the cycle.
QDate nextVisitDate(const QDate& entryDate, const QString& cycleText);
// A cycle of 1 day or more asks for a next visit.
inline bool cycleAsksForNextVisit(const QString& cycleText) {
    return cycleDays(cycleText) >= 1;
}
// Title proposed when a work is applied: "<name> <cycle>日後予定", or "<name> 次回予定"
// when the cycle is empty or "0".
QString nextTitleForWork(const SekoRow& work);
// Title proposed when the next-visit box is ticked: "<name> <cycle>日後予定".
QString nextTitleOnTick(const SekoRow& work);
// "次回予定日 （yyyy/mm/dd）"
QString nextDateCaption(const QDate& nextDate);

// Schedule change made when an entry is saved: Add for a new entry with a next visit,
// Update / Delete for an existing entry with / without one, none for a new entry without one.
std::optional<ScheduleChange> scheduleOperationForSave(bool addingNewEntry, bool nextVisitTicked);

// ---- The entry being edited -----------------------------------------------------------

struct EntryInput {
    QDate logDate;
    QString syubetsu, sName, sNo;
    std::array<PartUse, 5> parts;
    bool nextTicked = false;
    QDate nextDate;
    QString nextTitle;
    QString man;
};

// The input with every text that goes into the history line cleaned (cleanFieldText).
EntryInput withoutCsvChars(EntryInput input);

// The texts of the input that go into the history file and the schedule.
QStringList tableTexts(const EntryInput& input);

// First check of a save: a ticked next visit must fall after the entry date.
std::optional<Refusal> nextDateProblem(const EntryInput& input);

struct MasterIndexes {
    QHash<QString, qsizetype> works; // the store's works() by number
    QHash<QString, qsizetype> parts; // the store's parts() by number
};

// The remaining checks of a save, on the cleaned input, in the order the user sees them;
// the first that fails, nothing when the entry can be saved.
std::optional<Refusal> entryProblem(const EntryInput& input, const MasterIndexes& masters,
                                    const QString& sekoWord, const QString& zairyoWord);

// The history line of an entry: NextFlag "1"/"0", the next date always, the title only
// while the next visit is ticked.
UserLogRow entryRow(const QString& logKey, const EntryInput& input);

// An entry as shown: the input fields plus the memo texts and the attachment list.
struct EntryScreen {
    EntryInput input;
    QString memo1, memo2;
    QStringList attachments;
};

// What the entry had when it was opened, for the cancel check.
struct OpenedEntry {
    UserLogRow row;
    QString savedMemo1, savedMemo2;
    QStringList loadedAttachments;
};

// Whether cancelling would drop input: for a new entry only kind, staff and work count;
// for an opened entry every field, both memos and the attachment list.
bool newEntryHasInput(const EntryInput& input);
bool differsFromOpenedEntry(const EntryScreen& screen, const OpenedEntry& opened);

// ---- Memo and attachment list files ---------------------------------------------------

// The memo text as typed (line breaks as "\n"); empty when there is no file. A file that
// exists but cannot be read (ReadFailed, UnknownEncoding such as UTF-16 without a mark)
// fails: it must be shown as unreadable, never as an empty memo a save would remove.
Result<QString> readMemo(const QString& path);
// Writes the memo exactly as typed, or removes the file when the text is empty. A file
// that exists but cannot be read is neither overwritten nor removed (UnsafeOverwrite).
Status writeOrRemoveMemo(const QString& path, const QString& text);

// The paths of an attachment list file; empty when there is no file, a failure as readMemo.
Result<QStringList> readAttachmentList(const QString& path);
// One path per line, or no file when the list is empty; an unreadable file is kept as
// writeOrRemoveMemo keeps it.
Status writeOrRemoveAttachmentList(const QString& path, const QStringList& paths);

// The folder that holds an attached document ("" when the path names no folder).
QString attachmentFolder(const QString& documentPath);

struct EntryFilesText {
    QString memo1, memo2;
    QStringList attachments;
};

// What an entry's two memo files and its attachment list file hold on disk: the texts of
// those that could be read (empty for a missing file), and why the others could not be.
struct StoredEntryFiles {
    EntryFilesText text;
    std::optional<Failure> memo1Unreadable, memo2Unreadable, attachmentsUnreadable;
    bool anyUnreadable() const {
        return memo1Unreadable || memo2Unreadable || attachmentsUnreadable;
    }
};
StoredEntryFiles readEntryFiles(const CustomerFiles& files, const QString& logKey);

// Writes or removes each of the entry's files whose text differs from `stored`; a file
// whose text is unchanged keeps its bytes, and one that could not be read is never
// touched. `stored` is brought up to what the files hold afterwards. Returns one failure
// per file that could not be written or removed.
QVector<Failure> saveEntryFiles(const CustomerFiles& files, const QString& logKey,
                                const EntryFilesText& text, StoredEntryFiles& stored);
// The same against files that hold nothing yet (a fresh key).
QVector<Failure> saveEntryFiles(const CustomerFiles& files, const QString& logKey,
                                const EntryFilesText& text);

// ---- Deleting an entry ----------------------------------------------------------------

struct EntryDeletion {
    QVector<Failure> memoFailures; // memo files that could not be backed up or removed
    bool keyStillUsed = false;     // another entry carries the same key (files and schedule kept)
};

// Removes the entry at `index` (file order) from `entries` and rewrites the history file;
// then backs up and removes the entry's memo files unless another entry still has its
// key. The attachment list file stays. Fails, with `entries` and every file unchanged,
// when the history file cannot be rewritten.
Result<EntryDeletion> deleteHistoryEntry(const CustomerFiles& files, QVector<UserLogRow>& entries,
                                         qsizetype index, const QString& bkupSystemFolder,
                                         bool originalDamaged = false);

} // namespace kivora
