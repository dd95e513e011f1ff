/*
 * Filters schedule lines by an inclusive date range, an optional staff name and an optional
 * address prefix, joins each one to its customer line by customer code, and returns the matches as
 * rows of copied text. The customer index is built once per call, so each schedule line needs only
 * one hash lookup. ScheduleQueryRow::cell serves a row's text by column, and
 * scheduleQuerySortColumn names the column a sort choice orders by. scheduleRangeEnd gives the end
 * of a range counted in 30-day months.
 */
#include "ScheduleQuery.h"

#include "FieldViews.h"

#include <QHash>

namespace kivora {

// Maps a column index to its field; an index outside the known columns yields an empty string
// rather than failing.
QString ScheduleQueryRow::cell(int column) const {
    switch (column) {
    case SqUserCd:
        return UserCD;
    case SqDate:
        return NextDate;
    case SqTitle:
        return NextTitle;
    case SqUserName:
        return UserName;
    case SqAddress:
        return Address;
    case SqMan:
        return Man;
    case SqZip:
        return Zip;
    case SqTel1:
        return Tel1;
    case SqTel2:
        return Tel2;
    default:
        return {};
    }
}

// Sorting by address orders by the postal-code column, not the address text; the return after the
// switch covers values outside the enum.
int scheduleQuerySortColumn(ScheduleQuerySort sort) {
    switch (sort) {
    case ScheduleQuerySort::Date:
        return SqDate;
    case ScheduleQuerySort::Address:
        return SqZip;
    case ScheduleQuerySort::Staff:
        return SqMan;
    }
    return SqDate;
}

// Each month counts as exactly 30 days, so months 3 gives today plus 90 days and months 0 gives
// today itself.
QDate scheduleRangeEnd(const QDate& today, int months) {
    return today.addDays(30 * months);
}

QVector<ScheduleQueryRow> querySchedule(const ScheduleQueryConditions& conditions,
                                        const QStringList& scheduleLines,
                                        const QStringList& userLines) {
    // Customer code -> first line with that code; the keys are views into the lines.
    QHash<QStringView, qsizetype> customers;
    customers.reserve(userLines.size());
    // The walk runs backwards because insert overwrites a repeated key: the last insert, which is
    // the lowest index, wins, so a code listed twice maps to its first line. The keys are views
    // into userLines, which outlives the hash.
    for (qsizetype i = userLines.size() - 1; i >= 0; --i)
        customers.insert(firstFieldView(userLines[i]), i);

    QVector<ScheduleQueryRow> rows;
    rows.reserve(scheduleLines.size());
    for (const QString& line : scheduleLines) {
        // LogKey, UserCD, NextDate, NextTitle, Man
        const auto yotei = fieldViews<5>(line);
        const QStringView date = yotei[2];
        // The dates are compared as text with both bounds inclusive, so the result is right only
        // for a date format whose text order is date order.
        if (date < QStringView(conditions.from) || date > QStringView(conditions.to))
            continue;
        // An empty staff condition accepts every staff name.
        if (!conditions.man.isEmpty() && yotei[4] != conditions.man)
            continue;
        // A schedule line with no customer keeps empty views, so its customer columns come out
        // empty; when an area is set, the empty address does not start with it and the line is
        // dropped.
        std::array<QStringView, 7> user{};
        const auto found = customers.constFind(yotei[1]);
        if (found != customers.constEnd())
            user = fieldViews<7>(userLines[*found]);
        // UserCD, UserName, Kana, Zip, Address, Tel1, Tel2
        if (!conditions.area.isEmpty() && !user[4].startsWith(conditions.area))
            continue;
        // The initializer follows ScheduleQueryRow's field order. toString copies each view, so
        // the rows do not refer to the input lists.
        rows.append({yotei[1].toString(), date.toString(), yotei[3].toString(), user[1].toString(),
                     user[4].toString(), yotei[4].toString(), user[3].toString(),
                     user[5].toString(), user[6].toString()});
    }
    return rows;
}

} // namespace kivora
