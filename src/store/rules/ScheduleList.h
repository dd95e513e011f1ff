#pragma once

#include "store/app/AppContext.h"
#include "store/base/Result.h"
#include "store/records/RecordSort.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

namespace kivora {

// One line of the schedule list with its marks and its customer. Grid columns: 0 empty,
// 1 deletion mark "削", 2 urgency mark, 3 key, 4 customer code, 5 date, 6 content,
// 7 customer name, 8 address, 9 staff. The row shares the schedule line and the customer
// line it was made from; a corrected date, content or staff is kept beside them.
class ScheduleListRow {
public:
    static constexpr int kColumns = 10;

    ScheduleListRow() = default;
    // The customer line is empty when the schedule's customer is unknown.
    ScheduleListRow(const QString& scheduleLine, const QString& userLine);

    QString DeleteMark, Mark;

    QString cell(int column) const;
    // Date as a view into the row's text, valid while the row is unchanged.
    QStringView dateView() const;
    // Replaces the date, content or staff (the columns a user may correct).
    void setCell(int column, const QString& text);
    bool markedForDeletion() const { return !DeleteMark.isEmpty(); }
    // The line written back: key, customer code, date, content, staff and a trailing comma.
    QString toLine() const;

private:
    static constexpr int kScheduleFields = 5;
    static constexpr int kUserFields = 5;
    QStringView scheduleField(int index) const;
    QString scheduleLine_, userLine_;
    std::array<qint32, 2 * kScheduleFields> scheduleSpans_{};
    std::array<qint32, 2 * kUserFields> userSpans_{};
    // Corrections of fields 3, 4 and 5 (date, content, staff).
    std::array<std::optional<QString>, 3> corrected_;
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
QString scheduleListMark(QStringView dateText, const QDate& today);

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

// The lines of the rows without a deletion mark, in row order (what the window hands to
// DataStore::saveSchedule).
QStringList scheduleListLines(const QVector<ScheduleListRow>& rows);

} // namespace kivora
