// The shipped postal-code tables, read with iconv (not with the program's decoder).
#include "TestEnv.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kDataDir = QStringLiteral(KIVORA_DATA_DIR);

const std::array<QStringList, 8> kRegions{
    QStringList{u"北海道"_s},
    QStringList{u"青森県"_s, u"岩手県"_s, u"宮城県"_s, u"秋田県"_s, u"山形県"_s, u"福島県"_s},
    QStringList{u"茨城県"_s, u"栃木県"_s, u"群馬県"_s, u"埼玉県"_s, u"千葉県"_s, u"東京都"_s,
                u"神奈川県"_s},
    QStringList{u"新潟県"_s, u"富山県"_s, u"石川県"_s, u"福井県"_s, u"山梨県"_s, u"長野県"_s,
                u"岐阜県"_s, u"静岡県"_s, u"愛知県"_s},
    QStringList{u"三重県"_s, u"滋賀県"_s, u"京都府"_s, u"大阪府"_s, u"兵庫県"_s, u"奈良県"_s,
                u"和歌山県"_s},
    QStringList{u"鳥取県"_s, u"島根県"_s, u"岡山県"_s, u"広島県"_s, u"山口県"_s},
    QStringList{u"徳島県"_s, u"香川県"_s, u"愛媛県"_s, u"高知県"_s},
    QStringList{u"福岡県"_s, u"佐賀県"_s, u"長崎県"_s, u"熊本県"_s, u"大分県"_s, u"宮崎県"_s,
                u"鹿児島県"_s, u"沖縄県"_s},
};

struct Table {
    QByteArray bytes;
    QStringList lines;
    bool decoded = false;
};

Table readTable(int n) {
    Table table;
    const QString path = kDataDir + u"/Zip%1.Tbl"_s.arg(n);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    table.bytes = file.readAll();
    QProcess iconv;
    iconv.start(u"iconv"_s, {u"-f"_s, u"CP932"_s, u"-t"_s, u"UTF-8"_s, path});
    iconv.waitForFinished(60000);
    table.decoded = iconv.exitStatus() == QProcess::NormalExit && iconv.exitCode() == 0;
    table.lines = QString::fromUtf8(iconv.readAllStandardOutput()).split(u"\r\n"_s);
    if (!table.lines.isEmpty() && table.lines.last().isEmpty())
        table.lines.removeLast();
    return table;
}

const std::array<Table, 8>& tables() {
    static const std::array<Table, 8> all = [] {
        std::array<Table, 8> read;
        for (int n = 1; n <= 8; ++n)
            read[size_t(n - 1)] = readTable(n);
        return read;
    }();
    return all;
}

} // namespace

TEST(PostalTables, EachRegionHoldsExactlyItsPrefecturesInCodePage932WithCrLf) {
    const QRegularExpression sevenDigits(u"^[0-9]{7}$"_s);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const Table& table = tables()[size_t(n - 1)];
        ASSERT_TRUE(table.decoded) << "not valid code page 932";
        EXPECT_TRUE(table.bytes.endsWith("\r\n"));
        EXPECT_EQ(table.bytes.count("\n"), table.bytes.count("\r\n")); // no bare LF
        EXPECT_EQ(table.bytes.count("\r"), table.bytes.count("\r\n")); // no bare CR
        EXPECT_EQ(table.bytes.count("\r\n"), table.lines.size());

        QHash<QString, int> rowsPerPrefecture;
        for (const QString& line : table.lines) {
            const QStringList fields = line.split(u',');
            ASSERT_EQ(fields.size(), 4) << line.toStdString();
            ASSERT_TRUE(sevenDigits.match(fields[0]).hasMatch()) << line.toStdString();
            ASSERT_TRUE(kRegions[size_t(n - 1)].contains(fields[1])) << line.toStdString();
            EXPECT_FALSE(fields[2].isEmpty()) << line.toStdString();
            ++rowsPerPrefecture[fields[1]];
        }
        // Every prefecture has its hundreds of codes (the smallest, 鳥取県, has several hundred).
        for (const QString& prefecture : kRegions[size_t(n - 1)])
            EXPECT_GT(rowsPerPrefecture.value(prefecture), 300) << prefecture.toStdString();
    }
}

TEST(PostalTables, NoCodeIsInTwoRegions) {
    QHash<QString, int> regionOfCode;
    for (int n = 1; n <= 8; ++n)
        for (const QString& line : tables()[size_t(n - 1)].lines) {
            const QString code = line.section(u',', 0, 0);
            const auto found = regionOfCode.constFind(code);
            if (found != regionOfCode.constEnd()) {
                ASSERT_EQ(*found, n) << code.toStdString();
            }
            regionOfCode.insert(code, n);
        }
    EXPECT_GT(regionOfCode.size(), 100000); // all of Japan, not a sample
}

TEST(PostalTables, KnownCodesGiveTheirAddressInTheirRegion) {
    const struct {
        int table;
        QString line; // the first line of the code in its table
    } cases[] = {
        {3, u"1000001,東京都,千代田区,千代田"_s},
        {1, u"0600000,北海道,札幌市中央区,"_s},
        {2, u"9800021,宮城県,仙台市青葉区,中央"_s},
        {4, u"4600001,愛知県,名古屋市中区,三の丸"_s},
        {5, u"5300001,大阪府,大阪市北区,梅田"_s},
        {6, u"7300011,広島県,広島市中区,基町"_s},
        {7, u"7600017,香川県,高松市,番町"_s},
        {8, u"9000006,沖縄県,那覇市,おもろまち"_s},
        // placeholders of the source ("…の次に…番地以降がくる場合") give an empty town
        {4, u"4090211,山梨県,北都留郡小菅村,"_s},
        {7, u"7660001,香川県,仲多度郡琴平町,"_s},
    };
    for (const auto& c : cases) {
        const QString code = c.line.left(7) + u',';
        const QStringList& lines = tables()[size_t(c.table - 1)].lines;
        const auto first = std::find_if(lines.cbegin(), lines.cend(),
                                        [&](const QString& l) { return l.startsWith(code); });
        ASSERT_NE(first, lines.cend()) << c.line.toStdString();
        EXPECT_EQ(*first, c.line);
    }
    for (const Table& table : tables())
        for (const QString& line : table.lines)
            EXPECT_FALSE(line.contains(u"場合"_s) || line.contains(u"以下に掲載がない"_s))
                << line.toStdString();
}
