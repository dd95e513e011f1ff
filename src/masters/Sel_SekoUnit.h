#pragma once

#include "MasterPicker.h"

namespace kivora {

struct AppContext;

// Picks a work of the work master (Seko.Tbl); pick() returns the chosen SekoRow. It
// replaces the SekoPick hand-over group.
class TSel_SekoForm final : public MasterPickerWindow<SekoRow> {
    Q_OBJECT
public:
    explicit TSel_SekoForm(AppContext& context, QWidget* parent = nullptr);
};

} // namespace kivora
