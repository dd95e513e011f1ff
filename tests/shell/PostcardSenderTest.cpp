// The postcard sender in the settings dialog: shown from the settings, applied with 設定
// into its own section of Size.ini, refused when the file's code page cannot hold it.
#include "Iconv.h"
#include "TestEnv.h"
#include "shell/IniUnit.h"
#include "store/app/Settings.h"

#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

class PostcardSender : public ::testing::Test {
protected:
    PostcardSender() {
        env.state.settings.RegionFlags[2] = u"-1"_s;
        env.state.SizeIniPath = env.appFolder() + u"Size.ini"_s;
        env.state.settings.SenderZip = u"100-0005"_s;
        env.state.settings.SenderName = u"山田設備"_s;
    }
    QLineEdit* edit(QWidget& form, const QString& name) {
        auto* field = form.findChild<QLineEdit*>(name);
        EXPECT_NE(field, nullptr) << name.toStdString();
        return field;
    }
    void upd(QWidget& form) {
        QTest::mouseClick(form.findChild<QPushButton*>(u"SpeedB_Upd"_s), Qt::LeftButton);
    }
    TestEnv env;
};

TEST_F(PostcardSender, IsShownAndAppliedIntoItsOwnSection) {
    TIniForm form(env.context);
    form.show();
    EXPECT_EQ(edit(form, u"Edt_SenderZip"_s)->text(), u"100-0005"_s);
    EXPECT_EQ(edit(form, u"Edt_SenderName"_s)->text(), u"山田設備"_s);
    EXPECT_TRUE(edit(form, u"Edt_SenderAddress"_s)->text().isEmpty());
    edit(form, u"Edt_SenderAddress"_s)->setText(u" 東京都千代田区丸の内2-7-2, 丸ビル "_s);
    edit(form, u"Edt_SenderName"_s)->setText(u"山田設備工業"_s);
    // KIVORA_KEEP_RENDERING names a folder that keeps a picture of the dialog.
    if (const QString keep = qEnvironmentVariable("KIVORA_KEEP_RENDERING"); !keep.isEmpty())
        form.grab().save(keep + u"/settings-dialog.png"_s);
    upd(form);

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(env.state.settings.SenderAddress, u"東京都千代田区丸の内2-7-2 丸ビル"_s);
    EXPECT_EQ(env.state.settings.SenderName, u"山田設備工業"_s);
    // Code page 932 in a section of its own, read back as the next start reads it.
    const QByteArray ini = env.readFile(env.state.SizeIniPath);
    EXPECT_TRUE(ini.contains(iconvCp932(
        u"[HAGAKI]\r\nZIP=100-0005\r\nADDRESS=東京都千代田区丸の内2-7-2 丸ビル\r\nNAME=山田設備工業\r\n"_s)))
        << ini.toStdString();
    const auto reread = loadSizeSettings(env.state.SizeIniPath);
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(reread.value().SenderAddress, u"東京都千代田区丸の内2-7-2 丸ビル"_s);
    EXPECT_EQ(reread.value().SenderZip, u"100-0005"_s);
}

TEST_F(PostcardSender, ACharacterTheFileCannotHoldIsRefusedAndNothingWritten) {
    TIniForm form(env.context);
    form.show();
    edit(form, u"Edt_SenderName"_s)->setText(u"𠮷田設備"_s);
    upd(form);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(env.dialogs.lastText().startsWith(u"はがき差出人に"_s))
        << env.dialogs.lastText().toStdString();
    EXPECT_EQ(env.state.settings.SenderName, u"山田設備"_s);
    EXPECT_FALSE(env.exists(env.state.SizeIniPath));
    EXPECT_EQ(edit(form, u"Edt_SenderName"_s)->text(), u"𠮷田設備"_s); // the input is kept
}

} // namespace
