#include "SearchIndex.h"
#include "Sqlite.h"
#include "store/search/SearchKeys.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::search;
using namespace Qt::StringLiterals;

namespace {

QVector<IndexedDoc> docs(std::initializer_list<std::pair<QString, QString>> dateAndText) {
    QVector<IndexedDoc> result;
    for (const auto& [date, text] : dateAndText)
        result.append({date, {{MatchField::Content, text}}});
    return result;
}

// The codes of the customers whose documents hold the query, as the index lists them.
QStringList codesHolding(SearchIndex& index, const QString& query) {
    const QString key = searchKey(query);
    QStringList codes;
    index.forEachCandidate(key, [&](qint64, const QString& code, int, QStringView keys,
                                    QStringView) {
        if (StoredDocs::newestHolding(keys, key) >= 0)
            codes << code;
        return true;
    });
    return codes;
}

} // namespace

// Rows are handed to the full-text table in the order of their ids when the transaction
// ends; a group replaced or removed before that must leave nothing of its earlier text.
TEST(SearchIndex, GroupsReplacedAndRemovedWithinOneTransaction) {
    QTemporaryDir folder;
    SearchIndex index;
    ASSERT_TRUE(index.open(folder.filePath(u"index.sqlite"_s)).ok());
    ASSERT_TRUE(index.begin());
    // Newest entries first and last, so the row ids do not come in order.
    EXPECT_TRUE(index.replaceGroup(u"H:1"_s, u"1"_s, docs({{u"2024/04/01"_s, u"水漏れ修理"_s}}), 1));
    EXPECT_TRUE(index.replaceGroup(u"H:2"_s, u"2"_s, docs({{u"2010/01/05"_s, u"水漏れ点検"_s}}), 1));
    EXPECT_TRUE(index.replaceGroup(u"H:3"_s, u"3"_s, docs({{u"2020/07/07"_s, u"RAS-X40"_s}}), 1));
    EXPECT_TRUE(index.replaceGroup(u"H:4"_s, u"4"_s, docs({{u"2015/03/03"_s, u"異音"_s}}), 1));
    // Saved again, and removed, before the transaction ended.
    EXPECT_TRUE(index.replaceGroup(u"H:2"_s, u"2"_s,
                                   docs({{u"2010/01/05"_s, u"配管交換"_s},
                                         {u"2023/12/24"_s, u"フィルター清掃"_s}}),
                                   2));
    EXPECT_TRUE(index.removeGroup(u"H:4"_s));
    // Written a row at a time, as the indexing does between queries.
    ASSERT_TRUE(index.gramsWaiting());
    ASSERT_TRUE(index.writeGrams(QDeadlineTimer(0)));
    EXPECT_TRUE(index.gramsWaiting());
    // The lowest row id (the oldest newest entry) first; the others wait.
    EXPECT_EQ(codesHolding(index, u"x4"_s), QStringList{u"3"_s});
    EXPECT_EQ(codesHolding(index, u"水漏れ"_s), QStringList{});
    ASSERT_TRUE(index.commit());
    EXPECT_FALSE(index.gramsWaiting());

    EXPECT_EQ(codesHolding(index, u"水漏れ"_s), QStringList{u"1"_s});
    EXPECT_EQ(codesHolding(index, u"配管"_s), QStringList{u"2"_s});
    EXPECT_EQ(codesHolding(index, u"ﾌｨﾙﾀｰ"_s), QStringList{u"2"_s});
    EXPECT_EQ(codesHolding(index, u"x4"_s), QStringList{u"3"_s});
    EXPECT_EQ(codesHolding(index, u"異"_s), QStringList{});
    // Newest entry first, over all pieces of one character.
    EXPECT_EQ(codesHolding(index, u"水"_s), QStringList{u"1"_s});
    EXPECT_EQ(codesHolding(index, u"-"_s), QStringList{u"3"_s});

    // Outside a transaction a change is written at once; the removed row leaves the table.
    EXPECT_TRUE(index.replaceGroup(u"H:1"_s, u"1"_s, docs({{u"2024/04/02"_s, u"異音"_s}}), 3));
    EXPECT_EQ(codesHolding(index, u"異音"_s), QStringList{u"1"_s});
    EXPECT_EQ(codesHolding(index, u"水漏れ"_s), QStringList{});
    ASSERT_TRUE(index.begin());
    EXPECT_TRUE(index.removeGroup(u"H:3"_s));
    ASSERT_TRUE(index.commit());
    EXPECT_EQ(codesHolding(index, u"X40"_s), QStringList{});
    EXPECT_EQ(index.groupStamps().value(u"H:2"_s), 2u);
    EXPECT_FALSE(index.groupStamps().contains(u"H:3"_s));
}

TEST(SearchIndex, IndexOfAnotherSchemaVersionIsMadeAfresh) {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"index.sqlite"_s);
    {
        SearchIndex index;
        bool rebuilt = false;
        ASSERT_TRUE(index.open(path, &rebuilt).ok());
        EXPECT_TRUE(rebuilt);
        EXPECT_TRUE(index.replaceGroup(u"H:1"_s, u"1"_s, docs({{u"2024/04/01"_s, u"異音"_s}}), 7));
    }
    {
        SearchIndex index;
        bool rebuilt = true;
        ASSERT_TRUE(index.open(path, &rebuilt).ok());
        EXPECT_FALSE(rebuilt);
        EXPECT_EQ(codesHolding(index, u"異音"_s), QStringList{u"1"_s});
    }
    {
        // An index written by an earlier version of the program.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        EXPECT_TRUE(execute(db, "PRAGMA user_version=3"));
        sqlite3_close(db);
    }
    SearchIndex index;
    bool rebuilt = false;
    ASSERT_TRUE(index.open(path, &rebuilt).ok());
    EXPECT_TRUE(rebuilt);
    EXPECT_TRUE(index.groupStamps().isEmpty());
    EXPECT_EQ(codesHolding(index, u"異音"_s), QStringList{});
}
