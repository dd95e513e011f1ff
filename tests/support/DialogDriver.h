#pragma once

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace kivora::testing {

// Runs action on the first visible top-level dialog of type T once it is shown, so a
// test can work a window that another window opens with exec(). A dialog that never
// shows stops the wait after a few seconds and the modal window in front is closed, so
// a broken flow fails instead of hanging.
template <typename T> void whenShown(std::function<void(T*)> action) {
    auto* timer = new QTimer;
    auto attempts = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, attempts, action] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<T*>(widget);
            if (dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(dialog);
                return;
            }
        }
        if (++*attempts > 1000) {
            timer->stop();
            timer->deleteLater();
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->QDialog::done(QDialog::Rejected);
        }
    });
    timer->start();
}

// Types text as a user would: ASCII through key presses, everything else committed by
// the input method, as Japanese text arrives.
inline void typeText(QWidget* widget, const QString& text) {
    QString composed;
    const auto commit = [&] {
        if (composed.isEmpty())
            return;
        QInputMethodEvent event;
        event.setCommitString(composed);
        QApplication::sendEvent(widget, &event);
        composed.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            commit();
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            composed += c;
        }
    }
    commit();
}

// Closes a dialog without running the dialog's own close checks.
inline void closeDirectly(QDialog* dialog) {
    dialog->QDialog::done(QDialog::Rejected);
}

} // namespace kivora::testing
