/*
 * Writes a Word document holding one table as a zipped Office Open XML package. writeWordDocument
 * streams the body XML into a file in a temporary folder and builds the small parts (content
 * types, relationships, settings, styles and an optional header and footer) in memory. It then
 * zips all parts into a package in the same folder and copies the package into the target device.
 * The Writer class collects each part's XML as text, and for the body it drains that text into the
 * file after every table row. sectionProperties, documentParts and packageContentTypes use the
 * same test for a header or footer, so references, relationships and content types stay in step.
 */
#include "Docx.h"

#include "DeviceCopy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <zip.h>

#include <cmath>
#include <memory>

namespace kivora::office {

namespace {

const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kR =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRels =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// A4 in twentieths of a point.
constexpr int kPageWidth = 11906;
constexpr int kPageHeight = 16838;
// Fill colour for shaded cells and runs, as RGB hex.
const QString kGrey = QStringLiteral("E6E6E6");

int twips(double points) {
    // Twips are twentieths of a point, rounded: 10.5 points give 210.
    return int(std::lround(points * 20));
}

QString number(int value) {
    return QString::number(value);
}

QString halfPoints(double points) {
    // Word sizes fonts in half points: 10.5 points become 21.
    return number(int(std::lround(points * 2)));
}

// XML 1.0 holds no control characters but tab, line feed and carriage return.
QString xmlSafe(const QString& text) {
    QString safe;
    safe.reserve(text.size());
    // Line feed and carriage return are dropped too; tab is the only control character kept, so
    // line breaks must already be split into paragraphs.
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == u'\t')
            safe += c;
    return safe;
}

// The XML of one part, collected as text; a large part is drained into its file in pieces
// (one small device write per piece, not one per element).
class Writer {
public:
    // The declaration is written as standalone. The writer keeps its open elements across drains,
    // so pieces taken out later continue the same document.
    Writer() : xml_(&text_) { xml_.writeStartDocument(QStringLiteral("1.0"), true); }
    QXmlStreamWriter& xml() { return xml_; }
    QByteArray finish() {
        xml_.writeEndDocument();
        // writeEndDocument closes every element still open, so finish returns only the text not
        // yet drained.
        return takeUtf8();
    }
    // Moves what is written so far into the device once it has grown large.
    bool drainInto(QIODevice& device, qsizetype threshold = 1 << 20) {
        // The threshold counts UTF-16 units, about a million by default; below it nothing is
        // written and true is returned.
        if (text_.size() < threshold)
            return true;
        const QByteArray piece = takeUtf8();
        // A short device write gives false; the drained text is gone either way.
        return device.write(piece) == piece.size();
    }
    bool hasError() const { return xml_.hasError(); }
    void w(const QString& name) { xml_.writeStartElement(kW, name); }
    void end() { xml_.writeEndElement(); }
    void empty(const QString& name, std::initializer_list<std::pair<QString, QString>> values) {
        // Attributes are put in the w namespace, as WordprocessingML expects for them.
        xml_.writeEmptyElement(kW, name);
        for (const auto& [attribute, value] : values)
            xml_.writeAttribute(kW, attribute, value);
    }
    void val(const QString& name, const QString& value) {
        empty(name, {{QStringLiteral("val"), value}});
    }

private:
    QByteArray takeUtf8() {
        QByteArray bytes = text_.toUtf8();
        text_.clear();
        return bytes;
    }
    QString text_;
    QXmlStreamWriter xml_;
};

// Character formatting given directly on a run; what is left out comes from the
// document defaults (the table's font and size).
struct RunFormat {
    QString fontName;    // empty: the default
    double fontSize = 0; // 0: the default
    bool shaded = false; // ten-percent grey character shading
    // An empty format lets paragraph() leave out both the paragraph and the run properties.
    bool isEmpty() const { return fontName.isEmpty() && fontSize <= 0 && !shaded; }
};

void fonts(Writer& out, const QString& fontName) {
    // The same font is set for Latin, East Asian and complex scripts, so Japanese text uses it
    // too.
    out.empty(QStringLiteral("rFonts"), {{QStringLiteral("ascii"), fontName},
                                         {QStringLiteral("hAnsi"), fontName},
                                         {QStringLiteral("eastAsia"), fontName},
                                         {QStringLiteral("cs"), fontName}});
}

void fontSize(Writer& out, double points) {
    out.val(QStringLiteral("sz"), halfPoints(points));
    // szCs repeats the size for complex scripts.
    out.val(QStringLiteral("szCs"), halfPoints(points));
}

void runProperties(Writer& out, const RunFormat& format) {
    out.w(QStringLiteral("rPr"));
    // Child elements follow the schema's order for run properties: fonts, then size, then shading.
    if (!format.fontName.isEmpty())
        fonts(out, format.fontName);
    if (format.fontSize > 0)
        fontSize(out, format.fontSize);
    if (format.shaded)
        out.empty(QStringLiteral("shd"), {{QStringLiteral("val"), QStringLiteral("clear")},
                                          {QStringLiteral("color"), QStringLiteral("auto")},
                                          {QStringLiteral("fill"), kGrey}});
    out.end();
}

bool needsSpacePreserved(const QString& text) {
    // Without xml:space preserve, leading, trailing and repeated spaces can be collapsed when the
    // XML is read.
    return text.startsWith(u' ') || text.endsWith(u' ') || text.contains(u'\t') ||
           text.contains(QStringLiteral("  "));
}

void paragraph(Writer& out, const QString& text, const RunFormat& format,
               const QString& alignment = {}, bool ruleBelow = false) {
    out.w(QStringLiteral("p"));
    // Paragraph properties are written only when something differs from the defaults; the run
    // format given there styles the paragraph mark.
    if (ruleBelow || !alignment.isEmpty() || !format.isEmpty()) {
        out.w(QStringLiteral("pPr"));
        if (ruleBelow) {
            out.w(QStringLiteral("pBdr"));
            out.empty(QStringLiteral("bottom"),
                      {{QStringLiteral("val"), QStringLiteral("single")},
                       {QStringLiteral("sz"), QStringLiteral("6")},
                       {QStringLiteral("space"), QStringLiteral("1")},
                       {QStringLiteral("color"), QStringLiteral("auto")}});
            out.end();
        }
        if (!alignment.isEmpty())
            out.val(QStringLiteral("jc"), alignment);
        if (!format.isEmpty())
            runProperties(out, format);
        out.end(); // pPr
    }
    // An empty text makes a paragraph with no run, which is how empty cells and spacer paragraphs
    // are written.
    if (!text.isEmpty()) {
        out.w(QStringLiteral("r"));
        if (!format.isEmpty())
            runProperties(out, format);
        out.w(QStringLiteral("t"));
        if (needsSpacePreserved(text))
            out.xml().writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        out.xml().writeCharacters(xmlSafe(text));
        out.end(); // t
        out.end(); // r
    }
    out.end(); // p
}

QString borderValue(LineStyle style) {
    switch (style) {
    case LineStyle::Single:
        return QStringLiteral("single");
    case LineStyle::Dotted:
        return QStringLiteral("dotted");
    case LineStyle::None:
        break;
    }
    return QStringLiteral("nil");
}

void border(Writer& out, const QString& side, LineStyle style) {
    // A removed border is written as just val nil. A drawn one gets sz 4, which in eighths of a
    // point is half a point, and no spacing.
    if (style == LineStyle::None)
        out.val(side, QStringLiteral("nil"));
    else
        out.empty(side, {{QStringLiteral("val"), borderValue(style)},
                         {QStringLiteral("sz"), QStringLiteral("4")},
                         {QStringLiteral("space"), QStringLiteral("0")},
                         {QStringLiteral("color"), QStringLiteral("auto")}});
}

bool table(Writer& out, const Table& table, QIODevice& body) {
    out.w(QStringLiteral("tbl"));
    out.w(QStringLiteral("tblPr"));
    int total = 0;
    for (const double width : table.columnWidths)
        total += twips(width);
    out.empty(QStringLiteral("tblW"), {{QStringLiteral("w"), number(total)},
                                       {QStringLiteral("type"), QStringLiteral("dxa")}});
    out.w(QStringLiteral("tblBorders"));
    for (const QString& side : {QStringLiteral("top"), QStringLiteral("left"),
                                QStringLiteral("bottom"), QStringLiteral("right")})
        border(out, side, table.outside);
    border(out, QStringLiteral("insideH"), table.inside);
    border(out, QStringLiteral("insideV"), table.inside);
    out.end();
    // A fixed layout makes Word keep the given column widths instead of fitting them to the
    // content.
    out.val(QStringLiteral("tblLayout"), QStringLiteral("fixed"));
    out.end(); // tblPr
    out.w(QStringLiteral("tblGrid"));
    for (const double width : table.columnWidths)
        out.empty(QStringLiteral("gridCol"), {{QStringLiteral("w"), number(twips(width))}});
    out.end();
    for (const QVector<TableCell>& row : table.rows) {
        out.w(QStringLiteral("tr"));
        // Each row gets exactly one cell per column width. value() pads a shorter row with default
        // cells, and cells beyond the widths are not written.
        for (qsizetype c = 0; c < table.columnWidths.size(); ++c) {
            const TableCell cell = row.value(c);
            out.w(QStringLiteral("tc"));
            out.w(QStringLiteral("tcPr"));
            out.empty(QStringLiteral("tcW"),
                      {{QStringLiteral("w"), number(twips(table.columnWidths[c]))},
                       {QStringLiteral("type"), QStringLiteral("dxa")}});
            if (cell.shaded)
                out.empty(QStringLiteral("shd"), {{QStringLiteral("val"), QStringLiteral("clear")},
                                                  {QStringLiteral("color"), QStringLiteral("auto")},
                                                  {QStringLiteral("fill"), kGrey}});
            out.end(); // tcPr
            // A cell ends with a paragraph, also when it is empty.
            const QStringList paragraphs =
                cell.paragraphs.isEmpty() ? QStringList{QString()} : cell.paragraphs;
            // The cell's shading is also given to each of its paragraphs as run shading, so the
            // text is shaded as well as the cell.
            const RunFormat format{QString(), 0, cell.shaded};
            for (const QString& text : paragraphs)
                paragraph(out, text, format);
            out.end(); // tc
        }
        out.end(); // tr
        // The XML is drained after each finished row, so a large table never sits whole in memory;
        // a failed write stops the table and the document.
        if (!out.drainInto(body))
            return false;
    }
    out.end(); // tbl
    return true;
}

void sectionProperties(Writer& out, const WordDocument& document) {
    const PageSetup& page = document.page;
    out.w(QStringLiteral("sectPr"));
    // This test matches documentParts, which adds header1.xml with the id rIdHeader under the same
    // condition.
    if (!document.headerParagraphs.isEmpty() || !document.headerFontName.isEmpty()) {
        out.xml().writeEmptyElement(kW, QStringLiteral("headerReference"));
        out.xml().writeAttribute(kW, QStringLiteral("type"), QStringLiteral("default"));
        out.xml().writeAttribute(kR, QStringLiteral("id"), QStringLiteral("rIdHeader"));
    }
    if (document.footerPageNumber) {
        out.xml().writeEmptyElement(kW, QStringLiteral("footerReference"));
        out.xml().writeAttribute(kW, QStringLiteral("type"), QStringLiteral("default"));
        out.xml().writeAttribute(kR, QStringLiteral("id"), QStringLiteral("rIdFooter"));
    }
    out.empty(QStringLiteral("pgSz"), {{QStringLiteral("w"), number(kPageWidth)},
                                       {QStringLiteral("h"), number(kPageHeight)}});
    out.empty(QStringLiteral("pgMar"), {{QStringLiteral("top"), number(twips(page.top))},
                                        {QStringLiteral("right"), number(twips(page.right))},
                                        {QStringLiteral("bottom"), number(twips(page.bottom))},
                                        {QStringLiteral("left"), number(twips(page.left))},
                                        {QStringLiteral("header"), QStringLiteral("851")},
                                        {QStringLiteral("footer"), QStringLiteral("992")},
                                        {QStringLiteral("gutter"), QStringLiteral("0")}});
    // With no lines per page, no docGrid element is written at all and a character count is
    // ignored.
    if (page.linesPerPage > 0) {
        const int textHeight = kPageHeight - twips(page.top) - twips(page.bottom);
        // Integer division: margins of 51 points top and bottom leave 16838 − 1020 − 1020 = 14798
        // twips, and 50 lines give a pitch of 295.
        const int linePitch = textHeight / page.linesPerPage;
        if (page.charsPerLine > 0) {
            // The character pitch is given as its difference from the size of the
            // document's default font (the table's, see the styles), in 4096ths of a point.
            const double textWidth = (kPageWidth - twips(page.left) - twips(page.right)) / 20.0;
            const double pitch = textWidth / page.charsPerLine;
            // Example: left and right margins of 74 points leave (11906 − 2960) / 20 = 447.3
            // points. 48 characters give a pitch of 9.31875, and with a 10-point font, (9.31875 −
            // 10) × 4096 rounds to −2790.
            const int charSpace = int(std::lround((pitch - document.table.fontSize) * 4096));
            out.empty(QStringLiteral("docGrid"),
                      {{QStringLiteral("type"), QStringLiteral("linesAndChars")},
                       {QStringLiteral("linePitch"), number(linePitch)},
                       {QStringLiteral("charSpace"), number(charSpace)}});
        } else {
            out.empty(QStringLiteral("docGrid"),
                      {{QStringLiteral("type"), QStringLiteral("lines")},
                       {QStringLiteral("linePitch"), number(linePitch)}});
        }
    }
    out.end();
}

// The body goes into its file while it is written.
bool documentXml(const WordDocument& document, QIODevice& body) {
    Writer out;
    out.xml().writeNamespace(kW, QStringLiteral("w"));
    out.xml().writeNamespace(kR, QStringLiteral("r"));
    out.w(QStringLiteral("document"));
    out.w(QStringLiteral("body"));
    // A table with no rows is left out altogether.
    if (!document.table.rows.isEmpty() && !table(out, document.table, body))
        return false;
    // Word keeps a paragraph after a table that ends the document.
    paragraph(out, {}, {});
    sectionProperties(out, document);
    out.end(); // body
    out.end(); // document
    const QByteArray rest = out.finish();
    // An error in the XML writer or a short write of the tail fails the body.
    return !out.hasError() && body.write(rest) == rest.size();
}

// The table's font and size as the document defaults, so its many paragraphs carry no
// formatting of their own.
QByteArray stylesXml(const WordDocument& document) {
    Writer out;
    out.xml().writeNamespace(kW, QStringLiteral("w"));
    out.w(QStringLiteral("styles"));
    out.w(QStringLiteral("docDefaults"));
    out.w(QStringLiteral("rPrDefault"));
    out.w(QStringLiteral("rPr"));
    if (!document.table.fontName.isEmpty())
        fonts(out, document.table.fontName);
    // The size is written even when no font name is given.
    fontSize(out, document.table.fontSize);
    out.end(); // rPr
    out.end(); // rPrDefault
    out.end(); // docDefaults
    out.end(); // styles
    return out.finish();
}

QByteArray headerXml(const WordDocument& document) {
    Writer out;
    out.xml().writeNamespace(kW, QStringLiteral("w"));
    out.w(QStringLiteral("hdr"));
    const QStringList paragraphs =
        document.headerParagraphs.isEmpty() ? QStringList{QString()} : document.headerParagraphs;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const bool first = i == 0;
        paragraph(out, paragraphs[i],
                  RunFormat{document.headerFontName, document.headerFontSize, false},
                  first && document.headerRightAligned ? QStringLiteral("right") : QString(),
                  first && document.headerRule);
    }
    out.end();
    return out.finish();
}

QByteArray footerXml() {
    Writer out;
    out.xml().writeNamespace(kW, QStringLiteral("w"));
    out.w(QStringLiteral("ftr"));
    out.w(QStringLiteral("p"));
    out.w(QStringLiteral("pPr"));
    out.val(QStringLiteral("jc"), QStringLiteral("center"));
    out.end();
    out.xml().writeStartElement(kW, QStringLiteral("fldSimple"));
    // A simple PAGE field shows the page number; the 1 inside is the shown value until Word
    // updates the field.
    out.xml().writeAttribute(kW, QStringLiteral("instr"), QStringLiteral(" PAGE "));
    out.w(QStringLiteral("r"));
    out.w(QStringLiteral("t"));
    out.xml().writeCharacters(QStringLiteral("1"));
    out.end(); // t
    out.end(); // r
    out.end(); // fldSimple
    out.end(); // p
    out.end(); // ftr
    return out.finish();
}

QByteArray settingsXml() {
    Writer out;
    out.xml().writeNamespace(kW, QStringLiteral("w"));
    out.w(QStringLiteral("settings"));
    // The document opens in print layout, with spelling and grammar marks hidden.
    out.val(QStringLiteral("view"), QStringLiteral("print"));
    out.empty(QStringLiteral("hideSpellingErrors"), {});
    out.empty(QStringLiteral("hideGrammaticalErrors"), {});
    out.end();
    return out.finish();
}

QVector<PackagePart> documentParts(const WordDocument& document, const QString& bodyPath) {
    // The same header and footer conditions as in sectionProperties decide which parts and
    // relationships exist.
    const bool header = !document.headerParagraphs.isEmpty() || !document.headerFontName.isEmpty();
    const bool footer = document.footerPageNumber;
    const QString officeRels =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    QVector<std::pair<QString, QString>> wordRels{
        {QStringLiteral("rIdSettings"), officeRels + QStringLiteral("settings settings.xml")}};
    QVector<PackagePart> parts;
    parts.append({QStringLiteral("[Content_Types].xml"), packageContentTypes(header, footer), {}});
    parts.append(
        {QStringLiteral("_rels/.rels"),
         packageRelationships({{QStringLiteral("rIdDocument"),
                                officeRels + QStringLiteral("officeDocument word/document.xml")}}),
         {}});
    // The body part names its file instead of carrying bytes, so zipPackage reads it from disk.
    parts.append({QStringLiteral("word/document.xml"), {}, bodyPath});
    parts.append({QStringLiteral("word/settings.xml"), settingsXml(), {}});
    parts.append({QStringLiteral("word/styles.xml"), stylesXml(document), {}});
    wordRels.append(
        {QStringLiteral("rIdStyles"), officeRels + QStringLiteral("styles styles.xml")});
    if (header) {
        parts.append({QStringLiteral("word/header1.xml"), headerXml(document), {}});
        wordRels.append(
            {QStringLiteral("rIdHeader"), officeRels + QStringLiteral("header header1.xml")});
    }
    if (footer) {
        parts.append({QStringLiteral("word/footer1.xml"), footerXml(), {}});
        wordRels.append(
            {QStringLiteral("rIdFooter"), officeRels + QStringLiteral("footer footer1.xml")});
    }
    parts.append(
        {QStringLiteral("word/_rels/document.xml.rels"), packageRelationships(wordRels), {}});
    return parts;
}

} // namespace

QByteArray packageRelationships(const QVector<std::pair<QString, QString>>& targets) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeDefaultNamespace(kPackageRels);
    xml.writeStartElement(kPackageRels, QStringLiteral("Relationships"));
    for (const auto& [id, typeAndTarget] : targets) {
        xml.writeEmptyElement(kPackageRels, QStringLiteral("Relationship"));
        xml.writeAttribute(QStringLiteral("Id"), id);
        // The text before the first space is the type and the text after it is the target, so
        // neither may hold a space of its own.
        xml.writeAttribute(QStringLiteral("Type"), typeAndTarget.section(u' ', 0, 0));
        xml.writeAttribute(QStringLiteral("Target"), typeAndTarget.section(u' ', 1, 1));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray packageContentTypes(bool header, bool footer) {
    const QString ns =
        QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
    const QString wml =
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeDefaultNamespace(ns);
    xml.writeStartElement(ns, QStringLiteral("Types"));
    auto byExtension = [&](const QString& extension, const QString& type) {
        xml.writeEmptyElement(ns, QStringLiteral("Default"));
        xml.writeAttribute(QStringLiteral("Extension"), extension);
        xml.writeAttribute(QStringLiteral("ContentType"), type);
    };
    auto byPart = [&](const QString& part, const QString& type) {
        xml.writeEmptyElement(ns, QStringLiteral("Override"));
        xml.writeAttribute(QStringLiteral("PartName"), part);
        xml.writeAttribute(QStringLiteral("ContentType"), wml + type);
    };
    // The rels and xml extensions cover every part by default; the overrides give the main parts
    // their WordprocessingML types.
    byExtension(QStringLiteral("rels"),
                QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    byExtension(QStringLiteral("xml"), QStringLiteral("application/xml"));
    byPart(QStringLiteral("/word/document.xml"), QStringLiteral("document.main+xml"));
    byPart(QStringLiteral("/word/settings.xml"), QStringLiteral("settings+xml"));
    byPart(QStringLiteral("/word/styles.xml"), QStringLiteral("styles+xml"));
    // These entries are written only for the parts that documentParts adds under the same flags.
    if (header)
        byPart(QStringLiteral("/word/header1.xml"), QStringLiteral("header+xml"));
    if (footer)
        byPart(QStringLiteral("/word/footer1.xml"), QStringLiteral("footer+xml"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

namespace {

QString zipError(zip_t* archive) {
    return QString::fromUtf8(zip_strerror(archive));
}

} // namespace

Status zipPackage(const QVector<PackagePart>& parts, const QString& path) {
    int error = 0;
    const QByteArray fileName = QFile::encodeName(path);
    // ZIP_TRUNCATE empties any file already at the path before the parts are added.
    zip_t* archive = zip_open(fileName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        // zip_open reports only a code, so its text is made through a zip_error_t.
        const QString text = QString::fromUtf8(zip_error_strerror(&details));
        zip_error_fini(&details);
        return fail(Cause::WriteFailed, {}, text);
    }
    // The part bytes stay alive until zip_close, which reads them.
    for (const PackagePart& part : parts) {
        const QByteArray sourceFile = QFile::encodeName(part.filePath);
        // A part with no file path is added from its bytes without a copy; the 0 tells libzip not
        // to free them. Otherwise the whole file is read from its path.
        zip_source_t* source = part.filePath.isEmpty()
                                   ? zip_source_buffer(archive, part.bytes.constData(),
                                                       zip_uint64_t(part.bytes.size()), 0)
                                   : zip_source_file(archive, sourceFile.constData(), 0, -1);
        const QByteArray name = part.name.toUtf8();
        if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            const QString text = zipError(archive);
            // A source that zip_file_add refused is still owned here, so it is freed; then the
            // whole archive is discarded, so no half-written package is left.
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return fail(Cause::WriteFailed, {}, text);
        }
    }
    // zip_close is where the sources are actually read and compressed, so a failure of a part file
    // shows up here.
    if (zip_close(archive) != 0) {
        const QString text = zipError(archive);
        // After a failed close the archive handle stays valid and must still be discarded.
        zip_discard(archive);
        return fail(Cause::WriteFailed, {}, text);
    }
    return {};
}

Status writeWordDocument(const WordDocument& document, QIODevice& device) {
    QTemporaryDir work;
    if (!work.isValid())
        return fail(Cause::FolderRefusesNewFiles, QString(), work.errorString());
    // The body can be large (a label per customer): it goes to a file, not into memory.
    const QString bodyPath = work.filePath(QStringLiteral("document.xml"));
    QFile body(bodyPath);
    if (!body.open(QIODevice::WriteOnly) || !documentXml(document, body) || !body.flush())
        return fail(Cause::WriteFailed, bodyPath, body.errorString());
    // The body is flushed and closed before zipping, so the zip source reads the complete file.
    body.close();
    const QString packagePath = work.filePath(QStringLiteral("document.docx"));
    // The parts list lives until zipPackage returns, which covers zip_close reading the in-memory
    // parts.
    if (Status zipped = zipPackage(documentParts(document, bodyPath), packagePath); !zipped)
        return zipped;
    // The temporary folder and both files are removed when work goes out of scope, after the copy
    // into the device.
    return copyFileToDevice(packagePath, device);
}

} // namespace kivora::office
