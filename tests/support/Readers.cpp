/*
 * Runs outside programs as independent checkers of files the program writes. Embedded Python
 * scripts read a workbook or a document and print one JSON object, iconv turns code page 932 back
 * into UTF-8, and LibreOffice with pdftotext turns files into plain text. Every check goes through
 * runProgram, which starts a process, feeds it optional standard input, waits with a timeout and
 * collects the exit code, standard output and standard error. runReader hands a script to the
 * interpreter that python() picks. A failed run becomes an object whose only key is "error", so a
 * test can print the cause.
 */
#include "Readers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace kivora::testing {

namespace {

// Only the first worksheet is read. The row block starts at row 4 and column B, so rows 1 to 3 and
// column A never appear in "rows"; D2 is read on its own. Each cell gives its value, its openpyxl
// data type, and its left, right, top and bottom border styles, with "" where there is no border.
// The fill colour is given only for solid fills. The active cell comes from the selection of the
// active pane when the view is split, otherwise from the first selection.
const char* const kWorkbookReader = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def side(s):
    return s.style or ""
cells = []
for row in ws.iter_rows(min_row=4, max_row=ws.max_row, min_col=2, max_col=ws.max_column):
    cells.append([{"v": c.value, "t": c.data_type,
                   "b": [side(c.border.left), side(c.border.right), side(c.border.top),
                         side(c.border.bottom)],
                   "fill": (c.fill.fgColor.rgb if c.fill and c.fill.fill_type == "solid" else "")}
                  for c in row])
widths = {k: v.width for k, v in ws.column_dimensions.items()}
def active_cell(view):
    pane = view.pane.activePane if view.pane is not None else None
    for selection in view.selection:
        if pane is None or selection.pane == pane:
            return selection.activeCell
    return ""
print(json.dumps({
    "sheets": wb.sheetnames,
    "active": wb.active.title,
    "d2": ws["D2"].value,
    "maxRow": ws.max_row,
    "maxColumn": ws.max_column,
    "rows": cells,
    "filter": ws.auto_filter.ref or "",
    "freeze": ws.freeze_panes or "",
    "selection": active_cell(ws.sheet_view),
    "widths": widths,
}, ensure_ascii=False))
)PY";

// Only the first section is read. Font and size that a run does not set itself fall back to the
// document defaults; w:sz is in half points, so 21 becomes 10.5. Grid widths are twips divided by
// 20, so 2835 becomes 141.75 points. Header fonts come from each paragraph mark's properties as
// "font/size", with the raw half-point value. footerPage is true when the footer XML contains both
// PAGE and fldSimple.
const char* const kDocumentReader = R"PY(
import json, sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
s = d.sections[0]
def pt(v):
    return None if v is None else round(v.pt, 2)
def attr(el, name):
    return None if el is None else el.get(qn(name))
# Formatting a run does not give itself comes from the document defaults.
default_font, default_size = "", 0
defaults = d.styles.element.find(qn("w:docDefaults"))
if defaults is not None and defaults.find(qn("w:rPrDefault")) is not None:
    rpr = defaults.find(qn("w:rPrDefault")).find(qn("w:rPr"))
    if rpr is not None and rpr.find(qn("w:rFonts")) is not None:
        default_font = rpr.find(qn("w:rFonts")).get(qn("w:eastAsia")) or ""
    if rpr is not None and rpr.find(qn("w:sz")) is not None:
        default_size = int(rpr.find(qn("w:sz")).get(qn("w:val"))) / 2
tables = []
for t in d.tables:
    tbl = t._tbl
    borders = {}
    b = tbl.tblPr.find(qn("w:tblBorders"))
    if b is not None:
        for child in b:
            borders[child.tag.split("}")[1]] = child.get(qn("w:val"))
    grid = [round(int(g.get(qn("w:w"))) / 20, 2) for g in tbl.tblGrid.findall(qn("w:gridCol"))]
    rows = []
    for r in t.rows:
        cells = []
        for c in r.cells:
            tcPr = c._tc.tcPr
            shd = tcPr.find(qn("w:shd")) if tcPr is not None else None
            fonts = set(); sizes = set(); runShading = set()
            for p in c.paragraphs:
                for run in p.runs:
                    rf = run._r.rPr.find(qn("w:rFonts")) if run._r.rPr is not None else None
                    fonts.add(attr(rf, "w:eastAsia") or default_font)
                    sizes.add(run.font.size.pt if run.font.size else default_size)
                    rs = run._r.rPr.find(qn("w:shd")) if run._r.rPr is not None else None
                    runShading.add(attr(rs, "w:fill") or "")
            cells.append({"paragraphs": [p.text for p in c.paragraphs],
                          "fill": attr(shd, "w:fill") or "",
                          "fonts": sorted(fonts), "sizes": sorted(sizes),
                          "runFills": sorted(runShading)})
        rows.append(cells)
    tables.append({"borders": borders, "grid": grid, "rows": rows,
                   "columns": len(t.columns)})
header = s.header
hp = header.paragraphs
hfonts = set()
for p in hp:
    pr = p._p.pPr
    rpr = pr.find(qn("w:rPr")) if pr is not None else None
    rf = rpr.find(qn("w:rFonts")) if rpr is not None else None
    sz = rpr.find(qn("w:sz")) if rpr is not None else None
    hfonts.add((attr(rf, "w:eastAsia") or "") + "/" + (attr(sz, "w:val") or ""))
rule = [p._p.pPr is not None and p._p.pPr.find(qn("w:pBdr")) is not None for p in hp]
footer_xml = s.footer._element.xml
settings = d.settings.element
print(json.dumps({
    "margins": [pt(s.top_margin), pt(s.bottom_margin), pt(s.left_margin), pt(s.right_margin)],
    "tables": tables,
    "headerTexts": [p.text for p in hp],
    "headerAlignments": [str(p.alignment) for p in hp],
    "headerFonts": sorted(hfonts),
    "headerRule": rule,
    "footerPage": "PAGE" in footer_xml and "fldSimple" in footer_xml,
    "footerCentred": [str(p.alignment) for p in s.footer.paragraphs],
    "footerLinked": s.footer.is_linked_to_previous,
    "proofingHidden": settings.find(qn("w:hideSpellingErrors")) is not None and
                      settings.find(qn("w:hideGrammaticalErrors")) is not None,
    "docGrid": {k.split("}")[1]: v for k, v in s._sectPr.find(qn("w:docGrid")).attrib.items()}
               if s._sectPr.find(qn("w:docGrid")) is not None else {},
}, ensure_ascii=False))
)PY";

// The script is passed with -c and the file path becomes sys.argv[1]. Any nonzero exit code gives
// an object holding only "error" with standard error. This includes the -1 that runProgram reports
// for a crash, a failed start or a timeout. Output that does not parse as a JSON object yields an
// empty object.
QJsonObject runReader(const char* script, const QString& path) {
    const ProcessResult result =
        runProgram(python(), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (result.exitCode != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(result.err)}};
    return QJsonDocument::fromJson(result.out).object();
}

} // namespace

ProcessResult runProgram(const QString& program, const QStringList& arguments,
                         const QByteArray& input, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    // When the program cannot start, exitCode keeps its default of -1 and err holds Qt's error
    // text, so callers only need to check the exit code.
    if (!process.waitForStarted()) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    if (!input.isEmpty())
        process.write(input);
    // The write channel is closed even when there is no input. A program that reads standard input
    // then sees end of file instead of waiting until the timeout.
    process.closeWriteChannel();
    // On timeout the process is killed and waited for before returning; exitCode stays -1 and err
    // reads "timed out".
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = "timed out";
        return result;
    }
    // A process that crashed reports -1 instead of whatever exit code Qt holds for it.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Uses the absolute Debian path when it exists; otherwise python3 is left to the search path.
QString python() {
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(debian) ? debian : QStringLiteral("python3");
}

QJsonObject readWorkbook(const QString& path) {
    return runReader(kWorkbookReader, path);
}

QJsonObject readDocument(const QString& path) {
    return runReader(kDocumentReader, path);
}

// ok is written on every path, so the caller must pass a valid pointer. The file is named as an
// argument, and iconv reads it itself.
QString iconvFromCp932(const QString& path, bool* ok) {
    const ProcessResult result =
        runProgram(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP932"),
                                             QStringLiteral("-t"), QStringLiteral("UTF-8"), path});
    *ok = result.exitCode == 0;
    return *ok ? QString::fromUtf8(result.out) : QString();
}

QStringList pdfTexts(const QStringList& paths, const QString& workFolder) {
    const QString profile = QDir(workFolder).filePath(QStringLiteral("lo-profile"));
    QStringList arguments{QStringLiteral("-env:UserInstallation=file://") + profile,
                          QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"),
                          QStringLiteral("pdf"),
                          QStringLiteral("--outdir"),
                          workFolder};
    arguments += paths;
    // One soffice run converts every path, and its own result is not checked. A file that failed
    // to convert shows up later as an empty text, because pdftotext then fails. Keeping the
    // profile under workFolder keeps the run apart from any user's LibreOffice settings.
    runProgram(QStringLiteral("soffice"), arguments, {}, 300000);
    QStringList texts;
    for (const QString& path : paths) {
        // The PDF name is the complete base name plus ".pdf", so "a.b.xlsx" becomes "a.b.pdf" in
        // workFolder.
        const QString pdf =
            QDir(workFolder).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".pdf"));
        const ProcessResult text = runProgram(
            QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // pdftotext puts blanks between scripts and breaks lines as the page does; the
        // text is compared without any white space.
        QString plain = text.exitCode == 0 ? QString::fromUtf8(text.out) : QString();
        plain.remove(QRegularExpression(QStringLiteral("\\s"),
                                        QRegularExpression::UseUnicodePropertiesOption));
        texts.append(plain);
    }
    return texts;
}

} // namespace kivora::testing
