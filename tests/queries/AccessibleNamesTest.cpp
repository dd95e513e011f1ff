// Every window of the program opened offscreen: each field the user can type into or pick a
// value in has a name a screen reader announces (its label as buddy, or an accessible name
// where no label stands beside it).
#include "TestEnv.h"
#include "backup/BkupUnit.h"
#include "backup/RestoreUnit.h"
#include "ledger/Sub_UserHedUnit.h"
#include "ledger/Sub_UserLog.h"
#include "ledger/Sub_UserSelUnit.h"
#include "masters/Sel_SekoUnit.h"
#include "masters/Sel_ZairyoUnit.h"
#include "masters/Sub_MenSekoUnit.h"
#include "masters/Sub_MenZairyoUnit.h"
#include "masters/TantoUnit.h"
#include "password/PassGUnit.h"
#include "password/PassWUnit.h"
#include "queries/DaichoUnit.h"
#include "queries/IventUnit.h"
#include "queries/OutputUnit.h"
#include "queries/YoteiMUnit.h"
#include "queries/YoteiUnit.h"
#include "shell/IniUnit.h"
#include "shell/MainUnit.h"
#include "shell/VerUnit.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// The name a screen reader announces for the field.
QString announcedName(QWidget* field) {
    if (!field->accessibleName().isEmpty())
        return field->accessibleName();
    // A drop-down list announces its current text as its name; its label is its buddy.
    if (qobject_cast<QComboBox*>(field)) {
        for (QObject* sibling : field->parentWidget()->children())
            if (auto* label = qobject_cast<QLabel*>(sibling); label && label->buddy() == field)
                return label->text();
        return {};
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    return accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
}

// The line edit inside a spin box, a date picker or an editable drop-down belongs to it.
bool partOfAnotherField(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    return qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent);
}

bool isEditableField(QWidget* widget) {
    if (qobject_cast<QLineEdit*>(widget))
        return !partOfAnotherField(widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
           qobject_cast<QAbstractSpinBox*>(widget);
}

// The object names (or class names) of the window's fields that have no name.
QStringList unnamedFields(QWidget& window) {
    QStringList unnamed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!isEditableField(widget) || !announcedName(widget).isEmpty())
            continue;
        unnamed.append(widget->objectName().isEmpty()
                           ? QString::fromLatin1(widget->metaObject()->className())
                           : widget->objectName());
    }
    return unnamed;
}

class AccessibleNames : public ::testing::Test {
protected:
    AccessibleNames() {
        customer = UserRow::fromLine(
            u"C001,山田太郎,ﾔﾏﾀﾞﾀﾛｳ,100-0001,東京都千代田区1-1,03-1111-2222,,19000101"_s);
        env.writeLines(u"Man.Tbl"_s, {u"佐藤"_s});
        env.writeLines(u"Syubetsu.Tbl"_s, {u"点検"_s});
        request.Kind = u"xls"_s;
        request.BaseName = u"予定一覧"_s;
    }
    void expectNamed(QWidget& window) {
        window.show();
        EXPECT_EQ(unnamedFields(window), QStringList())
            << "window " << window.objectName().toStdString();
    }

    TestEnv env;
    UserRow customer;
    OutputRequest request;
};

} // namespace

TEST_F(AccessibleNames, EveryEditableFieldOfEveryWindowHasAName) {
    AppContext& c = env.context;
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> windows = {
        {"TMainForm",
         [&] {
             return std::make_unique<TMainForm>(env.state,
                                                Services{env.dialogs, env.clock, env.launcher});
         }},
        {"TIniForm", [&] { return std::make_unique<TIniForm>(c); }},
        {"TVerForm", [&] { return std::make_unique<TVerForm>(c); }},
        {"TSub_UserSelForm", [&] { return std::make_unique<TSub_UserSelForm>(c); }},
        {"TSub_UserHedform", [&] { return std::make_unique<TSub_UserHedform>(c); }},
        {"TSub_UserLogForm", [&] { return std::make_unique<TSub_UserLogForm>(c, customer); }},
        {"TSel_SekoForm", [&] { return std::make_unique<TSel_SekoForm>(c); }},
        {"TSel_ZairyoForm", [&] { return std::make_unique<TSel_ZairyoForm>(c); }},
        {"TSub_MenSekoForm", [&] { return std::make_unique<TSub_MenSekoForm>(c); }},
        {"TSub_MenZairyoForm", [&] { return std::make_unique<TSub_MenZairyoForm>(c); }},
        {"TTantoForm", [&] { return std::make_unique<TTantoForm>(c); }},
        {"TIVentForm", [&] { return std::make_unique<TIVentForm>(c); }},
        {"TYoteiForm", [&] { return std::make_unique<TYoteiForm>(c); }},
        {"TYoteiMForm", [&] { return std::make_unique<TYoteiMForm>(c); }},
        {"TOutPutForm", [&] { return std::make_unique<TOutPutForm>(c, request); }},
        {"TDaichoForm",
         [&] {
             auto form = std::make_unique<TDaichoForm>(c, customer, QVector<LedgerSchedule>{},
                                                       QVector<UserLogRow>{});
             form->setStartDelay(3600 * 1000); // the document is not wanted here
             return form;
         }},
        {"TBkupForm", [&] { return std::make_unique<TBkupForm>(c); }},
        {"TRestoreForm", [&] { return std::make_unique<TRestoreForm>(c); }},
        {"TPassGForm", [&] { return std::make_unique<TPassGForm>(c); }},
        {"TPassWForm", [&] { return std::make_unique<TPassWForm>(c); }},
    };
    for (const auto& [name, open] : windows) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QWidget> window = open();
        expectNamed(*window);
    }
}

// The checker itself: a field without label or name is found, a buddy or a name satisfies it.
TEST_F(AccessibleNames, TheCheckFindsAFieldWithoutLabelOrName) {
    QWidget window;
    auto* bare = new QLineEdit(&window);
    bare->setObjectName(u"Bare"_s);
    auto* labelled = new QLineEdit(&window);
    auto* label = new QLabel(u"住所"_s, &window);
    label->setBuddy(labelled);
    auto* named = new QTextEdit(&window);
    named->setAccessibleName(u"メモ"_s);
    auto* picker = new QComboBox(&window);
    picker->setObjectName(u"Picker"_s);
    picker->setEditable(true);
    EXPECT_EQ(unnamedFields(window), (QStringList{u"Bare"_s, u"Picker"_s}));
}
