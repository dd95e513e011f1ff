/*
 * Reads and writes one customer's history file and the memo and attachment-list files that sit
 * beside each entry, and turns entries into grid rows and back. CustomerFiles builds every path
 * from the data folder and customer code, and gives an empty path when a code or log key could
 * escape the folder, so each reader and writer treats an empty path as "no file" or as an error.
 * On a save, entries are written in log-key order, and an empty list removes the file after a
 * backup copy. In the grid, newest entries come first under descending order keys from
 * DisplayOrder. The remaining functions make keys, next-visit texts and save codes, check the
 * entry being edited, and delete an entry together with its memos.
 */
#include "History.h"

#include "GridSort.h"
#include "Schedule.h"
#include "TableFile.h"
#include "Zsubrtn.h"

#include <QFile>
#include <QFileInfo>

namespace kivora {

// ---- Customer files -------------------------------------------------------------------

namespace {

// Rejects any part holding '/', '\\', "..", or a NUL character, so a code such as "a..b" is
// refused even though it names no parent folder. An empty part passes here, which is why every
// caller checks emptiness separately.
bool isSafeFileNamePart(const QString& part) {
    return !part.contains(u'/') && !part.contains(u'\\') && !part.contains(QStringLiteral("..")) &&
           !part.contains(QChar(0));
}

} // namespace

// An empty result means the code is usable; CustomerFiles stores exactly that emptiness as
// usable_.
QString customerCodeProblem(const QString& userCd) {
    if (userCd.isEmpty())
        return QStringLiteral("顧客コードが空のため、対応記録を開けません。");
    if (!isSafeFileNamePart(userCd))
        return QStringLiteral("顧客コード「") + userCd +
               QStringLiteral("」には、ファイル名に使えない文字（/ \\ ..）が含まれているため、"
                              "対応記録を開けません。\r\n顧客コードを確認して下さい。");
    return {};
}

// usable_ is computed from userCd_ after the move, so it depends on userCd_ being declared before
// usable_ in the class. The trailing slash lets every path below be a plain concatenation.
CustomerFiles::CustomerFiles(QString dataFolder, QString userCd)
    : dataFolder_(withTrailingSlash(dataFolder)), userCd_(std::move(userCd)),
      usable_(customerCodeProblem(userCd_).isEmpty()) {}

// An empty path makes readCustomerHistory return no entries and makes saveCustomerHistory report
// an invalid name.
QString CustomerFiles::historyPath() const {
    return usable_ ? dataFolder_ + userLogFileName(userCd_) : QString();
}

// An empty or unsafe log key also yields an empty path, which the memo reader turns into empty
// text and the memo writer turns into unusableNameMessage.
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

// The lines of a decoded table file as views, split as splitLines splits them.
QVector<QStringView> lineViews(QStringView text) {
    // A "\r\n" pair ends one line, and a lone '\r' or '\n' ends one line each. A final break adds
    // no empty last line, but two breaks in a row do: "a\r\nb\n\nc" gives "a", "b", "" and "c".
    // The views point into text, which must outlive them.
    QVector<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.sliced(start));
    return lines;
}

// The fields of an entry in the order of the history line.
template <typename Entry> auto fieldsInLineOrder(Entry& e) {
    // The 19 pointers fix grid columns 1-19 in historyGridRow. entryOfGridRow reads the same
    // columns by number, so both must change together; part i sits in columns 6+2i and 7+2i.
    return std::array{&e.LogKey,
                      &e.LogDate,
                      &e.Syubetsu,
                      &e.SName,
                      &e.SNo,
                      &e.parts[0].ZNo,
                      &e.parts[0].Kataban,
                      &e.parts[1].ZNo,
                      &e.parts[1].Kataban,
                      &e.parts[2].ZNo,
                      &e.parts[2].Kataban,
                      &e.parts[3].ZNo,
                      &e.parts[3].Kataban,
                      &e.parts[4].ZNo,
                      &e.parts[4].Kataban,
                      &e.NextFlag,
                      &e.NextDate,
                      &e.NextTitle,
                      &e.Man};
}

} // namespace

// Entries are filled only when the file exists and reads without failure. Lines that are blank or
// whitespace-only are skipped rather than turned into empty entries.
CustomerHistory readCustomerHistory(const QString& path) {
    CustomerHistory history;
    if (path.isEmpty())
        return history;
    // The entries are taken from views of the decoded text: the lines themselves are
    // never needed.
    const DecodedFile file = readDecodedFile(path);
    history.exists = file.exists;
    history.readError = readFailureDetail(file.failure);
    if (!file.exists || file.failure)
        return history;
    const DecodedText& decoded = file.decoded;
    // decoded refers into file, which lives until the function returns, so the views stay valid
    // while fromLine reads them.
    const QVector<QStringView> lines = lineViews(decoded.text);
    history.entries.reserve(lines.size());
    for (const QStringView line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        history.entries.append(UserLogRow::fromLine(line));
    }
    return history;
}

// Lines are written in the collated order of the log keys. gridSortOrder sorts stably, so entries
// sharing a key keep their relative order from the list.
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

// A non-empty list is written with the encoding found in the existing file. An empty list deletes
// the file, but only after a backup copy succeeds. A missing file with an empty list counts as
// success. The result is empty on success and a message otherwise.
QString saveCustomerHistory(const QString& path, const QVector<UserLogRow>& entries,
                            const QString& bkupSystemFolder) {
    if (path.isEmpty())
        return failureMessage(fail(Cause::InvalidName, path));
    if (!entries.isEmpty()) {
        SaveOptions options;
        options.bkupSystemFolder = bkupSystemFolder;
        options.encoding = peekFileEncoding(path);
        return messageOf(saveTableLines(path, historyFileLines(entries), options));
    }
    if (!QFileInfo::exists(path))
        return {};
    if (!CopyToSystemBackup(path, bkupSystemFolder))
        return failureMessage(fail(Cause::SafetyCopyFailed, path, bkupSystemFolder));
    QFile file(path);
    if (!file.remove())
        return QStringLiteral("ファイルを削除できませんでした。\r\n") + path +
               QStringLiteral("\r\n(") + file.errorString() + u')';
    return {};
}

// ---- Entry list order -----------------------------------------------------------------

DisplayOrder::DisplayOrder(qsizetype entryCount)
    : base_(entryCount <= 5000 ? 10000 : entryCount + 5000), smallest_(base_ + 1),
      width_(std::max(5, int(QString::number(base_).size()))) {
    // Up to 5000 entries use base 10000; more entries use count + 5000. Keys count down from
    // base_, so with 3 entries smallest_ is 9998 and the next new entry gets 9997. width_ is at
    // least 5, the digit count of 10000.
    if (entryCount > 0)
        smallest_ = base_ - entryCount + 1;
}

// Each call goes one below every key handed out, so a new entry sorts before all existing ones. At
// zero smallest_ stops falling, and later calls repeat the same key.
QString DisplayOrder::takeKeyForNewEntry() {
    if (smallest_ > 0)
        --smallest_;
    return format(smallest_);
}

// Digits are written from the end of the buffer, then padded with '0' up to width_: 9997 at width
// 5 gives "09997". Thirty-two slots hold any qsizetype value.
QString DisplayOrder::format(qsizetype value) const {
    if (value < 0)
        return QStringLiteral("%1").arg(value, width_, 10, QLatin1Char('0'));
    // The digits written straight into the key: a list of thousands of entries asks for
    // one key per entry every time it is loaded.
    std::array<char16_t, 32> digits{};
    auto first = digits.end();
    do {
        *--first = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (digits.end() - first < width_ && first != digits.begin())
        *--first = u'0';
    return QString::fromUtf16(first, digits.end() - first);
}

// Column 0 is not written here, and the table needs more than kOrderKeyColumn and 19 columns.
QStringList historyGridRow(const UserLogRow& entry, const QString& orderKey) {
    // Cells 1-19 are the fields in line order; filled in place, as a list is loaded with
    // one row per entry.
    QStringList cells(kHistoryGridColumns);
    QString* cell = cells.data() + 1;
    for (const QString* field : fieldsInLineOrder(entry))
        *cell++ = QString(*field); // moved in: no assignment call for the many empty fields
    cells[kOrderKeyColumn] = orderKey;
    return cells;
}

// value() returns an empty string for a column past the end, so a short row gives empty fields
// instead of an out-of-range read. The order key column is ignored.
UserLogRow entryOfGridRow(const QStringList& cells) {
    const auto cell = [&cells](int column) { return cells.value(column); };
    UserLogRow entry;
    entry.LogKey = cell(1);
    entry.LogDate = cell(2);
    entry.Syubetsu = cell(3);
    entry.SName = cell(4);
    entry.SNo = cell(5);
    for (int i = 0; i < 5; ++i)
        entry.parts[size_t(i)] = {cell(6 + 2 * i), cell(7 + 2 * i)};
    entry.NextFlag = cell(16);
    entry.NextDate = cell(17);
    entry.NextTitle = cell(18);
    entry.Man = cell(19);
    return entry;
}

// Walking the rows backwards undoes the reversal in historyGridRows and restores file order.
QVector<UserLogRow> entriesOfGridRows(const QVector<QStringList>& newestFirst) {
    QVector<UserLogRow> entries;
    entries.reserve(newestFirst.size());
    for (auto row = newestFirst.crbegin(); row != newestFirst.crend(); ++row)
        entries.append(entryOfGridRow(*row));
    return entries;
}

QVector<QStringList> historyGridRows(const QVector<UserLogRow>& fileOrder,
                                     const DisplayOrder& order) {
    // Keys fall as the file index rises, so sorting by them is the file order reversed.
    QVector<QStringList> rows;
    rows.reserve(fileOrder.size());
    for (qsizetype i = fileOrder.size() - 1; i >= 0; --i)
        rows.append(historyGridRow(fileOrder[i], order.keyForFileIndex(i)));
    return rows;
}

// ---- Keys -----------------------------------------------------------------------------

QString logKeyOf(const QDate& entryDate, const QTime& savedAt) {
    // Both parts are fixed-width and zero-padded, so the text order of keys from one day follows
    // the time of day.
    return entryDate.toString(QStringLiteral("yyyyMMdd")) + u'_' +
           savedAt.toString(QStringLiteral("HHmmss"));
}

// Milliseconds are dropped. A taken key moves on one second at a time, so 10:15:30 is followed by
// 10:15:31, while the date part stays entryDate even after addSecs wraps past midnight. An empty
// key comes back only when all 86400 seconds are taken.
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
    // Surrounding spaces are ignored, and empty or non-numeric text gives 0, so nextVisitDate then
    // returns the entry date itself.
    bool ok = false;
    const int days = cycleText.trimmed().toInt(&ok);
    return ok ? days : 0;
}

QDate nextVisitDate(const QDate& entryDate, const QString& cycleText) {
    return entryDate.addDays(cycleDays(cycleText));
}

// Any cycle other than empty or "0" gives "<SName> <Cycle>日後予定"; otherwise the title is "<SName>
// 次回予定".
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

// A new entry with the box ticked gives "A" and an unticked new entry gives nothing. An existing
// entry gives "U" when ticked and "D" when not.
QString scheduleOperationForSave(bool addingNewEntry, bool nextVisitTicked) {
    if (addingNewEntry)
        return nextVisitTicked ? QStringLiteral("A") : QString();
    return nextVisitTicked ? QStringLiteral("U") : QStringLiteral("D");
}

// ---- The entry being edited -----------------------------------------------------------

EntryInput withoutCsvChars(EntryInput input) {
    // Every free-text field and both texts of each part go through StripCsvChars; the dates are
    // not text and stay as they are.
    for (QString* text : {&input.syubetsu, &input.sName, &input.sNo, &input.nextTitle, &input.man})
        *text = StripCsvChars(*text);
    for (PartUse& part : input.parts) {
        part.ZNo = StripCsvChars(part.ZNo);
        part.Kataban = StripCsvChars(part.Kataban);
    }
    return input;
}

QString nextDateProblem(const EntryInput& input) {
    // A ticked next visit must fall strictly after the entry date, so the same day is rejected.
    if (input.nextTicked && !(input.nextDate > input.logDate))
        return QStringLiteral("次回予定日を確認して下さい。");
    return {};
}

// Checks run in a fixed order and the first failure is returned. Emptiness is tested before the
// master lookup. A part with an empty number is skipped, and Kataban is never checked.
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

// NextDate is always written, while NextTitle is cleared when the box is unticked.
// differsFromOpenedEntry matches this by comparing next fields only when ticked.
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

// Only these four fields count; parts, dates and memos alone do not make a new entry worth saving.
bool newEntryHasInput(const EntryInput& input) {
    return !input.syubetsu.isEmpty() || !input.man.isEmpty() || !input.sNo.isEmpty() ||
           !input.sName.isEmpty();
}

// Dates are compared in their file text form. Memos are compared with the text saved when the
// entry was opened. Attachment lists must match element by element in the same order.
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

namespace {

// A file that is already missing counts as removed.
QString removeFile(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.remove())
        return {};
    return QStringLiteral("ファイルを削除できませんでした。\r\n") + path + QStringLiteral("\r\n(") +
           file.errorString() + u')';
}

QString unusableNameMessage() {
    return QStringLiteral("ファイル名を作れないため、メモと添付資料を保存できませんでした。");
}

} // namespace

// CRLF pairs become '\n', so an editor compares and shows the same text whatever line ends the
// file uses.
QString readMemo(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QString text = LoadWholeText(path);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Empty text removes the file, so an entry with no memo leaves no memo file. A rewrite keeps the
// encoding of the existing file.
QString writeOrRemoveMemo(const QString& path, const QString& text) {
    if (path.isEmpty())
        return unusableNameMessage();
    if (text.isEmpty())
        return removeFile(path);
    SaveOptions options;
    options.encoding = peekFileEncoding(path);
    return messageOf(saveTableText(path, text, options));
}

QStringList readAttachmentList(const QString& path) {
    if (path.isEmpty())
        return {};
    return readTableLines(path);
}

QString writeOrRemoveAttachmentList(const QString& path, const QStringList& paths) {
    if (path.isEmpty())
        return unusableNameMessage();
    if (paths.isEmpty())
        return removeFile(path);
    SaveOptions options;
    options.encoding = peekFileEncoding(path);
    return messageOf(saveTableLines(path, paths, options));
}

// The folder is everything before the last '/' or '\\': "C:\\a\\b.pdf" gives "C:\\a", "/x" gives
// "/", and a name with no separator gives an empty string.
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

// All three writes run even when an earlier one fails. With an unusable key each gives the same
// unusableNameMessage, and removeDuplicates leaves one copy.
QStringList saveEntryFiles(const CustomerFiles& files, const QString& logKey,
                           const EntryFilesText& text) {
    QStringList errors;
    for (const QString& error :
         {writeOrRemoveMemo(files.memoPath(logKey, 1), text.memo1),
          writeOrRemoveMemo(files.memoPath(logKey, 2), text.memo2),
          writeOrRemoveAttachmentList(files.attachmentListPath(logKey), text.attachments)})
        if (!error.isEmpty())
            errors.append(error);
    errors.removeDuplicates();
    return errors;
}

// ---- Deleting an entry ----------------------------------------------------------------

EntryDeletion deleteHistoryEntry(const CustomerFiles& files, QVector<UserLogRow>& entries,
                                 qsizetype index, const QString& bkupSystemFolder) {
    // The shortened list is saved first, and the caller's entries change only when that save
    // succeeds. Memo files are removed only if no remaining entry shares the deleted key, and each
    // memo is backed up first; a failed backup keeps that memo.
    EntryDeletion result;
    // An out-of-range index returns a default result and changes nothing.
    if (index < 0 || index >= entries.size())
        return result;
    QVector<UserLogRow> remaining = entries;
    const QString key = remaining.takeAt(index).LogKey;
    result.historyError = saveCustomerHistory(files.historyPath(), remaining, bkupSystemFolder);
    if (!result.historyError.isEmpty())
        return result;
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
            result.memoErrors.append(
                QStringLiteral("メモのバックアップを作成できないため、削除しませんでした。\r\n") +
                path);
            continue;
        }
        const QString error = removeFile(path);
        if (!error.isEmpty())
            result.memoErrors.append(error);
    }
    return result;
}

} // namespace kivora
