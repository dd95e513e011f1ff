/*
 * Exercises the customer search engine over a fixture data folder and a separate index file. The
 * folder holds a customer table, per-customer history, memo and attachment files, a schedule file
 * and a parts table. Built opens the index, scans the folder and drains the indexing queue, so
 * every search after it sees the folder as it stands; notice instead hands the engine the names of
 * changed files, as the window does when the folder reports them. The tests cover which fields
 * match and in what order, literal query text, re-reading changed files, damaged files and
 * indexes, and that the folder is never written.
 */
#include "InquiryEngine.h"
#include "MirumoFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::search;
using namespace kivora::testing;

namespace {

struct Built {
    explicit Built(const MirumoFixture& fixture)
        : engine(fixture.dataFolder(), fixture.indexPath(), MirumoFixture::today()) {
        // openIndex sets rebuilt when it had to create the index afresh; opened records only
        // whether opening succeeded.
        opened = engine.openIndex(&rebuilt).ok();
        refresh();
    }
    void refresh() {
        engine.scanFolder();
        // indexPending is called until it reports no work left, so searches after refresh see
        // everything the scan queued.
        while (engine.indexPending(1000)) {
        }
    }
    // What the window does when the folder names the files that changed.
    void notice(const QStringList& names) {
        engine.filesChanged(names);
        while (engine.indexPending(1000)) {
        }
    }
    // Customer codes of the result rows, in result order.
    QStringList codes(const QString& query) {
        QStringList found;
        for (const SearchResult& row : engine.search(query).rows)
            found << row.customer.UserCD;
        return found;
    }
    InquiryEngine engine;
    bool rebuilt = false;
    bool opened = false;
};

} // namespace

// Each query lists every expected code in order, and the field of the first row. Hiragana,
// katakana and half-width kana match alike, and 髙﨑 matches 高崎. Hyphens and full-width digits drop
// out of phone and zip numbers, and case and width fold in model numbers. A phone also matches on
// its last four digits.
TEST(InquiryEngine, WhatAQueryFindsAndInWhichOrder) {
    MirumoFixture fixture;
    Built built(fixture);
    ASSERT_TRUE(built.opened);
    const struct {
        QString query;
        QStringList codes; // the whole list, in order
        MatchField firstField;
    } cases[] = {
        {u"1001"_s, {u"1001"_s}, MatchField::Code},
        {u"やまだ"_s, {u"1001"_s, u"2001"_s}, MatchField::Kana},
        {u"ヤマダ"_s, {u"1001"_s, u"2001"_s}, MatchField::Kana},
        {u"ﾔﾏﾀﾞ"_s, {u"1001"_s, u"2001"_s}, MatchField::Kana},
        {u"山田"_s, {u"1001"_s, u"2001"_s}, MatchField::Name},
        {u"高崎"_s, {u"1002"_s}, MatchField::Name},
        {u"髙﨑"_s, {u"1002"_s}, MatchField::Name},
        {u"たかさき"_s, {u"1002"_s}, MatchField::Kana},
        {u"(株)"_s, {u"1002"_s}, MatchField::Name},
        {u"0312345678"_s, {u"1001"_s}, MatchField::Phone},
        {u"03-1234-5678"_s, {u"1001"_s}, MatchField::Phone},
        {u"０６６１２３４５６７"_s, {u"1002"_s}, MatchField::Phone},
        {u"0453219876"_s, {u"1003"_s}, MatchField::Phone},
        {u"5678"_s, {u"1001"_s, u"2001"_s}, MatchField::Phone},
        {u"1540015"_s, {u"1001"_s}, MatchField::Zip},
        {u"154-0015"_s, {u"1001"_s}, MatchField::Zip},
        {u"桜新町"_s, {u"1001"_s}, MatchField::Address},
        {u"大阪"_s, {u"1002"_s}, MatchField::Address},
        {u"X40"_s, {u"1001"_s, u"1002"_s}, MatchField::Model}, // newest entry first
        {u"ras-x40b"_s, {u"1002"_s}, MatchField::Model},
        {u"RAS－Ｘ４０"_s, {u"1001"_s, u"1002"_s}, MatchField::Model},
        {u"エアコン取付"_s, {u"1001"_s}, MatchField::Work},
        {u"室外機交換"_s, {u"1002"_s}, MatchField::Work},
        {u"修理"_s, {u"1002"_s}, MatchField::Kind},
        {u"鈴木"_s, {u"1001"_s}, MatchField::Staff}, // the schedule line, newer than the entry
        {u"工事"_s, {u"1001"_s}, MatchField::Kind},
        {u"水漏れ"_s, {u"1001"_s}, MatchField::Content},         // UTF-8 memo
        {u"吉野様"_s, {u"1001"_s}, MatchField::Content},         // 𠮷 as 吉
        {u"コンプレッサー"_s, {u"1002"_s}, MatchField::Content}, // code page 932 memo
        {u"見積書"_s, {u"1001"_s}, MatchField::Attachment},
        {u"現場.jpg"_s, {u"1001"_s}, MatchField::Attachment},
        {u"ルームエアコン"_s, {u"1001"_s}, MatchField::Part},
        {u"冷媒配管"_s, {u"1002"_s}, MatchField::Part},
        {u"365日後予定"_s, {u"1001"_s}, MatchField::Schedule},
        {u"田中さん"_s, {}, MatchField::Staff},
        {u"存在しない言葉"_s, {}, MatchField::Name},
    };
    for (const auto& c : cases) {
        const SearchResults results = built.engine.search(c.query);
        QStringList codes;
        for (const SearchResult& row : results.rows)
            codes << row.customer.UserCD;
        EXPECT_EQ(codes, c.codes) << c.query.toStdString();
        if (!results.rows.isEmpty()) {
            // The enums are compared as ints so a failure prints plain numbers.
            EXPECT_EQ(int(results.rows[0].field), int(c.firstField)) << c.query.toStdString();
            const Snippet& snippet = results.rows[0].snippet;
            // The snippet must highlight at least one character, and the highlight must lie within
            // its text.
            EXPECT_GT(snippet.range.length, 0) << c.query.toStdString();
            EXPECT_LE(snippet.range.start + snippet.range.length, snippet.text.size());
        }
    }
}

// Queries of one or two characters still reach history, memos, attachments and the schedule, as
// historySearched confirms for each case.
TEST(InquiryEngine, OneAndTwoCharactersFindHistoryMemosAndSchedule) {
    MirumoFixture fixture;
    Built built(fixture);
    const struct {
        QString query;
        QStringList codes; // the whole list, in order
        MatchField firstField;
    } cases[] = {
        {u"異"_s, {u"1002"_s}, MatchField::Content}, // code page 932 memo
        {u"異音"_s, {u"1002"_s}, MatchField::Content},
        {u"漏"_s, {u"1001"_s}, MatchField::Content}, // UTF-8 memo
        {u"𠮷"_s, {u"1001"_s}, MatchField::Content}, // two UTF-16 units, folded to 吉
        {u"見積"_s, {u"1001"_s}, MatchField::Attachment},
        {u"現"_s, {u"1001"_s}, MatchField::Attachment},
        {u"交換"_s, {u"1002"_s}, MatchField::Work},
        {u"x4"_s, {u"1001"_s, u"1002"_s}, MatchField::Model},
        {u"Ｘ４"_s, {u"1001"_s, u"1002"_s}, MatchField::Model},
        {u"田中"_s, {u"1001"_s, u"1002"_s}, MatchField::Staff}, // newest entry first
        {u"定"_s, {u"1001"_s}, MatchField::Schedule},           // the schedule line is newest
        {u"田"_s, {u"1001"_s, u"2001"_s, u"1002"_s, u"1003"_s}, MatchField::Name}, // 梅田, 千代田
        // An address first, then the history newest first.
        {u"中"_s, {u"2001"_s, u"1001"_s, u"1002"_s}, MatchField::Address},
    };
    for (const auto& c : cases) {
        const SearchResults results = built.engine.search(c.query);
        EXPECT_TRUE(results.historySearched);
        QStringList codes;
        for (const SearchResult& row : results.rows)
            codes << row.customer.UserCD;
        EXPECT_EQ(codes, c.codes) << c.query.toStdString();
        if (!results.rows.isEmpty()) {
            EXPECT_EQ(int(results.rows[0].field), int(c.firstField)) << c.query.toStdString();
            EXPECT_GT(results.rows[0].snippet.range.length, 0) << c.query.toStdString();
        }
    }
}

// Rows are ordered by the date of the entry that matched, newest first, and each row carries that
// date.
TEST(InquiryEngine, HistoryMatchesComeByTheDateOfTheEntryThatMatched) {
    MirumoFixture fixture;
    // 1003 has the newest entry of all, but its match is the oldest.
    fixture.env.writeLines(fixture.dataPath(u"User_1003.Dat"),
                           {MirumoFixture::historyLine(u"20100110_100000", u"2010/01/10", u"工事",
                                                       u"配線工事", u"", u"", u"田中"),
                            MirumoFixture::historyLine(u"20240401_100000", u"2024/04/01", u"点検",
                                                       u"定期点検", u"", u"", u"田中")});
    fixture.env.writeLines(fixture.dataPath(u"User_2001.Dat"),
                           {MirumoFixture::historyLine(u"20200202_100000", u"2020/02/02", u"修理",
                                                       u"配線修理", u"", u"", u"田中")});
    fixture.env.writeLines(fixture.dataPath(u"User_1002.Dat"),
                           {MirumoFixture::historyLine(u"20150505_100000", u"2015/05/05", u"工事",
                                                       u"屋内配線", u"", u"", u"田中")});
    Built built(fixture);
    // The second argument to search keeps only the first rows of that order: two, then one.
    const auto codes = [&](int limit) {
        QStringList found;
        for (const SearchResult& row : built.engine.search(u"配線"_s, limit).rows)
            found << row.customer.UserCD + u' ' + row.date;
        return found;
    };
    EXPECT_EQ(codes(200),
              (QStringList{u"2001 2020/02/02"_s, u"1002 2015/05/05"_s, u"1003 2010/01/10"_s}));
    EXPECT_EQ(codes(2), (QStringList{u"2001 2020/02/02"_s, u"1002 2015/05/05"_s}));
    EXPECT_EQ(codes(1), QStringList{u"2001 2020/02/02"_s});
}

TEST(InquiryEngine, ExactCodeAndPhoneComeBeforeNamesAndHistory) {
    MirumoFixture fixture;
    // '   -    ' is an empty zip field; the second table drops 5678 and 3001, and refresh reads it
    // before the next query.
    fixture.env.writeLines(fixture.dataPath(u"User.Tbl"),
                           {u"5678,末尾太郎,ﾏﾂﾋﾞ,   -    ,札幌市,,,19000101"_s,
                            u"1001,山田太郎,ﾔﾏﾀﾞﾀﾛｳ,154-0015,桜新町,03-1234-5678,,20240101"_s,
                            u"3001,5678号室の客,ｷｬｸ,   -    ,5678番地,,,19000101"_s});
    Built built(fixture);
    // The code first, then the phone's last four digits, then the address.
    EXPECT_EQ(built.codes(u"5678"_s), (QStringList{u"5678"_s, u"1001"_s, u"3001"_s}));
    // A name match before a history match of another customer.
    fixture.env.writeLines(fixture.dataPath(u"User.Tbl"),
                           {u"1001,山田太郎,ﾔﾏﾀﾞﾀﾛｳ,154-0015,桜新町,03-1234-5678,,20240101"_s,
                            u"7001,エアコン取付センター,ｾﾝﾀｰ,   -    ,横浜市,,,19000101"_s});
    built.refresh();
    EXPECT_EQ(built.codes(u"エアコン取付"_s), (QStringList{u"7001"_s, u"1001"_s}));
}

// The history entry holds brackets, a star and quotes. Queries are matched as literal text:
// unbalanced quotes and brackets still find it, while words joined by OR, a trailing star,
// NEAR(...) and SQL-like input find nothing rather than acting as operators or failing.
TEST(InquiryEngine, QueryTextIsDataNeverQuerySyntax) {
    MirumoFixture fixture;
    fixture.env.writeLines(
        fixture.dataPath(u"User_1003.Dat"),
        {MirumoFixture::historyLine(u"20240202_100000", u"2024/02/02", u"工事", u"配線(屋外)*仮設",
                                    u"", u"\"A-1\"", u"田中")});
    Built built(fixture);
    const struct {
        QString query;
        QStringList codes;
    } cases[] = {
        {u"(屋外)*仮"_s, {u"1003"_s}},
        {u"\"A-1\""_s, {u"1003"_s}},
        {u"\"A-1"_s, {u"1003"_s}},
        {u"RAS-X40"_s, {u"1001"_s, u"1002"_s}},
        {u"X40 OR 山田"_s, {}},
        {u"X40*"_s, {}},
        {u"NEAR(X40 田中)"_s, {}},
        {u"' OR 1=1 --"_s, {}},
        {u"\"; DROP TABLE docs; --"_s, {}},
        {u"\""_s, {u"1003"_s}}, // one character, searched as text too
        {u"***"_s, {}},
        {u"*"_s, {u"1003"_s}},
        {u")*"_s, {u"1003"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(built.codes(c.query), c.codes) << c.query.toStdString();
    // The index still answers after all of them.
    EXPECT_EQ(built.codes(u"水漏れ"_s), QStringList{u"1001"_s});
    // A pasted text is cut; what is searched is its beginning.
    const SearchResults pasted = built.engine.search(u"水漏れ"_s + QString(5000, u'x'));
    // typed holds the query as searched, cut to kMaxQueryLength characters.
    EXPECT_EQ(pasted.typed.size(), kMaxQueryLength);
    EXPECT_TRUE(pasted.rows.isEmpty());
}

// A result row carries the next visit date and its mark. The card holds the customer, one visit
// and two entries, and parts and partNames share indexes. The memo keeps 𠮷 as stored though search
// folds it, and attachment paths come back as written, with backslashes or slashes.
TEST(InquiryEngine, NextVisitWithTheOverviewMarkAndTheCard) {
    MirumoFixture fixture;
    Built built(fixture);
    const SearchResults results = built.engine.search(u"1001"_s);
    ASSERT_EQ(results.rows.size(), 1);
    EXPECT_EQ(results.rows[0].nextDate, u"2024/05/20"_s);
    EXPECT_EQ(results.rows[0].nextMark, u"◎"_s); // within thirty days of 2024/05/01

    const CustomerCard card = built.engine.card(u"1001"_s);
    ASSERT_TRUE(card.found);
    EXPECT_EQ(card.customer.UserName, u"山田太郎"_s);
    ASSERT_EQ(card.visits.size(), 1);
    ASSERT_EQ(card.entries.size(), 2);
    EXPECT_EQ(card.entries[0].row.LogDate, u"2024/01/01"_s); // newest first
    EXPECT_EQ(card.entries[1].row.parts[0].Kataban, u"RAS-X40"_s);
    EXPECT_EQ(card.entries[1].partNames.value(0), u"ルームエアコン室内機"_s);
    EXPECT_EQ(card.entries[1].memo1, u"室外機の配管から水漏れ。𠮷野様立会い"_s);
    EXPECT_EQ(card.entries[1].attachments,
              (QStringList{u"C:\\文書\\見積書_山田.xlsx"_s, u"/home/user/写真/現場.jpg"_s}));
    EXPECT_TRUE(card.problems.isEmpty());
    // An unknown code gives a card with found false.
    EXPECT_FALSE(built.engine.card(u"9999"_s).found);
}

// refresh brings in three changes: a history file replaced by a rename along with a new memo, a
// memo rewritten on its own, and a customer deleted from the table with its files.
TEST(InquiryEngine, ChangedFilesAreFoundAfterTheNextLook) {
    MirumoFixture fixture;
    Built built(fixture);
    // A history file replaced by a rename, with a new entry and its memo.
    fixture.env.writeFile(fixture.dataPath(u"1003_Memo_20240420_1000001.dat"),
                          sjis(u"給湯器の点火不良"_s));
    fixture.replaceByRename(
        u"User_1003.Dat",
        sjis(MirumoFixture::historyLine(u"20240420_100000", u"2024/04/20", u"修理", u"給湯器修理",
                                        u"", u"GT-2450SAWX", u"鈴木") +
             u"\r\n"_s));
    // The folder has not been scanned yet, so the old index answers.
    EXPECT_TRUE(built.codes(u"GT-2450"_s).isEmpty());
    built.refresh();
    EXPECT_EQ(built.codes(u"GT-2450"_s), QStringList{u"1003"_s});
    EXPECT_EQ(built.codes(u"点火不良"_s), QStringList{u"1003"_s});

    // A memo changed on its own.
    fixture.replaceByRename(u"1003_Memo_20240420_1000001.dat", sjis(u"部品交換済み"_s));
    built.refresh();
    EXPECT_TRUE(built.codes(u"点火不良"_s).isEmpty());
    EXPECT_EQ(built.codes(u"部品交換済み"_s), QStringList{u"1003"_s});

    // A deleted customer: the line leaves User.Tbl, its history and memos are removed.
    fixture.env.writeLines(fixture.dataPath(u"User.Tbl"),
                           {u"1002,髙﨑工業㈱,ﾀｶｻｷｺｳｷﾞｮｳ,   -    ,大阪府大阪市北区梅田,"
                            u"06 6123 4567,,20230505"_s,
                            u"1003,佐藤花子,サトウハナコ,100-0001,東京都千代田区千代田,"
                            u"(045)321-9876,,19000101"_s});
    QFile::remove(fixture.dataPath(u"User_1001.Dat"));
    QFile::remove(fixture.dataPath(u"1001_Memo_20210615_1015001.dat"));
    built.refresh();
    // 1001 is gone by name, model and memo, while 1002 still has X40.
    EXPECT_TRUE(built.codes(u"山田太郎"_s).isEmpty());
    EXPECT_EQ(built.codes(u"X40"_s), QStringList{u"1002"_s});
    EXPECT_TRUE(built.codes(u"水漏れ"_s).isEmpty());
}

// The window reads the tables before the first look at the folder; the look reads again
// only a table that changed in between.
TEST(InquiryEngine, TableChangedBetweenTheFirstReadAndTheFirstLookIsReadAgain) {
    MirumoFixture fixture;
    InquiryEngine engine(fixture.dataFolder(), fixture.indexPath(), MirumoFixture::today());
    ASSERT_TRUE(engine.openIndex().ok());
    engine.readTables();
    EXPECT_EQ(engine.customerCount(), 4);
    fixture.env.writeLines(fixture.dataPath(u"User.Tbl"),
                           {u"1003,佐藤花子,サトウハナコ,100-0001,東京都千代田区千代田,"
                            u"(045)321-9876,,19000101"_s});
    engine.scanFolder();
    // The count drops from four to one only if scanFolder reads the rewritten table again.
    EXPECT_EQ(engine.customerCount(), 1);
    EXPECT_EQ(engine.search(u"佐藤"_s).rows.size(), 1);
    EXPECT_TRUE(engine.search(u"山田"_s).rows.isEmpty());
}

// notice reads again only the files it is given. The temporary name is ignored, and 1002's
// rewritten history stays unseen, with X40B still found, until it too is named.
TEST(InquiryEngine, NamedFilesAreReadAgainAndOnlyThey) {
    MirumoFixture fixture;
    Built built(fixture);
    // A history file replaced by a rename, and a new memo of its entry.
    fixture.env.writeFile(fixture.dataPath(u"1003_Memo_20240420_1000001.dat"),
                          sjis(u"給湯器の点火不良"_s));
    fixture.replaceByRename(
        u"User_1003.Dat",
        sjis(MirumoFixture::historyLine(u"20240420_100000", u"2024/04/20", u"修理", u"給湯器修理",
                                        u"", u"GT-2450SAWX", u"鈴木") +
             u"\r\n"_s));
    // 1002's history changes too, but nobody names it.
    fixture.replaceByRename(u"User_1002.Dat",
                            sjis(MirumoFixture::historyLine(u"20240421_100000", u"2024/04/21",
                                                            u"点検", u"床暖房点検", u"", u"", u"") +
                                 u"\r\n"_s));
    built.notice(
        {u"User_1003.Dat.tmp1234"_s, u"User_1003.Dat"_s, u"1003_Memo_20240420_1000001.dat"_s});
    EXPECT_EQ(built.codes(u"GT-2450"_s), QStringList{u"1003"_s});
    EXPECT_EQ(built.codes(u"点火"_s), QStringList{u"1003"_s});
    EXPECT_TRUE(built.codes(u"床暖房"_s).isEmpty());
    EXPECT_EQ(built.codes(u"X40B"_s), QStringList{u"1002"_s});
    built.notice({u"User_1002.Dat"_s});
    EXPECT_EQ(built.codes(u"床暖房"_s), QStringList{u"1002"_s});
    EXPECT_TRUE(built.codes(u"X40B"_s).isEmpty());

    // A memo deleted on its own.
    QFile::remove(fixture.dataPath(u"1003_Memo_20240420_1000001.dat"));
    // Naming a deleted memo drops its text but keeps the entry, which the model still finds.
    built.notice({u"1003_Memo_20240420_1000001.dat"_s});
    EXPECT_TRUE(built.codes(u"点火"_s).isEmpty());
    EXPECT_EQ(built.codes(u"GT-2450"_s), QStringList{u"1003"_s});

    // A deleted customer: User.Tbl replaced without its line, its files removed.
    fixture.replaceByRename(u"User.Tbl",
                            sjis(u"1002,髙﨑工業㈱,ﾀｶｻｷｺｳｷﾞｮｳ,   -    ,大阪府大阪市北区梅田,"
                                 u"06 6123 4567,,20230505\r\n"_s));
    QFile::remove(fixture.dataPath(u"User_1001.Dat"));
    QFile::remove(fixture.dataPath(u"1001_Memo_20210615_1015001.dat"));
    QFile::remove(fixture.dataPath(u"1001_Tenpu_20210615_101500.dat"));
    // Naming the table and each removed file drops 1001 from names, memos and attachments.
    built.notice({u"User.Tbl"_s, u"User_1001.Dat"_s, u"1001_Memo_20210615_1015001.dat"_s,
                  u"1001_Tenpu_20210615_101500.dat"_s});
    EXPECT_TRUE(built.codes(u"山田太郎"_s).isEmpty());
    EXPECT_TRUE(built.codes(u"水漏れ"_s).isEmpty());
    EXPECT_TRUE(built.codes(u"見積"_s).isEmpty());
    EXPECT_TRUE(built.codes(u"1003"_s).isEmpty()); // its line left User.Tbl too
    EXPECT_EQ(built.codes(u"高崎"_s), QStringList{u"1002"_s});

    // A new index over the same folder agrees with what the named changes left.
    Built fresh(fixture);
    for (const QString& query : {u"床暖房"_s, u"X40"_s, u"水漏れ"_s, u"点火"_s, u"高崎"_s})
        EXPECT_EQ(fresh.codes(query), built.codes(query)) << query.toStdString();
    EXPECT_EQ(fresh.engine.queuedTotal(), 0); // nothing left to index after the named changes
}

// A file with bytes that decode as neither encoding is listed by problemFiles, yet other customers
// and the readable text of the damaged file stay searchable. After the file is mended,
// retryProblems followed by refresh clears the listing.
TEST(InquiryEngine, DamagedFileIsNamedAndTheRestStaysSearchable) {
    MirumoFixture fixture;
    // Bytes that are neither code page 932 nor UTF-8 in the middle of an entry.
    QByteArray damaged = sjis(MirumoFixture::historyLine(u"20240303_100000", u"2024/03/03", u"点検",
                                                         u"床暖房点検", u"", u"FH-77", u"田中"));
    // The insertion at byte 10 leaves the later text of the line intact, and that text is still
    // expected to be found.
    damaged.insert(10, QByteArray("\x85\x20\xFF", 3));
    fixture.env.writeFile(fixture.dataPath(u"User_1003.Dat"), damaged + "\r\n");
    Built built(fixture);
    EXPECT_EQ(built.engine.problemFiles(), QStringList{u"User_1003.Dat"_s});
    EXPECT_EQ(built.codes(u"X40"_s), (QStringList{u"1001"_s, u"1002"_s}));
    EXPECT_EQ(built.codes(u"床暖房点検"_s), QStringList{u"1003"_s}); // the readable part

    // Mended: retried, found clean, no longer named.
    fixture.replaceByRename(u"User_1003.Dat", sjis(MirumoFixture::historyLine(
                                                       u"20240303_100000", u"2024/03/03", u"点検",
                                                       u"床暖房点検", u"", u"FH-77", u"田中") +
                                                   u"\r\n"_s));
    built.engine.retryProblems();
    built.refresh();
    EXPECT_TRUE(built.engine.problemFiles().isEmpty());
}

// A parts table that cannot be decoded is listed the same way while history stays searchable. A
// rewrite in code page 932, then retryProblems and refresh, clears the listing.
TEST(InquiryEngine, PartsTableThatCannotBeReadIsNamedAndTriedAgain) {
    MirumoFixture fixture;
    // UTF-16 without a byte-order mark: no part name can be read from it.
    const QString wide = u"Z01,ルームエアコン室内機\r\n"_s;
    fixture.env.writeFile(fixture.dataPath(u"Zairyo.Tbl"),
                          QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2));
    Built built(fixture);
    EXPECT_EQ(built.engine.problemFiles(), QStringList{u"Zairyo.Tbl"_s});
    EXPECT_EQ(built.codes(u"X40"_s), (QStringList{u"1001"_s, u"1002"_s})) << "the rest searchable";

    fixture.replaceByRename(u"Zairyo.Tbl", sjis(u"Z01,ルームエアコン室内機\r\n"_s));
    built.engine.retryProblems();
    built.refresh();
    EXPECT_TRUE(built.engine.problemFiles().isEmpty());
}

// The index is rebuilt when it is missing, on the first build and after deletion, and when its
// first 4096 bytes are overwritten. An intact index is kept with nothing left to queue and still
// answers. The -wal file beside it is removed too, so only the overwritten file remains.
TEST(InquiryEngine, MissingOrDamagedIndexIsRebuilt) {
    MirumoFixture fixture;
    {
        Built first(fixture);
        EXPECT_TRUE(first.rebuilt);
    }
    {
        Built again(fixture); // kept: nothing to index
        EXPECT_FALSE(again.rebuilt);
        EXPECT_EQ(again.engine.queuedTotal(), 0);
        EXPECT_EQ(again.codes(u"水漏れ"_s), QStringList{u"1001"_s});
    }
    QFile::remove(fixture.indexPath());
    {
        Built deleted(fixture);
        EXPECT_TRUE(deleted.rebuilt);
        EXPECT_EQ(deleted.codes(u"水漏れ"_s), QStringList{u"1001"_s});
    }
    QFile index(fixture.indexPath());
    ASSERT_TRUE(index.open(QIODevice::ReadWrite));
    index.seek(0);
    index.write(QByteArray(4096, 'x'));
    index.close();
    QFile::remove(fixture.indexPath() + u"-wal"_s);
    {
        Built corrupt(fixture);
        EXPECT_TRUE(corrupt.rebuilt);
        EXPECT_EQ(corrupt.codes(u"水漏れ"_s), QStringList{u"1001"_s});
    }
}

// The engine lives in its own scope, so anything it does on destruction also happens before the
// second snapshot.
TEST(InquiryEngine, DataFolderIsLeftExactlyAsItWas) {
    MirumoFixture fixture;
    const auto before = folderSnapshot(fixture.dataFolder());
    {
        Built built(fixture);
        built.codes(u"X40"_s);
        built.engine.card(u"1001"_s);
    }
    EXPECT_EQ(folderSnapshot(fixture.dataFolder()), before);
}

// groupOfFile ignores case in table and history names. The schedule file is group S. History, memo
// and attachment files share H: followed by the code: the text after 'User_' for history files,
// the text before the first underscore for memos and attachments. Other tables, logs and temporary
// names get an empty group.
TEST(InquiryEngine, FileGroups) {
    const struct {
        QString name, group;
    } cases[] = {
        {u"User.Tbl"_s, u"User.Tbl"_s},
        {u"USER.TBL"_s, u"User.Tbl"_s},
        {u"Kivo.dat"_s, u"S"_s},
        {u"User_1001.Dat"_s, u"H:1001"_s},
        {u"user_A-7.dat"_s, u"H:A-7"_s},
        {u"1001_Memo_20240101_1200001.dat"_s, u"H:1001"_s},
        {u"User_Memo_20240101_1200002.dat"_s, u"H:User"_s},
        {u"1001_Tenpu_20240101_120000.dat"_s, u"H:1001"_s},
        {u"User_1001.Dat.tmp1234"_s, {}},
        {u"Sekou.Tbl"_s, {}},
        {u"Error.log"_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InquiryEngine::groupOfFile(c.name), c.group) << c.name.toStdString();
}
