/*
 * Shows the progress of long work in a floating window that appears only once the work has lasted
 * a while. The public setters carry their arguments to the main thread, where the matching do...
 * methods touch the widgets, the hide timer and the fade. _start_time marks the first update of a
 * burst, and doHidePanel() sets it back to 0 so that the next update begins a new one. The panel
 * leaves the screen through the timer, a finished fade or an explicit hide.
 */
#include "app/ProgressionPanel.h"

#include "platform/services/MainThread.h"
#include "toolbox/AdvancedLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace ziv {

namespace {
// The bar counts in thousandths: a rate of 0.25 is stored as 250 and read back as 0.25.
constexpr int barRange = 1000;
ProgressionPanel* g_sharedPanel = nullptr;
} // namespace

ProgressionPanel* ProgressionPanel::sharedInstance()
{
    if (!g_sharedPanel)
        new ProgressionPanel; // records itself as the shared one
    return g_sharedPanel;
}

ProgressionPanel::ProgressionPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
    , _messageText(new QLabel(this))
    , _progressionBar(new QProgressBar(this))
    , _hideTimer(new QTimer(this))
    , _wallClock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    // A second panel is still built and usable, but sharedInstance() goes on returning the first.
    if (g_sharedPanel)
        ADVANCED_LOG("Attempt to allocate more than one ProgressionPanel object!");
    else
        g_sharedPanel = this;
    setObjectName(QStringLiteral("ProgressionPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_messageText);
    layout->addWidget(_progressionBar);
    _progressionBar->setRange(0, barRange);
    _progressionBar->setTextVisible(false);
    resize(360, 70);
    _hideTimer->setSingleShot(true);
    _hideTimer->setInterval(1000);
    connect(_hideTimer, &QTimer::timeout, this, [this] { doHidePanel(); });
}

ProgressionPanel::~ProgressionPanel()
{
    // Only the shared panel clears the pointer; the next sharedInstance() call then makes a new
    // one.
    stopAnimation();
    if (g_sharedPanel == this)
        g_sharedPanel = nullptr;
}

void ProgressionPanel::setWallClock(WallClock clock)
{
    // An empty function brings back the system clock, so _wallClock can be called without a check.
    _wallClock = clock ? std::move(clock) : WallClock([] { return QDateTime::currentSecsSinceEpoch(); });
}

void ProgressionPanel::setRate(double rate)
{
    runOnMainThread([this, rate] { doSetRate(rate); }, true);
}

void ProgressionPanel::setMessage(const QString& message)
{
    runOnMainThread([this, message] { doSetMessage(message); }, true);
}

void ProgressionPanel::flashMessage(const QString& message)
{
    runOnMainThread([this, message] { doFlashMessage(message); }, true);
}

void ProgressionPanel::showPanel()
{
    runOnMainThread([this] { doShowPanel(); }, true);
}

void ProgressionPanel::hidePanel()
{
    runOnMainThread([this] { doHidePanel(); }, true);
}

QString ProgressionPanel::message() const
{
    return _messageText->text();
}

double ProgressionPanel::rate() const
{
    // A bar never set reads one below its minimum.
    return double(qMax(0, _progressionBar->value())) / barRange;
}

bool ProgressionPanel::isBarVisible() const
{
    return !_progressionBar->isHidden();
}

bool ProgressionPanel::isHidePending() const
{
    return _hideTimer->isActive();
}

void ProgressionPanel::stopAnimation()
{
    if (!_hideAnimation)
        return;
    // The field is cleared before stop(), so a finished handler running for this animation sees
    // another pointer and does not hide the panel.
    QPropertyAnimation* animation = _hideAnimation;
    _hideAnimation = nullptr;
    animation->stop();
    animation->deleteLater();
}

// Pending events are handled before this returns, so other slots may run in the middle of the
// reporting work.
void ProgressionPanel::doSetRate(double rate)
{
    _hideTimer->stop();
    const std::int64_t now = _wallClock();
    if (!isVisible()) {
        // The first update of a burst only starts the clock.
        if (_start_time == 0) {
            _start_time = now;
            return;
        }
        // With a burst begun at second 100, an update at 103 leaves the panel hidden and one at
        // 104 shows it.
        if (double(now - _start_time) > 3.0)
            doShowPanel();
    } else if (_messageText->text().isEmpty() && !isLocked()) {
        // Every later update cancels this again, so the panel goes 1 s after the last one.
        _hideTimer->start();
    }
    // Rates outside the range are clamped: 1.7 fills the bar and -1 empties it.
    _progressionBar->setValue(int(qBound(0.0, rate, 1.0) * barRange));
    _progressionBar->show();
    if (isVisible())
        repaint();
    // Drawn even while the main thread is busy with the work that reports.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void ProgressionPanel::doSetMessage(const QString& message)
{
    _messageText->setText(message);
}

// Changes only what the panel shows and how it fades; a hidden panel is not brought up by it.
void ProgressionPanel::doFlashMessage(const QString& message)
{
    _hideTimer->stop();
    _messageText->setText(message);
    _progressionBar->hide();
    if (_hideAnimation)
        return; // the running fade goes on with the new text
    _hideAnimation = new QPropertyAnimation(this, "windowOpacity", this);
    _hideAnimation->setDuration(1000);
    _hideAnimation->setEasingCurve(QEasingCurve::InQuad);
    _hideAnimation->setStartValue(windowOpacity());
    _hideAnimation->setEndValue(0.0);
    QPropertyAnimation* animation = _hideAnimation;
    connect(animation, &QPropertyAnimation::finished, this, [this, animation] {
        // The captured pointer tells whether this fade is still the current one.
        if (_hideAnimation != animation)
            return;
        hide();
        _hideAnimation = nullptr;
        animation->deleteLater();
    });
    animation->start();
}

void ProgressionPanel::doShowPanel()
{
    _hideTimer->stop();
    stopAnimation();
    if (isVisible())
        return;
    // A finished fade leaves the opacity at 0.0, which would make the shown window invisible.
    setWindowOpacity(1.0);
    // For a 360 by 70 panel on a free area of 1920 by 1080 at the origin this is (959, 539) minus
    // (179, 34), so the panel goes to (780, 505).
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
}

void ProgressionPanel::doHidePanel()
{
    _hideTimer->stop();
    stopAnimation();
    _start_time = 0;
    if (isVisible())
        hide();
}

} // namespace ziv
