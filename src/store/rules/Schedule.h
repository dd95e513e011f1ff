#pragma once

#include "store/base/Result.h"
#include "store/records/Records.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kivora {

class Clock;
struct MainState;

// Applies a schedule change to the lines of Kivo.dat: Add appends the request's line,
// Update rewrites the lines of the same entry and customer (or appends when none matches),
// Delete removes them. Update and Delete rewrite every line with exactly five fields.
QStringList applyScheduleChange(const QStringList& lines, ScheduleChange op,
                                const YoteiRow& request);

// Yotei_Update without its user interface: applies the change to Memo_Yotei, keeps a copy
// of the file as it was in the system backup folder, sorts the lines and writes Kivo.dat.
// Memo_Yotei keeps the new lines even when the write fails.
// `pauseMilliseconds` is the pause after the write (500 in the program).
Status updateSchedule(MainState& state, ScheduleChange op, const YoteiRow& request, Clock& clock,
                      int pauseMilliseconds = 500);

// Parses a table date "yyyy/mm/dd"; invalid when the text is not such a date.
QDate parseTableDate(QStringView text);
inline QString formatTableDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

// Urgency mark of a scheduled date: "▲" before today, "◎" within 30 days, "○" within 60.
QString urgencyMark(const QDate& date, const QDate& today);

} // namespace kivora
