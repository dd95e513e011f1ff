/*
 * Loads the schedule file into editable list rows joined with customer names and addresses, lets
 * the user mark, correct and delete lines, and writes the remaining lines back. Rows come from
 * loadScheduleList and receive deletion marks, plus cell edits checked by scheduleListCellValue.
 * scheduleListLines then drops the marked rows, and saveScheduleList rewrites the file and
 * refreshes MainState's copy of the lines.
 */
#include "ScheduleList.h"

#include "CodeIndex.h"
#include "Encoding.h"
#include "FieldViews.h"
#include "GridSort.h"
#include "Schedule.h"
#include "TableFile.h"
#include "Zsubrtn.h"

namespace kivora {

QString ScheduleListRow::cell(int column) const {
    switch (column) {
    case SlDelete:
        return DeleteMark;
    case SlMark:
        return Mark;
    case SlKey:
        return LogKey;
    case SlUserCd:
        return UserCD;
    case SlDate:
        return NextDate;
    case SlTitle:
        return NextTitle;
    case SlUserName:
        return UserName;
    case SlAddress:
        return Address;
    case SlMan:
        return Man;
    default:
        return {};
    }
}

// Only the five stored fields are written; the marks, name and address are derived again on the
// next load.
QString ScheduleListRow::toLine() const {
    return LogKey + u',' + UserCD + u',' + NextDate + u',' + NextTitle + u',' + Man + u',';
}

int scheduleListSortColumn(ScheduleListSort sort) {
    switch (sort) {
    case ScheduleListSort::Date:
        return SlDate;
    case ScheduleListSort::Address:
        return SlAddress;
    case ScheduleListSort::Staff:
        return SlMan;
    }
    // Reached only for a value outside the enum, which falls back to the date order.
    return SlDate;
}

QString scheduleListMark(const QString& dateText, const QDate& today) {
    const QDate date = parseTableDate(dateText);
    return date.isValid() ? urgencyMark(date, today) : QString();
}

QVector<ScheduleListRow> loadScheduleList(const QStringList& scheduleLines,
                                          const QStringList& userLines, const QDate& today) {
    const FirstFieldIndex customers(userLines);

    QVector<ScheduleListRow> rows;
    rows.reserve(scheduleLines.size());
    for (const QString& line : scheduleLines) {
        // Only blank lines are skipped; a line with a bad date is kept, with an empty mark.
        if (line.trimmed().isEmpty())
            continue;
        // LogKey, UserCD, NextDate, NextTitle, Man
        const auto yotei = fieldViews<5>(line);
        ScheduleListRow row;
        row.LogKey = yotei[0].toString();
        row.UserCD = yotei[1].toString();
        row.NextDate = yotei[2].toString();
        row.NextTitle = yotei[3].toString();
        row.Man = yotei[4].toString();
        row.Mark = scheduleListMark(row.NextDate, today);
        // The customer line is looked up by its first field; when none is found, the name and
        // address stay empty.
        const qsizetype found = customers.find(yotei[1]);
        if (found >= 0) {
            // UserCD, UserName, Kana, Zip, Address
            const auto user = fieldViews<5>(userLines[found]);
            row.UserName = user[1].toString();
            row.Address = user[4].toString();
        }
        rows.append(std::move(row));
    }
    // The sort uses the date text, so rows with the same date keep file order and a malformed date
    // sorts by its raw text.
    sortRecords(rows, SlDate);
    return rows;
}

void markOverdueForDeletion(QVector<ScheduleListRow>& rows) {
    for (ScheduleListRow& row : rows)
        if (row.Mark == u"▲")
            row.DeleteMark = QStringLiteral("削");
}

void clearDeletionMarks(QVector<ScheduleListRow>& rows) {
    for (ScheduleListRow& row : rows)
        row.DeleteMark.clear();
}

qsizetype deletionMarkCount(const QVector<ScheduleListRow>& rows) {
    return std::count_if(rows.cbegin(), rows.cend(),
                         [](const ScheduleListRow& row) { return row.markedForDeletion(); });
}

bool isEditableScheduleListColumn(int column) {
    return column == SlDate || column == SlTitle || column == SlMan;
}

namespace {

QString charactersOutsideCp932(const QString& text) {
    QString found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate and the character after it are tested as one character, so a pair
        // outside CP932 is reported whole, and each offending character is listed once.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        if (!fitsCp932(character) && !found.contains(character))
            found += character;
        i += length - 1;
    }
    return found;
}

} // namespace

Result<QString> scheduleListCellValue(int column, const QString& typed) {
    // Stripping happens before the date check, so a typed date with a stray quote in it can still
    // pass.
    QString value = StripCsvChars(typed);
    if (column == SlDate) {
        value = value.trimmed();
        const QDate date = parseTableDate(value);
        if (!date.isValid())
            return fail(Cause::InvalidDate, {}, value);
        // Dates are compared as text elsewhere, so a short month or day is written out.
        return formatTableDate(date);
    }
    const QString outside = charactersOutsideCp932(value);
    if (!outside.isEmpty())
        return fail(Cause::Unencodable, {}, outside);
    return value;
}

QStringList scheduleListLines(const QVector<ScheduleListRow>& rows) {
    QStringList lines;
    lines.reserve(rows.size());
    // Rows marked for deletion are left out only here.
    for (const ScheduleListRow& row : rows)
        if (!row.markedForDeletion())
            lines.append(row.toLine());
    return lines;
}

Status saveScheduleList(MainState& state, const QStringList& lines) {
    const QString path = state.kivoPath();
    SaveOptions options;
    options.bkupSystemFolder = state.BkupSystemFolder;
    options.encoding = peekFileEncoding(path);
    // On a failed write the error is returned and MainState is left as it was.
    Status saved = saveTableLines(path, lines, options);
    if (!saved)
        return saved;
    QStringList sorted = lines;
    // Memo_Yotei is kept sorted by whole-line text, as updateSchedule keeps it, while the file
    // keeps the row order it was given.
    sortLinesCaseInsensitive(sorted);
    state.Memo_Yotei = std::move(sorted);
    state.ChangedFlag = 1;
    return saved;
}

} // namespace kivora
