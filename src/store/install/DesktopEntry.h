#pragma once

#include "store/base/Result.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace kivora {

// A desktop launcher (freedesktop Desktop Entry) for a program of the installation.
struct LauncherSpec {
    QString name;    // shown under the icon, also the file's base name
    QString comment; // tool tip
    QString program; // absolute path of the executable
    QString icon;    // absolute path of the icon file
};

// The Exec value that runs program without arguments: the path in double quotes with ",
// `, $ and \ escaped inside them and % doubled, then the string escapes of the file
// format applied, so no folder name changes what runs.
QString quotedExecValue(const QString& program);

// The whole Exec value: quotedExecValue, started through env when the path holds "%".
QString execValue(const QString& program);

// A string value of a desktop file with its escapes (\\, \n, \t, \r, a leading space as \s).
QString escapedDesktopString(const QString& value);

// The file text: [Desktop Entry] with Type, Name, Comment, Exec, Path (the program's
// folder), Icon, Terminal and Categories, UTF-8 with LF line ends.
QString desktopEntryText(const LauncherSpec& spec);

// File name of the launcher: name + ".desktop".
QString desktopFileName(const QString& name);

// Puts bytes at path with the given mode: written to a temporary file beside it, which is
// renamed over path. What was there goes away whole; a link there is replaced, never
// written through, so the file it pointed to stays as it was.
Status writeFileReplacing(const QString& path, const QByteArray& bytes,
                          QFileDevice::Permissions mode);

// Writes the launcher text into folder (created when missing), replacing an earlier one,
// and marks it executable as desktops require before they start a launcher.
Status writeDesktopEntry(const QString& folder, const LauncherSpec& spec);

} // namespace kivora
