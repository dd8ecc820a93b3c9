/*
 * Moves borders both ways between the document and the configurator hosted in a floating tool
 * window. Update notifications and a show made by the program lead to updateEditor, which loads
 * the box style of the current field; edits come back through changeBoxStyle and changeAttribute,
 * which hand them to the document's palette controller unless the document is locked. The document
 * is looked up again on each call and not stored, so an edit goes to whichever document is current
 * at that moment. The single instance is reached through a file-level pointer that the constructor
 * sets and the destructor clears.
 */
#include "palettes/BorderPalette.h"

#include "controller/ControllerDocument.h"
#include "palettes/PaletteServices.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace ziv {

namespace {

BorderPalette* g_borderPalette = nullptr;

QString borderTitle()
{
    return localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Border"));
}

} // namespace

BorderPalette* BorderPalette::sharedInstance()
{
    // The result of new is not stored here because the constructor itself assigns g_borderPalette.
    if (!g_borderPalette)
        new BorderPalette;
    return g_borderPalette;
}

bool BorderPalette::exists()
{
    return g_borderPalette != nullptr;
}

BorderPalette::BorderPalette()
    : QWidget(nullptr, Qt::Tool)
{
    if (g_borderPalette)
        ADVANCED_LOG("Attempt to allocate more than one BorderPalette object!");
    g_borderPalette = this;
    setObjectName(QStringLiteral("BorderPalette"));
    setWindowTitle(borderTitle());
    setAttribute(Qt::WA_ShowWithoutActivating);

    // `doInitialization`.
    auto* center = &NotificationCenter::defaultCenter();
    // The handler captures this, so the registration must not outlive the palette; the destructor
    // removes it. A notification that resolves to no document makes updateEditor fall back to the
    // current one.
    center->addObserver(
        this,
        [this](const Notification& notification) {
            updateEditor(PaletteServices::documentForNotificationObject(notification.object));
        },
        ZiVValidatePanelUpdateNotification, Value());
    center->addObserver(this, [this](const Notification&) { resetPanel(); }, ZiVValidatePanelResetNotification, Value());

    _borderConfigrator = std::make_unique<BorderConfigurator>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(_borderConfigrator->panelView(), 0, Qt::AlignLeft | Qt::AlignTop);
    _borderConfigrator->setBorderDictionary(Dictionary::create());
    _borderConfigrator->setTarget(this);
    _borderConfigrator->setValidationActionForSelectedFields([this] { return validateChangePartialBorderStyle(); });
    _borderConfigrator->setValidationActionForRemovingSelectedFields(
        [this] { return validateRemoveBordersFromSelectedFields(); });
    // The window is at least 200 high: a hint of 150 gives 200, a hint of 260 stays 260.
    const int height = std::max(_borderConfigrator->panelView()->sizeHint().height(), 200);
    const bool wide = PaletteServices::defaults().boolForKey(ShowCustomBorderStylesKey);
    resize(wide ? BorderConfigurator::WideWidth : BorderConfigurator::NarrowWidth, height);
}

BorderPalette::~BorderPalette()
{
    // Observers go first, so no notification can reach a palette whose configurator is already
    // gone.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The panel view is a child of this window and goes with it.
    _borderConfigrator.reset();
    if (g_borderPalette == this)
        g_borderPalette = nullptr;
}

bool BorderPalette::validateChangePartialBorderStyle() const
{
    PaletteDocumentHost* document = PaletteServices::currentDocument();
    return document && document->paletteController().canChangeBorderStyle();
}

bool BorderPalette::validateRemoveBordersFromSelectedFields() const
{
    PaletteDocumentHost* document = PaletteServices::currentDocument();
    return document && document->paletteController().canRemoveBorders();
}

void BorderPalette::changeBoxStyle(BorderConfigurator& configurator)
{
    PaletteDocumentHost* document = PaletteServices::currentDocument();
    if (!document || document->isDocumentLocked())
        return;
    // A null dictionary can't be applied as a box style, so it is turned into preset 0.
    if (const Ref<Dictionary> box = configurator.borderDictionary())
        document->paletteController().setBoxStyle(box);
    else
        // Every line was removed: the selected fields lose all six borders.
        document->paletteController().setPresetLineStyle(0);
}

void BorderPalette::changeAttribute(const QString& key, const Value& value)
{
    PaletteDocumentHost* document = PaletteServices::currentDocument();
    if (!document || document->isDocumentLocked())
        return;
    // The undo action is named only after a successful change; otherwise the name would land on
    // whatever step is already there.
    if (!document->paletteController().changeBorderAttribute(key, value))
        return;
    if (UndoManager* undo = document->undoManager())
        undo->setActionName(localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Border Style")));
}

void BorderPalette::updateEditor(PaletteDocumentHost* document)
{
    // A hidden palette skips the work; showEvent catches up later.
    if (!isVisible())
        return;
    if (!document)
        document = PaletteServices::currentDocument();
    if (document && document->isDocumentAlive()) {
        // Both values are filled in one pass, so a document name containing "%1" is shown
        // literally and not expanded again.
        setWindowTitle(QStringLiteral("%1 (%2)").arg(borderTitle(), document->displayName()));
        _borderConfigrator->setBorderDictionary(document->paletteController().boxStyleForCurrentSelectedField());
        _borderConfigrator->activatePanel();
    } else {
        setWindowTitle(borderTitle());
        _borderConfigrator->setBorderDictionary(nullptr);
        _borderConfigrator->resetPanel();
    }
}

void BorderPalette::resetPanel()
{
    // Only the title goes back to the plain one; the configurator keeps the border it has loaded.
    if (isVisible())
        setWindowTitle(borderTitle());
}

void BorderPalette::showEvent(QShowEvent* event)
{
    // The widget already counts as visible inside this event, so the visibility test in
    // updateEditor lets the refresh through.
    QWidget::showEvent(event);
    // Restored by the desktop, the palette was kept up to date while it stayed visible.
    if (!event->spontaneous())
        updateEditor(nullptr);
}

void BorderPalette::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window, as Qt does by default, so the instance lives on and the
    // stored flag is what records the closed state.
    PaletteServices::defaults().setBool(false, IsBoxPanelShownKey);
    QWidget::closeEvent(event);
}

} // namespace ziv
