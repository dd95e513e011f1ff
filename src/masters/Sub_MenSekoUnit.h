#pragma once

#include <QDialog>

namespace kivora {

struct AppContext;

class TSub_MenSekoForm final : public QDialog {
    Q_OBJECT
public:
    explicit TSub_MenSekoForm(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& context_;
};

} // namespace kivora
