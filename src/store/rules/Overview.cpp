#include "store/rules/Overview.h"

#include "store/files/FieldViews.h"
#include "store/records/GridSort.h"
#include "store/rules/Schedule.h"

#include <QHash>

namespace kivora {

namespace {

// Customer code -> first line of User.Tbl that carries it. Keys are views into the lines,
// so building the index copies nothing; filling from the end leaves the first line.
QHash<QStringView, qsizetype> customerIndex(const QStringList& userLines) {
    QHash<QStringView, qsizetype> index;
    index.reserve(userLines.size());
    for (qsizetype i = userLines.size() - 1; i >= 0; --i)
        index.insert(firstFieldView(userLines[i]), i);
    return index;
}

} // namespace

QString overviewColumnText(const OverviewLine& line, int column) {
    switch (column) {
    case OvMark:
        return line.mark;
    case OvKey:
        return line.visit.LogKey;
    case OvUserCd:
        return line.visit.UserCD;
    case OvDate:
        return line.visit.NextDate;
    case OvTitle:
        return line.visit.NextTitle;
    case OvName:
        return line.UserName;
    case OvAddress:
        return line.Address;
    case OvMan:
        return line.visit.Man;
    default:
        return {};
    }
}

QVector<int> overviewSortOrder(const QVector<OverviewLine>& lines, int column) {
    QStringList keys;
    keys.reserve(lines.size());
    for (const OverviewLine& line : lines)
        keys.append(overviewColumnText(line, column));
    return gridSortOrder(keys);
}

OverviewRows buildOverviewRows(const QStringList& scheduleLines, const QStringList& userLines,
                               const QDate& today) {
    // Runs at every start and after every window that changed the schedule, over the
    // whole schedule: fields are taken as views and only the shown cells are copied.
    OverviewRows result;
    result.lines.reserve(scheduleLines.size());
    const QHash<QStringView, qsizetype> customers = customerIndex(userLines);
    for (qsizetype i = 0; i < scheduleLines.size(); ++i) {
        // LogKey, UserCD, NextDate, NextTitle, Man
        const auto yotei = fieldViews<5>(scheduleLines[i]);
        const QDate date = parseTableDate(yotei[2]);
        if (!date.isValid()) {
            result.badLines.append({int(i) + 1, scheduleLines[i]});
            continue;
        }
        OverviewLine line;
        line.mark = urgencyMark(date, today);
        line.visit.LogKey = yotei[0].toString();
        line.visit.UserCD = yotei[1].toString();
        line.visit.NextDate = yotei[2].toString();
        line.visit.NextTitle = yotei[3].toString();
        line.visit.Man = yotei[4].toString();
        const auto found = customers.constFind(yotei[1]);
        if (found != customers.constEnd()) {
            // UserCD, UserName, Kana, Zip, Address
            const auto user = fieldViews<5>(userLines[*found]);
            line.UserName = user[1].toString();
            line.Address = user[4].toString();
        }
        result.lines.append(std::move(line));
    }
    return result;
}

} // namespace kivora
