#pragma once

#include <QDialog>

namespace kivora {

struct AppContext;

class TSub_UserLogForm final : public QDialog {
    Q_OBJECT
public:
    explicit TSub_UserLogForm(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& context_;
};

} // namespace kivora
