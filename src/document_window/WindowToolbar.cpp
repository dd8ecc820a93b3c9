/*
 * Turns an ordered list of identifiers into the actions of a document window's toolbar, and keeps
 * the layout the same across open windows. setupToolbar picks the list (stored, kept for this run,
 * or default) and hands it to rebuild, which makes an action for each identifier it knows and lets
 * toolbarWillAddItem give it its starting state. customizeToolbar edits a copy of the list in a
 * dialog; setItemIdentifiers then rebuilds the live toolbars and saves the result. Composite views
 * are not made anew: they belong to a hidden home widget and are lent to the toolbar through
 * ToolbarViewAction. The defaults have to be set before setupToolbar runs for a stored layout to
 * be read.
 */
#include "document_window/WindowToolbar.h"
#include "document_window/WindowToolbarSupport.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/FontPickerButton.h"
#include "document_window/ToolbarCatalogue.h"
#include "document_window/ToolbarImages.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/Array.h"
#include "toolbox/Drawing.h"
#include "views/editor/YX_fontAttrConfTextView.h"
#include "views/editor/YX_textView.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace ziv {

using namespace toolbar_support;

namespace {

// The defaults hold one dictionary under this key, and the list of identifiers sits inside it
// under kIdentifiersKey.
const QString kConfigurationKey = QStringLiteral("NSToolbar Configuration ") + YxDocToolbarIdentifier;
const QString kIdentifiersKey = QStringLiteral("TB Item Identifiers");

// Shared by the toolbars of all windows and not owned here. While it is null, saveConfiguration
// writes to sessionConfiguration instead.
UserDefaults* gConfigurationDefaults = nullptr;
// The configuration of this run when no defaults keep it.
std::optional<QStringList>& sessionConfiguration()
{
    // An empty optional means that nothing has been saved yet, so the default set applies. An
    // optional holding an empty list is a real choice: a toolbar without items.
    static std::optional<QStringList> configuration;
    return configuration;
}

std::vector<WindowToolbar*>& liveToolbars()
{
    // The constructor adds each toolbar and the destructor takes it out, so setItemIdentifiers can
    // walk the raw pointers to reach the other windows.
    static std::vector<WindowToolbar*> toolbars;
    return toolbars;
}


// A view item's view moves between toolbars and its home; removing the item never deletes it.
class ToolbarViewAction : public QWidgetAction {
public:
    // Neither the view nor its home becomes the property of the action; the parent is that of the
    // action alone.
    ToolbarViewAction(QWidget* view, QWidget* home, QObject* parent)
        : QWidgetAction(parent)
        , _view(view)
        , _home(home)
    {
    }
    QWidget* view() const { return _view; }

protected:
    // Qt calls this when the action is added to a toolbar. It moves the one existing view instead
    // of making a copy, so a view can stand in only one place at a time.
    QWidget* createWidget(QWidget* parent) override
    {
        // With no widget returned, Qt falls back to an ordinary tool button for the action.
        if (!_view)
            return nullptr;
        _view->setParent(parent);
        // setParent hides a widget, so it has to be shown again after the move.
        _view->show();
        return _view;
    }
    // Runs when the action leaves the toolbar. The inherited version would delete the widget; this
    // one hides it and puts it back under its home, ready for the next action. If the home is
    // already gone, the view stays with its present parent.
    void deleteWidget(QWidget* widget) override
    {
        widget->hide();
        if (_home)
            widget->setParent(_home);
    }

private:
    // Guarded pointers, because an action can outlive both widgets: it belongs to the toolbar,
    // while the destructor of WindowToolbar deletes the home.
    QPointer<QWidget> _view;
    QPointer<QWidget> _home;
};

} // namespace


// ---------------------------------------------------------------------------------------------
// Set-up and configuration
// ---------------------------------------------------------------------------------------------

WindowToolbar::WindowToolbar(DocumentWindow* window)
    : QObject(window)
    , _window(window)
{
    liveToolbars().push_back(this);
    // Has no parent, so the window does not delete it; the destructor has to.
    _home = new QWidget;
    _home->setObjectName(QStringLiteral("toolbar views"));
    _home->hide();
    buildViews();
}

WindowToolbar::~WindowToolbar()
{
    // Without this, a later setItemIdentifiers in another window would reach a destroyed toolbar.
    std::erase(liveToolbars(), this);
    _toolbarPass.cancel();
    // The views go home first, so that the toolbar's end does not take them with it.
    if (_toolbar)
        for (QAction* item : _toolbar->actions())
            _toolbar->removeAction(item);
    // Takes along the views that deleteWidget has just put back under it, so the loop above has to
    // come first.
    delete _home;
}

void WindowToolbar::setConfigurationDefaults(UserDefaults* defaults)
{
    // Applies to all toolbars at once, but existing ones are not rebuilt. The value is read again
    // on the next setupToolbar or save, so the object must live that long.
    gConfigurationDefaults = defaults;
}

void WindowToolbar::setupToolbar()
{
    // The toolbar is built once; a second call changes nothing, not even the layout.
    if (_toolbar)
        return;
    _toolbar = new QToolBar(_window);
    _toolbar->setObjectName(YxDocToolbarIdentifier);
    _toolbar->setWindowTitle(tr("Toolbar"));
    _toolbar->setMovable(false);
    _toolbar->setFloatable(false);
    // Icons only, small size.
    _toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Keeps the right click from reaching the main window, whose own context menu would offer to
    // hide the toolbar.
    _toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Has to follow the creation of the toolbar, as the icon size is applied only to an existing
    // one.
    setSmallSizeMode(true);
    setIconForTextForegroundColor(nullptr);
    setIconForTextBackgroundColor(nullptr);
    setIconForBackgroundColor(nullptr);
    updateButtonImageForBoxStyle();
    _window->addToolBar(Qt::TopToolBarArea, _toolbar);

    // The default set stands unless something replaces it. With defaults present only their stored
    // list counts, and the configuration of this run is not looked at.
    QStringList identifiers = toolbarDefaultItemIdentifiers();
    if (gConfigurationDefaults) {
        const Ref<Dictionary> stored = gConfigurationDefaults->dictionaryForKey(kConfigurationKey);
        const Ref<Array> list = stored ? stored->objectForKey(kIdentifiersKey).toArray() : nullptr;
        if (list) {
            // Cleared even when the stored list is empty, so a toolbar that was saved without
            // items comes back without items.
            identifiers.clear();
            for (qsizetype i = 0; i < list->count(); ++i)
                identifiers.append(list->objectAtIndex(i).toString());
        }
    } else if (sessionConfiguration()) {
        identifiers = *sessionConfiguration();
    }
    rebuild(identifiers);
}

void WindowToolbar::setSmallSizeMode(bool small)
{
    // Remembered even before the toolbar exists; only the icon size needs the toolbar.
    _smallSize = small;
    if (_toolbar)
        _toolbar->setIconSize(small ? QSize(24, 24) : QSize(32, 32));
}

QStringList WindowToolbar::itemIdentifiers() const
{
    // Follows the order on screen and includes separators and spaces, so that rebuild can make the
    // same layout from the result. Before setupToolbar the list is empty.
    QStringList identifiers;
    if (_toolbar)
        for (QAction* item : _toolbar->actions())
            identifiers.append(identifierOfItem(item));
    return identifiers;
}

QString WindowToolbar::identifierOfItem(const QAction* item)
{
    // Reads the property that rebuild sets on each action. A null action or one without the
    // property gives an empty string.
    return item ? item->property(kIdentifierProperty).toString() : QString();
}

QAction* WindowToolbar::itemWithIdentifier(const QString& identifier) const
{
    // Separators and spaces can occur several times; for them the first one in toolbar order is
    // returned.
    if (_toolbar)
        for (QAction* item : _toolbar->actions())
            if (identifierOfItem(item) == identifier)
                return item;
    return nullptr;
}

void WindowToolbar::setItemIdentifiers(const QStringList& identifiers)
{
    // Includes this toolbar and passes over those whose setupToolbar has not run yet; they pick up
    // the saved layout when it does.
    for (WindowToolbar* toolbar : liveToolbars())
        if (toolbar->_toolbar)
            toolbar->rebuild(identifiers);
    saveConfiguration();
}

void WindowToolbar::saveConfiguration() const
{
    // Taken from the toolbar itself and not from the list that was asked for, so what rebuild
    // dropped is not saved. If a catalogue item was asked for twice, it is stored once.
    const QStringList identifiers = itemIdentifiers();
    if (!gConfigurationDefaults) {
        sessionConfiguration() = identifiers;
        return;
    }
    Ref<Array> list = Array::create();
    for (const QString& identifier : identifiers)
        list->addObject(Value(identifier));
    // Replaces the stored dictionary as a whole. setupToolbar reads back only the identifiers, not
    // the two modes.
    Ref<Dictionary> stored = Dictionary::create();
    stored->setObject(Value(list), kIdentifiersKey);
    stored->setObject(Value(2), QStringLiteral("TB Display Mode"));
    stored->setObject(Value(2), QStringLiteral("TB Size Mode"));
    gConfigurationDefaults->setObject(Value(stored), kConfigurationKey);
}

void WindowToolbar::rebuild(const QStringList& identifiers)
{
    // actions() returns a copy, so the loop can remove items as it goes. The removal must come
    // before the deletion: it sends a lent view home, whereas a QWidgetAction deletes the widgets
    // it still holds when it is destroyed. deleteLater keeps the action alive until control is
    // back in the event loop, in case the rebuild was started from one of these items.
    for (QAction* item : _toolbar->actions()) {
        _toolbar->removeAction(item);
        item->deleteLater();
    }
    // Filled only with items from itemForItemIdentifier. A view item has a single widget, so a
    // second action for it would pull the view away from the first.
    QSet<QString> placed;
    for (const QString& identifier : identifiers) {
        QAction* item = nullptr;
        if (identifier == ToolbarSeparatorItemIdentifier) {
            item = _toolbar->addSeparator();
        } else if (identifier == ToolbarSpaceItemIdentifier || identifier == ToolbarFlexibleSpaceItemIdentifier) {
            // The toolbar takes over this widget. A plain space is 16 pixels wide; a flexible one
            // takes the free width and pushes the items after it towards the far end.
            auto* space = new QWidget;
            if (identifier == ToolbarSpaceItemIdentifier)
                space->setFixedWidth(16);
            else
                space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            item = _toolbar->addWidget(space);
        } else if (identifier == ToolbarPrintItemIdentifier || identifier == ToolbarShowColorsItemIdentifier
            || identifier == ToolbarShowFontsItemIdentifier || identifier == ToolbarCustomizeToolbarItemIdentifier) {
            // The platform's own items.
            static const std::pair<QString, std::pair<const char*, const char*>> platform[] = {
                {ToolbarPrintItemIdentifier, {"Print", "printDocument:"}},
                {ToolbarShowColorsItemIdentifier, {"Colors", "orderFrontColorPanel:"}},
                {ToolbarShowFontsItemIdentifier, {"Fonts", "orderFrontFontPanel:"}},
                {ToolbarCustomizeToolbarItemIdentifier, {"Customize", "customizeToolbar:"}}};
            for (const auto& [name, entry] : platform)
                if (name == identifier) {
                    item = new QAction(tr(entry.first), _toolbar);
                    item->setIcon(toolbarIconNamed(QString(), 24, tr(entry.first)));
                    item->setToolTip(tr(entry.first));
                    // Only the action is set here. For the print item toolbarWillAddItem adds the
                    // window as target; the other three get none.
                    setMenuItemAction(item, QString::fromLatin1(entry.second));
                    _toolbar->addAction(item);
                }
        } else if (placed.contains(identifier)) {
            // An item kind stands in the toolbar once; only separators and spaces repeat.
            continue;
        } else if ((item = itemForItemIdentifier(identifier, true))) {
            placed.insert(identifier);
            // The action was made without a parent; from here on the toolbar owns it.
            item->setParent(_toolbar);
            _toolbar->addAction(item);
        }
        // An identifier that no branch knows, for example from a stored list, is skipped without
        // stopping the rest.
        if (!item)
            continue;
        // Has to be set before the next call, which finds out from this property what the item is.
        // Separators, spaces and platform items get it only here.
        item->setProperty(kIdentifierProperty, identifier);
        toolbarWillAddItem(item);
    }
}

QAction* WindowToolbar::itemForItemIdentifier(const QString& identifier, bool willBeInserted)
{
    (void)willBeInserted;
    // Returns null for identifiers outside the catalogue and for platform items, which rebuild
    // makes itself. Otherwise the result has no parent, and the caller has to give it one.
    const ToolbarItemSpec* spec = toolbarItemSpec(identifier);
    if (!spec || spec->kind == ToolbarItemSpec::Kind::Platform)
        return nullptr;
    if (identifier == id("AddColumnOfTypeToolbarItemIdentifier"))
        layOutAddColumn();
    QAction* item = spec->kind == ToolbarItemSpec::Kind::Image ? makeImageItem(identifier)
                                                              : makeViewItem(identifier, viewForIdentifier(identifier));
    if (item)
        item->setProperty(kIdentifierProperty, identifier);
    return item;
}

QAction* WindowToolbar::makeImageItem(const QString& identifier)
{
    // The entry is used without a check; itemForItemIdentifier has already made sure that it
    // exists.
    const ToolbarItemSpec* spec = toolbarItemSpec(identifier);
    // A key without an entry shows itself.
    const QString label = toolbarString(spec->labelKey);
    auto* item = new QAction(label, nullptr);
    item->setObjectName(identifier);
    item->setIconText(label);
    item->setToolTip(label);
    item->setIcon(toolbarIconNamed(QString::fromUtf8(spec->imageName), 24, label));
    // Items with another kind of target are left without one here.
    if (spec->target == ToolbarItemSpec::Target::Document)
        setMenuItemTarget(item, _window);
    setMenuItemAction(item, QString::fromUtf8(spec->action));
    // A starting value; toolbarWillAddItem puts a different tag on some of the items.
    setMenuItemTag(item, 0);
    return item;
}

QAction* WindowToolbar::makeViewItem(const QString& identifier, QWidget* view)
{
    // Null passes up through itemForItemIdentifier, and rebuild then leaves the item out.
    if (!view)
        return nullptr;
    const ToolbarItemSpec* spec = toolbarItemSpec(identifier);
    const QString label = toolbarString(spec->labelKey);
    auto* item = new ToolbarViewAction(view, _home, nullptr);
    item->setObjectName(identifier);
    item->setText(label);
    item->setToolTip(label);
    // A tooltip the view already has is kept; the label only fills an empty one. After the first
    // time the text is therefore no longer changed here.
    view->setToolTip(view->toolTip().isEmpty() ? label : view->toolTip());
    return item;
}

QWidget* WindowToolbar::viewForIdentifier(const QString& identifier) const
{
    // Built on each call because it reads the current view fields. An identifier missing from the
    // table, or one whose field is null, gives null.
    const std::pair<const char*, QWidget*> views[] = {
        {"ShowNthLevelDocToolbarItemIdentifier", VIEW_show_nth_level},
        {"DocumentFilterDocToolbarItemIdentifier", VIEW_tb_filter_document},
        {"AddColumnOfTypeToolbarItemIdentifier", VIEW_add_column},
        {"SortChildrenDocToolbarItemIdentifier", PUB_tb_sort},
        {"OutlineLibraryDocToolbarItemIdentifier", VIEW_tb_library_outline},
        {"BackgroundColorDocToolbarItemIdentifier", VIEW_nt_bg_color},
        {"LabelingDocToolbarItemIdentifier", VIEW_tb_labeling},
        {"BoxDocToolbarItemIdentifier", VIEW_borderline_tb},
        {"OutlineStyleDocToolbarItemIdentifier", VIEW_tb_outline_style},
        {"ItemFilterDocToolbarItemIdentifier", VIEW_tb_filter_item},
        {"FontDocToolbarItemIdentifier", VIEW_font_tb},
        {"TextColorDocToolbarItemIdentifier", VIEW_text_color_tb},
        {"SearchDocToolbarItemIdentifier", TEXT_search},
        {"ReplaceDocToolbarItemIdentifier", TEXT_replace},
        {"DateTimeStampDocToolbarItemIdentifier", VIEW_date_time_stamp_tb},
        {"WindowOpacityToolbarItemIdentifier", VIEW_window_opacity},
        {"ZoomEditorToolbarItemIdentifier", VIEW_zoom_editor},
        {"ZoomCommentToolbarItemIdentifier", VIEW_zoom_note},
    };
    for (const auto& [name, view] : views)
        if (identifier == id(name))
            return view;
    return nullptr;
}

void WindowToolbar::toolbarWillAddItem(QAction* item)
{
    const QString identifier = identifierOfItem(item);
    // Read once, while the item is being added. The buttons below keep this state until something
    // else sets it.
    const bool locked = _window->isDocumentLocked();
    // These tags replace the 0 from makeImageItem, for example 3 for
    // LinkTwoWayDocToolbarItemIdentifier. Identifiers not listed keep theirs.
    const std::pair<const char*, int> tags[] = {{"LargeFontDocToolbarItemIdentifier", 3},
        {"SmallFontDocToolbarItemIdentifier", 4}, {"BoldFontDocToolbarItemIdentifier", 2},
        {"ItalicFontDocToolbarItemIdentifier", 1}, {"ToggleExpansionDocToolbarItemIdentifier", 0},
        {"ToggleExpansionFamilyDocToolbarItemIdentifier", 1}, {"LinkDocToolbarItemIdentifier", 0},
        {"LinkForwardDocToolbarItemIdentifier", 1}, {"LinkBackwardDocToolbarItemIdentifier", 2},
        {"LinkTwoWayDocToolbarItemIdentifier", 3}};
    for (const auto& [name, tag] : tags)
        if (identifier == id(name))
            setMenuItemTag(item, tag);
    if (identifier == ToolbarPrintItemIdentifier)
        setMenuItemTarget(item, _window);
    else if (identifier == id("ZoomEditorToolbarItemIdentifier") || identifier == id("ZoomCommentToolbarItemIdentifier"))
        showZoomFactor(identifier == id("ZoomEditorToolbarItemIdentifier"));
    else if (identifier == id("FontDocToolbarItemIdentifier")) {
        // The button starts with the system font: the readable name goes into the tooltip, and the
        // font name into a property for code to read.
        const Ref<Font> system = Font::systemFontOfSize(11);
        BTN_font_face->setToolTip(system->displayName());
        BTN_font_face->setProperty("fontName", system->fontName());
    } else if (identifier == id("DateTimeStampDocToolbarItemIdentifier"))
        reconstructMenuForDateAndTimeStamps();
    else if (identifier == id("AddColumnOfTypeToolbarItemIdentifier")) {
        BTN_add_column->setEnabled(!locked);
        PUB_add_column->setEnabled(!locked);
    } else if (identifier == id("BoxDocToolbarItemIdentifier")) {
        BTN_borderline->setEnabled(!locked);
        BTN_borderline_menu->setEnabled(!locked);
    }
}

void WindowToolbar::showZoomFactor(bool editor)
{
    // The view must exist. On the way through rebuild this holds, since makeViewItem gives no item
    // for a null view.
    QToolButton* popUp = (editor ? VIEW_zoom_editor : VIEW_zoom_note)->findChild<QToolButton*>();
    if (!popUp || !popUp->menu())
        return;
    const Value scale = _window->attributes()->objectForKey(
        editor ? QStringLiteral("editor.scaling_factor") : QStringLiteral("comment.scaling_factor"));
    // The tag of each menu entry is its zoom in percent. The tags are collected in menu order, so
    // that an index into them is also an index into the menu.
    std::vector<int> tags;
    for (QAction* entry : popUp->menu()->actions())
        tags.push_back(menuItemTag(entry));
    // A missing factor counts as 0.
    const int index = zoomEntryForScale(tags, scale.isNull() ? 0.0 : scale.toDouble());
    for (int i = 0; i < int(tags.size()); ++i) {
        QAction* entry = popUp->menu()->actions().at(i);
        entry->setCheckable(true);
        // Exactly one entry ends up checked, or none if the index is -1; the button then also
        // keeps its old text.
        entry->setChecked(i == index);
        if (i == index)
            popUp->setText(entry->text());
    }
}

QToolButton* WindowToolbar::zoomPopUp(bool editor) const
{
    QWidget* view = editor ? VIEW_zoom_editor : VIEW_zoom_note;
    // Null if there is no view or it holds no tool button; unlike in showZoomFactor, the view may
    // be missing here.
    return view ? view->findChild<QToolButton*>() : nullptr;
}

int WindowToolbar::zoomEntryForScale(const std::vector<int>& tags, double scale)
{
    // The small addition makes up for binary fractions: 1.15 * 100 comes out just below 115 and
    // would be cut to 114. Real fractions are still cut off and not rounded, so 1.159 also gives
    // 115.
    const int percent = int(std::trunc(scale * 100.0 + 1e-9));
    int zero = -1;
    for (int i = 0; i < int(tags.size()); ++i) {
        if (tags[size_t(i)] == percent)
            return i;
        // The first entry with tag 0 serves for a scale that has no entry of its own. With tags
        // 50, 100, 0 a scale of 1.0 gives index 1 and 1.15 gives index 2. Without a 0 entry the
        // result is -1. An exact match wins even if it comes after the 0.
        if (tags[size_t(i)] == 0 && zero < 0)
            zero = i;
    }
    return zero;
}

void WindowToolbar::customizeToolbar()
{
    if (!_toolbar || _toolbar->isHidden() || _customizing)
        return;
    // exec below runs its own event loop, in which the command could arrive again; the flag stops
    // a second dialog for this toolbar.
    _customizing = true;
    QDialog dialog(_window);
    dialog.setWindowTitle(tr("Customize Toolbar"));
    dialog.setWindowModality(Qt::WindowModal);
    auto* layout = new QGridLayout(&dialog);
    auto* allowed = new QListWidget(&dialog);
    allowed->setObjectName(QStringLiteral("allowed items"));
    auto* current = new QListWidget(&dialog);
    current->setObjectName(QStringLiteral("toolbar items"));
    for (QListWidget* list : {allowed, current})
        list->setIconSize(QSize(24, 24));
    // Catalogue items use their own label, platform items, spaces and the separator the table
    // below. Anything else shows its raw identifier.
    const auto titleOf = [](const QString& identifier) {
        const ToolbarItemSpec* spec = toolbarItemSpec(identifier);
        if (spec && spec->kind != ToolbarItemSpec::Kind::Platform)
            return toolbarString(spec->labelKey);
        static const std::pair<QString, const char*> names[] = {{ToolbarPrintItemIdentifier, "Print"},
            {ToolbarShowColorsItemIdentifier, "Colors"}, {ToolbarShowFontsItemIdentifier, "Fonts"},
            {ToolbarCustomizeToolbarItemIdentifier, "Customize"},
            {ToolbarFlexibleSpaceItemIdentifier, "Flexible Space"}, {ToolbarSpaceItemIdentifier, "Space"},
            {ToolbarSeparatorItemIdentifier, "Separator"}};
        for (const auto& [name, title] : names)
            if (name == identifier)
                return tr(title);
        return identifier;
    };
    // A negative row means the end of the list.
    const auto addRow = [&titleOf](QListWidget* list, const QString& identifier, int row = -1) {
        const ToolbarItemSpec* spec = toolbarItemSpec(identifier);
        auto* entry = new QListWidgetItem(titleOf(identifier));
        if (spec && spec->kind == ToolbarItemSpec::Kind::Image)
            entry->setIcon(toolbarIconNamed(QString::fromUtf8(spec->imageName), 24, entry->text()));
        else {
            // Rows without a picture keep the height and the indent of the others.
            QPixmap blank(24, 24);
            blank.fill(Qt::transparent);
            entry->setIcon(QIcon(blank));
        }
        entry->setSizeHint(QSize(0, 28));
        // The title is only for display. This is the value read back when the dialog is accepted
        // or a row is added to the other list.
        entry->setData(Qt::UserRole, identifier);
        list->insertItem(row < 0 ? list->count() : row, entry);
    };
    for (const QString& identifier : toolbarAllowedItemIdentifiers())
        addRow(allowed, identifier);
    for (const QString& identifier : itemIdentifiers())
        addRow(current, identifier);
    auto* add = new QPushButton(tr("Add \u2192"), &dialog);
    auto* remove = new QPushButton(tr("\u2190 Remove"), &dialog);
    auto* up = new QPushButton(tr("Move Up"), &dialog);
    auto* down = new QPushButton(tr("Move Down"), &dialog);
    auto* defaults = new QPushButton(tr("Default Set"), &dialog);
    // The new row goes below the selected one. With no selection currentRow() is -1, so it goes to
    // the top, at row 0.
    connect(add, &QPushButton::clicked, &dialog, [&] {
        if (QListWidgetItem* chosen = allowed->currentItem())
            addRow(current, chosen->data(Qt::UserRole).toString(), current->currentRow() + 1);
    });
    // Deleting an item also takes it out of its list, and with nothing selected this deletes a
    // null pointer, which does nothing.
    connect(remove, &QPushButton::clicked, &dialog, [&] { delete current->currentItem(); });
    const auto move = [current](int by) {
        const int row = current->currentRow();
        // Covers no selection (-1), moving the first row up and moving the last one down.
        if (row < 0 || row + by < 0 || row + by >= current->count())
            return;
        QListWidgetItem* entry = current->takeItem(row);
        current->insertItem(row + by, entry);
        // Selects the moved row again, so that repeated clicks carry the same item further.
        current->setCurrentRow(row + by);
    };
    connect(up, &QPushButton::clicked, &dialog, [move] { move(-1); });
    connect(down, &QPushButton::clicked, &dialog, [move] { move(1); });
    // Changes only the list in the dialog; Cancel still leaves the toolbar as it was.
    connect(defaults, &QPushButton::clicked, &dialog, [&] {
        current->clear();
        for (const QString& identifier : toolbarDefaultItemIdentifiers())
            addRow(current, identifier);
    });
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {add, remove, up, down, defaults})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(new QLabel(tr("Available items"), &dialog), 0, 0);
    layout->addWidget(new QLabel(tr("Toolbar"), &dialog), 0, 2);
    layout->addWidget(allowed, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->addWidget(current, 1, 2);
    layout->addWidget(box, 2, 0, 1, 3);
    dialog.resize(620, 480);
    // Nothing outside the dialog changes before this point. The accepted rows, read from top to
    // bottom, go to the toolbars of the other windows as well. A catalogue item that was added
    // twice keeps only its first place, since rebuild skips the second.
    if (dialog.exec() == QDialog::Accepted) {
        QStringList identifiers;
        for (int i = 0; i < current->count(); ++i)
            identifiers.append(current->item(i)->data(Qt::UserRole).toString());
        setItemIdentifiers(identifiers);
    }
    // Reset after OK and Cancel alike, or the dialog could not be opened again.
    _customizing = false;
}

} // namespace ziv
