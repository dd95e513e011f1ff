#pragma once

#include <QObject>
#include <QStringList>

class QSocketNotifier;
class QFileSystemWatcher;

namespace kivora {

// Watches the files of one folder (not its subfolders) and tells which of them changed:
// written, created, deleted, or renamed in or out. Where the system cannot name the files
// (or its queue of changes overflowed) it says that the whole folder must be looked at.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Starts watching folder; false when it cannot be watched at all.
    bool watch(const QString& folder);
    // Whether changes come with the names of the files.
    bool namesFiles() const { return fd_ >= 0; }

signals:
    // Names of files of the folder that changed, each at most once per signal.
    void filesChanged(const QStringList& names);
    // Something changed that cannot be named: the caller looks at the whole folder.
    void folderChanged();

private:
    void readEvents();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QFileSystemWatcher* fallback_ = nullptr;
};

} // namespace kivora
