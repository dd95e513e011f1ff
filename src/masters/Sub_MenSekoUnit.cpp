/*
 * Opens master maintenance for SekoRow with the work word from the settings and a 1102×666 window.
 */
#include "Sub_MenSekoUnit.h"

#include "store/app/AppContext.h"

namespace kivora {

TSub_MenSekoForm::TSub_MenSekoForm(AppContext& context, QWidget* parent)
    : MasterMaintenanceWindow(context, {context.state.settings.SekoWord, QSize(1102, 666)},
                              parent) {
    setObjectName(QStringLiteral("TSub_MenSekoForm"));
}

} // namespace kivora
