// The output dialog driven by its controls offscreen, with scripted pickers and boxes and
// a fixed clock.
#include "QueryDriver.h"
#include "Readers.h"
#include "TestEnv.h"
#include "queries/OutputUnit.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

class OutputForm : public ::testing::Test {
public:
    void SetUp() override {
        // The fixed time appears in the default file names as the stamp 20240305090702, that is
        // 2024, 03, 05, 09, 07, 02 run together.
        env.clock.set(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
        // A new account: the documents folder does not exist yet.
        env.state.DocumentsFolder = env.appFolder() + u"home/Documents/"_s;
    }
    // The request member is reused, so every call overwrites its four fields. The new dialog is
    // built before the old one is destroyed by the assignment, which lets one test open several
    // dialogs one after another.
    TOutPutForm& open(const QString& kind, int buildLabels = 0, QVector<MailingLabel> labels = {}) {
        request.Title = u"予定一覧のExcelファイル名を指定して下さい"_s;
        request.BaseName = u"予定一覧"_s;
        request.Kind = kind;
        request.BuildLabels = buildLabels;
        form = std::make_unique<TOutPutForm>(env.context, request, std::move(labels));
        // The dialog must be shown. A widget under a window that was never shown reports
        // isVisible() false, and the option checks depend on isVisible().
        form->show();
        return *form;
    }
    // Searches every descendant by object name. A missing name is recorded as a failure that names
    // it, and the test goes on.
    template <class T = QWidget> T* find(const QString& name) {
        T* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Goes through QAbstractButton::click, so toggled and clicked fire as they would for a user
    // click, checkboxes included.
    void click(const QString& name) { find<QAbstractButton>(name)->click(); }
    QString path() { return find<QLineEdit>(u"Edt_Path"_s)->text(); }
    // The request the dialog answered with; an empty one when it answered nothing.
    OutputRequest answer() const { return form->answer().value_or(OutputRequest{}); }

    // Provides the context, the scripted pickers and boxes, and the clock that every dialog in
    // these tests uses.
    TestEnv env;
    OutputRequest request;
    std::unique_ptr<TOutPutForm> form;
};

TEST_F(OutputForm, ShowsTheRequestAndTheOptionsOfItsKind) {
    struct Case {
        QString kind;
        bool excelOptions, labelOptions;
    };
    // xls shows only the Excel options (auto filter, frozen header), doc shows only the label
    // border option, and csv shows neither.
    const Case cases[] = {
        {u"xls"_s, true, false}, {u"doc"_s, false, true}, {u"csv"_s, false, false}};
    for (const Case& c : cases) {
        open(c.kind);
        EXPECT_EQ(form->windowTitle(), request.Title);
        EXPECT_EQ(find<QLabel>(u"Lbl_File"_s)->text(), u"予定一覧"_s);
        EXPECT_EQ(find<QCheckBox>(u"CheckBox1"_s)->text(),
                  u"とれあえずマイドキュメントへ、予定一覧+日時 で保存する"_s);
        EXPECT_EQ(find<QGroupBox>(u"GroupBox1"_s)->isVisible(), c.excelOptions)
            << c.kind.toStdString();
        EXPECT_EQ(find<QCheckBox>(u"CheckB_Auto"_s)->isVisible(), c.excelOptions);
        EXPECT_EQ(find<QCheckBox>(u"CheckB_Hed"_s)->isVisible(), c.excelOptions);
        EXPECT_EQ(find<QGroupBox>(u"GroupBox2"_s)->isVisible(), c.labelOptions);
        EXPECT_EQ(find<QCheckBox>(u"CheckB_Keisen"_s)->isVisible(), c.labelOptions);
        EXPECT_TRUE(find<QLineEdit>(u"Edt_Path"_s)->isReadOnly());
        // Nothing has been answered before OK, so the optional answer is still empty.
        EXPECT_FALSE(form->answer().has_value());
    }
}

TEST_F(OutputForm, DefaultPathInTheDocumentsFolderWhichIsCreated) {
    struct Case {
        QString kind, fileName;
    };
    // Each name is the base name, the fixed stamp and the extension of the kind. xls becomes .xlsx
    // and doc becomes .docx.
    const Case cases[] = {{u"xls"_s, u"予定一覧20240305090702.xlsx"_s},
                          {u"doc"_s, u"予定一覧20240305090702.docx"_s},
                          {u"csv"_s, u"予定一覧20240305090702.csv"_s}};
    for (const Case& c : cases) {
        // Deleting the folder before every case proves that ticking the box creates the folder
        // again, rather than finding it left over from an earlier case.
        QDir(env.state.DocumentsFolder).removeRecursively();
        open(c.kind);
        // Ticking the box fills the path directly. No picker is opened and no path is queued.
        click(u"CheckBox1"_s);
        EXPECT_EQ(path(), env.state.DocumentsFolder + c.fileName);
        EXPECT_TRUE(QFileInfo(env.state.DocumentsFolder).isDir());
        click(u"SpeedB_OK"_s);
        EXPECT_TRUE(form->answer().has_value());
        EXPECT_EQ(answer().Path, env.state.DocumentsFolder + c.fileName);
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
}

TEST_F(OutputForm, OptionsAreStoredOnOkAndHiddenOnesReadUnchecked) {
    open(u"xls"_s);
    click(u"CheckBox1"_s);
    // Only the auto filter is ticked. The frozen header stays unticked, and the label border
    // option is hidden for xls, so both read 0.
    click(u"CheckB_Auto"_s);
    click(u"SpeedB_OK"_s);
    EXPECT_EQ(answer().AutoFilter, 1);
    EXPECT_EQ(answer().FreezeHeader, 0);
    EXPECT_EQ(answer().PrintBorders, 0);

    open(u"xls"_s);
    click(u"CheckBox1"_s);
    click(u"CheckB_Hed"_s);
    click(u"SpeedB_OK"_s);
    EXPECT_EQ(answer().AutoFilter, 0);
    EXPECT_EQ(answer().FreezeHeader, 1);

    open(u"csv"_s);
    // These options are checked in code while hidden for csv. The answer still carries them as 0,
    // because hidden options are read as unchecked whatever their state.
    find<QCheckBox>(u"CheckB_Keisen"_s)->setChecked(true); // hidden for this kind
    find<QCheckBox>(u"CheckB_Auto"_s)->setChecked(true);
    click(u"CheckBox1"_s);
    click(u"SpeedB_OK"_s);
    EXPECT_TRUE(form->answer().has_value());
    EXPECT_EQ(answer().PrintBorders, 0);
    EXPECT_EQ(answer().AutoFilter, 0);
}

TEST_F(OutputForm, ChosenFileGetsTheExtensionOfItsKind) {
    struct Case {
        QString kind, chosen, shown;
    };
    // An old .xls or .doc ending is replaced by the new extension, and a bare name gets the
    // extension added. For example /tmp/list becomes /tmp/list.xlsx.
    const Case cases[] = {
        {u"xls"_s, u"/tmp/list.xls"_s, u"/tmp/list.xlsx"_s},
        {u"xls"_s, u"/tmp/list"_s, u"/tmp/list.xlsx"_s},
        {u"doc"_s, u"/tmp/labels.doc"_s, u"/tmp/labels.docx"_s},
        {u"csv"_s, u"/tmp/data"_s, u"/tmp/data.csv"_s},
    };
    for (const Case& c : cases) {
        open(c.kind);
        // The scripted picker answers with the queued path. With the queue empty, as in the last
        // step below, it behaves as if cancelled.
        env.dialogs.paths.enqueue(c.chosen);
        click(u"SpeedB_San"_s);
        EXPECT_EQ(path(), c.shown);
        click(u"SpeedB_OK"_s);
        EXPECT_EQ(answer().Path, c.shown);
    }
    // A cancelled picker changes nothing.
    open(u"csv"_s);
    click(u"SpeedB_San"_s);
    EXPECT_EQ(path(), QString());
}

// The picker asks about the name as typed; the extension added after it makes another
// name, so an existing file under that name is asked about again, and No picks anew.
TEST_F(OutputForm, AnExistingFileUnderTheCompletedNameIsAskedAboutAgain) {
    // This file exists under the completed name list.xlsx, while the picker is given the bare name
    // list.
    const QString existing = env.appFolder() + u"list.xlsx"_s;
    env.writeFile(existing, "earlier");
    for (const bool overwrite : {true, false}) {
        open(u"xls"_s);
        // Earlier boxes are cleared so the count below covers only this round.
        env.dialogs.boxes.clear();
        // The single yes or no answers the overwrite question about list.xlsx. Yes keeps that
        // path. No opens the picker again, which takes the second queued path, so the result is
        // other.xlsx.
        env.dialogs.answers.enqueue(overwrite);
        env.dialogs.paths.enqueue(env.appFolder() + u"list"_s);
        env.dialogs.paths.enqueue(env.appFolder() + u"other"_s);
        click(u"SpeedB_San"_s);
        ASSERT_EQ(env.dialogs.boxes.size(), 1) << overwrite;
        EXPECT_EQ(env.dialogs.boxes[0].kind, u"確認"_s);
        EXPECT_TRUE(env.dialogs.boxes[0].text.contains(existing)) << overwrite;
        EXPECT_EQ(path(), overwrite ? existing : env.appFolder() + u"other.xlsx"_s);
        // On the yes round the second queued path is never used, so it is dropped before the next
        // round queues its own.
        env.dialogs.paths.clear();
    }
    // A name that needs no extension was asked about by the picker itself.
    open(u"xls"_s);
    env.dialogs.boxes.clear();
    // The full name already ends in .xlsx, so the dialog asks no question of its own.
    env.dialogs.paths.enqueue(existing);
    click(u"SpeedB_San"_s);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
    EXPECT_EQ(path(), existing);
}

// Checked by assistive technology (no click), the box still fills the path.
TEST_F(OutputForm, TheDocumentsFolderBoxReactsToItsStateNotToClicks) {
    open(u"csv"_s);
    find<QCheckBox>(u"CheckBox1"_s)->setChecked(true);
    EXPECT_EQ(path(), env.state.DocumentsFolder + u"予定一覧20240305090702.csv"_s);
    click(u"SpeedB_OK"_s);
    EXPECT_TRUE(form->answer().has_value());
    // The path box also asks input methods for Latin-only input.
    EXPECT_EQ(find<QLineEdit>(u"Edt_Path"_s)->inputMethodHints() & Qt::ImhLatinOnly,
              Qt::ImhLatinOnly);
}

TEST_F(OutputForm, EveryProgressTextOfTheLabelsIsPainted) {
    // Label building is switched on with a single label of three fields, so OK writes a label
    // document and shows progress texts on the way.
    open(u"doc"_s, 1, {{u"1"_s, u"2"_s, u"3"_s}});
    // Watches the message label from here on, so only the texts painted while the document is
    // built are collected.
    PaintedTexts painted(find<QLabel>(u"Lbl_Msg"_s));
    click(u"CheckBox1"_s);
    click(u"SpeedB_OK"_s);
    ASSERT_TRUE(form->answer().has_value());
    const QStringList expected{u"Word DMラベルを作成中です。"_s, u"Word文書を保存しています。"_s,
                               u"Word文書を閉じています。"_s};
    // The check is for presence only, not order, because a text replaced before a paint is never
    // recorded.
    for (const QString& text : expected)
        EXPECT_TRUE(painted.texts.contains(text)) << text.toStdString();
}

TEST_F(OutputForm, EmptyPathIsRefusedSilently) {
    open(u"csv"_s);
    // OK with nothing in the path box neither answers nor closes the dialog, and it shows no
    // message box.
    click(u"SpeedB_OK"_s);
    EXPECT_FALSE(form->answer().has_value());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
}

TEST_F(OutputForm, CancelAnswersNothing) {
    open(u"csv"_s);
    click(u"CheckBox1"_s);
    // Cancel comes after the path is filled, and still no answer is given.
    click(u"SpeedB_Cancel"_s);
    EXPECT_FALSE(form->answer().has_value());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(OutputForm, BuildsTheLabelDocumentOnOk) {
    const QVector<MailingLabel> labels = {{u"100-0001"_s, u"東京都千代田区"_s, u"山田"_s},
                                          {u"200-0002"_s, u"神奈川県"_s, u"鈴木"_s}};
    open(u"doc"_s, 1, labels);
    click(u"CheckBox1"_s);
    // The border option sets PrintBorders to 1, and the document's table gets dotted inside
    // vertical borders.
    click(u"CheckB_Keisen"_s);
    click(u"SpeedB_OK"_s);
    ASSERT_TRUE(form->answer().has_value());
    EXPECT_EQ(answer().PrintBorders, 1);
    const QJsonObject doc = readDocument(answer().Path);
    ASSERT_FALSE(doc.contains(u"error"_s)) << doc[u"error"_s].toString().toStdString();
    // Looks at the first row of the first table. Cell 1 holds the second label (鈴木), whose last
    // paragraph is the name after a full-width space, followed by 様.
    const QJsonObject table = doc[u"tables"_s].toArray()[0].toObject();
    EXPECT_EQ(table[u"borders"_s].toObject()[u"insideV"_s].toString(), u"dotted"_s);
    const QJsonArray cells = table[u"rows"_s].toArray()[0].toArray();
    EXPECT_EQ(cells[1].toObject()[u"paragraphs"_s].toArray().last().toString(), u"　鈴木 様"_s);
}

TEST_F(OutputForm, ALabelDocumentThatCannotBeWrittenIsReportedAndNotAccepted) {
    open(u"doc"_s, 1, {{u"1"_s, u"2"_s, u"3"_s}});
    // The folder does not exist, so the document cannot be saved under labels.docx.
    env.dialogs.paths.enqueue(env.appFolder() + u"no/such/folder/labels"_s);
    click(u"SpeedB_San"_s);
    click(u"SpeedB_OK"_s);
    EXPECT_FALSE(form->answer().has_value());
    ASSERT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー"_s);
    EXPECT_TRUE(env.dialogs.lastText().startsWith(u"Word文書を保存時にエラーが発生しました。"_s));
    // The error text names the completed .docx path, not the bare one that was picked.
    EXPECT_TRUE(env.dialogs.lastText().contains(u"no/such/folder/labels.docx"_s));
    EXPECT_TRUE(env.state.ErrorLogText.contains(u"Word文書を保存時にエラーが発生しました。"_s));
    // A failed save does not create the missing folders.
    EXPECT_FALSE(QFileInfo::exists(env.appFolder() + u"no"_s));
}

} // namespace
