#pragma once

#include "MasterPicker.h"

namespace kivora {

struct AppContext;

// Picks a part of the parts master (Zairyo.Tbl); pick() returns the chosen ZairyoRow. It
// replaces the ZairyoPick hand-over group.
class TSel_ZairyoForm final : public MasterPickerWindow<ZairyoRow> {
    Q_OBJECT
public:
    explicit TSel_ZairyoForm(AppContext& context, QWidget* parent = nullptr);
};

} // namespace kivora
