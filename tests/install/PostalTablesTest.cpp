// The shipped postal-code tables, read with iconv (not with the program's decoder).
#include "TestEnv.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kDataDir = QStringLiteral(KIVORA_DATA_DIR);

// Entry i lists the prefectures of table Zip(i+1).Tbl; the eight entries hold 1+6+7+9+7+5+4+8 = 47
// prefectures, each once.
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

// bytes keeps the raw file for the line-ending checks, lines holds the decoded text split into
// lines, and decoded says whether iconv accepted every byte.
struct Table {
    QByteArray bytes;
    QStringList lines;
    bool decoded = false;
};

// A file that cannot be opened gives an empty table with decoded false.
Table readTableAt(const QString& path) {
    Table table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    table.bytes = file.readAll();
    QProcess iconv;
    // iconv opens the file by its path instead of receiving the bytes read above.
    iconv.start(u"iconv"_s, {u"-f"_s, u"CP932"_s, u"-t"_s, u"UTF-8"_s, path});
    iconv.waitForFinished(60000);
    // An invalid code page 932 sequence makes iconv exit non-zero, which leaves decoded false.
    table.decoded = iconv.exitStatus() == QProcess::NormalExit && iconv.exitCode() == 0;
    // Splitting on CRLF leaves a bare LF inside its line. A file ending in CRLF gives a trailing
    // empty piece, which is dropped next, so "a\r\nb\r\n" gives a and b.
    table.lines = QString::fromUtf8(iconv.readAllStandardOutput()).split(u"\r\n"_s);
    if (!table.lines.isEmpty() && table.lines.last().isEmpty())
        table.lines.removeLast();
    return table;
}

Table readTable(int n) {
    return readTableAt(kDataDir + u"/Zip%1.Tbl"_s.arg(n));
}

const std::array<Table, 8>& tables() {
    // The tables are read once, on first use, and shared by every test in the process; index n-1
    // holds Zip n.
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
        // Together with the endsWith check above, these two lines make CRLF the only line break,
        // because every LF and every CR must belong to a CRLF pair.
        EXPECT_EQ(table.bytes.count("\n"), table.bytes.count("\r\n")); // no bare LF
        EXPECT_EQ(table.bytes.count("\r"), table.bytes.count("\r\n")); // no bare CR
        // There is one line per CRLF, so text ending without CRLF, such as a\r\nb, gives two lines
        // for one CRLF and fails here.
        EXPECT_EQ(table.bytes.count("\r\n"), table.lines.size());

        QHash<QString, int> rowsPerPrefecture;
        for (const QString& line : table.lines) {
            const QStringList fields = line.split(u',');
            // The fields are code, prefecture, city and town; a comma inside a name would raise
            // the count.
            ASSERT_EQ(fields.size(), 4) << line.toStdString();
            ASSERT_TRUE(sevenDigits.match(fields[0]).hasMatch()) << line.toStdString();
            // The prefecture must belong to this table's region, so a row filed in the wrong table
            // stops the check.
            ASSERT_TRUE(kRegions[size_t(n - 1)].contains(fields[1])) << line.toStdString();
            // Only a code shared by several cities may leave the city open, then the town too.
            if (fields[2].isEmpty()) {
                EXPECT_TRUE(fields[3].isEmpty()) << line.toStdString();
            }
            // These counts feed the bound below, where more than 300 codes per prefecture catches
            // a prefecture whose rows were mostly lost.
            ++rowsPerPrefecture[fields[1]];
        }
        // Every prefecture has its hundreds of codes (the smallest, 鳥取県, has several hundred).
        for (const QString& prefecture : kRegions[size_t(n - 1)])
            EXPECT_GT(rowsPerPrefecture.value(prefecture), 300) << prefecture.toStdString();
    }
}

TEST(PostalTables, EachCodeIsOnceInATableAndCodesAcrossARegionBorderInBoth) {
    // Each code maps to the tables that hold it, and the lists come out ascending because n counts
    // upward.
    QHash<QString, QList<int>> tablesOfCode;
    for (int n = 1; n <= 8; ++n) {
        QSet<QString> codes;
        for (const QString& line : tables()[size_t(n - 1)].lines) {
            const QString code = line.section(u',', 0, 0);
            // A repeat within one table fails, while the same code in two tables is allowed and
            // recorded.
            ASSERT_FALSE(codes.contains(code)) << n << " " << code.toStdString();
            codes.insert(code);
            tablesOfCode[code].append(n);
        }
    }
    EXPECT_GT(tablesOfCode.size(), 100000); // all of Japan, not a sample
    // 498-0000 serves 愛知県弥富市 (中部) and 三重県木曽岬町 (関西): a user of either region finds
    // it.
    EXPECT_EQ(tablesOfCode.value(u"4980000"_s), (QList<int>{4, 5}));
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
        // a code of several towns gives what they share: 春日明河原, 春日一番割, …
        {4, u"4520961,愛知県,清須市,春日"_s},
        {1, u"0791571,北海道,富良野市,山部西"_s}, // 山部西１２線 … 山部西１９線: no cut number
        {4, u"4980000,愛知県,弥富市,"_s},
        {5, u"4980000,三重県,桑名郡木曽岬町,"_s},
        // a code of several cities: their common district or city, or the prefecture alone
        {1, u"0040000,北海道,札幌市,"_s},
        {2, u"9813600,宮城県,黒川郡,"_s}, // 黒川郡大和町 and 黒川郡大衡村, not 黒川郡大
        {2, u"9994554,山形県,,"_s},
        {5, u"5300001,大阪府,大阪市北区,梅田"_s},
        {6, u"7300011,広島県,広島市中区,基町"_s},
        {7, u"7600017,香川県,高松市,番町"_s},
        {8, u"9000006,沖縄県,那覇市,おもろまち"_s},
        // placeholders of the source ("…の次に…番地以降がくる場合") give an empty town
        {4, u"4090211,山梨県,北都留郡小菅村,"_s},
        {7, u"7660001,香川県,仲多度郡琴平町,"_s},
    };
    for (const auto& c : cases) {
        // The comma bounds the match to the whole first field.
        const QString code = c.line.left(7) + u',';
        const QStringList& lines = tables()[size_t(c.table - 1)].lines;
        // find_if stops at the first line with the code, which is the line the case states.
        const auto first = std::find_if(lines.cbegin(), lines.cend(),
                                        [&](const QString& l) { return l.startsWith(code); });
        ASSERT_NE(first, lines.cend()) << c.line.toStdString();
        EXPECT_EQ(*first, c.line);
    }
    // Placeholder phrases of the source must not reach any table, not just the cases above.
    for (const Table& table : tables())
        for (const QString& line : table.lines)
            EXPECT_FALSE(line.contains(u"場合"_s) || line.contains(u"以下に掲載がない"_s))
                << line.toStdString();
}

TEST(PostalTableBuilder, WritesEachCodeOnceWithWhatItsAddressesShare) {
    QTemporaryDir source, out;
    QDir().mkpath(source.filePath(u"json"_s));
    // The package's form: a callback around rows of code, prefecture, city, town, ….
    const QString rows = uR"([
        ["_4520961","愛知県","清須市","春日明河原","","","ｱｲﾁｹﾝ"],
        ["_4520961","愛知県","清須市","春日一番割","","","ｱｲﾁｹﾝ"],
        ["_4520961","愛知県","清須市","春日明河原","","","ｱｲﾁｹﾝ"],
        ["_4600001","愛知県","名古屋市中区","三の丸"],
        ["_4600001","愛知県","名古屋市中区","三の丸"],
        ["_4980000","愛知県","弥富市","以下に掲載がない場合"],
        ["_4980000","三重県","桑名郡木曽岬町","以下に掲載がない場合"],
        ["_6180000","京都府","乙訓郡大山崎町",""],
        ["_6180000","大阪府","三島郡島本町",""],
        ["_6180001","大阪府","三島郡島本町","山崎"],
        ["_0791571","北海道","富良野市","山部西１２線"],
        ["_0791571","北海道","富良野市","山部西１９線"],
        ["_0040000","北海道","札幌市厚別区",""],
        ["_0040000","北海道","札幌市清田区",""],
        ["_9813600","宮城県","黒川郡大和町",""],
        ["_9813600","宮城県","黒川郡大衡村",""],
        ["_9994554","山形県","尾花沢市","芦沢"],
        ["_9994554","山形県","北村山郡大石田町","鷹巣"]
    ])"_s;
    // The rows include exact repeats and columns beyond the town, which the builder must ignore,
    // and each code's group tests one way of merging.
    QFile json(source.filePath(u"json/000.json"_s));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    // The rows are wrapped in the callback call, as in the package's JSON files.
    json.write("jQuery_jpostal_callback(" + rows.toUtf8() + ")");
    json.close();

    QProcess builder;
    // The builder gets the source folder, whose json folder holds 000.json, and the output folder
    // for the tables.
    builder.start(u"python3"_s, {QStringLiteral(KIVORA_TOOLS_DIR) + u"/postal/make_zip_tables.py"_s,
                                 source.path(), out.path()});
    // A builder still running after a minute fails here, and a non-zero exit prints its stderr.
    ASSERT_TRUE(builder.waitForFinished(60000));
    ASSERT_EQ(builder.exitCode(), 0) << builder.readAllStandardError().toStdString();

    // A failed expectation inside the lambda is reported but does not stop it, so every table is
    // still compared.
    const auto linesOf = [&](int n) {
        const Table table = readTableAt(out.filePath(u"Zip%1.Tbl"_s.arg(n)));
        EXPECT_TRUE(table.decoded) << n;
        EXPECT_EQ(table.bytes.count("\r\n"), table.lines.size()) << n;
        return table.lines;
    };
    // For 0040000, 札幌市厚別区 and 札幌市清田区 share 札幌市 and no town. For 0791571, the plain common prefix
    // of the towns is 山部西１, and its trailing digit is dropped to give 山部西.
    EXPECT_EQ(linesOf(1),
              (QStringList{u"0040000,北海道,札幌市,"_s, u"0791571,北海道,富良野市,山部西"_s}));
    // 黒川郡大和町 and 黒川郡大衡村 share the prefix 黒川郡大, but the city is cut back to 黒川郡. 尾花沢市 and 北村山郡大石田町
    // share nothing, which leaves the prefecture alone.
    EXPECT_EQ(linesOf(2), (QStringList{u"9813600,宮城県,黒川郡,"_s, u"9994554,山形県,,"_s}));
    // Lines come out sorted by code, as table 1 shows against its input order. The repeated 春日明河原
    // row counts once, the two towns share 春日, and 4980000's placeholder town becomes empty.
    EXPECT_EQ(linesOf(4),
              (QStringList{u"4520961,愛知県,清須市,春日"_s, u"4600001,愛知県,名古屋市中区,三の丸"_s,
                           u"4980000,愛知県,弥富市,"_s}));
    // 618-0000 has no prefecture in common: no line, rather than a wrong one.
    EXPECT_EQ(linesOf(5), (QStringList{u"4980000,三重県,桑名郡木曽岬町,"_s,
                                       u"6180001,大阪府,三島郡島本町,山崎"_s}));
    // No row is in 関東, yet Zip3.Tbl must exist, because a missing file leaves decoded false and
    // fails the expectation inside linesOf.
    EXPECT_TRUE(linesOf(3).isEmpty());
}
