/*
 * Configures the generic picker for SekoRow. It uses the work word from the settings and adds
 * three columns after number and name, for Mekar, Cycle and TorikesiDate, at widths 170, 50 and
 * 100.
 */
#include "Sel_SekoUnit.h"

#include "store/app/AppContext.h"

namespace kivora {

namespace {
using Model = RecordTableModel<SekoRow>;
} // namespace

TSel_SekoForm::TSel_SekoForm(AppContext& context, QWidget* parent)
    : MasterPickerWindow(context,
                         {context.state.settings.SekoWord,
                          {Model::field(QStringLiteral("メーカー"), 170, &SekoRow::Mekar),
                           Model::field(QStringLiteral("ｻｲｸﾙ"), 50, &SekoRow::Cycle),
                           Model::field(QStringLiteral("取消日付"), 100, &SekoRow::TorikesiDate)}},
                         parent) {
    // The object name is set after the base constructor, which leaves the name unset.
    setObjectName(QStringLiteral("TSel_SekoForm"));
}

} // namespace kivora
