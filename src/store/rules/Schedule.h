#pragma once

#include "store/app/AppContext.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kivora {

// Applies a schedule change to the lines of Kivo.dat: "A" appends, "U" rewrites
// matching lines (or appends when none matches), "D" removes matching lines. "U" and
// "D" rewrite every line with exactly five fields. Any other operation changes nothing.
QStringList applyScheduleChange(const QStringList& lines, const QString& op,
                                const YoteiRequestGroup& request);

// Yotei_Update without its user interface: applies YoteiRequest to Memo_Yotei, keeps a
// copy of the file as it was in the system backup folder, sorts the lines and writes
// Kivo.dat. Memo_Yotei keeps the new lines even when the write fails.
// `pauseMilliseconds` is the pause after the write (500 in the program).
Status updateSchedule(MainState& state, Clock& clock, int pauseMilliseconds = 500);

// Parses a table date "yyyy/mm/dd"; invalid when the text is not such a date.
QDate parseTableDate(QStringView text);
inline QString formatTableDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

// Urgency mark of a scheduled date: "▲" before today, "◎" within 30 days, "○" within 60.
QString urgencyMark(const QDate& date, const QDate& today);

} // namespace kivora
