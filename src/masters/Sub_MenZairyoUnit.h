#pragma once

#include "MasterMaintenance.h"

namespace kivora {

struct AppContext;

// Maintenance of the parts master Zairyo.Tbl (the work master's window without the cycle).
class TSub_MenZairyoForm final : public MasterMaintenanceWindow<ZairyoRow> {
    Q_OBJECT
public:
    explicit TSub_MenZairyoForm(AppContext& context, QWidget* parent = nullptr);
};

} // namespace kivora
