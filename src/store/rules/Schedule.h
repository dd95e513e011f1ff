#pragma once

#include "store/base/Result.h"
#include "store/records/Records.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kivora {

// Applies a schedule change to the lines of Kivo.dat: Add appends the request's line,
// Update rewrites the lines of the same entry and customer (or appends when none matches),
// Delete removes them. Update and Delete rewrite every line with exactly five fields.
// (DataStore::changeSchedule applies it to the held schedule and writes Kivo.dat.)
QStringList applyScheduleChange(const QStringList& lines, ScheduleChange op,
                                const YoteiRow& request);

// Parses a table date "yyyy/mm/dd"; invalid when the text is not such a date.
QDate parseTableDate(QStringView text);
inline QString formatTableDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

// Urgency mark of a scheduled date: "▲" before today, "◎" within 30 days, "○" within 60.
QString urgencyMark(const QDate& date, const QDate& today);

} // namespace kivora
