#include "Sel_ZairyoUnit.h"

#include "store/AppContext.h"

namespace kivora {

TSel_ZairyoForm::TSel_ZairyoForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TSel_ZairyoForm"));
}

} // namespace kivora
