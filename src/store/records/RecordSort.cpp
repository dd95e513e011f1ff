/*
 * Turns "yyyy/mm/dd" dates into comparable numbers and formats a result count with thousands
 * grouped by commas.
 */
#include "store/records/RecordSort.h"

namespace kivora {

qint64 canonicalDateNumber(QStringView text) {
    if (text.size() != 10 || text[4] != u'/' || text[7] != u'/')
        return -1;
    qint64 value = 0;
    for (qsizetype i = 0; i < 10; ++i) {
        if (i == 4 || i == 7)
            continue;
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

QString resultCountText(qsizetype count) {
    // "###,###,##0": groups of three digits separated by commas.
    const QString digits = QString::number(count < 0 ? -count : count);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that starts a group of three counted from the right:
        // 1234567 has seven digits, so commas go before the second and fifth, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits[i];
    }
    if (count < 0)
        grouped.prepend(u'-');
    return QStringLiteral("対象データは、") + grouped + QStringLiteral("件です");
}

} // namespace kivora
