/*
 * Opens master maintenance for ZairyoRow with the parts word from the settings and a 1066×661
 * window.
 */
#include "Sub_MenZairyoUnit.h"

#include "store/app/AppContext.h"

namespace kivora {

TSub_MenZairyoForm::TSub_MenZairyoForm(AppContext& context, QWidget* parent)
    : MasterMaintenanceWindow(context, {context.state.settings.ZairyoWord, QSize(1066, 661)},
                              parent) {
    setObjectName(QStringLiteral("TSub_MenZairyoForm"));
}

} // namespace kivora
