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

// Whatever is pasted into a field, the field stays one field of one line.
TEST(StorableText, CleaningRemovesWhatWouldSplitOrQuoteALine) {
    struct Case {
        QString typed, cleaned;
    };
    const QList<Case> cases{
        {u"a,b'c\"d\\e"_s, u"abcde"_s},
        {u"点検\r\n部品交換"_s, u"点検部品交換"_s},
        {u"新人\n"_s, u"新人"_s},
        {u"\r\n"_s, QString()},
        {QString::fromUtf16(u"山\0田\t太郎\x1f\x7f\x85", 9), u"山田太郎"_s},
        {u"行\u2028区切り\u2029"_s, u"行区切り"_s},
        // Kept: blanks, full-width punctuation, characters outside the code page (they
        // are refused by name, not removed).
        {u" 全角，読点＼　ﾔﾏﾀﾞ 𠮷 "_s, u" 全角，読点＼　ﾔﾏﾀﾞ 𠮷 "_s},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(cleanFieldText(c.typed), c.cleaned);
    }
}
