#include "store/rules/Schedule.h"

#include "store/files/FieldViews.h"
#include "store/files/Zsubrtn.h"

namespace kivora {

namespace {

QString requestLine(const YoteiRow& r) {
    return YoteiRow{r.LogKey, r.UserCD, r.NextDate, r.NextTitle, r.Man}.toLine();
}

// The line reduced to exactly five fields. Most lines already have them and are kept
// as they are, without being split and joined again.
QString fiveFields(const QString& line, const std::array<QStringView, 5>& fields) {
    if (line.count(u',') == 4)
        return line;
    return YoteiRow{fields[0].toString(), fields[1].toString(), fields[2].toString(),
                    fields[3].toString(), fields[4].toString()}
        .toLine();
}

// Value of at most four ASCII digits (checked by the caller). Dates are read for every
// schedule line at every overview load; this spares the locale-aware number parser.
int smallNumber(QStringView digits) {
    int value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

} // namespace

QStringList applyScheduleChange(const QStringList& lines, ScheduleChange op,
                                const YoteiRow& request) {
    if (op == ScheduleChange::Add) {
        QStringList out = lines;
        out.append(requestLine(request));
        return out;
    }
    QStringList out;
    out.reserve(lines.size() + 1);
    bool matched = false;
    for (const QString& line : lines) {
        const auto fields = fieldViews<5>(line);
        if (fields[0] != request.LogKey || fields[1] != request.UserCD) {
            out.append(fiveFields(line, fields));
            continue;
        }
        matched = true;
        if (op == ScheduleChange::Update)
            out.append(YoteiRow{fields[0].toString(), fields[1].toString(), request.NextDate,
                                request.NextTitle, request.Man}
                           .toLine());
    }
    if (op == ScheduleChange::Update && !matched)
        out.append(requestLine(request));
    return out;
}

QDate parseTableDate(QStringView text) {
    // "yyyy/mm/dd"; one-digit months and days are read too, as the original converter did.
    const QStringView trimmed = text.trimmed();
    const qsizetype first = trimmed.indexOf(u'/');
    const qsizetype second = first < 0 ? -1 : trimmed.indexOf(u'/', first + 1);
    if (first != 4 || second < 0)
        return {};
    const QStringView y = trimmed.left(first);
    const QStringView m = trimmed.mid(first + 1, second - first - 1);
    const QStringView d = trimmed.mid(second + 1);
    if (!IsAllDigits(y) || !IsAllDigits(m) || !IsAllDigits(d) || m.size() > 2 || d.size() > 2)
        return {};
    return QDate(smallNumber(y), smallNumber(m), smallNumber(d));
}

QString urgencyMark(const QDate& date, const QDate& today) {
    if (date < today)
        return QStringLiteral("▲");
    if (date < today.addDays(30))
        return QStringLiteral("◎");
    if (date < today.addDays(60))
        return QStringLiteral("○");
    return {};
}

} // namespace kivora
