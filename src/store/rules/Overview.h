#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "store/records/Records.h"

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

// One scheduled visit as the overview shows it: the schedule line, its urgency mark and
// the customer's name and address from User.Tbl (first line with that code).
struct OverviewLine {
    YoteiRow visit;
    QString mark;
    QString UserName, Address;
};

// One scheduled visit as the main window's overview grid holds it: the text of its
// schedule line (shared with the list it comes from), its customer as a place in the
// customer lines of the build (shared by every entry of it), and its urgency mark. No
// field is copied until a cell is painted, and building the entries reads no customer's
// line.
struct OverviewEntry {
    QString visit; // the line of Kivo.dat: LogKey, UserCD, NextDate, NextTitle, Man
    std::shared_ptr<const QStringList> customers;
    qint32 customer = -1; // the first line of customers with the visit's code; -1 when none
    QString mark;

    QStringView customerLine() const {
        return customer >= 0 ? QStringView((*customers)[customer]) : QStringView();
    }
};

struct OverviewEntries {
    QVector<OverviewEntry> entries;    // one per good schedule line, in file order
    QVector<OverviewBadLine> badLines; // lines whose date is not "yyyy/mm/dd"
};

OverviewEntries buildOverviewEntries(const QStringList& scheduleLines,
                                     const QStringList& userLines, const QDate& today);
QString overviewColumnText(const OverviewEntry& entry, int column);
QVector<int> overviewSortOrder(const QVector<OverviewEntry>& entries, int column);

// The text an overview column shows for a line.
QString overviewColumnText(const OverviewLine& line, int column);

struct OverviewRows {
    QVector<OverviewLine> lines;       // one per good schedule line, in file order
    QVector<OverviewBadLine> badLines; // lines whose date is not "yyyy/mm/dd"
};

OverviewRows buildOverviewRows(const QStringList& scheduleLines, const QStringList& userLines,
                               const QDate& today);

// The order of the lines sorted by one overview column (the grid comparison, equal texts
// keeping their order), as positions into `lines`.
QVector<int> overviewSortOrder(const QVector<OverviewLine>& lines, int column);

} // namespace kivora
