// The content of a postcard: the postal digits for the boxes, where an address breaks,
// what is turned upright for vertical lines, and the sizes that make long texts fit.
#include "store/documents/Postcard.h"

#include <gtest/gtest.h>

using namespace kivora;
using namespace Qt::StringLiterals;

namespace {

TEST(PostcardZip, SevenDigitsWhateverTheSpelling) {
    struct Case {
        QString zip, digits;
    } cases[] = {
        {u"123-4567"_s, u"1234567"_s},
        {u"1234567"_s, u"1234567"_s},
        {u"１２３－４５６７"_s, u"1234567"_s},
        {u" 123 - 4567 "_s, u"1234567"_s},
        {u"   -    "_s, {}},   // the empty mask of the editor
        {u"123-456 "_s, {}},   // a digit short
        {u"123-45678"_s, {}},  // a digit too many
        {u"〒123-4567"_s, {}}, // anything else is not a postal code
        {u"12a-4567"_s, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(postalDigits(c.zip), c.digits) << c.zip.toStdString();
}

TEST(PostcardAddress, BreaksBetweenTownAndBuilding) {
    struct Case {
        QString address, town, building;
    } cases[] = {
        {u"東京都世田谷区桜新町1-2-3 ハイツさくら 201"_s, u"東京都世田谷区桜新町1-2-3"_s,
         u"ハイツさくら 201"_s},
        {u"大阪府大阪市北区梅田１－２－３梅田ビル５Ｆ"_s, u"大阪府大阪市北区梅田１－２－３"_s,
         u"梅田ビル５Ｆ"_s},
        {u"千葉県市川市八幡2丁目3番4号コーポ緑102"_s, u"千葉県市川市八幡2丁目3番4号"_s,
         u"コーポ緑102"_s},
        // A lone number inside the town name is not the block number.
        {u"北海道札幌市中央区北1条西2丁目1-1 サンビル"_s, u"北海道札幌市中央区北1条西2丁目1-1"_s,
         u"サンビル"_s},
        {u"長野県松本市中山123番地"_s, u"長野県松本市中山123番地"_s, {}},
        {u"神奈川県横浜市港北区日吉本町1-2-3"_s, u"神奈川県横浜市港北区日吉本町1-2-3"_s, {}},
        // Without a block number a blank still breaks; without either nothing does.
        {u"沖縄県那覇市字安謝　アパート安謝"_s, u"沖縄県那覇市字安謝"_s, u"アパート安謝"_s},
        {u"京都府京都市左京区吉田本町"_s, u"京都府京都市左京区吉田本町"_s, {}},
        {u"  埼玉県川口市1-1-1  "_s, u"埼玉県川口市1-1-1"_s, {}},
        {QString(), QString(), {}},
    };
    for (const Case& c : cases) {
        const AddressParts parts = splitPostcardAddress(c.address);
        EXPECT_EQ(parts.town, c.town) << c.address.toStdString();
        EXPECT_EQ(parts.building, c.building) << c.address.toStdString();
    }
}

TEST(PostcardText, DigitsLettersAndHyphensStandUpright) {
    struct Case {
        QString text, upright;
    } cases[] = {
        {u"1-2-3"_s, u"１－２－３"_s},
        {u"ハイツA 201"_s, u"ハイツＡ　２０１"_s},
        {u"2−5‐8"_s, u"２－５－８"_s},          // minus sign and hyphen
        {u"ｺｰﾎﾟｶﾞｰﾃﾞﾝ"_s, u"コーポガーデン"_s}, // half-width kana, voiced marks joined
        {u"山﨑　髙橋"_s, u"山﨑　髙橋"_s},     // kanji stay as they are
        {u"コーポ"_s, u"コーポ"_s},             // the long vowel mark is no hyphen
    };
    for (const Case& c : cases)
        EXPECT_EQ(uprightText(c.text), c.upright) << c.text.toStdString();
}

TEST(PostcardText, SizesShrinkToFitAndStayWithinTheirBounds) {
    // 100 mm hold 20 characters at 14 points (4.94 mm each) but not 22.
    EXPECT_EQ(fittingPoints(20, 100, 14, 8), 14);
    EXPECT_LT(fittingPoints(22, 100, 14, 8), 14);
    EXPECT_LE(fittingPoints(22, 100, 14, 8) * 25.4 / 72 * 22, 100);
    EXPECT_EQ(fittingPoints(200, 100, 14, 8), 8);
    EXPECT_EQ(fittingPoints(0, 100, 14, 8), 14);
}

TEST(PostcardGeometry, BoxesSitWhereThePrintedBoxesAre) {
    const auto& boxes = postcardZipBoxes();
    EXPECT_NEAR(boxes[0].left, 44.3, 1e-9);
    EXPECT_NEAR(boxes[6].right(), 92.0, 1e-9); // 8 mm from the right edge
    EXPECT_NEAR(boxes[3].left - boxes[2].right(), 1.9, 1e-9);
    for (const PostcardArea& box : boxes) {
        EXPECT_EQ(box.top, 12.0);
        EXPECT_EQ(box.width, 5.7);
        EXPECT_EQ(box.height, 8.0);
    }
    // The texts stay clear of the boxes and of each other.
    EXPECT_GT(postcardAddressArea().top, boxes[0].bottom());
    EXPECT_LE(postcardNameArea().right(), postcardAddressArea().left);
    EXPECT_LE(postcardSenderArea().right(), postcardNameArea().left);
    EXPECT_LE(postcardSenderArea().bottom(), postcardSenderZipArea().top);
    EXPECT_LE(postcardSenderZipArea().bottom(), kPostcardHeightMm);
}

TEST(PostcardFace, HoldsWhatThePostcardShows) {
    const PostcardFace face =
        postcardFace({u"150-0001"_s, u"東京都渋谷区神宮前1-2-3 青葉ビル 4F"_s, u"佐藤 太郎"_s},
                     {u"1000005"_s, u"東京都千代田区丸の内2-7-2"_s, u"山田設備工業"_s});
    EXPECT_EQ(face.zipDigits, u"1500001"_s);
    EXPECT_EQ(face.addressLines,
              QStringList({u"東京都渋谷区神宮前１－２－３"_s, u"青葉ビル　４Ｆ"_s}));
    EXPECT_EQ(face.name, u"佐藤　太郎　様"_s);
    EXPECT_EQ(face.senderLines,
              QStringList({u"東京都千代田区丸の内２－７－２"_s, u"山田設備工業"_s}));
    EXPECT_EQ(face.senderZip, u"〒100-0005"_s);
    EXPECT_EQ(face.addressPoints, 14);
    EXPECT_EQ(face.namePoints, 26);

    // A name that already ends with 様 gets no second one; a long one gets smaller; no
    // sender leaves the lower left empty.
    const PostcardFace other = postcardFace(
        {u"   -    "_s, u"東京都"_s, u"株式会社東邦ビル管理総務部施設管理課 御担当者様"_s}, {});
    EXPECT_TRUE(other.zipDigits.isEmpty());
    EXPECT_TRUE(other.name.endsWith(u"者様"_s));
    EXPECT_LT(other.namePoints, 26);
    EXPECT_TRUE(other.senderLines.isEmpty());
    EXPECT_TRUE(other.senderZip.isEmpty());
}

} // namespace
