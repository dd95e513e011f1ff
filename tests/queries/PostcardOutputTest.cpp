// The output dialog offers postcards beside the labels three across; on OK it writes the
// postcards with the sender of the settings.
#include "Readers.h"
#include "TestEnv.h"
#include "queries/OutputUnit.h"

#include <QCheckBox>
#include <QPixmap>
#include <QGroupBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Page widths in millimetres and every cell text of the document.
const char* kReader = R"PY(
import json, sys, docx
d = docx.Document(sys.argv[1])
texts = [c.text for t in d.tables for r in t.rows for c in r.cells]
print(json.dumps({"widths": [round(s.page_width / 36000.0) for s in d.sections],
                  "texts": texts}, ensure_ascii=False))
)PY";

// Page width in millimetres for each document section, and every table cell's text with a '|'
// after each.
struct Written {
    QList<int> widths;
    QString texts;
};

// Runs the python-docx reader on the file. The widths are page widths in EMU divided by 36000 (EMU
// per millimetre) and rounded.
Written readBack(const QString& path) {
    const ProcessResult result =
        runProgram(python(), {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    // A failed reader shows its standard error, and the JSON read afterwards is then empty.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(result.out).object();
    Written written;
    for (const QJsonValue& width : json[u"widths"_s].toArray())
        written.widths.append(width.toInt());
    for (const QJsonValue& text : json[u"texts"_s].toArray())
        written.texts += text.toString() + u'|';
    return written;
}

TEST(PostcardOutput, ChoosingPostcardsWritesOnePostcardPerLabelWithTheSender) {
    TestEnv env;
    env.clock.set(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
    env.state.DocumentsFolder = env.appFolder() + u"Documents/"_s;
    env.state.settings.SenderZip = u"100-0005"_s;
    env.state.settings.SenderAddress = u"東京都千代田区丸の内2-7-2"_s;
    env.state.settings.SenderName = u"山田設備工業"_s;
    // Both rounds share one environment and one fixed clock. The different base names keep the two
    // rounds from writing the same stamped file.
    for (const bool postcards : {false, true}) {
        SCOPED_TRACE(postcards);
        OutputRequest request;
        request.Title = u"顧客フォローアップDMラベルのWordファイル名を指定して下さい"_s;
        request.BaseName = postcards ? u"はがき"_s : u"ラベル"_s;
        request.Kind = u"doc"_s;
        request.BuildLabels = 1;
        // Two labels, so postcard mode should give two sections.
        TOutPutForm form(env.context, request,
                         {{u"150-0001"_s, u"東京都渋谷区神宮前1-2-3"_s, u"佐藤太郎"_s},
                          {u"530-0001"_s, u"大阪府大阪市北区梅田2-5-8"_s, u"鈴木花子"_s}});
        form.show();
        auto* group = form.findChild<QGroupBox*>(u"GroupBox3"_s);
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isVisible());
        // Labels are chosen by default. The postcard round switches by clicking, the way a user
        // would.
        EXPECT_TRUE(form.findChild<QRadioButton*>(u"RadioB_Label"_s)->isChecked());
        if (postcards)
            form.findChild<QRadioButton*>(u"RadioB_Hagaki"_s)->click();
        // KIVORA_KEEP_RENDERING names a folder that keeps a picture of the dialog.
        if (const QString keep = qEnvironmentVariable("KIVORA_KEEP_RENDERING"); !keep.isEmpty())
            form.grab().save(keep + u"/output-dialog.png"_s);
        form.findChild<QCheckBox*>(u"CheckBox1"_s)->click();
        form.findChild<QAbstractButton*>(u"SpeedB_OK"_s)->click();

        ASSERT_TRUE(form.answer().has_value());
        EXPECT_EQ(form.answer()->Postcards, postcards ? 1 : 0);
        const Written written = readBack(form.answer()->Path);
        if (postcards) {
            // Each postcard is its own 100 mm wide section, one per label.
            EXPECT_EQ(written.widths, QList<int>({100, 100}));
            // The sender name from the settings must fill a whole cell or be the last line of one.
            EXPECT_TRUE(written.texts.contains(u"|山田設備工業|"_s) ||
                        written.texts.contains(u"\n山田設備工業|"_s))
                << written.texts.toStdString();
            EXPECT_TRUE(written.texts.contains(u"佐藤太郎　様"_s));
        } else {
            EXPECT_EQ(written.widths, QList<int>({210})); // A4, three across
            EXPECT_FALSE(written.texts.contains(u"山田設備工業"_s));
        }
    }
}

TEST(PostcardOutput, OtherKindsDoNotOfferPostcards) {
    TestEnv env;
    // The request is left with only its Kind set. Only the doc kind shows the postcard choice.
    for (const QString& kind : {u"xls"_s, u"csv"_s}) {
        OutputRequest request;
        request.Kind = kind;
        TOutPutForm form(env.context, request);
        form.show();
        EXPECT_FALSE(form.findChild<QGroupBox*>(u"GroupBox3"_s)->isVisible());
    }
}

} // namespace
