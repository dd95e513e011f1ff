#include "Overview.h"

#include "AppContext.h"
#include "Records.h"
#include "Schedule.h"

namespace kivora {

OverviewRows buildOverviewRows(const QStringList& scheduleLines, const QStringList& userLines,
                               const QDate& today) {
    OverviewRows result;
    result.rows.reserve(scheduleLines.size());
    const QHash<QString, qsizetype> customers = indexByFirstField(userLines);
    for (qsizetype i = 0; i < scheduleLines.size(); ++i) {
        const YoteiRow row = YoteiRow::fromLine(scheduleLines[i]);
        const QDate date = parseTableDate(row.NextDate);
        if (!date.isValid()) {
            result.badLines.append({int(i) + 1, scheduleLines[i]});
            continue;
        }
        QString name, address;
        const auto found = customers.constFind(row.UserCD);
        if (found != customers.constEnd()) {
            const UserRow user = UserRow::fromLine(userLines[*found]);
            name = user.UserName;
            address = user.Address;
        }
        result.rows.append({QString(), urgencyMark(date, today), row.LogKey, row.UserCD,
                            row.NextDate, row.NextTitle, name, address, row.Man});
    }
    return result;
}

} // namespace kivora
