#pragma once

#include "store/records/RecordSort.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace kivora {

// What the schedule query asks of a schedule line. Dates are "yyyy/mm/dd", both ends
// included; an empty staff or area asks nothing.
struct ScheduleQueryConditions {
    QString from, to;
    QString man;  // staff, exactly
    QString area; // beginning of the customer's address
};

// One listed schedule line with its customer. Grid columns: 0 empty, 1 customer code,
// 2 date, 3 content, 4 customer name, 5 address, 6 staff, 7 postal code, 8 TEL1, 9 TEL2.
// The row shares the schedule line and the customer line it was made from and cuts a cell
// out when it is asked for, so listing every schedule copies no text.
class ScheduleQueryRow {
public:
    static constexpr int kColumns = 10;

    ScheduleQueryRow() = default;
    // The customer line is empty when the schedule's customer is unknown.
    ScheduleQueryRow(const QString& scheduleLine, const QString& userLine);

    QString cell(int column) const;

private:
    static constexpr int kScheduleFields = 5;
    static constexpr int kUserFields = 7;
    QString scheduleLine_, userLine_;
    std::array<qint32, 2 * kScheduleFields> scheduleSpans_{};
    std::array<qint32, 2 * kUserFields> userSpans_{};
};

enum ScheduleQueryColumn {
    SqUserCd = 1,
    SqDate = 2,
    SqTitle = 3,
    SqUserName = 4,
    SqAddress = 5,
    SqMan = 6,
    SqZip = 7,
    SqTel1 = 8,
    SqTel2 = 9,
};

// The three orders: 予定日 (date), 住所 (by the postal code), 担当者.
enum class ScheduleQuerySort { Date, Address, Staff };
int scheduleQuerySortColumn(ScheduleQuerySort sort);

// The range the quick buttons set: today to today + 30, 60 or 90 days for 1, 2 or 3 months.
QDate scheduleRangeEnd(const QDate& today, int months);

// The schedule lines (Kivo.dat, in stored order) that meet the conditions, joined with the
// first customer line of their code (empty customer fields when there is none).
QVector<ScheduleQueryRow> querySchedule(const ScheduleQueryConditions& conditions,
                                        const QStringList& scheduleLines,
                                        const QStringList& userLines);

} // namespace kivora
