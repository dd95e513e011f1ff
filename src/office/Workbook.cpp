/*
 * Writes list data as an Excel workbook. A ListSheet fixes the sheet name, title, headers and the
 * row index each column shows, and followUpSheet and scheduleSheet build one each. writeListSheet
 * drives libxlsxwriter in constant-memory mode: it writes the title, the header row and the data
 * rows in order, measuring each text for the column widths, then sets the widths, an optional
 * filter and frozen header before closing. SheetWriter keeps the first failing library call, and
 * cellText shortens long texts and counts them in WorkbookNotes. writeListWorkbook refuses too
 * many rows, writes into a temporary file and copies it to the device; the path overloads wrap
 * this in writeAtomically.
 */
#include "Outputs.h"

#include "DeviceCopy.h"
#include "store/queries/FollowUp.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kivora {

namespace {

// A list sheet: a title in D2, headers in row 4 from column B, one sheet row per grid row.
struct ListSheet {
    QString sheetName;
    QString title;
    QStringList headers;            // columns B, C, ...
    std::vector<int> sourceColumns; // for each of them, the row index it shows
    int filterLastColumn = 8;       // the auto filter covers B to this column (I)
    int fittedLastColumn = 8;       // columns B to this one are fitted to their texts
};

constexpr lxw_row_t kTitleRow = 1;    // row 2
constexpr lxw_col_t kTitleColumn = 3; // column D
constexpr lxw_row_t kHeaderRow = 3;   // row 4
constexpr lxw_col_t kFirstColumn = 1; // column B
constexpr double kColumnAWidth = 10;
constexpr double kMaxColumnWidth = 255;
constexpr uint32_t kYellow = 0xFFFF00;

// Display width of a text in character cells: full-width characters take two.
int displayWidth(const QString& text) {
    // Counts per UTF-16 unit: units below U+1100 and half-width katakana U+FF61–U+FF9F take one
    // cell, all others two, so "ABあ" measures 1 + 1 + 2 = 4.
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate pair is counted once: its high half scores two and the low half is skipped.
        // A high surrogate at the very end is not skipped and still scores two.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size())
            ++i; // a character outside the basic plane: full width
        const bool halfWidthKana = c >= 0xFF61 && c <= 0xFF9F;
        width += (c < 0x1100 || halfWidthKana) ? 1 : 2;
    }
    return width;
}

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

// The message joins the failing call's name and the library's error text, e.g. "workbook_close: "
// followed by the lxw_strerror text.
Status libraryFailure(lxw_error error, const QString& what) {
    return fail(Cause::WriteFailed, {},
                what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(error)));
}

// The formats of the ruled block: left edge, inside, right edge, for the header row and
// for the data rows. The top edge of the block gets no line; rows are parted by thin
// lines, columns by hairlines.
class BlockFormats {
public:
    // All six formats are made once per workbook, and every cell of the block shares one of them.
    explicit BlockFormats(lxw_workbook* workbook) {
        for (int header = 0; header < 2; ++header)
            for (int position = 0; position < 3; ++position)
                formats_[header][position] = make(workbook, header == 1, position);
    }
    lxw_format* at(bool header, lxw_col_t column, lxw_col_t lastColumn) const {
        const int position = column == kFirstColumn ? 0 : (column == lastColumn ? 2 : 1);
        return formats_[header ? 1 : 0][position];
    }

private:
    static lxw_format* make(lxw_workbook* workbook, bool header, int position) {
        lxw_format* format = workbook_add_format(workbook);
        // "@" is Excel's text number format, so a value typed into these cells later stays text.
        format_set_num_format(format, "@");
        format_set_bottom(format, LXW_BORDER_THIN);
        // Only data rows get a top line. The header row's top stays open, and the thin bottom and
        // top lines part the rows.
        if (!header)
            format_set_top(format, LXW_BORDER_THIN);
        format_set_left(format, position == 0 ? LXW_BORDER_THIN : LXW_BORDER_HAIR);
        format_set_right(format, position == 2 ? LXW_BORDER_THIN : LXW_BORDER_HAIR);
        if (header) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, kYellow);
        }
        return format;
    }
    lxw_format* formats_[2][3] = {};
};

// The text a cell can hold: a longer one is cut, never inside a character, and ends with
// the mark.
QString cellText(const QString& text, WorkbookNotes& notes) {
    if (text.size() <= kMaxCellCharacters)
        return text;
    // Keeping the limit minus the mark's length makes the cut text plus the mark exactly the
    // limit. A high surrogate in the last kept place is dropped as well, so a pair is never split
    // and the result is one unit shorter.
    qsizetype keep = kMaxCellCharacters - kCutCellMark.size();
    if (text[keep - 1].isHighSurrogate())
        --keep;
    ++notes.cutCells;
    return text.left(keep) + kCutCellMark;
}

// Makes the workbook and stops at the first library call that fails, naming it.
class SheetWriter {
public:
    SheetWriter(lxw_worksheet* worksheet, WorkbookNotes& notes)
        : worksheet_(worksheet), notes_(notes) {}
    const Status& status() const { return status_; }

    void text(lxw_row_t row, lxw_col_t column, const QString& text, lxw_format* format) {
        // An empty text still gets a blank cell carrying the format, so the ruled lines run
        // through empty cells.
        if (text.isEmpty()) {
            check(worksheet_write_blank(worksheet_, row, column, format),
                  QStringLiteral("worksheet_write_blank"));
            return;
        }
        check(worksheet_write_string(worksheet_, row, column,
                                     utf8(cellText(text, notes_)).constData(), format),
              QStringLiteral("worksheet_write_string"));
    }
    void check(lxw_error error, const QString& call) {
        // Once status_ holds a failure, later calls still run but cannot replace it, so the
        // message names the first call that failed.
        if (error != LXW_NO_ERROR && status_)
            status_ = libraryFailure(error, call);
    }

private:
    lxw_worksheet* worksheet_;
    WorkbookNotes& notes_;
    Status status_;
};

Status writeListSheet(const QString& path, const ListSheet& sheet, const QVector<QStringList>& rows,
                      const OutputRequest& request, WorkbookNotes& notes) {
    // In constant-memory mode each finished row goes to a temporary file, so cells must be written
    // top to bottom. tmpdir puts those files in the folder of path, which is the text before its
    // last '/'.
    const QByteArray fileName = QFile::encodeName(path);
    // This is a modifiable array because options.tmpdir takes a non-const char pointer.
    QByteArray workFolder = QFile::encodeName(path.section(u'/', 0, -2));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = workFolder.data();
    lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook)
        return fail(Cause::WriteFailed, {}, QStringLiteral("workbook_new"));
    // The guard closes the workbook on every early return. The final close releases it first, so
    // the workbook is closed once and that result is checked.
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> guard(workbook, [](lxw_workbook* w) {
        if (w)
            workbook_close(w);
    });

    const QByteArray sheetName = utf8(sheet.sheetName);
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheetName.constData());
    // The second sheet gets a name chosen by the library and stays empty; if either sheet cannot
    // be added, the write ends.
    if (!worksheet || !workbook_add_worksheet(workbook, nullptr)) // a second, empty sheet
        return fail(Cause::WriteFailed, {}, QStringLiteral("workbook_add_worksheet"));

    const BlockFormats formats(workbook);
    // With the schedule's eight headers this is 1 + 8 - 1 = 8, column I, where the right-edge
    // lines go.
    const auto lastColumn = lxw_col_t(kFirstColumn + sheet.headers.size() - 1);
    const auto fittedColumns = std::size_t(sheet.fittedLastColumn - kFirstColumn + 1);
    std::vector<int> widths(fittedColumns, 0);
    auto measure = [&widths](lxw_col_t column, const QString& text) {
        const auto index = std::size_t(column) - kFirstColumn;
        // Columns beyond fittedLastColumn, such as the follow-up sheet's columns after I, are
        // ignored. The first test rules out column A.
        if (column >= kFirstColumn && index < widths.size())
            widths[index] = std::max(widths[index], displayWidth(text));
    };

    // Constant-memory mode takes the rows strictly in order.
    SheetWriter out(worksheet, notes);
    // The title has no format. It is measured against column D, so a long title widens D.
    out.text(kTitleRow, kTitleColumn, sheet.title, nullptr);
    measure(kTitleColumn, sheet.title);
    for (qsizetype i = 0; i < sheet.headers.size(); ++i) {
        const auto column = lxw_col_t(kFirstColumn + i);
        out.text(kHeaderRow, column, sheet.headers[i], formats.at(true, column, lastColumn));
        measure(column, sheet.headers[i]);
    }
    // row is advanced before each data row, so data starts in sheet row 5. After the loop it holds
    // the last row written, or the header row when rows is empty.
    lxw_row_t row = kHeaderRow;
    for (const QStringList& cells : rows) {
        ++row;
        // The loop stops inside the row at the first failure, and the check after the row returns
        // it. Failures from the header loop are caught by the same check.
        for (std::size_t i = 0; i < sheet.sourceColumns.size() && out.status(); ++i) {
            const auto column = lxw_col_t(kFirstColumn + i);
            // QStringList::value gives an empty string for an index the row lacks, and that
            // becomes a ruled blank cell.
            const QString text = cells.value(sheet.sourceColumns[i]);
            out.text(row, column, text, formats.at(false, column, lastColumn));
            measure(column, text);
        }
        if (!out.status())
            return out.status();
    }
    const lxw_row_t lastRow = row;

    out.check(worksheet_set_column(worksheet, 0, 0, kColumnAWidth, nullptr),
              QStringLiteral("worksheet_set_column"));
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Two cells of padding are added and the result is capped. A header "担当者" measures 6 and
        // gets 8, an unmeasured column gets 2, and anything over 253 gets 255.
        const double width = std::min(kMaxColumnWidth, widths[i] + 2.0);
        out.check(worksheet_set_column(worksheet, lxw_col_t(kFirstColumn + i),
                                       lxw_col_t(kFirstColumn + i), width, nullptr),
                  QStringLiteral("worksheet_set_column"));
    }
    // The list sheet, not the empty second one, is shown when the file opens.
    worksheet_activate(worksheet);
    // The filter runs from the header row to the last data row; with no data rows it covers the
    // header row alone.
    if (request.AutoFilter == 1)
        out.check(worksheet_autofilter(worksheet, kHeaderRow, kFirstColumn, lastRow,
                                       lxw_col_t(sheet.filterLastColumn)),
                  QStringLiteral("worksheet_autofilter"));
    if (request.FreezeHeader == 1) {
        // The panes freeze below row 4 and right of column A, and the cursor starts in B5, the
        // first data cell.
        worksheet_set_selection(worksheet, kHeaderRow + 1, kFirstColumn, kHeaderRow + 1,
                                kFirstColumn);
        worksheet_freeze_panes(worksheet, kHeaderRow + 1, kFirstColumn);
    }
    if (!out.status())
        return out.status();

    // Closing writes the xlsx file itself. Its error is returned on its own because SheetWriter
    // never sees it.
    const lxw_error closed = workbook_close(guard.release());
    if (closed != LXW_NO_ERROR)
        return libraryFailure(closed, QStringLiteral("workbook_close"));
    return {};
}

Status writeListWorkbook(const ListSheet& sheet, const QVector<QStringList>& rows,
                         const OutputRequest& request, QIODevice& device, WorkbookNotes* notes) {
    // An empty refusal means the count is allowed; a larger count fails before any file is made.
    if (const QString refusal = workbookRowsRefusal(rows.size()); !refusal.isEmpty())
        return fail(Cause::WriteFailed, {}, refusal);
    WorkbookNotes made;
    // The library writes only to a file path, so the sheet goes to a temporary file that the
    // helper copies into device.
    const Status written = office::writeViaTemporaryFile(
        [&](const QString& temporaryPath) {
            return writeListSheet(temporaryPath, sheet, rows, request, made);
        },
        device);
    // notes is optional. The cut-cell count is handed back even when the write failed.
    if (notes)
        *notes = made;
    return written;
}

ListSheet followUpSheet(const QString& sekoWord, const QString& zairyoWord) {
    ListSheet sheet;
    sheet.sheetName = QStringLiteral("顧客フォローアップ 一覧");
    sheet.title = QStringLiteral("■顧客フォローアップ 一覧■");
    sheet.headers = {sekoWord + QStringLiteral("日"), QStringLiteral("担当者"),
                     QStringLiteral("種別"), sekoWord + QStringLiteral("番号"),
                     sekoWord + QStringLiteral("名")};
    for (int part = 0; part < 5; ++part)
        sheet.headers << zairyoWord + QStringLiteral("番号") << zairyoWord + QStringLiteral("名")
                      << QStringLiteral("型番・製品番号");
    sheet.headers << QStringLiteral("顧客コード") << QStringLiteral("顧客名")
                  << QStringLiteral("郵便番号") << QStringLiteral("住所") << QStringLiteral("TEL1")
                  << QStringLiteral("TEL2");
    // Every column up to the customer's name, then the postal code before the address,
    // then the phones.
    for (int column = FuDate; column <= FuUserName; ++column)
        sheet.sourceColumns.push_back(exportIndex(FollowUpColumn(column)));
    for (FollowUpColumn column : {FuZip, FuAddress, FuTel1, FuTel2})
        sheet.sourceColumns.push_back(exportIndex(column));
    return sheet;
}

// sourceColumns pairs with headers by position: 担当者, the second header, shows row index 5, and 住所
// shows index 4.
ListSheet scheduleSheet() {
    ListSheet sheet;
    sheet.sheetName = QStringLiteral("予定一覧");
    sheet.title = QStringLiteral("■予定一覧■");
    sheet.headers = {QStringLiteral("予定日"), QStringLiteral("担当者"),   QStringLiteral("内容"),
                     QStringLiteral("顧客名"), QStringLiteral("郵便番号"), QStringLiteral("住所"),
                     QStringLiteral("TEL1"),   QStringLiteral("TEL2")};
    // Date, staff, content, name, postal code, address, TEL1, TEL2.
    sheet.sourceColumns = {1, 5, 2, 3, 6, 4, 7, 8};
    return sheet;
}

} // namespace

namespace {

// 1048572 as "1,048,572".
QString withThousands(qsizetype number) {
    // QLocale::c() omits group separators by default. Clearing the options turns them on in every
    // user locale.
    QLocale locale = QLocale::c();
    locale.setNumberOptions({});
    return locale.toString(number);
}

} // namespace

QString workbookNotesText(const WorkbookNotes& notes) {
    // An empty text means no cell was cut.
    if (notes.cutCells == 0)
        return {};
    return QStringLiteral("%1文字を超える文字列はセルに入らないため、%2か所で切り詰めました"
                          "（末尾に「%3」と表示しています）。")
        .arg(withThousands(kMaxCellCharacters))
        .arg(notes.cutCells)
        .arg(kCutCellMark);
}

QString workbookRowsRefusal(qsizetype rows) {
    // A count equal to kMaxWorkbookRows is still allowed.
    if (rows <= kMaxWorkbookRows)
        return {};
    return QStringLiteral("一覧の%1件は、Excelのシートに入る%2件を超えるため、"
                          "Excelシートは作成できません。\r\n"
                          "条件を絞って抽出し直すか、CSVデータで出力して下さい。")
        .arg(withThousands(rows), withThousands(kMaxWorkbookRows));
}

Status writeFollowUpWorkbook(const QVector<QStringList>& rows, const OutputRequest& request,
                             const QString& sekoWord, const QString& zairyoWord, QIODevice& device,
                             WorkbookNotes* notes) {
    return writeListWorkbook(followUpSheet(sekoWord, zairyoWord), rows, request, device, notes);
}

Status writeScheduleWorkbook(const QVector<QStringList>& rows, const OutputRequest& request,
                             QIODevice& device, WorkbookNotes* notes) {
    return writeListWorkbook(scheduleSheet(), rows, request, device, notes);
}

Status writeFollowUpWorkbook(const QVector<QStringList>& rows, const OutputRequest& request,
                             const QString& sekoWord, const QString& zairyoWord,
                             WorkbookNotes* notes) {
    // The path forms write atomically to request.Path and reuse the device forms for the content.
    return office::writeAtomically(request.Path, [&](QIODevice& device) {
        return writeFollowUpWorkbook(rows, request, sekoWord, zairyoWord, device, notes);
    });
}

Status writeScheduleWorkbook(const QVector<QStringList>& rows, const OutputRequest& request,
                             WorkbookNotes* notes) {
    return office::writeAtomically(request.Path, [&](QIODevice& device) {
        return writeScheduleWorkbook(rows, request, device, notes);
    });
}

} // namespace kivora
