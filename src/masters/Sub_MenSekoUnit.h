#pragma once

#include "MasterMaintenance.h"

namespace kivora {

struct AppContext;

// Maintenance of the work master Sekou.Tbl.
class TSub_MenSekoForm final : public MasterMaintenanceWindow<SekoRow> {
    Q_OBJECT
public:
    explicit TSub_MenSekoForm(AppContext& context, QWidget* parent = nullptr);
};

} // namespace kivora
