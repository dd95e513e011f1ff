/*
 * Selects the schedule lines whose date, staff and customer area meet the conditions. Each
 * selected line is joined with its customer line in a row that cuts grid cells out of the two
 * lines when asked, from field spans worked out once in the constructor. Customers are found by
 * code through a FirstFieldIndex over the customer lines.
 */
#include "store/queries/ScheduleQuery.h"

#include "store/files/FieldViews.h"
#include "store/records/CodeIndex.h"

namespace kivora {

namespace {

// Copies field i out of a line, using the start and length pairs worked out for that line.
template <std::size_t M>
QString cut(const QString& line, const std::array<qint32, M>& spans, int i) {
    return spannedField(line, spans, i).toString();
}

} // namespace

ScheduleQueryRow::ScheduleQueryRow(const QString& scheduleLine, const QString& userLine)
    : scheduleLine_(scheduleLine), userLine_(userLine) {
    // The spans are taken from the member copies, because those are the lines cell() cuts from
    // later.
    fieldSpans<kScheduleFields>(scheduleLine_, scheduleSpans_);
    fieldSpans<kUserFields>(userLine_, userSpans_);
}

QString ScheduleQueryRow::cell(int column) const {
    // Schedule: LogKey, UserCD, NextDate, NextTitle, Man.
    // Customer: UserCD, UserName, Kana, Zip, Address, Tel1, Tel2.
    switch (column) {
    case SqUserCd:
        return cut(scheduleLine_, scheduleSpans_, 1);
    case SqDate:
        return cut(scheduleLine_, scheduleSpans_, 2);
    case SqTitle:
        return cut(scheduleLine_, scheduleSpans_, 3);
    case SqMan:
        return cut(scheduleLine_, scheduleSpans_, 4);
    case SqUserName:
        return cut(userLine_, userSpans_, 1);
    case SqZip:
        return cut(userLine_, userSpans_, 3);
    case SqAddress:
        return cut(userLine_, userSpans_, 4);
    case SqTel1:
        return cut(userLine_, userSpans_, 5);
    case SqTel2:
        return cut(userLine_, userSpans_, 6);
    default:
        return {};
    }
}

int scheduleQuerySortColumn(ScheduleQuerySort sort) {
    switch (sort) {
    case ScheduleQuerySort::Date:
        return SqDate;
    case ScheduleQuerySort::Address:
        return SqZip;
    case ScheduleQuerySort::Staff:
        return SqMan;
    }
    // A value outside the enum falls back to the date order.
    return SqDate;
}

QDate scheduleRangeEnd(const QDate& today, int months) {
    return today.addDays(30 * months);
}

QVector<ScheduleQueryRow> querySchedule(const ScheduleQueryConditions& conditions,
                                        const QStringList& scheduleLines,
                                        const QStringList& userLines) {
    const FirstFieldIndex customers(userLines);

    QVector<ScheduleQueryRow> rows;
    rows.reserve(scheduleLines.size());
    for (const QString& line : scheduleLines) {
        // LogKey, UserCD, NextDate, NextTitle, Man
        const auto yotei = fieldViews<5>(line);
        const QStringView date = yotei[2];
        // Dates are compared as texts, which for "yyyy/mm/dd" is the order of the days; lines on
        // either end date are kept.
        if (date < QStringView(conditions.from) || date > QStringView(conditions.to))
            continue;
        if (!conditions.man.isEmpty() && yotei[4] != conditions.man)
            continue;
        // An unknown code gives the row an empty customer line, so its address is empty. Such a
        // row passes only when no area is asked.
        const qsizetype found = customers.find(yotei[1]);
        const QString noCustomer;
        // The reference is used only within this iteration; emplaceBack takes the text into the
        // row before noCustomer goes away.
        const QString& user = found >= 0 ? userLines[found] : noCustomer;
        // UserCD, UserName, Kana, Zip, Address
        if (!conditions.area.isEmpty() && !fieldViews<5>(user)[4].startsWith(conditions.area))
            continue;
        rows.emplaceBack(line, user);
    }
    return rows;
}

} // namespace kivora
