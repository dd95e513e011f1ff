/*
 * Turns the lines of Kivo.dat and User.Tbl into editable list rows and back. loadScheduleList
 * indexes the customer lines once by their first field, pairs each non-blank schedule line with
 * the first customer line of its code, gives it an urgency mark and sorts the rows by date. A row
 * keeps both lines with the spans of their fields, and lays corrections of date, content and staff
 * over them; scheduleListCellValue checks a typed value and setCell stores it. scheduleListLines
 * writes the list back, dropping the rows that carry a deletion mark.
 */
#include "store/rules/ScheduleList.h"

#include "store/files/Encoding.h"
#include "store/files/FieldViews.h"
#include "store/files/StorableText.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/CodeIndex.h"
#include "store/records/GridSort.h"
#include "store/rules/Schedule.h"

namespace kivora {

namespace {

// Schedule line fields, 0-based: key, customer code, date, content, staff.
constexpr int kKey = 0, kCode = 1, kDate = 2, kTitle = 3, kStaff = 4;

// Maps an editable grid column to its slot in corrected_, in field order: date (field 2) to 0,
// content (3) to 1 and staff (4) to 2, so a slot is always the field index minus kDate. Every
// other column gives -1.
int correctedIndex(int column) {
    switch (column) {
    case SlDate:
        return 0;
    case SlTitle:
        return 1;
    case SlMan:
        return 2;
    default:
        return -1;
    }
}

} // namespace

ScheduleListRow::ScheduleListRow(const QString& scheduleLine, const QString& userLine)
    : scheduleLine_(scheduleLine), userLine_(userLine) {
    // The field spans are found once here, so each later cell read is a view into the stored line
    // rather than a new split.
    fieldSpans<kScheduleFields>(scheduleLine_, scheduleSpans_);
    fieldSpans<kUserFields>(userLine_, userSpans_);
}

QStringView ScheduleListRow::scheduleField(int index) const {
    // Key and code give a negative slot and are always read from the line. For staff, index 4
    // gives slot 2, and a correction stored there wins over the line's text.
    const int corrected = index - kDate;
    if (corrected >= 0 && corrected_[size_t(corrected)])
        return *corrected_[size_t(corrected)];
    return spannedField(scheduleLine_, scheduleSpans_, index);
}

QStringView ScheduleListRow::dateView() const {
    return scheduleField(kDate);
}

void ScheduleListRow::setCell(int column, const QString& text) {
    // Columns other than date, content and staff are ignored without any error.
    const int index = correctedIndex(column);
    if (index >= 0)
        corrected_[size_t(index)] = text;
}

QString ScheduleListRow::cell(int column) const {
    switch (column) {
    case SlDelete:
        return DeleteMark;
    case SlMark:
        return Mark;
    case SlKey:
        return scheduleField(kKey).toString();
    case SlUserCd:
        return scheduleField(kCode).toString();
    case SlDate:
        return scheduleField(kDate).toString();
    case SlTitle:
        return scheduleField(kTitle).toString();
    case SlMan:
        return scheduleField(kStaff).toString();
    case SlUserName:
        return spannedField(userLine_, userSpans_, 1).toString();
    case SlAddress:
        // UserCD, UserName, Kana, Zip, Address
        return spannedField(userLine_, userSpans_, 4).toString();
    default:
        return {};
    }
}

QString ScheduleListRow::toLine() const {
    // Corrections are written in place of the line's fields, and every field is followed by a
    // comma, so fields a to e give "a,b,c,d,e,".
    QString line;
    for (int i = 0; i < kScheduleFields; ++i) {
        line += scheduleField(i);
        line += u',';
    }
    return line;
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
    // Reached only for a value outside the three enumerators; the list then falls back to the date
    // order.
    return SlDate;
}

QString scheduleListMark(QStringView dateText, const QDate& today) {
    // An invalid date gets no mark rather than being compared with today.
    const QDate date = parseTableDate(dateText);
    return date.isValid() ? urgencyMark(date, today) : QString();
}

QVector<ScheduleListRow> loadScheduleList(const QStringList& scheduleLines,
                                          const QStringList& userLines, const QDate& today) {
    // Built once for the whole load, so each schedule line finds its customer without scanning
    // userLines.
    const FirstFieldIndex customers(userLines);

    QVector<ScheduleListRow> rows;
    rows.reserve(scheduleLines.size());
    const QString noCustomer;
    for (const QString& line : scheduleLines) {
        // A line of only spaces is skipped. A line with text but a bad date is kept.
        if (line.trimmed().isEmpty())
            continue;
        // LogKey, UserCD, NextDate, NextTitle, Man
        const auto yotei = fieldViews<3>(line);
        const qsizetype found = customers.find(yotei[1]);
        // A line whose code matches no customer gets the one shared empty string as its customer
        // line.
        ScheduleListRow row(line, found >= 0 ? userLines[found] : noCustomer);
        row.Mark = scheduleListMark(yotei[2], today);
        rows.append(std::move(row));
    }
    // The sort key is the date text as the row shows it, a correction included.
    sortRecordsByDate(rows, SlDate, [](const ScheduleListRow& row) { return row.dateView(); });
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

Result<QString> scheduleListCellValue(int column, const QString& typed) {
    // Forbidden characters are removed before either check. Surrounding spaces are then dropped
    // for a date only, and other columns keep them.
    QString value = cleanFieldText(typed);
    if (column == SlDate) {
        value = value.trimmed();
        // One-digit parts are accepted and widened, so a month typed as 5 is written back as 05.
        const QDate date = parseTableDate(value);
        if (!date.isValid())
            return fail(Cause::InvalidDate, {}, value);
        // Dates are compared as text elsewhere, so a short month or day is written out.
        return formatTableDate(date);
    }
    // Content and staff are checked against what the schedule file can store. A date needs no such
    // check, because the formatted text holds only digits and slashes.
    if (const Status storable = checkStorable({value}); !storable.ok())
        return storable.failure();
    return value;
}

QStringList scheduleListLines(const QVector<ScheduleListRow>& rows) {
    QStringList lines;
    lines.reserve(rows.size());
    // Rows with a deletion mark are left out, and the others keep their order in the grid.
    for (const ScheduleListRow& row : rows)
        if (!row.markedForDeletion())
            lines.append(row.toLine());
    return lines;
}

} // namespace kivora
