// The one application-wide progress panel: a small floating window with a message line and a
// bar. Long work of any subsystem reports to it from any thread; the panel itself decides when to
// appear, so a burst of updates that lasts a moment never shows it: only an update more than 3
// whole seconds after the first of its burst brings it up.
#pragma once

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QTimer;

namespace ziv {

class ProgressionPanel : public QWidget {
public:
    static ProgressionPanel* sharedInstance();

    explicit ProgressionPanel(QWidget* parent = nullptr);
    ~ProgressionPanel() override;

    // From any thread; each returns once the main thread has applied it.
    void setRate(double rate); // the fraction done, 0.0 to 1.0
    void setMessage(const QString& message);
    // A one-line result that fades the panel out over a second.
    void flashMessage(const QString& message);
    void showPanel();
    void hidePanel();

    // On the caller's thread.
    bool isPanelVisible() const { return isVisible(); }
    // While locked, updates never hide the panel by themselves.
    bool isLocked() const { return _isLocked.load(); }
    void setIsLocked(bool locked) { _isLocked.store(locked); }
    void stopAnimation();

    // Whole seconds of the wall clock; tests give their own.
    using WallClock = std::function<std::int64_t()>;
    void setWallClock(WallClock clock);

    // What the panel shows, for tests and the window's own checks.
    QString message() const;
    double rate() const;
    bool isBarVisible() const;
    bool isHidePending() const;
    bool isFading() const { return _hideAnimation != nullptr; }
    std::int64_t startTime() const { return _start_time; }

private:
    void doSetRate(double rate);
    void doSetMessage(const QString& message);
    void doFlashMessage(const QString& message);
    void doShowPanel();
    void doHidePanel();

    QLabel* _messageText;
    QProgressBar* _progressionBar;
    QTimer* _hideTimer;
    QPropertyAnimation* _hideAnimation = nullptr;
    std::int64_t _start_time = 0;
    std::atomic<bool> _isLocked {false};
    WallClock _wallClock;
};

} // namespace ziv
