#pragma once

#include "store/base/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>

namespace kivora::testing {

// A dialogs service for tests: records every box and answers questions and pickers
// from queues the test fills beforehand. An unplanned question answers "no" and an
// unplanned picker answers "cancelled"; both are recorded so the test can see them.
class ScriptedDialogs final : public Dialogs {
public:
    struct Box {
        QString kind; // "警告", "エラー", "情報", "確認", "警告?" (a question in a warning
                      // box), "message", or a custom caption
        QString text;
    };

    void warning(const QString& text) override { boxes.append({QStringLiteral("警告"), text}); }
    void error(const QString& text) override { boxes.append({QStringLiteral("エラー"), text}); }
    void information(const QString& text) override { boxes.append({QStringLiteral("情報"), text}); }
    bool confirm(const QString& text) override {
        boxes.append({QStringLiteral("確認"), text});
        return answers.isEmpty() ? false : answers.dequeue();
    }
    // Recorded as "警告?": a question in a warning box.
    bool confirmWarning(const QString& text) override {
        boxes.append({QStringLiteral("警告?"), text});
        return answers.isEmpty() ? false : answers.dequeue();
    }
    void message(const QString& text) override { boxes.append({QStringLiteral("message"), text}); }
    void errorWithCaption(const QString& caption, const QString& text) override {
        boxes.append({caption, text});
    }
    QString openFileName(const QString&, const QString&, const QString&) override {
        return nextPath();
    }
    QString saveFileName(const QString&, const QString&, const QString&) override {
        return nextPath();
    }
    QString folderName(const QString&, const QString&) override { return nextPath(); }

    QString nextPath() { return paths.isEmpty() ? QString() : paths.dequeue(); }
    QStringList texts() const {
        QStringList out;
        for (const Box& b : boxes)
            out.append(b.text);
        return out;
    }
    QString lastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }
    QString lastKind() const { return boxes.isEmpty() ? QString() : boxes.last().kind; }

    QQueue<bool> answers;  // answers to confirm(), in order
    QQueue<QString> paths; // answers to the pickers, in order
    QList<Box> boxes;      // every box shown, in order
};

} // namespace kivora::testing
