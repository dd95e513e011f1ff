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

namespace {

bool isSafeFileNamePart(const QString& part) {
    return !part.contains(u'/') && !part.contains(u'\\') && !part.contains(QStringLiteral("..")) &&
           !part.contains(QChar(0));
}

} // namespace

QString customerCodeProblem(const QString& userCd) {
    if (userCd.isEmpty())
        return QStringLiteral("顧客コードが空のため、対応記録を開けません。");
    if (!isSafeFileNamePart(userCd))
        return QStringLiteral("顧客コード「") + userCd +
               QStringLiteral("」には、ファイル名に使えない文字（/ \\ ..）が含まれているため、"
                              "対応記録を開けません。\r\n顧客コードを確認して下さい。");
    return {};
}

CustomerFiles::CustomerFiles(QString dataFolder, QString userCd)
    : dataFolder_(withTrailingSlash(dataFolder)), userCd_(std::move(userCd)),
      usable_(customerCodeProblem(userCd_).isEmpty()) {}

QString CustomerFiles::historyPath() const {
    return usable_ ? dataFolder_ + userLogFileName(userCd_) : QString();
}

QString CustomerFiles::memoPath(const QString& logKey, int which) const {
    if (!usable_ || logKey.isEmpty() || !isSafeFileNamePart(logKey))
        return {};
    return dataFolder_ + memoFileName(userCd_, logKey, which);
}

QString CustomerFiles::attachmentListPath(const QString& logKey) const {
    if (!usable_ || logKey.isEmpty() || !isSafeFileNamePart(logKey))
        return {};
    return dataFolder_ + attachmentListFileName(userCd_, logKey);
}

// ---- History file ---------------------------------------------------------------------

namespace {

Status removeFile(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.remove())
        return {};
    return fail(Cause::RemoveFailed, path, file.errorString());
}

} // namespace

Result<CustomerHistory> readCustomerHistory(const QString& path) {
    CustomerHistory history;
    if (path.isEmpty())
        return history;
    // The entries are taken from views of the decoded text: the lines themselves are
    // never needed.
    const DecodedFile file = readDecodedFile(path);
    history.exists = file.exists;
    if (!file.exists)
        return history;
    if (file.failure)
        return *file.failure;
    history.damage = file.damage;
    forEachLine(file.decoded.text, [&history](QStringView line) {
        if (!line.trimmed().isEmpty())
            history.entries.append(UserLogRow::fromLine(line));
    });
    return history;
}

QStringList historyFileLines(const QVector<UserLogRow>& entries) {
    QStringList keys;
    keys.reserve(entries.size());
    for (const UserLogRow& entry : entries)
        keys.append(entry.LogKey);
    QStringList lines;
    lines.reserve(entries.size());
    for (int i : gridSortOrder(keys))
        lines.append(entries[i].toLine());
    return lines;
}

Status saveCustomerHistory(const QString& path, const QVector<UserLogRow>& entries,
                           const QString& bkupSystemFolder) {
    if (path.isEmpty())
        return fail(Cause::InvalidName, path);
    if (!entries.isEmpty()) {
        SaveOptions options;
        options.bkupSystemFolder = bkupSystemFolder;
        options.encoding = peekFileEncoding(path);
        return saveTableLines(path, historyFileLines(entries), options);
    }
    if (!QFileInfo::exists(path))
        return {};
    if (!CopyToSystemBackup(path, bkupSystemFolder))
        return fail(Cause::NotRemovedWithoutSafetyCopy, path, bkupSystemFolder);
    return removeFile(path);
}

// ---- Entry list order -----------------------------------------------------------------

QVector<UserLogRow> newestFirst(QVector<UserLogRow> fileOrder) {
    std::reverse(fileOrder.begin(), fileOrder.end());
    return fileOrder;
}

QVector<UserLogRow> fileOrderOf(QVector<UserLogRow> newestFirst) {
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

// ---- Keys -----------------------------------------------------------------------------

QString logKeyOf(const QDate& entryDate, const QTime& savedAt) {
    return entryDate.toString(QStringLiteral("yyyyMMdd")) + u'_' +
           savedAt.toString(QStringLiteral("HHmmss"));
}

QString uniqueLogKey(const QDate& entryDate, const QTime& savedAt, const QSet<QString>& taken) {
    QTime time = QTime(savedAt.hour(), savedAt.minute(), savedAt.second());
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
    const int days = cycleText.trimmed().toInt(&ok);
    return ok ? days : 0;
}

QDate nextVisitDate(const QDate& entryDate, const QString& cycleText) {
    return entryDate.addDays(cycleDays(cycleText));
}

QString nextTitleForWork(const SekoPickGroup& work) {
    if (!work.Cycle.isEmpty() && work.Cycle != u"0")
        return nextTitleOnTick(work);
    return work.SName + QStringLiteral(" 次回予定");
}

QString nextTitleOnTick(const SekoPickGroup& work) {
    return work.SName + u' ' + work.Cycle + QStringLiteral("日後予定");
}

QString nextDateCaption(const QDate& nextDate) {
    return QStringLiteral("次回予定日 （") + formatTableDate(nextDate) + QStringLiteral("）");
}

QString scheduleOperationForSave(bool addingNewEntry, bool nextVisitTicked) {
    if (addingNewEntry)
        return nextVisitTicked ? QStringLiteral("A") : QString();
    return nextVisitTicked ? QStringLiteral("U") : QStringLiteral("D");
}

// ---- The entry being edited -----------------------------------------------------------

EntryInput withoutCsvChars(EntryInput input) {
    for (QString* text : {&input.syubetsu, &input.sName, &input.sNo, &input.nextTitle, &input.man})
        *text = cleanFieldText(*text);
    for (PartUse& part : input.parts) {
        part.ZNo = cleanFieldText(part.ZNo);
        part.Kataban = cleanFieldText(part.Kataban);
    }
    return input;
}

QStringList tableTexts(const EntryInput& input) {
    QStringList texts{input.syubetsu, input.sName, input.sNo, input.nextTitle, input.man};
    for (const PartUse& part : input.parts)
        texts << part.ZNo << part.Kataban;
    return texts;
}

QString nextDateProblem(const EntryInput& input) {
    if (input.nextTicked && !(input.nextDate > input.logDate))
        return QStringLiteral("次回予定日を確認して下さい。");
    return {};
}

QString entryProblem(const EntryInput& input, const MasterIndexes& masters, const QString& sekoWord,
                     const QString& zairyoWord) {
    if (input.sNo.isEmpty())
        return sekoWord + QStringLiteral("番号を入力して下さい。");
    if (input.man.isEmpty())
        return QStringLiteral("担当者名を入力して下さい。");
    if (input.syubetsu.isEmpty())
        return QStringLiteral("種別を入力して下さい。");
    if (!masters.works.contains(input.sNo))
        return sekoWord + QStringLiteral("番号を正しく入力して下さい。");
    for (const PartUse& part : input.parts)
        if (!part.ZNo.isEmpty() && !masters.parts.contains(part.ZNo))
            return zairyoWord + QStringLiteral("番号を正しく入力して下さい。");
    return {};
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
    row.NextDate = formatTableDate(input.nextDate);
    row.NextTitle = input.nextTicked ? input.nextTitle : QString();
    row.Man = input.man;
    return row;
}

bool newEntryHasInput(const EntryInput& input) {
    return !input.syubetsu.isEmpty() || !input.man.isEmpty() || !input.sNo.isEmpty() ||
           !input.sName.isEmpty();
}

bool differsFromOpenedEntry(const EntryScreen& screen, const OpenedEntry& opened) {
    const EntryInput& in = screen.input;
    const UserLogRow& row = opened.row;
    if (in.syubetsu != row.Syubetsu || in.man != row.Man || in.sNo != row.SNo ||
        in.sName != row.SName)
        return true;
    for (size_t i = 0; i < in.parts.size(); ++i)
        if (in.parts[i].ZNo != row.parts[i].ZNo || in.parts[i].Kataban != row.parts[i].Kataban)
            return true;
    if (screen.memo1 != opened.savedMemo1 || screen.memo2 != opened.savedMemo2)
        return true;
    if (formatTableDate(in.logDate) != row.LogDate)
        return true;
    if (in.nextTicked != row.hasNext())
        return true;
    if (in.nextTicked &&
        (formatTableDate(in.nextDate) != row.NextDate || in.nextTitle != row.NextTitle))
        return true;
    return screen.attachments != opened.loadedAttachments;
}

// ---- Memo and attachment list files ---------------------------------------------------

QString readMemo(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QString text = LoadWholeText(path);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

Status writeOrRemoveMemo(const QString& path, const QString& text) {
    if (path.isEmpty())
        return fail(Cause::InvalidName, path);
    if (text.isEmpty())
        return removeFile(path);
    SaveOptions options;
    options.encoding = peekFileEncoding(path);
    return saveTableText(path, text, options);
}

QStringList readAttachmentList(const QString& path) {
    if (path.isEmpty())
        return {};
    return readTableLines(path);
}

Status writeOrRemoveAttachmentList(const QString& path, const QStringList& paths) {
    if (path.isEmpty())
        return fail(Cause::InvalidName, path);
    if (paths.isEmpty())
        return removeFile(path);
    SaveOptions options;
    options.encoding = peekFileEncoding(path);
    return saveTableLines(path, paths, options);
}

QString attachmentFolder(const QString& documentPath) {
    const qsizetype slash =
        std::max(documentPath.lastIndexOf(u'/'), documentPath.lastIndexOf(u'\\'));
    if (slash < 0)
        return {};
    if (slash == 0)
        return documentPath.left(1);
    return documentPath.left(slash);
}

EntryFilesText readEntryFiles(const CustomerFiles& files, const QString& logKey) {
    EntryFilesText text;
    text.memo1 = readMemo(files.memoPath(logKey, 1));
    text.memo2 = readMemo(files.memoPath(logKey, 2));
    text.attachments = readAttachmentList(files.attachmentListPath(logKey));
    return text;
}

QVector<Failure> saveEntryFiles(const CustomerFiles& files, const QString& logKey,
                                const EntryFilesText& text) {
    QVector<Failure> failures;
    for (const Status& written :
         {writeOrRemoveMemo(files.memoPath(logKey, 1), text.memo1),
          writeOrRemoveMemo(files.memoPath(logKey, 2), text.memo2),
          writeOrRemoveAttachmentList(files.attachmentListPath(logKey), text.attachments)}) {
        if (written.ok())
            continue;
        // An unusable key fails all three files alike: the user hears of it once.
        const Failure& failure = written.failure();
        const bool known = std::any_of(failures.cbegin(), failures.cend(), [&](const Failure& f) {
            return f.cause == failure.cause && f.path == failure.path;
        });
        if (!known)
            failures.append(failure);
    }
    return failures;
}

// ---- Deleting an entry ----------------------------------------------------------------

Result<EntryDeletion> deleteHistoryEntry(const CustomerFiles& files, QVector<UserLogRow>& entries,
                                         qsizetype index, const QString& bkupSystemFolder) {
    EntryDeletion result;
    if (index < 0 || index >= entries.size())
        return result;
    QVector<UserLogRow> remaining = entries;
    const QString key = remaining.takeAt(index).LogKey;
    if (Status saved = saveCustomerHistory(files.historyPath(), remaining, bkupSystemFolder);
        !saved.ok())
        return saved.failure();
    entries = std::move(remaining);
    for (const UserLogRow& entry : entries)
        if (entry.LogKey == key)
            result.keyStillUsed = true;
    if (result.keyStillUsed)
        return result;
    for (int which : {1, 2}) {
        const QString path = files.memoPath(key, which);
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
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
