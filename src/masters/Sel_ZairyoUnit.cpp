/*
 * Configures the generic picker for ZairyoRow. It uses the parts word from the settings and adds a
 * single 100-wide TorikesiDate column after number and name.
 */
#include "Sel_ZairyoUnit.h"

#include "store/app/AppContext.h"

namespace kivora {

// The parts picker has one extra column, where the work picker has three.
TSel_ZairyoForm::TSel_ZairyoForm(AppContext& context, QWidget* parent)
    : MasterPickerWindow(context,
                         {context.state.settings.ZairyoWord,
                          {RecordTableModel<ZairyoRow>::field(QStringLiteral("取消日付"), 100,
                                                              &ZairyoRow::TorikesiDate)}},
                         parent) {
    setObjectName(QStringLiteral("TSel_ZairyoForm"));
}

} // namespace kivora
