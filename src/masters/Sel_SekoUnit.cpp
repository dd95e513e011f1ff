#include "Sel_SekoUnit.h"

#include "store/AppContext.h"

namespace kivora {

TSel_SekoForm::TSel_SekoForm(AppContext& context, QWidget* parent)
    : MasterPickerForm(
          context,
          {&sekoPickerLayout(),
           &context.state.Memo_Seko,
           context.state.settings.SekoWord,
           {QStringLiteral("メーカー"), QStringLiteral("ｻｲｸﾙ"), QStringLiteral("取消日付")},
           {170, 50, 100}},
          parent) {
    setObjectName(QStringLiteral("TSel_SekoForm"));
}

void TSel_SekoForm::takeChoice(const QStringList& row) {
    SekoPickGroup& pick = context_.state.SekoPick;
    pick.SNo = row.value(1);
    pick.SName = row.value(2);
    pick.Mekar = row.value(3);
    pick.Cycle = row.value(4);
    pick.TorikesiDate = row.value(5);
}

void TSel_SekoForm::clearChoice() {
    context_.state.SekoPick.clear();
}

} // namespace kivora
