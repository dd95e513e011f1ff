/*
 * Builds the result-count message, grouping the digits of the count's magnitude in threes.
 */
#include "RecordSort.h"

namespace kivora {

QString resultCountText(qsizetype count) {
    // "###,###,##0": groups of three digits separated by commas.
    const QString digits = QString::number(count < 0 ? -count : count);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before digit i when the number of digits left is a multiple of three, so
        // 1234 gives 1,234.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits[i];
    }
    if (count < 0)
        grouped.prepend(u'-');
    return QStringLiteral("対象データは、") + grouped + QStringLiteral("件です");
}

} // namespace kivora
