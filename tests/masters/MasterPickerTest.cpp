// The work and parts pickers: what they list and what they hand back.
#include "DialogDriver.h"
#include "TestEnv.h"
#include "WindowDriver.h"
#include "masters/Sel_SekoUnit.h"
#include "masters/Sel_ZairyoUnit.h"

#include <QCheckBox>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

class SekoPicker : public ::testing::Test {
protected:
    SekoPicker() {
        // The second work is cancelled and numbers are stored as "1", "10", "2", so the tests can
        // tell stored order from sorted order and hidden rows from shown ones.
        works = {u"1,点検,メーカーA,M1,0,,,,,,"_s,
                 u"10,交換,メーカーB,M2,365,,,,取消,2024/03/31,廃止"_s, u"2,清掃,,,180,,,,,,"_s};
        // The pickers list the master the store holds.
        env.writeLines(u"Sekou.Tbl"_s, works);
    }
    std::unique_ptr<TSel_SekoForm> open() {
        auto form = std::make_unique<TSel_SekoForm>(env.context);
        form->show();
        return form;
    }
    TestEnv env;
    QStringList works;
};

} // namespace

// The box starts ticked, which hides cancelled works; unticking shows every work in stored order,
// with the cancel date in column 5, and ticking again hides it.
TEST_F(SekoPicker, ListsWorksInStoredOrderAndHidesCancelledOnesUntilAsked) {
    auto form = open();
    WindowDriver ui(*form);
    EXPECT_EQ(form->windowTitle(), u"作業テーブル検索");
    EXPECT_EQ(form->size(), QSize(702, 628));
    EXPECT_EQ(ui.model()->header(4), u"ｻｲｸﾙ");
    EXPECT_TRUE(ui.find<QCheckBox>(u"CheckBox1"_s)->isChecked());
    EXPECT_EQ(ui.gridColumn(1), (QStringList{u"1"_s, u"2"_s}));

    ui.click(u"CheckBox1"_s);
    EXPECT_EQ(ui.gridColumn(1), (QStringList{u"1"_s, u"10"_s, u"2"_s}));
    EXPECT_EQ(ui.model()->text(1, 5), u"2024/03/31");
    ui.click(u"CheckBox1"_s);
    EXPECT_EQ(ui.gridColumn(1), (QStringList{u"1"_s, u"2"_s}));
}

// SpeedB_New is the choose button. It closes the window as Accepted and hands back the whole
// stored row, cancel fields included.
TEST_F(SekoPicker, ChoosingACancelledWorkReturnsItsCancelDate) {
    auto form = open();
    WindowDriver ui(*form);
    ui.click(u"CheckBox1"_s);
    ui.selectCell(1, 2);
    ui.click(u"SpeedB_New"_s);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    ASSERT_TRUE(form->chosen());
    const SekoRow& pick = *form->chosen();
    EXPECT_EQ(pick.SNo, u"10");
    EXPECT_EQ(pick.SName, u"交換");
    EXPECT_EQ(pick.Mekar, u"メーカーB");
    EXPECT_EQ(pick.Cycle, u"365");
    EXPECT_EQ(pick.TorikesiDate, u"2024/03/31");
    // The whole row comes back, as stored.
    EXPECT_EQ(pick.toLine(), works[1]);
}

// A double-click on any cell chooses the row, and a stored cycle of 0 comes back as "0", not
// empty.
TEST_F(SekoPicker, DoubleClickChoosesAndACycleOfZeroComesBackAsZero) {
    auto form = open();
    WindowDriver ui(*form);
    ui.doubleClickCell(0, 3);
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(form->chosen());
    EXPECT_EQ(form->chosen()->SNo, u"1");
    EXPECT_EQ(form->chosen()->Cycle, u"0");
    EXPECT_TRUE(form->chosen()->TorikesiDate.isEmpty());
}

TEST_F(SekoPicker, LeavingWithoutAChoiceReturnsNothing) {
    // Each way of leaving runs on a new window after a row is selected; selecting alone does not
    // count as a choice.
    const std::pair<const char*, std::function<void(TSel_SekoForm&, WindowDriver&)>> ways[] = {
        {"戻る", [](TSel_SekoForm&, WindowDriver& ui) { ui.click(u"SpeedB_Exit"_s); }},
        {"close box", [](TSel_SekoForm& form, WindowDriver&) { form.close(); }},
        {"Esc", [](TSel_SekoForm& form, WindowDriver&) { QTest::keyClick(&form, Qt::Key_Escape); }},
    };
    for (const auto& [what, leave] : ways) {
        SCOPED_TRACE(what);
        auto form = open();
        WindowDriver ui(*form);
        ui.selectCell(1);
        leave(*form, ui);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), QDialog::Rejected);
        EXPECT_FALSE(form->chosen());
    }
}

// With every work hidden, the grid shows one empty row; choosing it still closes as Accepted but
// returns nothing.
TEST_F(SekoPicker, WithEveryWorkCancelledOnlyAnEmptyRowCanBeChosen) {
    env.writeLines(u"Sekou.Tbl"_s,
                   {u"1,a,,,0,,,,取消,2024/01/01,"_s, u"2,b,,,0,,,,取消,2024/01/02,"_s});
    auto form = open();
    WindowDriver ui(*form);
    EXPECT_EQ(ui.model()->rowCount(), 1);
    EXPECT_TRUE(ui.model()->isEmpty());
    ui.click(u"SpeedB_New"_s);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->chosen());
}

// An empty file gives one empty row even with cancelled works shown.
TEST_F(SekoPicker, AnEmptyTableShowsOneEmptyRow) {
    env.writeFile(u"Sekou.Tbl"_s, QByteArray());
    auto form = open();
    WindowDriver ui(*form);
    ui.click(u"CheckBox1"_s);
    EXPECT_EQ(ui.model()->rowCount(), 1);
    ui.click(u"SpeedB_New"_s);
    EXPECT_FALSE(form->chosen());
}

// pick() runs the window modally and hands back what was chosen in it.
TEST_F(SekoPicker, PickReturnsThePickedRowOrNothing) {
    // The action is registered before pick() runs the window modally, since pick() only returns
    // once the window has closed.
    const auto pickWith = [&](const std::function<void(TSel_SekoForm&)>& act) {
        whenShown<TSel_SekoForm>([act](TSel_SekoForm* shown) { act(*shown); });
        TSel_SekoForm form(env.context);
        return form.pick();
    };
    const std::optional<SekoRow> picked = pickWith([](TSel_SekoForm& form) {
        WindowDriver ui(form);
        // With the cancelled work hidden, row 1 is work "2".
        ui.selectCell(1, 2);
        ui.click(u"SpeedB_New"_s);
    });
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->SNo, u"2");
    EXPECT_EQ(picked->SName, u"清掃");
    EXPECT_EQ(picked->Cycle, u"180");
    EXPECT_FALSE(pickWith([](TSel_SekoForm& form) { form.close(); }));
}

// The parts picker shows four columns and hides parts by their cancel mark; P1 is hidden until the
// box is unticked, after which it is row 0.
TEST(ZairyoPicker, HidesPartsByTheirMarkAndReturnsTheCancelDate) {
    TestEnv env;
    env.state.settings.ZairyoWord = u"材料"_s;
    env.writeLines(u"Zairyo.Tbl"_s, {u"P1,ボルト,,,,,,取消,2024/05/06,"_s, u"P2,ナット,,,,,,,,"_s});
    {
        TSel_ZairyoForm form(env.context);
        form.show();
        WindowDriver ui(form);
        EXPECT_EQ(form.windowTitle(), u"材料テーブル検索");
        EXPECT_EQ(ui.model()->columnCount(), 4);
        EXPECT_EQ(ui.model()->header(1), u"材料番号");
        EXPECT_EQ(ui.model()->header(3), u"取消日付");
        EXPECT_EQ(ui.gridColumn(1), QStringList{u"P2"_s});
        ui.click(u"CheckBox1"_s);
        ui.selectCell(0);
        ui.click(u"SpeedB_New"_s);
        ASSERT_TRUE(form.chosen());
        EXPECT_EQ(form.chosen()->SNo, u"P1");
        EXPECT_EQ(form.chosen()->SName, u"ボルト");
        EXPECT_EQ(form.chosen()->Torikesi, u"取消");
        EXPECT_EQ(form.chosen()->TorikesiDate, u"2024/05/06");
    }
    // A second window closed without a choice returns nothing, so a choice made in one window does
    // not carry over to the next.
    TSel_ZairyoForm again(env.context);
    again.show();
    again.close();
    EXPECT_FALSE(again.chosen());
}
