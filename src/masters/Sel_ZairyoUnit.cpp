#include "Sel_ZairyoUnit.h"

#include "store/AppContext.h"

namespace kivora {

TSel_ZairyoForm::TSel_ZairyoForm(AppContext& context, QWidget* parent)
    : MasterPickerForm(context,
                       {&zairyoPickerLayout(),
                        &context.state.Memo_Zairyo,
                        context.state.settings.ZairyoWord,
                        {QStringLiteral("取消日付")},
                        {100}},
                       parent) {
    setObjectName(QStringLiteral("TSel_ZairyoForm"));
}

void TSel_ZairyoForm::takeChoice(const QStringList& row) {
    ZairyoPickGroup& pick = context_.state.ZairyoPick;
    pick.SNo = row.value(1);
    pick.SName = row.value(2);
    pick.Torikesi = row.value(3);
}

void TSel_ZairyoForm::clearChoice() {
    context_.state.ZairyoPick.clear();
}

} // namespace kivora
