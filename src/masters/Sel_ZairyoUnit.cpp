#include "Sel_ZairyoUnit.h"

#include "store/app/AppContext.h"

namespace kivora {

TSel_ZairyoForm::TSel_ZairyoForm(AppContext& context, QWidget* parent)
    : MasterPickerWindow(context,
                         {&context.state.Memo_Zairyo,
                          context.state.settings.ZairyoWord,
                          {RecordTableModel<ZairyoRow>::field(QStringLiteral("取消日付"), 100,
                                                              &ZairyoRow::TorikesiDate)}},
                         parent) {
    setObjectName(QStringLiteral("TSel_ZairyoForm"));
}

void TSel_ZairyoForm::takeChoice(const ZairyoRow& chosen) {
    ZairyoPickGroup& pick = context_.state.ZairyoPick;
    pick.SNo = chosen.SNo;
    pick.SName = chosen.SName;
    // The group's one cancel field hands over the cancel date the picker shows.
    pick.Torikesi = chosen.TorikesiDate;
}

void TSel_ZairyoForm::clearChoice() {
    context_.state.ZairyoPick.clear();
}

} // namespace kivora
