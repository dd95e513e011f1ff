/*
 * Declares the Qt implementation of the Dialogs interface, where each override shows a real box or
 * picker. One settable title captions plain messages, while the other boxes use fixed captions.
 */
#pragma once

#include "store/base/Dialogs.h"

class QWidget;

namespace kivora {

// The real message boxes and pickers, parented to the active window.
class QtDialogs final : public Dialogs {
public:
    void warning(const QString& text) override;
    void error(const QString& text) override;
    void information(const QString& text) override;
    bool confirm(const QString& text) override;
    bool confirmWarning(const QString& text) override;
    void message(const QString& text) override;
    void errorWithCaption(const QString& caption, const QString& text) override;
    QString openFileName(const QString& caption, const QString& folder,
                         const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& suggestedPath,
                         const QString& filter) override;
    QString folderName(const QString& caption, const QString& folder) override;

    // Caption of plain messages: the application title.
    void setApplicationTitle(const QString& title) { title_ = title; }

private:
    // This stays the caption until setApplicationTitle replaces it, and only message() reads it.
    QString title_ = QStringLiteral("Kivora!");
};

} // namespace kivora
