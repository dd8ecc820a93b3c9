/*
 * Builds a small dialog with title, version and an acknowledgements sheet, and ties its lifetime
 * to that of its controller. The constructor makes all the widgets at once, hidden; showPanel()
 * then sizes, centres and shows the panel, and the sheet opens on top of it on demand. Closing the
 * panel deletes it with all its child widgets, and its destruction in turn schedules the
 * controller's. The plain widget pointers are therefore good only while the panel lives, while the
 * two dialogs sit in guarded pointers that turn null.
 */
#include "app/AboutPanelController.h"

#include "app/UpdateChecker.h"
#include "platform/services/StringTables.h"
#include "app/AppStrings.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace ziv {

namespace {

// The acknowledgements: the libraries the program is built on and their licences.
const char* const kCredits = R"(<h3>Acknowledgements</h3>
<p>ZiV is built on these libraries, with thanks to their authors:</p>
<ul>
<li><b>Qt 6</b> (Core, Gui, Widgets, Network, PrintSupport) &mdash; The Qt Company and contributors, GNU LGPL version 3.</li>
<li><b>zlib</b> &mdash; Jean-loup Gailly and Mark Adler, zlib licence.</li>
<li><b>OpenSSL 3</b> &mdash; The OpenSSL Project Authors, Apache License 2.0.</li>
<li><b>gperftools (tcmalloc)</b> &mdash; Google and contributors, BSD 3-clause licence.</li>
</ul>)";

} // namespace

// The controller has no parent, so a pointer kept by the caller dangles once the panel has been
// closed.
AboutPanelController* AboutPanelController::sharedInstance()
{
    return new AboutPanelController;
}

AboutPanelController::AboutPanelController()
{
    doInitialization();
}

AboutPanelController::~AboutPanelController()
{
    // After a normal close the guarded pointer is already null and this does nothing; it matters
    // when the controller is deleted first.
    delete _panel;
}

QString AboutPanelController::versionLine()
{
    // Without an application object or the property the build is empty and the line reads "[build
    // ]".
    const QString build = qApp ? qApp->property(kBuildNumberProperty).toString() : QString();
    return QStringLiteral("Ver. %1 [build %2], %3")
        .arg(QCoreApplication::applicationVersion(), build,
            QStringLiteral("%1-bit").arg(int(sizeof(void*) * 8)));
}

void AboutPanelController::doInitialization()
{
    _panel = new QDialog(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint);
    _panel->setObjectName(QStringLiteral("AboutPanel"));
    _panel->setAttribute(Qt::WA_DeleteOnClose);
    _panel->setWindowTitle(defaultText(QStringLiteral("About ZiV")));
    QPalette palette = _panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    _panel->setPalette(palette);
    _panel->setAutoFillBackground(true);
    // The controller lives as long as its panel.
    connect(_panel, &QObject::destroyed, this, [this] { deleteLater(); });

    auto* layout = new QVBoxLayout(_panel);
    _textTitle = new QLabel(QStringLiteral("ZiV for Leopard"), _panel);
    QFont titleFont = _textTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    _textTitle->setFont(titleFont);
    _textTitle->setAlignment(Qt::AlignCenter);
    _textVersion = new QLabel(versionLine(), _panel);
    _textVersion->setAlignment(Qt::AlignCenter);
    _textVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _acknowledgementButton = new QPushButton(defaultText(QStringLiteral("Acknowledgements")), _panel);
    connect(_acknowledgementButton, &QPushButton::clicked, this, [this] { showAcknowledgements(); });
    layout->addWidget(_textTitle);
    layout->addWidget(_textVersion);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(_acknowledgementButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->setContentsMargins(32, 24, 32, 20);
    layout->setSpacing(12);

    // A child of the panel, so it is deleted with it. It lacks the delete-on-close attribute:
    // closing only hides it, and it can be opened again.
    _acknowledgementWindow = new QDialog(_panel, Qt::Sheet);
    _acknowledgementWindow->setObjectName(QStringLiteral("AcknowledgementsSheet"));
    _acknowledgementWindow->setWindowModality(Qt::WindowModal);
    auto* sheetLayout = new QVBoxLayout(_acknowledgementWindow);
    _acknowledgementView = new QTextBrowser(_acknowledgementWindow);
    _acknowledgementView->setOpenExternalLinks(true);
    _acknowledgementView->setHtml(QString::fromUtf8(kCredits));
    _acknowledgementCloseButton = new QPushButton(defaultText(QStringLiteral("Close")), _acknowledgementWindow);
    connect(_acknowledgementCloseButton, &QPushButton::clicked, this, [this] { closeAcknowledgementsSheet(); });
    sheetLayout->addWidget(_acknowledgementView);
    sheetLayout->addWidget(_acknowledgementCloseButton, 0, Qt::AlignRight);
    _acknowledgementWindow->resize(460, 300);
}

void AboutPanelController::showPanel()
{
    // Null between the panel's deletion and the controller's own, which waits for the event loop.
    if (!_panel)
        return;
    // Sized before centring, since the position is worked out from the frame's size.
    _panel->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = _panel->frameGeometry();
        // A 300 by 200 frame on an available area of 1920 by 1040 at the origin is centred on
        // (959, 519), its top left at (810, 420).
        frame.moveCenter(screen->availableGeometry().center());
        _panel->move(frame.topLeft());
    }
    _panel->show();
    _panel->raise();
    _panel->activateWindow();
}

void AboutPanelController::showAcknowledgements()
{
    if (_acknowledgementWindow)
        _acknowledgementWindow->open();
}

void AboutPanelController::closeAcknowledgementsSheet()
{
    if (_acknowledgementWindow)
        _acknowledgementWindow->done(0);
}

} // namespace ziv
