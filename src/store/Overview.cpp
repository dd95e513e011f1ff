#include "Overview.h"

#include "FieldViews.h"
#include "Schedule.h"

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

OverviewRows buildOverviewRows(const QStringList& scheduleLines, const QStringList& userLines,
                               const QDate& today) {
    // Runs at every start and after every window that changed the schedule, over the
    // whole schedule: fields are taken as views and only the shown cells are copied.
    OverviewRows result;
    result.rows.reserve(scheduleLines.size());
    const QHash<QStringView, qsizetype> customers = customerIndex(userLines);
    for (qsizetype i = 0; i < scheduleLines.size(); ++i) {
        // LogKey, UserCD, NextDate, NextTitle, Man
        const auto yotei = fieldViews<5>(scheduleLines[i]);
        const QDate date = parseTableDate(yotei[2]);
        if (!date.isValid()) {
            result.badLines.append({int(i) + 1, scheduleLines[i]});
            continue;
        }
        QStringList row;
        row.reserve(OverviewColumnCount);
        row.emplaceBack();
        row.append(urgencyMark(date, today));
        row.append(yotei[0].toString());
        row.append(yotei[1].toString());
        row.append(yotei[2].toString());
        row.append(yotei[3].toString());
        const auto found = customers.constFind(yotei[1]);
        if (found != customers.constEnd()) {
            // UserCD, UserName, Kana, Zip, Address
            const auto user = fieldViews<5>(userLines[*found]);
            row.append(user[1].toString());
            row.append(user[4].toString());
        } else {
            row.append(QString());
            row.append(QString());
        }
        row.append(yotei[4].toString());
        result.rows.append(std::move(row));
    }
    return result;
}

} // namespace kivora
