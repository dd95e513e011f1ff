#include "Docx.h"

#include "DeviceCopy.h"

#include <QFile>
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
// The size Word's character grid counts from (10.5 points), in points.
constexpr double kGridBaseFontSize = 10.5;
const QString kGrey = QStringLiteral("E6E6E6");

int twips(double points) {
    return int(std::lround(points * 20));
}

QString number(int value) {
    return QString::number(value);
}

QString halfPoints(double points) {
    return number(int(std::lround(points * 2)));
}

// XML 1.0 holds no control characters but tab, line feed and carriage return.
QString xmlSafe(const QString& text) {
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == u'\t')
            safe += c;
    return safe;
}

class Writer {
public:
    Writer() : xml_(&bytes_) { xml_.writeStartDocument(QStringLiteral("1.0"), true); }
    QXmlStreamWriter& xml() { return xml_; }
    QByteArray finish() {
        xml_.writeEndDocument();
        return bytes_;
    }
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

private:
    QByteArray bytes_;
    QXmlStreamWriter xml_;
};

void runProperties(Writer& out, const QString& fontName, double fontSize, bool shaded) {
    out.w(QStringLiteral("rPr"));
    if (!fontName.isEmpty())
        out.empty(QStringLiteral("rFonts"), {{QStringLiteral("ascii"), fontName},
                                             {QStringLiteral("hAnsi"), fontName},
                                             {QStringLiteral("eastAsia"), fontName},
                                             {QStringLiteral("cs"), fontName}});
    out.val(QStringLiteral("sz"), halfPoints(fontSize));
    out.val(QStringLiteral("szCs"), halfPoints(fontSize));
    if (shaded)
        out.empty(QStringLiteral("shd"), {{QStringLiteral("val"), QStringLiteral("clear")},
                                          {QStringLiteral("color"), QStringLiteral("auto")},
                                          {QStringLiteral("fill"), kGrey}});
    out.end();
}

void paragraph(Writer& out, const QString& text, const QString& fontName, double fontSize,
               bool shaded, const QString& alignment = {}, bool ruleBelow = false) {
    out.w(QStringLiteral("p"));
    out.w(QStringLiteral("pPr"));
    if (ruleBelow) {
        out.w(QStringLiteral("pBdr"));
        out.empty(QStringLiteral("bottom"), {{QStringLiteral("val"), QStringLiteral("single")},
                                             {QStringLiteral("sz"), QStringLiteral("6")},
                                             {QStringLiteral("space"), QStringLiteral("1")},
                                             {QStringLiteral("color"), QStringLiteral("auto")}});
        out.end();
    }
    if (!alignment.isEmpty())
        out.val(QStringLiteral("jc"), alignment);
    runProperties(out, fontName, fontSize, shaded);
    out.end(); // pPr
    if (!text.isEmpty()) {
        out.w(QStringLiteral("r"));
        runProperties(out, fontName, fontSize, shaded);
        out.xml().writeStartElement(kW, QStringLiteral("t"));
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
    if (style == LineStyle::None)
        out.val(side, QStringLiteral("nil"));
    else
        out.empty(side, {{QStringLiteral("val"), borderValue(style)},
                         {QStringLiteral("sz"), QStringLiteral("4")},
                         {QStringLiteral("space"), QStringLiteral("0")},
                         {QStringLiteral("color"), QStringLiteral("auto")}});
}

void table(Writer& out, const Table& table) {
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
    out.val(QStringLiteral("tblLayout"), QStringLiteral("fixed"));
    out.end(); // tblPr
    out.w(QStringLiteral("tblGrid"));
    for (const double width : table.columnWidths)
        out.empty(QStringLiteral("gridCol"), {{QStringLiteral("w"), number(twips(width))}});
    out.end();
    for (const QVector<TableCell>& row : table.rows) {
        out.w(QStringLiteral("tr"));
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
            for (const QString& text : paragraphs)
                paragraph(out, text, table.fontName, table.fontSize, cell.shaded);
            out.end(); // tc
        }
        out.end(); // tr
    }
    out.end(); // tbl
}

void sectionProperties(Writer& out, const WordDocument& document) {
    const PageSetup& page = document.page;
    out.w(QStringLiteral("sectPr"));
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
    if (page.linesPerPage > 0) {
        const int textHeight = kPageHeight - twips(page.top) - twips(page.bottom);
        const int linePitch = textHeight / page.linesPerPage;
        if (page.charsPerLine > 0) {
            // The character pitch is given as its difference from the base size, in
            // 4096ths of a point.
            const double textWidth = (kPageWidth - twips(page.left) - twips(page.right)) / 20.0;
            const double pitch = textWidth / page.charsPerLine;
            const int charSpace = int(std::lround((pitch - kGridBaseFontSize) * 4096));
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

QByteArray documentXml(const WordDocument& document) {
    Writer out;
    out.xml().writeNamespace(kW, QStringLiteral("w"));
    out.xml().writeNamespace(kR, QStringLiteral("r"));
    out.w(QStringLiteral("document"));
    out.w(QStringLiteral("body"));
    if (!document.table.rows.isEmpty())
        table(out, document.table);
    paragraph(out, {}, document.table.fontName, document.table.fontSize, false);
    sectionProperties(out, document);
    out.end(); // body
    out.end(); // document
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
        paragraph(out, paragraphs[i], document.headerFontName, document.headerFontSize, false,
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
    out.val(QStringLiteral("view"), QStringLiteral("print"));
    out.empty(QStringLiteral("hideSpellingErrors"), {});
    out.empty(QStringLiteral("hideGrammaticalErrors"), {});
    out.end();
    return out.finish();
}

QByteArray relationships(const QVector<std::pair<QString, QString>>& targets) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeDefaultNamespace(kPackageRels);
    xml.writeStartElement(kPackageRels, QStringLiteral("Relationships"));
    for (const auto& [id, typeAndTarget] : targets) {
        xml.writeEmptyElement(kPackageRels, QStringLiteral("Relationship"));
        xml.writeAttribute(QStringLiteral("Id"), id);
        xml.writeAttribute(QStringLiteral("Type"), typeAndTarget.section(u' ', 0, 0));
        xml.writeAttribute(QStringLiteral("Target"), typeAndTarget.section(u' ', 1, 1));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray contentTypes(bool header, bool footer) {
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
    byExtension(QStringLiteral("rels"),
                QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    byExtension(QStringLiteral("xml"), QStringLiteral("application/xml"));
    byPart(QStringLiteral("/word/document.xml"), QStringLiteral("document.main+xml"));
    byPart(QStringLiteral("/word/settings.xml"), QStringLiteral("settings+xml"));
    if (header)
        byPart(QStringLiteral("/word/header1.xml"), QStringLiteral("header+xml"));
    if (footer)
        byPart(QStringLiteral("/word/footer1.xml"), QStringLiteral("footer+xml"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

} // namespace

QVector<PackagePart> documentParts(const WordDocument& document) {
    const bool header = !document.headerParagraphs.isEmpty() || !document.headerFontName.isEmpty();
    const bool footer = document.footerPageNumber;
    const QString officeRels =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    QVector<std::pair<QString, QString>> wordRels{
        {QStringLiteral("rIdSettings"), officeRels + QStringLiteral("settings settings.xml")}};
    QVector<PackagePart> parts;
    parts.append({QStringLiteral("[Content_Types].xml"), contentTypes(header, footer)});
    parts.append(
        {QStringLiteral("_rels/.rels"),
         relationships({{QStringLiteral("rIdDocument"),
                         officeRels + QStringLiteral("officeDocument word/document.xml")}})});
    parts.append({QStringLiteral("word/document.xml"), documentXml(document)});
    parts.append({QStringLiteral("word/settings.xml"), settingsXml()});
    if (header) {
        parts.append({QStringLiteral("word/header1.xml"), headerXml(document)});
        wordRels.append(
            {QStringLiteral("rIdHeader"), officeRels + QStringLiteral("header header1.xml")});
    }
    if (footer) {
        parts.append({QStringLiteral("word/footer1.xml"), footerXml()});
        wordRels.append(
            {QStringLiteral("rIdFooter"), officeRels + QStringLiteral("footer footer1.xml")});
    }
    parts.append({QStringLiteral("word/_rels/document.xml.rels"), relationships(wordRels)});
    return parts;
}

namespace {

QString zipError(zip_t* archive) {
    return QString::fromUtf8(zip_strerror(archive));
}

Status zipParts(const QVector<PackagePart>& parts, const QString& path) {
    int error = 0;
    const QByteArray fileName = QFile::encodeName(path);
    zip_t* archive = zip_open(fileName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const QString text = QString::fromUtf8(zip_error_strerror(&details));
        zip_error_fini(&details);
        return fail(Cause::WriteFailed, {}, text);
    }
    // The part bytes stay alive until zip_close, which reads them.
    for (const PackagePart& part : parts) {
        zip_source_t* source =
            zip_source_buffer(archive, part.bytes.constData(), zip_uint64_t(part.bytes.size()), 0);
        const QByteArray name = part.name.toUtf8();
        if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            const QString text = zipError(archive);
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return fail(Cause::WriteFailed, {}, text);
        }
    }
    if (zip_close(archive) != 0) {
        const QString text = zipError(archive);
        zip_discard(archive);
        return fail(Cause::WriteFailed, {}, text);
    }
    return {};
}

} // namespace

Status writePackage(const QVector<PackagePart>& parts, QIODevice& device) {
    return writeViaTemporaryFile([&parts](const QString& path) { return zipParts(parts, path); },
                                 device);
}

} // namespace kivora::office
