// The postcard document read back by python-docx and rendered by LibreOffice: one
// 100 × 148 mm page per postcard, the postal digits inside the printed boxes, address
// and name in vertical cells.
#include "Readers.h"
#include "office/Postcards.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

const QVector<MailingLabel> kLabels{
    {u"150-0001"_s, u"東京都渋谷区神宮前1-2-3 青葉ビル 405"_s, u"佐藤　太郎"_s},
    {u"5300001"_s, u"大阪府大阪市北区梅田２－５－８"_s, u"株式会社丸和商店"_s},
    {u"   -    "_s, u"北海道札幌市中央区北1条西2丁目1-1"_s, u"林　愛"_s},
};
const PostcardSender kSender{u"100-0005"_s, u"東京都千代田区丸の内2-7-2"_s, u"山田設備工業"_s};

// Per section: page size in millimetres, and per table the texts of its vertical cells
// and its single-character cells with their left and top edges in millimetres, as the
// grid and the exact row heights put them.
const char* kPostcardReader = R"PY(
import json, sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
mm = lambda emu: round(emu / 36000.0, 2)
sections = [[mm(s.page_width), mm(s.page_height)] for s in d.sections]
tables = []
for t in d.tables:
    grid = [int(c.get(qn("w:w"))) for c in t._tbl.tblGrid.findall(qn("w:gridCol"))]
    vertical, single, top = [], [], 0
    for tr in t._tbl.tr_lst:
        h = int(tr.trPr.find(qn("w:trHeight")).get(qn("w:val")))
        col = 0
        for tc in tr.tc_lst:
            span = tc.tcPr.find(qn("w:gridSpan"))
            span = int(span.get(qn("w:val"))) if span is not None else 1
            left = sum(grid[:col]) / 20 * 25.4 / 72
            text = [p.text for p in docx.table._Cell(tc, t).paragraphs]
            direction = tc.tcPr.find(qn("w:textDirection"))
            if direction is not None:
                vertical.append({"dir": direction.get(qn("w:val")), "text": text})
            elif len("".join(text)) == 1:
                borders = tc.tcPr.find(qn("w:tcBorders"))
                top_line = borders.find(qn("w:top")) if borders is not None else None
                boxed = top_line is not None and top_line.get(qn("w:val")) == "single"
                single.append({"c": "".join(text), "x": round(left, 2),
                               "y": round(top / 20 * 25.4 / 72, 2), "boxed": boxed})
            col += span
        top += h
    tables.append({"vertical": vertical, "single": single})
print(json.dumps({"sections": sections, "tables": tables}, ensure_ascii=False))
)PY";

QJsonObject readPostcards(const QString& path) {
    const ProcessResult result =
        runProgram(python(), {QStringLiteral("-c"), QString::fromUtf8(kPostcardReader), path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out).object();
}

QStringList strings(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& v : value.toArray())
        out.append(v.toString());
    return out;
}

TEST(PostcardDocument, OnePostcardPagePerLabelWithVerticalAddressAndName) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"hagaki.docx"_s);
    ASSERT_TRUE(writePostcardDocument(kLabels, kSender, false, path).ok());
    const QJsonObject doc = readPostcards(path);

    const QJsonArray sections = doc[u"sections"_s].toArray();
    ASSERT_EQ(sections.size(), kLabels.size());
    for (const QJsonValue& size : sections) {
        EXPECT_NEAR(size.toArray()[0].toDouble(), 100, 0.05);
        EXPECT_NEAR(size.toArray()[1].toDouble(), 148, 0.05);
    }
    const QJsonArray tables = doc[u"tables"_s].toArray();
    ASSERT_EQ(tables.size(), kLabels.size());

    // Sender, name and address, left to right, all written top to bottom, right to left.
    const QJsonArray first = tables[0][u"vertical"_s].toArray();
    ASSERT_EQ(first.size(), 3);
    for (const QJsonValue& cell : first)
        EXPECT_EQ(cell[u"dir"_s].toString(), u"tbRl"_s);
    EXPECT_EQ(strings(first[0][u"text"_s]),
              QStringList({u"東京都千代田区丸の内２－７－２"_s, u"山田設備工業"_s}));
    EXPECT_EQ(strings(first[1][u"text"_s]), QStringList({u"佐藤　太郎　様"_s}));
    EXPECT_EQ(strings(first[2][u"text"_s]),
              QStringList({u"東京都渋谷区神宮前１－２－３"_s, u"青葉ビル　４０５"_s}));

    // The seven digits sit at the left and top edges of the printed boxes.
    const auto& boxes = postcardZipBoxes();
    const QJsonArray digits = tables[0][u"single"_s].toArray();
    ASSERT_EQ(digits.size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(digits[i][u"c"_s].toString(), u"1500001"_s.mid(i, 1));
        EXPECT_NEAR(digits[i][u"x"_s].toDouble(), boxes[size_t(i)].left, 0.05);
        EXPECT_NEAR(digits[i][u"y"_s].toDouble(), boxes[size_t(i)].top, 0.05);
    }
    // A postcard without a postal code leaves the boxes empty.
    EXPECT_TRUE(tables[2][u"single"_s].toArray().isEmpty());

    // The boxes themselves are printed only when asked for (plain card stock).
    const QString boxedPath = dir.filePath(u"boxed.docx"_s);
    ASSERT_TRUE(writePostcardDocument(kLabels, kSender, true, boxedPath).ok());
    const QJsonArray boxedDigits =
        readPostcards(boxedPath)[u"tables"_s].toArray()[0][u"single"_s].toArray();
    ASSERT_EQ(boxedDigits.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(digits[i][u"boxed"_s].toBool());
        EXPECT_TRUE(boxedDigits[i][u"boxed"_s].toBool());
    }
}

// Word boxes of a PDF page as pdftotext lays them out: text with its box in millimetres.
struct PlacedWord {
    int page;
    QString text;
    double left, top, right, bottom;
};

QVector<PlacedWord> placedWords(const QString& pdf) {
    const ProcessResult result = runProgram(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    QVector<PlacedWord> words;
    int page = -1;
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    const QString xml = QString::fromUtf8(result.out);
    for (const QString& line : xml.split(u'\n')) {
        if (line.contains(u"<page "_s))
            ++page;
        const QRegularExpressionMatch m = word.match(line);
        if (m.hasMatch()) {
            const double mm = 25.4 / 72;
            words.append({page, m.captured(5), m.captured(1).toDouble() * mm,
                          m.captured(2).toDouble() * mm, m.captured(3).toDouble() * mm,
                          m.captured(4).toDouble() * mm});
        }
    }
    return words;
}

TEST(PostcardDocument, LibreOfficePrintsTheDigitsInsideTheBoxes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"hagaki.docx"_s);
    ASSERT_TRUE(writePostcardDocument(kLabels, kSender, true, path).ok());
    const QStringList texts = pdfTexts({path}, dir.path());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(u"様"_s));
    const QString pdf = dir.filePath(u"hagaki.pdf"_s);
    // KIVORA_KEEP_RENDERING names a folder that keeps the document and its rendering to look at.
    if (const QString keep = qEnvironmentVariable("KIVORA_KEEP_RENDERING"); !keep.isEmpty()) {
        QFile::copy(path, QDir(keep).filePath(u"hagaki.docx"_s));
        QFile::copy(pdf, QDir(keep).filePath(u"hagaki.pdf"_s));
    }

    const ProcessResult info = runProgram(u"pdfinfo"_s, {pdf});
    const QString infoText = QString::fromUtf8(info.out);
    EXPECT_TRUE(infoText.contains(QRegularExpression(u"Pages:\\s+3\\b"_s)))
        << infoText.toStdString();
    EXPECT_TRUE(infoText.contains(QRegularExpression(u"Page size:\\s+283\\.\\d+ x 419\\.\\d+"_s)))
        << infoText.toStdString();

    // Every digit of the first postcard's code is drawn inside its box.
    const auto& boxes = postcardZipBoxes();
    QVector<PlacedWord> inBoxes;
    for (const PlacedWord& w : placedWords(pdf))
        if (w.page == 0 && w.bottom < boxes[0].bottom() + 1)
            inBoxes.append(w);
    const QString digits = u"1500001"_s;
    int found = 0;
    for (const PlacedWord& w : inBoxes)
        for (qsizetype k = 0; k < w.text.size(); ++k) {
            // pdftotext may join neighbouring digits into one word; share its width out.
            const double width = (w.right - w.left) / double(w.text.size());
            const double left = w.left + width * double(k), right = left + width;
            const double middle = (left + right) / 2;
            for (size_t b = 0; b < boxes.size(); ++b)
                if (middle > boxes[b].left && middle < boxes[b].right()) {
                    SCOPED_TRACE(b);
                    EXPECT_EQ(w.text[k], digits[qsizetype(b)]);
                    EXPECT_GE(w.top, boxes[b].top - 0.5);
                    EXPECT_LE(w.bottom, boxes[b].bottom() + 0.5);
                    ++found;
                }
        }
    EXPECT_EQ(found, 7);
}

} // namespace
