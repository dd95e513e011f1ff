#pragma once

#include "AppContext.h"
#include "RecordSort.h"
#include "Result.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kivora {

// One line of the schedule list with its marks and its customer. Grid columns: 0 empty,
// 1 deletion mark "削", 2 urgency mark, 3 key, 4 customer code, 5 date, 6 content,
// 7 customer name, 8 address, 9 staff.
struct ScheduleListRow {
    static constexpr int kColumns = 10;
    QString DeleteMark, Mark;
    QString LogKey, UserCD, NextDate, NextTitle, UserName, Address, Man;

    QString cell(int column) const;
    bool markedForDeletion() const { return !DeleteMark.isEmpty(); }
    // The line written back: key, customer code, date, content, staff and a trailing comma.
    QString toLine() const;
};

enum ScheduleListColumn {
    SlDelete = 1,
    SlMark = 2,
    SlKey = 3,
    SlUserCd = 4,
    SlDate = 5,
    SlTitle = 6,
    SlUserName = 7,
    SlAddress = 8,
    SlMan = 9,
};

// The three orders: 予定日, 住所, 担当者.
enum class ScheduleListSort { Date, Address, Staff };
int scheduleListSortColumn(ScheduleListSort sort);

// Every schedule line in file order, sorted by date (equal dates keep file order), with
// its urgency mark and the name and address of the first customer line of its code. A
// line whose date is not a valid date is listed without a mark, so it can be corrected or
// deleted; lines that are wholly empty carry no schedule and are left out.
QVector<ScheduleListRow> loadScheduleList(const QStringList& scheduleLines,
                                          const QStringList& userLines, const QDate& today);

// The urgency mark of a date text; empty when the text is not a valid date.
QString scheduleListMark(const QString& dateText, const QDate& today);

// Deletion marks: every overdue line (mark "▲") gets one; others keep theirs.
void markOverdueForDeletion(QVector<ScheduleListRow>& rows);
void clearDeletionMarks(QVector<ScheduleListRow>& rows);
qsizetype deletionMarkCount(const QVector<ScheduleListRow>& rows);

// The columns a user may correct in place: date, content and staff (the ones saved).
bool isEditableScheduleListColumn(int column);

// The value a typed text becomes in an editable column: the characters the table files
// forbid (, ' " \) removed and surrounding spaces of a date dropped. A date that is not a
// valid "yyyy/mm/dd" date is refused (InvalidDate), and so is a character the schedule
// file cannot store (Unencodable); the detail names the text or the characters.
Result<QString> scheduleListCellValue(int column, const QString& typed);

// The lines of the rows without a deletion mark, in row order.
QStringList scheduleListLines(const QVector<ScheduleListRow>& rows);

// Rewrites Kivo.dat with the lines after copying the current file into the system backup
// folder. Only after the write succeeded does the main window's Memo_Yotei get the same
// lines (sorted by their whole text) and ChangedFlag become 1.
Status saveScheduleList(MainState& state, const QStringList& lines);

} // namespace kivora
