// The heartbeat: once a second, while ZiV is the active application, documents run their queued
// jobs, and at tick multiples watched paths are polled (30), documents auto-saved (60), a change
// of day announced (60) and the update check started when due (3600). The clock and the work are
// given from outside, so tests beat the heart by hand with a clock of their own. No task runs a
// program.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <QStringList>

#include <functional>
#include <vector>

namespace ziv {

class ApplicationDefaults;

inline const QString kNextDateToCheckForUpdateKey = QStringLiteral("global.nextDateToCheckForUpdate");

class PeriodicTaskManager {
public:
    struct Hooks {
        std::function<QDateTime()> now; // default: the current date and time
        std::function<bool()> isApplicationActive; // default: active and not hidden
        std::function<void()> processQueuedJobs; // every open document runs its queued jobs
        std::function<void()> doAutoSave; // every document with a file considers saving
        std::function<void()> checkForUpdate; // a silent update check
        std::function<QStringList()> openDocumentPaths; // the packages of the open documents
    };

    // The program's manager, beating from its first use.
    static PeriodicTaskManager* sharedInstance();
    static void setSharedHooks(Hooks hooks);

    // Reads the preferences from `defaults`' snapshot; beats by its own timer when asked.
    PeriodicTaskManager(ApplicationDefaults& defaults, Hooks hooks, bool startTimer);
    ~PeriodicTaskManager();
    PeriodicTaskManager(const PeriodicTaskManager&) = delete;
    PeriodicTaskManager& operator=(const PeriodicTaskManager&) = delete;

    // One beat (the timer's work). A beat never starts inside another; a failing task is logged
    // and the heart goes on.
    void beatHeart();
    std::uint32_t ticks() const { return _ticks; }

    // Calls back whenever the path's modification date changes (a folder's changes when files
    // are added, removed or renamed in it). Nothing happens unless the path exists. The owner
    // names the registration for removal.
    void setPolledPath(const QString& path, const void* owner, std::function<void()> callback);
    void removePolledPaths(const void* owner);
    void pollPaths();

    // Moves each cached whole-document preview whose document package exists, and is not open,
    // into that package as ".FullPreview.pdf"; a preview whose document is gone is deleted.
    // Run every 30 beats while the application is in the background.
    void embedFullQuickLookPreviews();

    // The interval until the next automatic update check: 0 daily, 2 monthly (31 days), else weekly.
    static std::int64_t updateCheckInterval(std::int64_t frequency);

private:
    struct WatchRecord {
        QString path;
        const void* owner;
        std::function<void()> callback;
        QDateTime modificationDate;
    };

    void doBeatHeart();
    void checkUpdateWhenDue(const QDateTime& now);
    QDateTime now() const;

    ApplicationDefaults& _defaults;
    Hooks _hooks;
    QTimer _heartBeatTimer;
    std::uint32_t _ticks = 0;
    bool _isDoingTask = false;
    int _previousDayOfMonth = 0;
    std::vector<WatchRecord> _polledPathInfo;
    bool _isPollingPathes = false;
};

} // namespace ziv
