// The postcard document: every postcard is one section of 100 × 148 mm holding one table
// whose rows and columns have exact sizes, so the postal digits land in the printed boxes
// and the vertical texts in their places, in Word and in LibreOffice alike.
#include "Postcards.h"

#include "DeviceCopy.h"
#include "Docx.h"
#include "Outputs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace kivora {

namespace {

const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kRels =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kMincho = QStringLiteral("ＭＳ 明朝");

// Converts millimetres to twips (1440 per inch, 25.4 mm per inch) and rounds to the nearest whole
// twip. For example, 100 mm gives 5669.29, which rounds to 5669, and 148 mm gives 8391. Every size
// in the document passes through here, so edges that agree in twips are treated as the same edge.
int twips(double mm) {
    return int(std::lround(mm / 25.4 * 1440));
}
// WordprocessingML font sizes count half points, so 10.5 pt is written as 21 and 16 pt as 32.
QString halfPoints(double points) {
    return QString::number(int(std::lround(points * 2)));
}

// Of these kinds, only Vertical changes the output: it adds a top-to-bottom, right-to-left text
// direction. None, Digit and Horizontal cells are written alike.
enum class CellText { None, Digit, Vertical, Horizontal };

// One cell of a row, from left to right edge in millimetres.
struct Cell {
    double left = 0, right = 0;
    CellText kind = CellText::None;
    QStringList paragraphs;
    double points = 10.5;
    // An empty vAlign or justify writes no element, so the cell keeps the default for that
    // setting.
    QString vAlign;                // across the lines of a vertical cell: top = right side
    QString justify;               // along the lines: left = top of a vertical line
    int laterLinesIndentChars = 0; // lines after the first start this much lower
    bool boxed = false;            // framed by a thin red line
};

struct Row {
    double height = 0;
    QVector<Cell> cells;
};

Cell emptyCell(double left, double right) {
    Cell cell;
    cell.left = left;
    cell.right = right;
    return cell;
}

// Fills the gaps of a row with empty cells so the row covers the page width.
Row spanned(double height, QVector<Cell> texts) {
    std::sort(texts.begin(), texts.end(),
              [](const Cell& a, const Cell& b) { return a.left < b.left; });
    Row row{height, {}};
    double x = 0;
    for (const Cell& cell : texts) {
        if (cell.left > x)
            row.cells.append(emptyCell(x, cell.left));
        row.cells.append(cell);
        x = cell.right;
    }
    if (x < kPostcardWidthMm)
        row.cells.append(emptyCell(x, kPostcardWidthMm));
    return row;
}

Cell cellOf(const PostcardArea& area, CellText kind, QStringList paragraphs, double points) {
    // The values are given in member order: left, right, kind, paragraphs and points, with vAlign,
    // justify and the indent left empty or zero. boxed keeps its default of false.
    Cell cell{area.left, area.right(), kind, std::move(paragraphs), points, {}, {}, 0};
    return cell;
}

// Stacks six rows from the top of the card: a spacer down to the postal-code boxes, the digit row,
// a spacer down to the body, the body row with the sender, name and address side by side, a
// spacer, and the sender's postal-code row. Each spacer's height is the difference between area
// tops, so every row lands at its area's top.
QVector<Row> postcardRows(const PostcardFace& face, bool drawBoxes) {
    const auto& boxes = postcardZipBoxes();
    QVector<Cell> digits;
    // Each box takes the digit at its own index. An empty zipDigits leaves every box blank, and a
    // code shorter than the row of boxes leaves the extra boxes blank.
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QString digit =
            face.zipDigits.isEmpty() ? QString() : face.zipDigits.mid(qsizetype(i), 1);
        Cell cell = cellOf(boxes[i], CellText::Digit, {digit}, 16);
        cell.vAlign = QStringLiteral("center");
        cell.justify = QStringLiteral("center");
        cell.boxed = drawBoxes;
        digits.append(cell);
    }
    const PostcardArea addressArea = postcardAddressArea();
    Cell address = cellOf(addressArea, CellText::Vertical, face.addressLines, face.addressPoints);
    address.vAlign = QStringLiteral("top");
    address.laterLinesIndentChars = 3;
    Cell name = cellOf(postcardNameArea(), CellText::Vertical, {face.name}, face.namePoints);
    name.vAlign = QStringLiteral("center");
    name.justify = QStringLiteral("center");
    Cell sender =
        cellOf(postcardSenderArea(), CellText::Vertical, face.senderLines, face.senderPoints);
    sender.vAlign = QStringLiteral("bottom");
    sender.justify = QStringLiteral("right");
    Cell senderZip =
        cellOf(postcardSenderZipArea(), CellText::Horizontal, {face.senderZip}, face.senderPoints);

    // The digit row's top and height are taken from the first box. This needs at least one box and
    // treats all boxes as sharing that row.
    const double boxTop = boxes[0].top, boxHeight = boxes[0].height;
    // The sender and name areas sit in the address area's row, so that row's height is the address
    // area's height.
    const double bodyTop = addressArea.top, bodyBottom = addressArea.bottom();
    const PostcardArea zipArea = postcardSenderZipArea();
    return {
        spanned(boxTop, {}),
        spanned(boxHeight, digits),
        spanned(bodyTop - boxTop - boxHeight, {}),
        spanned(addressArea.height, {sender, name, address}),
        spanned(zipArea.top - bodyBottom, {}),
        spanned(zipArea.height, {senderZip}),
    };
}

// Every column edge of every row, in twips, for the table grid.
QVector<int> gridEdges(const QVector<Row>& rows) {
    QVector<int> edges;
    for (const Row& row : rows)
        for (const Cell& cell : row.cells) {
            edges.append(twips(cell.left));
            edges.append(twips(cell.right));
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

// A thin wrapper that writes every element and attribute in the WordprocessingML namespace, so w()
// and empty() take bare names. The document is declared standalone.
class Xml {
public:
    explicit Xml(QByteArray* bytes) : xml_(bytes) {
        xml_.writeStartDocument(QStringLiteral("1.0"), true);
    }
    QXmlStreamWriter& raw() { return xml_; }
    void w(const QString& name) { xml_.writeStartElement(kW, name); }
    void end() { xml_.writeEndElement(); }
    void empty(const QString& name, std::initializer_list<std::pair<QString, QString>> values) {
        xml_.writeEmptyElement(kW, name);
        for (const auto& [attribute, value] : values)
            xml_.writeAttribute(kW, attribute, value);
    }
    void val(const QString& name, const QString& value) {
        empty(name, {{QStringLiteral("val"), value}});
    }
    void finish() { xml_.writeEndDocument(); }

private:
    QXmlStreamWriter xml_;
};

void redBorders(Xml& out) {
    out.w(QStringLiteral("tcBorders"));
    // A size of 6 is in eighths of a point, so each side is a 0.75 pt line in the given colour,
    // with no spacing from the text.
    for (const char16_t* side : {u"top", u"left", u"bottom", u"right"})
        out.empty(QString::fromUtf16(side), {{QStringLiteral("val"), QStringLiteral("single")},
                                             {QStringLiteral("sz"), QStringLiteral("6")},
                                             {QStringLiteral("space"), QStringLiteral("0")},
                                             {QStringLiteral("color"), QStringLiteral("E60012")}});
    out.end();
}

void noBorders(Xml& out, const QString& element) {
    out.w(element);
    // Table borders also take the inside horizontal and vertical lines. Cell borders get only the
    // four outer sides, because the inside names are skipped unless the element is tblBorders.
    for (const char16_t* side : {u"top", u"left", u"bottom", u"right", u"insideH", u"insideV"})
        if (element == u"tblBorders" || !QStringView(side).startsWith(u"inside"))
            out.val(QString::fromUtf16(side), QStringLiteral("nil"));
    out.end();
}

// Zero cell margins let the text start at the cell's edge, so the cell widths in twips are exactly
// where the text goes.
void zeroMargins(Xml& out, const QString& element) {
    out.w(element);
    for (const char16_t* side : {u"top", u"left", u"bottom", u"right"})
        out.empty(QString::fromUtf16(side), {{QStringLiteral("w"), QStringLiteral("0")},
                                             {QStringLiteral("type"), QStringLiteral("dxa")}});
    out.end();
}

void runProperties(Xml& out, double points) {
    out.w(QStringLiteral("rPr"));
    // Writes the same size for complex-script text, so the size holds whatever script the text is
    // in.
    out.val(QStringLiteral("sz"), halfPoints(points));
    out.val(QStringLiteral("szCs"), halfPoints(points));
    out.end();
}

void paragraph(Xml& out, const QString& text, const Cell& cell, int indentChars) {
    out.w(QStringLiteral("p"));
    out.w(QStringLiteral("pPr"));
    // The indent is counted in characters of the cell's size: chars × points × 20 twips. For
    // example, 3 characters at 10.5 pt give 630 twips. In a vertical cell this moves the line's
    // start downwards.
    if (indentChars > 0)
        out.empty(QStringLiteral("ind"),
                  {{QStringLiteral("left"),
                    QString::number(int(std::lround(indentChars * cell.points * 20)))}});
    if (!cell.justify.isEmpty())
        out.val(QStringLiteral("jc"), cell.justify);
    // The size goes on the paragraph mark too, so an empty paragraph takes the cell's size rather
    // than the default.
    runProperties(out, cell.points);
    out.end(); // pPr
    // An empty text writes a paragraph with no run.
    if (!text.isEmpty()) {
        out.w(QStringLiteral("r"));
        runProperties(out, cell.points);
        out.w(QStringLiteral("t"));
        out.raw().writeCharacters(text);
        out.end(); // t
        out.end(); // r
    }
    out.end(); // p
}

void tableCell(Xml& out, const Cell& cell, const QVector<int>& edges) {
    // Both edges are present in the grid, so lower_bound finds their exact positions, and the
    // distance between them is the number of grid columns the cell covers. For example, with edges
    // 0, 500, 1000 and 1500, a cell from 500 to 1500 covers positions 1 to 3 and so spans 2
    // columns.
    const auto first = std::lower_bound(edges.cbegin(), edges.cend(), twips(cell.left));
    const auto last = std::lower_bound(edges.cbegin(), edges.cend(), twips(cell.right));
    out.w(QStringLiteral("tc"));
    out.w(QStringLiteral("tcPr"));
    out.empty(QStringLiteral("tcW"),
              {{QStringLiteral("w"), QString::number(twips(cell.right) - twips(cell.left))},
               {QStringLiteral("type"), QStringLiteral("dxa")}});
    // gridSpan is written only when the cell covers more than one grid column.
    if (last - first > 1)
        out.val(QStringLiteral("gridSpan"), QString::number(last - first));
    if (cell.boxed)
        redBorders(out);
    else
        noBorders(out, QStringLiteral("tcBorders"));
    if (cell.kind == CellText::Vertical)
        out.val(QStringLiteral("textDirection"), QStringLiteral("tbRl"));
    if (!cell.vAlign.isEmpty())
        out.val(QStringLiteral("vAlign"), cell.vAlign);
    out.end(); // tcPr
    // A cell with no paragraphs still gets one empty paragraph, because a table cell must hold at
    // least one block.
    const QStringList paragraphs =
        cell.paragraphs.isEmpty() ? QStringList{QString()} : cell.paragraphs;
    for (qsizetype i = 0; i < paragraphs.size(); ++i)
        paragraph(out, paragraphs[i], cell, i > 0 ? cell.laterLinesIndentChars : 0);
    out.end(); // tc
}

void postcardTable(Xml& out, const QVector<Row>& rows) {
    const QVector<int> edges = gridEdges(rows);
    out.w(QStringLiteral("tbl"));
    out.w(QStringLiteral("tblPr"));
    out.empty(QStringLiteral("tblW"),
              {{QStringLiteral("w"), QString::number(edges.last() - edges.first())},
               {QStringLiteral("type"), QStringLiteral("dxa")}});
    out.empty(QStringLiteral("tblInd"), {{QStringLiteral("w"), QStringLiteral("0")},
                                         {QStringLiteral("type"), QStringLiteral("dxa")}});
    noBorders(out, QStringLiteral("tblBorders"));
    // A fixed layout keeps the column widths as given, whatever the text inside measures.
    out.val(QStringLiteral("tblLayout"), QStringLiteral("fixed"));
    zeroMargins(out, QStringLiteral("tblCellMar"));
    out.end(); // tblPr
    out.w(QStringLiteral("tblGrid"));
    // Each grid column is the gap between two neighbouring edges, so n edges give n − 1 columns.
    for (qsizetype i = 1; i < edges.size(); ++i)
        out.empty(QStringLiteral("gridCol"),
                  {{QStringLiteral("w"), QString::number(edges[i] - edges[i - 1])}});
    out.end();
    for (const Row& row : rows) {
        out.w(QStringLiteral("tr"));
        out.w(QStringLiteral("trPr"));
        // Exact heights stop rows from growing with their text. The cantSplit flag keeps each row
        // whole on one page.
        out.empty(QStringLiteral("trHeight"),
                  {{QStringLiteral("val"), QString::number(twips(row.height))},
                   {QStringLiteral("hRule"), QStringLiteral("exact")}});
        out.val(QStringLiteral("cantSplit"), QStringLiteral("1"));
        out.end();
        for (const Cell& cell : row.cells)
            tableCell(out, cell, edges);
        out.end(); // tr
    }
    out.end(); // tbl
}

// Makes the page exactly the card's size with every margin at zero, so the table sits at the
// page's top-left corner. The nextPage type starts each section on a new page.
void sectionProperties(Xml& out) {
    out.w(QStringLiteral("sectPr"));
    out.val(QStringLiteral("type"), QStringLiteral("nextPage"));
    out.empty(QStringLiteral("pgSz"),
              {{QStringLiteral("w"), QString::number(twips(kPostcardWidthMm))},
               {QStringLiteral("h"), QString::number(twips(kPostcardHeightMm))}});
    out.empty(QStringLiteral("pgMar"), {{QStringLiteral("top"), QStringLiteral("0")},
                                        {QStringLiteral("right"), QStringLiteral("0")},
                                        {QStringLiteral("bottom"), QStringLiteral("0")},
                                        {QStringLiteral("left"), QStringLiteral("0")},
                                        {QStringLiteral("header"), QStringLiteral("0")},
                                        {QStringLiteral("footer"), QStringLiteral("0")},
                                        {QStringLiteral("gutter"), QStringLiteral("0")}});
    out.end();
}

// The paragraph that closes a postcard's section: one point high, so it stays on its page.
void sectionEnd(Xml& out, bool last) {
    out.w(QStringLiteral("p"));
    out.w(QStringLiteral("pPr"));
    // A line spacing of 20 twips exact, with a 1 pt run size, keeps this paragraph one point high,
    // so it fits below the table on the same page.
    out.empty(QStringLiteral("spacing"), {{QStringLiteral("before"), QStringLiteral("0")},
                                          {QStringLiteral("after"), QStringLiteral("0")},
                                          {QStringLiteral("line"), QStringLiteral("20")},
                                          {QStringLiteral("lineRule"), QStringLiteral("exact")}});
    // For every card but the last, the section's properties go in this paragraph and close the
    // section. The last card's section is described by the body-level properties written after the
    // loop.
    if (!last)
        sectionProperties(out);
    runProperties(out, 1);
    out.end(); // pPr
    out.end(); // p
}

QByteArray documentXml(const QVector<MailingLabel>& labels, const PostcardSender& sender,
                       bool drawBoxes) {
    QByteArray bytes;
    Xml out(&bytes);
    out.raw().writeNamespace(kW, QStringLiteral("w"));
    out.w(QStringLiteral("document"));
    out.w(QStringLiteral("body"));
    // Each label becomes one table followed by its closing paragraph, which makes one section and
    // one page per card.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        postcardTable(out, postcardRows(postcardFace(labels[i], sender), drawBoxes));
        sectionEnd(out, i + 1 == labels.size());
    }
    // With no labels, a single closing paragraph is still written, so the body holds one empty
    // page.
    if (labels.isEmpty())
        sectionEnd(out, true);
    sectionProperties(out);
    out.end(); // body
    out.end(); // document
    out.finish();
    return bytes;
}

QByteArray stylesXml() {
    QByteArray bytes;
    Xml out(&bytes);
    out.raw().writeNamespace(kW, QStringLiteral("w"));
    out.w(QStringLiteral("styles"));
    out.w(QStringLiteral("docDefaults"));
    out.w(QStringLiteral("rPrDefault"));
    out.w(QStringLiteral("rPr"));
    // Sets the default font for every script slot, so Latin, East Asian and complex-script text
    // all use the same typeface.
    out.empty(QStringLiteral("rFonts"), {{QStringLiteral("ascii"), kMincho},
                                         {QStringLiteral("hAnsi"), kMincho},
                                         {QStringLiteral("eastAsia"), kMincho},
                                         {QStringLiteral("cs"), kMincho}});
    out.val(QStringLiteral("lang"), QStringLiteral("ja-JP"));
    out.end();
    out.end(); // rPrDefault
    out.w(QStringLiteral("pPrDefault"));
    out.w(QStringLiteral("pPr"));
    // A spacing of 240 in auto mode is single spacing, so 300 means 1.25 lines, with no space
    // before or after.
    out.empty(QStringLiteral("spacing"), {{QStringLiteral("before"), QStringLiteral("0")},
                                          {QStringLiteral("after"), QStringLiteral("0")},
                                          {QStringLiteral("line"), QStringLiteral("300")},
                                          {QStringLiteral("lineRule"), QStringLiteral("auto")}});
    // Turning off grid snapping keeps lines from being pushed onto a document grid.
    out.val(QStringLiteral("snapToGrid"), QStringLiteral("0"));
    out.end();
    out.end(); // pPrDefault
    out.end(); // docDefaults
    out.end(); // styles
    out.finish();
    return bytes;
}

QByteArray settingsXml() {
    QByteArray bytes;
    Xml out(&bytes);
    out.raw().writeNamespace(kW, QStringLiteral("w"));
    out.w(QStringLiteral("settings"));
    // Opens the document in print layout and hides the spelling and grammar marks.
    out.val(QStringLiteral("view"), QStringLiteral("print"));
    out.empty(QStringLiteral("hideSpellingErrors"), {});
    out.empty(QStringLiteral("hideGrammaticalErrors"), {});
    out.end();
    out.finish();
    return bytes;
}

} // namespace

Status writePostcardDocument(const QVector<MailingLabel>& labels, const PostcardSender& sender,
                             bool drawBoxes, QIODevice& device) {
    // The package is zipped to a file in a temporary folder and then copied to the device. The
    // folder is removed when work goes out of scope, which is after the copy.
    QTemporaryDir work;
    if (!work.isValid())
        return fail(Cause::FolderRefusesNewFiles, QString(), work.errorString());
    // The part bytes live until the archive is closed.
    const QVector<office::PackagePart> parts{
        {QStringLiteral("[Content_Types].xml"), office::packageContentTypes(false, false), {}},
        {QStringLiteral("_rels/.rels"),
         office::packageRelationships(
             {{QStringLiteral("rId1"),
               kRels + QStringLiteral("officeDocument word/document.xml")}}),
         {}},
        {QStringLiteral("word/document.xml"), documentXml(labels, sender, drawBoxes), {}},
        {QStringLiteral("word/styles.xml"), stylesXml(), {}},
        {QStringLiteral("word/settings.xml"), settingsXml(), {}},
        {QStringLiteral("word/_rels/document.xml.rels"),
         office::packageRelationships(
             {{QStringLiteral("rId1"), kRels + QStringLiteral("styles styles.xml")},
              {QStringLiteral("rId2"), kRels + QStringLiteral("settings settings.xml")}}),
         {}},
    };
    const QString packagePath = work.filePath(QStringLiteral("postcards.docx"));
    // A failed zip returns its status, and the device then gets nothing.
    if (Status zipped = office::zipPackage(parts, packagePath); !zipped)
        return zipped;
    return office::copyFileToDevice(packagePath, device);
}

Status writePostcardDocument(const QVector<MailingLabel>& labels, const PostcardSender& sender,
                             bool drawBoxes, const QString& path) {
    // Passes the device form to writeAtomically with the path, and returns whatever status that
    // gives.
    return office::writeAtomically(path, [&](QIODevice& device) {
        return writePostcardDocument(labels, sender, drawBoxes, device);
    });
}

Status writeMailingDocument(const QVector<MailingLabel>& labels, const OutputRequest& request,
                            const PostcardSender& sender) {
    // Only a Postcards value of exactly 1 selects postcards, and only a PrintBorders value of
    // exactly 1 draws the boxes. Any other Postcards value writes the label sheet from the same
    // labels.
    if (request.Postcards == 1)
        return writePostcardDocument(labels, sender, request.PrintBorders == 1, request.Path);
    return writeLabelDocument(labels, request);
}

} // namespace kivora
