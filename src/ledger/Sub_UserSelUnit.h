#pragma once

#include <QDialog>

namespace kivora {

struct AppContext;

class TSub_UserSelForm final : public QDialog {
    Q_OBJECT
public:
    explicit TSub_UserSelForm(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& context_;
};

} // namespace kivora
