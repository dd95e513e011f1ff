// The work and part number field shared by the history editor and the follow-up window:
// a typed number found in the master and a picked record reach the window, nothing else.
#include "widgets/MasterNumberField.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kivora {
namespace {

struct Part {
    QString number, name;
};

struct Chosen {
    QString number;
    bool picked = false;
};

struct FieldOnAWindow {
    QWidget window;
    QVector<Part> parts{{u"P1"_s, u"部品一"_s}, {u"P12"_s, u"部品十二"_s}};
    QHash<QString, qsizetype> byNumber{{u"P1"_s, 0}, {u"P12"_s, 1}};
    std::optional<Part> pickerAnswer;
    int pickerOpened = 0;
    QVector<Chosen> chosen;
    MasterNumberField<Part>* field = new MasterNumberField<Part>(
        &window, u"Edt_Z1"_s, {10, 10, 100, 24}, u"SpeedB_Z1"_s, {120, 10, 50, 24},
        {numberFinder(parts, byNumber),
         [this] {
             ++pickerOpened;
             return pickerAnswer;
         },
         [this](const Part& part, bool picked) { chosen.append({part.number, picked}); }});
};

TEST(MasterNumberField, TypedNumbersInTheMasterAndPickedRecordsReachTheWindow) {
    FieldOnAWindow f;
    QLineEdit* edit = f.window.findChild<QLineEdit*>(u"Edt_Z1"_s);
    QPushButton* button = f.window.findChild<QPushButton*>(u"SpeedB_Z1"_s);
    ASSERT_EQ(edit, f.field->edit());
    ASSERT_EQ(button, f.field->button());
    EXPECT_EQ(button->text(), u"検索"_s);

    // Each key release looks the number up: "P1" on the way to "P12", then "P12".
    QTest::keyClicks(edit, u"P12"_s);
    ASSERT_EQ(f.chosen.size(), 2);
    EXPECT_EQ(f.chosen[0].number, u"P1"_s);
    EXPECT_EQ(f.chosen[1].number, u"P12"_s);
    EXPECT_FALSE(f.chosen[1].picked);

    f.chosen.clear();
    QTest::keyClicks(edit, u"9"_s); // "P129" is in no master
    EXPECT_TRUE(f.chosen.isEmpty());

    button->click(); // the picker closed without a choice
    EXPECT_EQ(f.pickerOpened, 1);
    EXPECT_TRUE(f.chosen.isEmpty());

    f.pickerAnswer = Part{u"P7"_s, u"選んだ部品"_s};
    button->click();
    ASSERT_EQ(f.chosen.size(), 1);
    EXPECT_EQ(f.chosen[0].number, u"P7"_s);
    EXPECT_TRUE(f.chosen[0].picked);
}

TEST(MasterNumberField, CancelledMessageNamesTheUsersWord) {
    EXPECT_EQ(cancelledNumberMessage(u"施工"_s), u"指定の施工番号は取消されています。"_s);
}

} // namespace
} // namespace kivora
