#pragma once

#include <QString>
#include <QStringList>

namespace kivora {

// Every message box and file or folder picker of the program goes through this service,
// so tests can script the answers of modal questions.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The four kinds of box: captions "警告", "エラー", "情報", "確認".
    virtual void warning(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    // Yes/No question ("はい(&Y)", "いいえ(&N)"); true for yes.
    virtual bool confirm(const QString& text) = 0;
    // Yes/No question in a warning box (caption "警告"), for a step that replaces data.
    virtual bool confirmWarning(const QString& text) { return confirm(text); }
    // A plain message with the application title as caption and an OK button.
    virtual void message(const QString& text) = 0;
    // An error box with its own caption (the start-up lock message uses "Hoxa").
    virtual void errorWithCaption(const QString& caption, const QString& text) = 0;
    // File and folder pickers; an empty result means cancelled.
    virtual QString openFileName(const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& suggestedPath,
                                 const QString& filter) = 0;
    virtual QString folderName(const QString& caption, const QString& folder) = 0;
};

} // namespace kivora
