/*
 * Turns mailing labels and ledger content into the office::WordDocument model and writes it,
 * either into a given device or atomically to a file path. Labels fill a grid of kLabelsAcross
 * fixed-width cells, row by row. The ledger becomes a two-column table of label and content cells
 * under a right-aligned, ruled header, with page numbers in the footer.
 */
#include "Outputs.h"

#include "DeviceCopy.h"
#include "Docx.h"

namespace kivora {

namespace {

const QString kGothic = QStringLiteral("ＭＳ ゴシック");
constexpr double kLabelWidth = 185;

office::WordDocument labelDocument(const QVector<MailingLabel>& labels, bool printBorders) {
    office::WordDocument document;
    document.page = {32, 32, 26, 26, 0, 0};
    document.headerFontName = kGothic;
    document.headerFontSize = 10.5;
    office::Table& table = document.table;
    // Each label column is 185 points, written as 3700 twentieths of a point.
    table.columnWidths = QVector<double>(kLabelsAcross, kLabelWidth);
    table.fontName = kGothic;
    table.fontSize = 10;
    table.outside = printBorders ? office::LineStyle::Dotted : office::LineStyle::None;
    // Borders are dotted everywhere or nowhere, as printBorders chooses.
    table.inside = table.outside;
    // Rows round up: with 7 labels and 3 across that is (7 + 2) / 3 = 3 rows. Label 4 goes to row
    // 1, column 1, and the last two cells of row 2 stay empty.
    const qsizetype rows = (labels.size() + kLabelsAcross - 1) / kLabelsAcross;
    table.rows.resize(rows);
    for (auto& row : table.rows)
        row.resize(kLabelsAcross);
    for (qsizetype k = 0; k < labels.size(); ++k)
        table.rows[k / kLabelsAcross][k % kLabelsAcross].paragraphs = labelLines(labels[k]);
    return document;
}

office::WordDocument ledgerDocument(const LedgerDocument& content) {
    office::WordDocument document;
    document.page = {74, 74, 51, 51, 50, 48};
    document.headerParagraphs = {content.headerTitle, QString()};
    document.headerRightAligned = true;
    document.headerRule = true;
    document.footerPageNumber = true;
    office::Table& table = document.table;
    table.columnWidths = {100, 400};
    table.fontName = kGothic;
    table.fontSize = 10;
    table.outside = office::LineStyle::Single;
    table.inside = office::LineStyle::Dotted;
    table.rows.reserve(content.rows.size());
    for (const LedgerRow& row : content.rows)
        table.rows.append({office::TableCell{row.label.split(QStringLiteral("\r\n")), true},
                           office::TableCell{row.content.split(QStringLiteral("\r\n")), false}});
    return document;
}

} // namespace

Status writeLabelDocument(const QVector<MailingLabel>& labels, bool printBorders,
                          QIODevice& device) {
    return office::writePackage(office::documentParts(labelDocument(labels, printBorders)), device);
}

Status writeLedgerDocument(const LedgerDocument& document, QIODevice& device) {
    return office::writePackage(office::documentParts(ledgerDocument(document)), device);
}

Status writeLabelDocument(const QVector<MailingLabel>& labels, const OutputRequest& request) {
    return office::writeAtomically(request.Path, [&](QIODevice& device) {
        // Only a PrintBorders value of 1 turns borders on.
        return writeLabelDocument(labels, request.PrintBorders == 1, device);
    });
}

Status writeLedgerDocument(const LedgerDocument& document, const QString& path) {
    return office::writeAtomically(
        path, [&](QIODevice& device) { return writeLedgerDocument(document, device); });
}

} // namespace kivora
