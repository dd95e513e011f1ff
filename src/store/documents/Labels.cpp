/*
 * Turns result-grid rows into mailing labels and each label into its printed text lines.
 * followUpLabels and scheduleLabels take the postal code, address and name from fixed row indexes.
 * labelLines then lays out one label, splitting the address with labelAddressLines.
 */
#include "store/documents/Labels.h"

#include "store/queries/FollowUp.h"

namespace kivora {

namespace {

constexpr int kFollowUpCode = exportIndex(FuUserCd);
constexpr int kFollowUpName = exportIndex(FuUserName);
constexpr int kFollowUpAddress = exportIndex(FuAddress);
constexpr int kFollowUpZip = exportIndex(FuZip);

// Grid columns of the schedule query list, counted from column 1 at index 0.
constexpr int kScheduleName = 3;
// Indexes 4 and 6 are grid columns 5 and 7. row.value gives an empty text when a row is shorter.
constexpr int kScheduleAddress = 4;
constexpr int kScheduleZip = 6;

} // namespace

QStringList labelAddressLines(const QString& address) {
    const QList<uint> characters = QStringView(address).toUcs4();
    QStringList lines;
    for (int line = 0; line < 3; ++line) {
        const qsizetype from = qsizetype(line) * kLabelLineLength;
        const qsizetype count =
            qMax<qsizetype>(0, qMin<qsizetype>(kLabelLineLength, characters.size() - from));
        lines.append(
            count > 0 ? QString::fromUcs4(
                            reinterpret_cast<const char32_t*>(characters.constData()) + from, count)
                      : QString());
    }
    return lines;
}

QStringList labelLines(const MailingLabel& label) {
    QStringList lines{QString(), QString(), QStringLiteral("　〒") + label.Zip};
    // The first address line is always written, even empty; the others only with text.
    const QStringList address = labelAddressLines(label.Address);
    for (qsizetype i = 0; i < address.size(); ++i)
        lines.append(i == 0 || !address[i].isEmpty() ? QStringLiteral("　") + address[i]
                                                     : QString());
    lines.append(QStringLiteral("　") + label.Name + QStringLiteral(" 様"));
    return lines;
}

QVector<MailingLabel> followUpLabels(const QVector<QStringList>& rows) {
    QVector<MailingLabel> labels;
    QString previousCode;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        const QString code = row.value(kFollowUpCode);
        // A row is skipped only when its code equals the previous row's. The r > 0 check lets the
        // first row through even with an empty code, and a code that recurs after a different one
        // starts a new label.
        if (r > 0 && code == previousCode)
            continue;
        previousCode = code;
        labels.append(
            {row.value(kFollowUpZip), row.value(kFollowUpAddress), row.value(kFollowUpName)});
    }
    return labels;
}

QVector<MailingLabel> scheduleLabels(const QVector<QStringList>& rows) {
    QVector<MailingLabel> labels;
    labels.reserve(rows.size());
    for (const QStringList& row : rows)
        labels.append(
            {row.value(kScheduleZip), row.value(kScheduleAddress), row.value(kScheduleName)});
    return labels;
}

} // namespace kivora
