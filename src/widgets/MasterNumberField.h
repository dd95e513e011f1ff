#pragma once

#include "widgets/FormControls.h"

#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QVector>

#include <functional>
#include <optional>

namespace kivora {

// The message when a cancelled work or part is chosen; `word` is the user's word for the
// table (SekoWord, ZairyoWord).
QString cancelledNumberMessage(const QString& word);

// One number field of the work or parts master: the edit where the number is typed and the
// 検索 button that opens the picker. A typed number found in the master, or a record picked,
// is handed to `chosen` with whether it was picked; the window shows it. The edit and the
// button are children of `parent` under their own objectNames.
template <typename Record> class MasterNumberField : public QObject {
public:
    struct Hooks {
        std::function<const Record*(const QString& number)> find; // the master's record
        std::function<std::optional<Record>()> pick;              // the picker's choice
        std::function<void(const Record& record, bool picked)> chosen;
    };

    MasterNumberField(QWidget* parent, const QString& editName, const QRect& editGeometry,
                      const QString& buttonName, const QRect& buttonGeometry, Hooks hooks)
        : QObject(parent), hooks_(std::move(hooks)) {
        edit_ = makeLineEdit(parent, editName, editGeometry,
                             Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
        button_ = makeButton(parent, buttonName, QStringLiteral("検索"), buttonGeometry);
        edit_->installEventFilter(this);
        connect(button_, &QPushButton::clicked, this, [this] {
            if (const std::optional<Record> record = hooks_.pick())
                hooks_.chosen(*record, true);
        });
    }

    QLineEdit* edit() const { return edit_; }
    QPushButton* button() const { return button_; }

    // Looks up the number in the edit, as a key typed there does.
    void takeTyped() {
        if (const Record* record = hooks_.find(edit_->text()))
            hooks_.chosen(*record, false);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::KeyRelease)
            takeTyped();
        return QObject::eventFilter(watched, event);
    }

private:
    Hooks hooks_;
    QLineEdit* edit_ = nullptr;
    QPushButton* button_ = nullptr;
};

// The finder over a master's records and their index by number.
template <typename Record>
std::function<const Record*(const QString&)>
numberFinder(const QVector<Record>& records, const QHash<QString, qsizetype>& byNumber) {
    return [&records, &byNumber](const QString& number) -> const Record* {
        const auto found = byNumber.constFind(number);
        return found == byNumber.cend() ? nullptr : &records[*found];
    };
}

} // namespace kivora
