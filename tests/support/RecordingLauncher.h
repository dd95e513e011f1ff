/*
 * Stands in for the launcher in tests. Each of the four requests appends one line to calls,
 * prefixed "open:", "explore:", "url:" or "start:", with the program and the working folder joined
 * by "@". Every request reports success.
 */
#pragma once

#include "store/base/Launcher.h"

#include <QStringList>

namespace kivora::testing {

// Records what would have been opened or started instead of doing it.
class RecordingLauncher final : public Launcher {
public:
    bool openDocument(const QString& path) override {
        calls.append(QStringLiteral("open:") + path);
        return true;
    }
    bool exploreFolder(const QString& folder) override {
        calls.append(QStringLiteral("explore:") + folder);
        return true;
    }
    bool openUrl(const QString& url) override {
        calls.append(QStringLiteral("url:") + url);
        return true;
    }
    bool startProgram(const QString& program, const QString& workingFolder) override {
        calls.append(QStringLiteral("start:") + program + QStringLiteral("@") + workingFolder);
        return true;
    }
    QStringList calls;
};

} // namespace kivora::testing
