#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kivora {

// Columns of the schedule overview grid.
enum OverviewColumn {
    OvFixed = 0,
    OvMark = 1,
    OvKey = 2,
    OvUserCd = 3,
    OvDate = 4,
    OvTitle = 5,
    OvName = 6,
    OvAddress = 7,
    OvMan = 8,
    OverviewColumnCount = 9
};

struct OverviewBadLine {
    int lineNumber = 0; // 1-based line number in Kivo.dat
    QString text;
};

struct OverviewRows {
    QVector<QStringList> rows;         // one per good schedule line, in file order
    QVector<OverviewBadLine> badLines; // lines whose date is not "yyyy/mm/dd"
};

// Builds the overview rows: mark, key, customer code, date, title, the customer's name
// and address from User.Tbl (first line with that code), staff.
OverviewRows buildOverviewRows(const QStringList& scheduleLines, const QStringList& userLines,
                               const QDate& today);

} // namespace kivora
