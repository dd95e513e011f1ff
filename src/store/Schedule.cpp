/*
 * Applies one pending add, update or delete from MainState to the in-memory schedule lines, sorts
 * them and rewrites the schedule file. It also parses and grades the schedule's date texts.
 * updateSchedule runs that whole sequence, and applyScheduleChange is its step on the lines alone,
 * matching records by key and customer code.
 */
#include "Schedule.h"

#include "GridSort.h"
#include "TableFile.h"
#include "Zsubrtn.h"
#include "platform/Clock.h"

namespace kivora {

namespace {

QString requestLine(const YoteiRequestGroup& r) {
    return YoteiRow{r.LogKey, r.UserCD, r.NextDate, r.NextTitle, r.Man}.toLine();
}

bool matches(const YoteiRow& row, const YoteiRequestGroup& r) {
    return row.LogKey == r.LogKey && row.UserCD == r.UserCD;
}

} // namespace

QStringList applyScheduleChange(const QStringList& lines, const QString& op,
                                const YoteiRequestGroup& request) {
    if (op == u"A") {
        QStringList out = lines;
        out.append(requestLine(request));
        return out;
    }
    if (op != u"U" && op != u"D")
        return lines;
    QStringList out;
    out.reserve(lines.size() + 1);
    bool matched = false;
    for (const QString& line : lines) {
        YoteiRow row = YoteiRow::fromLine(line);
        // Every line with the same key and customer code is updated or deleted, not only the first
        // one.
        if (matches(row, request)) {
            matched = true;
            if (op == u"D")
                continue;
            row.NextDate = request.NextDate;
            row.NextTitle = request.NextTitle;
            row.Man = request.Man;
        }
        out.append(row.toLine());
    }
    // An update that finds no line adds the request as a new line.
    if (op == u"U" && !matched)
        out.append(requestLine(request));
    return out;
}

ScheduleWriteResult updateSchedule(MainState& state, Clock& clock, int pauseMilliseconds) {
    ScheduleWriteResult result;
    const QString op = state.YoteiOp;
    if (op != u"A" && op != u"U" && op != u"D")
        return result;
    state.Memo_Yotei = applyScheduleChange(state.Memo_Yotei, op, state.YoteiRequest);
    sortLinesCaseInsensitive(state.Memo_Yotei);
    SaveOptions options;
    options.bkupSystemFolder = state.BkupSystemFolder;
    // The file is rewritten in the encoding it already has.
    options.encoding = peekFileEncoding(state.kivoPath());
    result.error = saveTableLines(state.kivoPath(), state.Memo_Yotei, options).error;
    // The pause runs after the write, whether or not the write failed.
    clock.pause(pauseMilliseconds);
    return result;
}

QDate parseTableDate(QStringView text) {
    // "yyyy/mm/dd"; one-digit months and days are read too, as the original converter did.
    const QStringView trimmed = text.trimmed();
    const qsizetype first = trimmed.indexOf(u'/');
    const qsizetype second = first < 0 ? -1 : trimmed.indexOf(u'/', first + 1);
    // The year must be exactly four characters and a second slash must follow, so "2024/5/7"
    // passes and "24/05/07" does not.
    if (first != 4 || second < 0)
        return {};
    const QStringView y = trimmed.left(first);
    const QStringView m = trimmed.mid(first + 1, second - first - 1);
    const QStringView d = trimmed.mid(second + 1);
    if (!IsAllDigits(y) || !IsAllDigits(m) || !IsAllDigits(d) || m.size() > 2 || d.size() > 2)
        return {};
    // QDate is invalid for an impossible day such as month 2, day 30, so callers get an invalid
    // date.
    return QDate(y.toInt(), m.toInt(), d.toInt());
}

QString urgencyMark(const QDate& date, const QDate& today) {
    // Dates before today get ▲, under 30 days ahead get ◎, and under 60 days ahead get ○. today +
    // 29 days gives ◎, today + 30 gives ○, and today + 60 gives no mark.
    if (date < today)
        return QStringLiteral("▲");
    if (date < today.addDays(30))
        return QStringLiteral("◎");
    if (date < today.addDays(60))
        return QStringLiteral("○");
    return {};
}

} // namespace kivora
