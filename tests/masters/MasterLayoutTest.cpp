// Every caption of the master windows fits its control at the fixed window sizes. With
// KIVORA_SNAPSHOT_DIR set, the windows are also saved there as PNG files to look at.
#include "TestEnv.h"
#include "masters/Sel_SekoUnit.h"
#include "masters/Sel_ZairyoUnit.h"
#include "masters/Sub_MenSekoUnit.h"
#include "masters/Sub_MenZairyoUnit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Names of the controls whose caption is cut off or that reach outside the window.
QStringList clippedControls(const QWidget& window) {
    // Returns object names, so an empty list means every control shown in the window passed; a
    // control hidden relative to the window is skipped, and a nameless control that fails still
    // makes the list non-empty.
    QStringList clipped;
    const QRect inside = window.rect();
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        // The control's rectangle is mapped into window coordinates so nested controls are
        // compared against the window itself; the second check below also catches a control that
        // sticks out of its own parent while staying inside the window.
        const QRect bounds(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        bool fits =
            inside.contains(bounds) && widget->parentWidget()->rect().contains(widget->geometry());
        // Check boxes and radio buttons are QAbstractButton subclasses, so their branch must come
        // before the generic button branch; they use sizeHint, which counts the indicator as well
        // as the text. Labels are measured against contentsRect, so frame and margins are
        // excluded. For a button 80 px wide, the text may take at most 72 px; for a group box 200
        // px wide, the title may take at most 184 px.
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            fits = fits && label->fontMetrics().horizontalAdvance(label->text()) <=
                               label->contentsRect().width();
        else if (qobject_cast<const QCheckBox*>(widget) ||
                 qobject_cast<const QRadioButton*>(widget))
            fits = fits && widget->sizeHint().width() <= widget->width();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            fits = fits &&
                   button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            fits = fits &&
                   group->fontMetrics().horizontalAdvance(group->title()) + 16 <= group->width();
        if (!fits)
            clipped.append(widget->objectName());
    }
    return clipped;
}

void saveSnapshot(QWidget& window, const QString& name) {
    // Snapshots are optional: with the variable unset or empty, nothing is written, and the layout
    // check still runs.
    const QString folder = qEnvironmentVariable("KIVORA_SNAPSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The file is named after the check, so a later run with the same name replaces it.
    window.grab().save(folder + u'/' + name + u".png"_s);
}

class MasterWindowLayout : public ::testing::Test {
protected:
    MasterWindowLayout() {
        // The longer words are set before any window is built, so the captions measured are the
        // ones made from them.
        env.state.settings.SekoWord = u"作業項目"_s; // a longer word than the default
        env.state.settings.ZairyoWord = u"部品材料"_s;
        // Work lines carry eleven comma-separated fields and parts lines ten; one work and one
        // part carry the cancel mark, date and reason, so those columns hold text too.
        const QStringList works{
            u"A-100,エアコン分解洗浄,ダイキン工業,FTXS25,365,18000,15000,2台目割引,,,"_s,
            u"B-20,給湯器点検,リンナイ,RUF-E2405,1095,8000,6500,,取消,2023/09/30,後継機種へ移行"_s,
            u"C-3,浄水器カートリッジ交換,東レ,MK206,180,5000,4500,,,,"_s};
        const QStringList parts{u"P-1,フィルター,東レ,MKC,1200,1000,,,,"_s,
                                u"P-2,パッキン,TOTO,THY,300,250,,取消,2024/01/15,廃番"_s};
        env.writeLines(u"Sekou.Tbl"_s, works);
        env.writeLines(u"Zairyo.Tbl"_s, parts);
    }
    // The window is shown first, so its layout is settled before it is grabbed and measured; a
    // failure names the snapshot and then the clipped controls.
    void check(QWidget& window, const QString& name) {
        window.show();
        saveSnapshot(window, name);
        const QStringList clipped = clippedControls(window);
        EXPECT_TRUE(clipped.isEmpty())
            << name.toStdString() << ": " << clipped.join(u' ').toStdString();
    }
    TestEnv env;
};

} // namespace

TEST_F(MasterWindowLayout, MaintenanceWindowsInBrowseAndChange) {
    TSub_MenSekoForm seko(env.context);
    check(seko, u"Sub_MenSeko_browse"_s);
    auto* grid = seko.findChild<QTableView*>(u"StringGrid1"_s);
    // Row 1 is selected and its double-click is emitted directly, which puts the window into its
    // change state; the second check then measures the same window with the other controls
    // enabled.
    grid->setCurrentIndex(grid->model()->index(1, 2));
    emit grid->doubleClicked(grid->currentIndex());
    check(seko, u"Sub_MenSeko_change"_s);
    TSub_MenZairyoForm zairyo(env.context);
    check(zairyo, u"Sub_MenZairyo_browse"_s);
}

TEST_F(MasterWindowLayout, Pickers) {
    TSel_SekoForm seko(env.context);
    check(seko, u"Sel_Seko"_s);
    TSel_ZairyoForm zairyo(env.context);
    check(zairyo, u"Sel_Zairyo"_s);
}
