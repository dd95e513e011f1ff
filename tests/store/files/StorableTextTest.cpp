#include "Succeeded.h"
#include "TestEnv.h"

#include "store/files/StorableText.h"

#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

TEST(StorableText, NamesEachCharacterTheCodePageCannotHoldOnce) {
    struct Case {
        QString text, unstorable;
    };
    const QList<Case> cases{
        {u"山田太郎"_s, QString()},
        {QString(), QString()},
        {u"ﾔﾏﾀﾞ ①Ⅱ髙﨑"_s, QString()},      // half-width kana, NEC and IBM extensions
        {u"東京都〜渋谷区−1"_s, QString()}, // input-method forms are mapped, not refused
        {u"𠮷野家"_s, u"𠮷"_s},
        {u"𠮷田𠮷男"_s, u"𠮷"_s},
        {u"打合せ😀♡😀"_s, u"😀♡"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(unstorableCharacters(c.text), c.unstorable);
    }
}

TEST(StorableText, RefusalNamesTheCharactersWithTheirStandIns) {
    EXPECT_TRUE(succeeded(checkStorable({u"山田"_s, u"ヤマダ"_s, QString()})));
    EXPECT_EQ(storableStandIn(u"𠮷"_s), u"吉"_s);
    EXPECT_EQ(storableStandIn(u"😀"_s), QString());

    const Status refused = checkStorable({u"𠮷田"_s, u"猫😀"_s, u"𠮷"_s});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.cause(), Cause::Unencodable);
    EXPECT_EQ(refused.failure().detail, u"「𠮷」→「吉」、「😀」"_s);
    const QString message = failureMessage(refused.failure());
    EXPECT_TRUE(message.contains(u"「𠮷」→「吉」"_s)) << message.toStdString();
}
