#pragma once

#include "MasterPicker.h"

namespace kivora {

struct AppContext;

// Picks a part from Memo_Zairyo into ZairyoPick.
class TSel_ZairyoForm final : public MasterPickerWindow<ZairyoRow> {
    Q_OBJECT
public:
    explicit TSel_ZairyoForm(AppContext& context, QWidget* parent = nullptr);

protected:
    void takeChoice(const ZairyoRow& chosen) override;
    void clearChoice() override;
};

} // namespace kivora
