/*
 * Builds the follow-up and schedule CSV exports. A fixed column list picks each row's cells, which
 * are joined with commas and ended with CRLF, and the text is encoded as code page 932. Cell text
 * is joined as it is, without quoting. The bytes go to the target path through writeAtomically, so
 * a failed write leaves an earlier file in place.
 */
#include "Outputs.h"

#include "DeviceCopy.h"
#include "store/files/Encoding.h"
#include "store/queries/FollowUp.h"

#include <QIODevice>

#include <array>

namespace kivora {

namespace {

// Cells of a line, taken from the rows (index 0 is grid column 1) in this order.
QByteArray csvBytes(const QVector<QStringList>& rows, const int* columns, int count) {
    QString text;
    text.reserve(rows.size() * count * 12);
    for (const QStringList& row : rows) {
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += u',';
            // value() gives an empty cell when a row is shorter than the column asked for.
            text += row.value(columns[i]);
        }
        text += QStringLiteral("\r\n");
    }
    return encodeFileText(text, TextEncoding::Cp932);
}

// Follow-up: every column of the list in order.
constexpr std::array<int, kFollowUpExportColumns> followUpCsvColumns() {
    std::array<int, kFollowUpExportColumns> columns{};
    for (int column = FuDate; column <= FuLast; ++column)
        columns[size_t(exportIndex(FollowUpColumn(column)))] = exportIndex(FollowUpColumn(column));
    return columns;
}
constexpr std::array<int, kFollowUpExportColumns> kFollowUpColumns = followUpCsvColumns();
// Schedule: date, staff, content, name, postal code, address, TEL1, TEL2 (grid columns
// 2, 6, 3, 4, 7, 5, 8, 9).
constexpr std::array<int, 8> kScheduleColumns = {1, 5, 2, 3, 6, 4, 7, 8};

Status writeBytes(const QByteArray& bytes, const QString& path) {
    return office::writeAtomically(path, [&bytes](QIODevice& device) -> Status {
        // A short write counts as a failure.
        if (device.write(bytes) != bytes.size())
            return fail(Cause::WriteFailed, {}, device.errorString());
        return {};
    });
}

} // namespace

QByteArray followUpCsvBytes(const QVector<QStringList>& rows) {
    return csvBytes(rows, kFollowUpColumns.data(), int(kFollowUpColumns.size()));
}

QByteArray scheduleCsvBytes(const QVector<QStringList>& rows) {
    return csvBytes(rows, kScheduleColumns.data(), int(kScheduleColumns.size()));
}

Status writeFollowUpCsv(const QVector<QStringList>& rows, const QString& path) {
    return writeBytes(followUpCsvBytes(rows), path);
}

Status writeScheduleCsv(const QVector<QStringList>& rows, const QString& path) {
    return writeBytes(scheduleCsvBytes(rows), path);
}

} // namespace kivora
