#pragma once

#include <QString>

namespace kivora {

// Opens documents, folders and web pages with the desktop's programs and starts other
// programs; tests replace it to see what would have been opened.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Opens a file with the user's program for it (the shell verb "Open").
    virtual bool openDocument(const QString& path) = 0;
    // Shows a folder in the desktop's file browser (the shell verb "Explore").
    virtual bool exploreFolder(const QString& folder) = 0;
    virtual bool openUrl(const QString& url) = 0;
    // Starts a program without waiting for it, in the given working folder.
    virtual bool startProgram(const QString& program, const QString& workingFolder) = 0;
};

} // namespace kivora
