#include "document_window/WindowToolbar.h"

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
#include "platform/services/DelayedPerform.h"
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

namespace {

const char* const kIdentifierProperty = "toolbarIdentifier";
const QString kConfigurationKey = QStringLiteral("NSToolbar Configuration ") + YxDocToolbarIdentifier;
const QString kIdentifiersKey = QStringLiteral("TB Item Identifiers");
const QString kToolbarPass = QStringLiteral("doValidateToolbarItem");

UserDefaults* gConfigurationDefaults = nullptr;
// The configuration of this run when no defaults keep it.
std::optional<QStringList>& sessionConfiguration()
{
    static std::optional<QStringList> configuration;
    return configuration;
}

std::vector<WindowToolbar*>& liveToolbars()
{
    static std::vector<WindowToolbar*> toolbars;
    return toolbars;
}

QString toolbarString(const char* key)
{
    return localizedString(QStringLiteral("ToolbarStrings"), QString::fromUtf8(key));
}
QString undoString(const char* key)
{
    return localizedString(QStringLiteral("UndoStrings"), QString::fromUtf8(key));
}

QString id(const char* exportedName)
{
    return toolbarIdentifier(exportedName);
}

// A view item's view moves between toolbars and its home; removing the item never deletes it.
class ToolbarViewAction : public QWidgetAction {
public:
    ToolbarViewAction(QWidget* view, QWidget* home, QObject* parent)
        : QWidgetAction(parent)
        , _view(view)
        , _home(home)
    {
    }
    QWidget* view() const { return _view; }

protected:
    QWidget* createWidget(QWidget* parent) override
    {
        if (!_view)
            return nullptr;
        _view->setParent(parent);
        _view->show();
        return _view;
    }
    void deleteWidget(QWidget* widget) override
    {
        widget->hide();
        if (_home)
            widget->setParent(_home);
    }

private:
    QPointer<QWidget> _view;
    QPointer<QWidget> _home;
};

QToolButton* makeButton(QWidget* parent, const QString& name, const QString& toolTip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A pull-down button whose entries send actions through the responder chain.
QToolButton* makePopUp(QWidget* parent, const QString& name, const QString& title)
{
    QToolButton* button = makeButton(parent, name, title);
    button->setText(title);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* entry : menu->actions())
            if (!entry->isSeparator() && !menuItemAction(entry).isEmpty())
                ActionDispatcher::sharedDispatcher().validateItem(entry);
    });
    return button;
}

QAction* addEntry(QMenu* menu, const QString& title, const QString& action, int tag, Responder* target)
{
    QAction* entry = menu->addAction(title);
    setMenuItemAction(entry, action);
    setMenuItemTag(entry, tag);
    if (target)
        setMenuItemTarget(entry, target);
    return entry;
}

QWidget* row(QWidget* parent, const QString& name, std::initializer_list<QWidget*> widgets)
{
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* widget : widgets) {
        widget->setParent(view);
        layout->addWidget(widget);
    }
    return view;
}

// A menu of colour swatches; the choice (null: no colour) goes to `chosen`.
void fillColorMenu(QMenu* menu, std::function<void(const Ref<Color>&)> chosen)
{
    auto* grid = new QWidget(menu);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);
    static const QColor colors[] = {Qt::black, QColor(85, 85, 85), QColor(170, 170, 170), Qt::white,
        QColor(200, 40, 40), QColor(230, 130, 30), QColor(240, 210, 40), QColor(60, 160, 60), QColor(40, 120, 210),
        QColor(120, 60, 180), QColor(255, 200, 200), QColor(255, 235, 180), QColor(210, 245, 200),
        QColor(200, 225, 255), QColor(230, 210, 250), QColor(250, 250, 200)};
    int index = 0;
    for (const QColor& color : colors) {
        auto* swatch = new QToolButton(grid);
        swatch->setFixedSize(20, 20);
        swatch->setAutoRaise(true);
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        QPainter(&image).drawRect(0, 0, 15, 15);
        swatch->setIcon(QIcon(QPixmap::fromImage(image)));
        swatch->setToolTip(color.name());
        QObject::connect(swatch, &QToolButton::clicked, menu, [menu, color, chosen] {
            menu->close();
            chosen(Color::colorWithQColor(color));
        });
        layout->addWidget(swatch, index / 4, index % 4);
        ++index;
    }
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(grid);
    menu->addAction(action);
    menu->addSeparator();
    QObject::connect(menu->addAction(QObject::tr("No Color")), &QAction::triggered, menu, [chosen] { chosen(nullptr); });
}

Ref<Dictionary> lineStyle(double thickness, const QString& style = QStringLiteral("solid"), bool dashed = false)
{
    Ref<Dictionary> line = Dictionary::create();
    line->setObject(Value(style), QStringLiteral("style"));
    line->setObject(Value(thickness), QStringLiteral("thickness"));
    line->setObject(Value(Color::blackColor()), QStringLiteral("color"));
    if (dashed) {
        Ref<Array> dash = Array::create();
        dash->addObject(Value(3.0));
        dash->addObject(Value(2.0));
        line->setObject(Value(dash), QStringLiteral("dash pattern"));
    }
    return line;
}

// A box style of the four sides: the line for each side named, an empty (no) line for the others.
Ref<Dictionary> boxStyleOf(const QString& description, const Ref<Dictionary>& line, const QStringList& sides)
{
    Ref<Dictionary> style = Dictionary::create();
    for (const QString& side : {BorderTopKey, BorderBottomKey, BorderLeftKey, BorderRightKey})
        style->setObject((sides.contains(side) && line ? Value(line).deepCopy() : Value(Dictionary::create())), side);
    Ref<Dictionary> box = Dictionary::create();
    box->setObject(Value(style), QStringLiteral("style"));
    box->setObject(Value(description), QStringLiteral("description"));
    return box;
}

const QStringList kAllSides = {BorderTopKey, BorderBottomKey, BorderLeftKey, BorderRightKey};

QString addColumnImageName(int type)
{
    static const char* const names[] = {"add_column_text", "add_column_button", "add_column_date",
        "add_column_number", "add_column_popup", "add_column_duration"};
    return QString::fromLatin1(type >= 0 && type < 6 ? names[type] : names[0]);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and configuration
// ---------------------------------------------------------------------------------------------

WindowToolbar::WindowToolbar(DocumentWindow* window)
    : QObject(window)
    , _window(window)
{
    liveToolbars().push_back(this);
    _home = new QWidget;
    _home->setObjectName(QStringLiteral("toolbar views"));
    _home->hide();
    buildViews();
}

WindowToolbar::~WindowToolbar()
{
    std::erase(liveToolbars(), this);
    cancelPreviousPerformRequestsWithTarget(this);
    // The views go home first, so that the toolbar's end does not take them with it.
    if (_toolbar)
        for (QAction* item : _toolbar->actions())
            _toolbar->removeAction(item);
    delete _home;
}

void WindowToolbar::setConfigurationDefaults(UserDefaults* defaults)
{
    gConfigurationDefaults = defaults;
}

void WindowToolbar::setupToolbar()
{
    if (_toolbar)
        return;
    _toolbar = new QToolBar(_window);
    _toolbar->setObjectName(YxDocToolbarIdentifier);
    _toolbar->setWindowTitle(tr("Toolbar"));
    _toolbar->setMovable(false);
    _toolbar->setFloatable(false);
    // Icons only, small size.
    _toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    _toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    setSmallSizeMode(true);
    setIconForTextForegroundColor(nullptr);
    setIconForTextBackgroundColor(nullptr);
    setIconForBackgroundColor(nullptr);
    updateButtonImageForBoxStyle();
    _window->addToolBar(Qt::TopToolBarArea, _toolbar);

    QStringList identifiers = toolbarDefaultItemIdentifiers();
    if (gConfigurationDefaults) {
        const Ref<Dictionary> stored = gConfigurationDefaults->dictionaryForKey(kConfigurationKey);
        const Ref<Array> list = stored ? stored->objectForKey(kIdentifiersKey).toArray() : nullptr;
        if (list) {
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
    _smallSize = small;
    if (_toolbar)
        _toolbar->setIconSize(small ? QSize(24, 24) : QSize(32, 32));
}

QStringList WindowToolbar::itemIdentifiers() const
{
    QStringList identifiers;
    if (_toolbar)
        for (QAction* item : _toolbar->actions())
            identifiers.append(identifierOfItem(item));
    return identifiers;
}

QString WindowToolbar::identifierOfItem(const QAction* item)
{
    return item ? item->property(kIdentifierProperty).toString() : QString();
}

QAction* WindowToolbar::itemWithIdentifier(const QString& identifier) const
{
    if (_toolbar)
        for (QAction* item : _toolbar->actions())
            if (identifierOfItem(item) == identifier)
                return item;
    return nullptr;
}

void WindowToolbar::setItemIdentifiers(const QStringList& identifiers)
{
    for (WindowToolbar* toolbar : liveToolbars())
        if (toolbar->_toolbar)
            toolbar->rebuild(identifiers);
    saveConfiguration();
}

void WindowToolbar::saveConfiguration() const
{
    const QStringList identifiers = itemIdentifiers();
    if (!gConfigurationDefaults) {
        sessionConfiguration() = identifiers;
        return;
    }
    Ref<Array> list = Array::create();
    for (const QString& identifier : identifiers)
        list->addObject(Value(identifier));
    Ref<Dictionary> stored = Dictionary::create();
    stored->setObject(Value(list), kIdentifiersKey);
    stored->setObject(Value(2), QStringLiteral("TB Display Mode"));
    stored->setObject(Value(2), QStringLiteral("TB Size Mode"));
    gConfigurationDefaults->setObject(Value(stored), kConfigurationKey);
}

void WindowToolbar::rebuild(const QStringList& identifiers)
{
    for (QAction* item : _toolbar->actions()) {
        _toolbar->removeAction(item);
        item->deleteLater();
    }
    QSet<QString> placed;
    for (const QString& identifier : identifiers) {
        QAction* item = nullptr;
        if (identifier == ToolbarSeparatorItemIdentifier) {
            item = _toolbar->addSeparator();
        } else if (identifier == ToolbarSpaceItemIdentifier || identifier == ToolbarFlexibleSpaceItemIdentifier) {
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
                    setMenuItemAction(item, QString::fromLatin1(entry.second));
                    _toolbar->addAction(item);
                }
        } else if (placed.contains(identifier)) {
            // An item kind stands in the toolbar once; only separators and spaces repeat.
            continue;
        } else if ((item = itemForItemIdentifier(identifier, true))) {
            placed.insert(identifier);
            item->setParent(_toolbar);
            _toolbar->addAction(item);
        }
        if (!item)
            continue;
        item->setProperty(kIdentifierProperty, identifier);
        toolbarWillAddItem(item);
    }
}

QAction* WindowToolbar::itemForItemIdentifier(const QString& identifier, bool willBeInserted)
{
    (void)willBeInserted;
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
    const ToolbarItemSpec* spec = toolbarItemSpec(identifier);
    // A key without an entry shows itself.
    const QString label = toolbarString(spec->labelKey);
    auto* item = new QAction(label, nullptr);
    item->setObjectName(identifier);
    item->setIconText(label);
    item->setToolTip(label);
    item->setIcon(toolbarIconNamed(QString::fromUtf8(spec->imageName), 24, label));
    if (spec->target == ToolbarItemSpec::Target::Document)
        setMenuItemTarget(item, _window);
    setMenuItemAction(item, QString::fromUtf8(spec->action));
    setMenuItemTag(item, 0);
    return item;
}

QAction* WindowToolbar::makeViewItem(const QString& identifier, QWidget* view)
{
    if (!view)
        return nullptr;
    const ToolbarItemSpec* spec = toolbarItemSpec(identifier);
    const QString label = toolbarString(spec->labelKey);
    auto* item = new ToolbarViewAction(view, _home, nullptr);
    item->setObjectName(identifier);
    item->setText(label);
    item->setToolTip(label);
    view->setToolTip(view->toolTip().isEmpty() ? label : view->toolTip());
    return item;
}

QWidget* WindowToolbar::viewForIdentifier(const QString& identifier) const
{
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
    const bool locked = _window->isDocumentLocked();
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
    else if (identifier == id("ZoomEditorToolbarItemIdentifier") || identifier == id("ZoomCommentToolbarItemIdentifier")) {
        const bool editor = identifier == id("ZoomEditorToolbarItemIdentifier");
        QToolButton* popUp = (editor ? VIEW_zoom_editor : VIEW_zoom_note)->findChild<QToolButton*>();
        const Value scale = _window->attributes()->objectForKey(
            editor ? QStringLiteral("editor.scaling_factor") : QStringLiteral("comment.scaling_factor"));
        std::vector<int> tags;
        for (QAction* entry : popUp->menu()->actions())
            tags.push_back(menuItemTag(entry));
        // A missing factor counts as 0.
        const int index = zoomEntryForScale(tags, scale.isNull() ? 0.0 : scale.toDouble());
        for (int i = 0; i < int(tags.size()); ++i) {
            QAction* entry = popUp->menu()->actions().at(i);
            entry->setCheckable(true);
            entry->setChecked(i == index);
            if (i == index)
                popUp->setText(entry->text());
        }
    } else if (identifier == id("FontDocToolbarItemIdentifier")) {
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

int WindowToolbar::zoomEntryForScale(const std::vector<int>& tags, double scale)
{
    const int percent = int(std::trunc(scale * 100.0 + 1e-9));
    int zero = -1;
    for (int i = 0; i < int(tags.size()); ++i) {
        if (tags[size_t(i)] == percent)
            return i;
        if (tags[size_t(i)] == 0 && zero < 0)
            zero = i;
    }
    return zero;
}

void WindowToolbar::customizeToolbar()
{
    if (!_toolbar || _toolbar->isHidden() || _customizing)
        return;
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
    connect(add, &QPushButton::clicked, &dialog, [&] {
        if (QListWidgetItem* chosen = allowed->currentItem())
            addRow(current, chosen->data(Qt::UserRole).toString(), current->currentRow() + 1);
    });
    connect(remove, &QPushButton::clicked, &dialog, [&] { delete current->currentItem(); });
    const auto move = [current](int by) {
        const int row = current->currentRow();
        if (row < 0 || row + by < 0 || row + by >= current->count())
            return;
        QListWidgetItem* entry = current->takeItem(row);
        current->insertItem(row + by, entry);
        current->setCurrentRow(row + by);
    };
    connect(up, &QPushButton::clicked, &dialog, [move] { move(-1); });
    connect(down, &QPushButton::clicked, &dialog, [move] { move(1); });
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
    if (dialog.exec() == QDialog::Accepted) {
        QStringList identifiers;
        for (int i = 0; i < current->count(); ++i)
            identifiers.append(current->item(i)->data(Qt::UserRole).toString());
        setItemIdentifiers(identifiers);
    }
    _customizing = false;
}

// ---------------------------------------------------------------------------------------------
// The views of the view items
// ---------------------------------------------------------------------------------------------

void WindowToolbar::buildViews()
{
    QWidget* home = _home;
    TEXT_search = new QLineEdit(home);
    TEXT_search->setObjectName(QStringLiteral("TEXT_search"));
    TEXT_search->setPlaceholderText(toolbarString("Find String"));
    TEXT_search->setClearButtonEnabled(true);
    TEXT_search->setMinimumWidth(120);
    TEXT_search->setMaximumWidth(220);
    TEXT_replace = new QLineEdit(home);
    TEXT_replace->setObjectName(QStringLiteral("TEXT_replace"));
    TEXT_replace->setPlaceholderText(toolbarString("Replace String"));
    TEXT_replace->setMinimumWidth(100);
    TEXT_replace->setMaximumWidth(200);
    TEXT_search->installEventFilter(this);
    TEXT_replace->installEventFilter(this);

    // Expand to a level.
    QToolButton* level = makePopUp(home, QStringLiteral("PUB_show_nth_level"), toolbarString("Expand To"));
    for (int n = 1; n <= 9; ++n)
        addEntry(level->menu(), tr("Level %1").arg(n), QStringLiteral("showNthLevel:"), n, _window);
    VIEW_show_nth_level = row(home, QStringLiteral("VIEW_show_nth_level"), {level});

    // The document and item filter pop-ups: their menus come with the filters.
    QToolButton* documentFilter = makePopUp(home, QStringLiteral("PUB_tb_filter_document"), toolbarString("Filter"));
    addEntry(documentFilter->menu(), tr("Filter"), QStringLiteral("popupDocumentFilterList:"), 0, _window);
    VIEW_tb_filter_document = row(home, QStringLiteral("VIEW_tb_filter_document"), {documentFilter});
    QToolButton* itemFilter = makePopUp(home, QStringLiteral("PUB_tb_filter_item"), toolbarString("Filter For Item"));
    addEntry(itemFilter->menu(), tr("Filter For Item"), QStringLiteral("popupItemFilterList:"), 0, _window);
    VIEW_tb_filter_item = row(home, QStringLiteral("VIEW_tb_filter_item"), {itemFilter});

    // Add a column: the button adds a column of the type in its tag; the pull-down chooses it.
    BTN_add_column = makeButton(home, QStringLiteral("BTN_add_column"), toolbarString("Add Column"));
    auto* addColumn = new QAction(BTN_add_column);
    setMenuItemAction(addColumn, QStringLiteral("addColumn:"));
    setMenuItemTarget(addColumn, _window);
    BTN_add_column->setDefaultAction(addColumn);
    setMenuItemTag(BTN_add_column, 0);
    PUB_add_column = makePopUp(home, QStringLiteral("PUB_add_column"), QString());
    PUB_add_column->setText(QString());
    PUB_add_column->setFixedWidth(14);
    PUB_add_column->menu()->addAction(toolbarString("Add Column"))->setEnabled(false);
    static const char* const types[] = {"Text", "Checkbox", "Date", "Number", "Pop-up List", "Duration"};
    for (int type = 0; type < 6; ++type) {
        QAction* entry = addEntry(PUB_add_column->menu(), tr(types[type]), QStringLiteral("addColumnOfType:"), type, _window);
        entry->setIcon(toolbarIconNamed(addColumnImageName(type), 16, tr(types[type])));
    }
    VIEW_add_column = row(home, QStringLiteral("VIEW_add_column"), {BTN_add_column, PUB_add_column});
    layOutAddColumn();

    PUB_tb_sort = makePopUp(home, QStringLiteral("PUB_tb_sort"), toolbarString("Sort"));
    addEntry(PUB_tb_sort->menu(), tr("Ascending"), QStringLiteral("sortItems:"), 0, _window);
    addEntry(PUB_tb_sort->menu(), tr("Descending"), QStringLiteral("sortItems:"), 1, _window);
    addEntry(PUB_tb_sort->menu(), tr("Numerically Ascending"), QStringLiteral("sortItems:"), 2, _window);
    addEntry(PUB_tb_sort->menu(), tr("Numerically Descending"), QStringLiteral("sortItems:"), 3, _window);

    QToolButton* library = makePopUp(home, QStringLiteral("PUB_tb_library_outline"), toolbarString("Outline"));
    addEntry(library->menu(), tr("Outline Library"), QStringLiteral("popupOutlineLibraryList:"), 0, _window);
    VIEW_tb_library_outline = row(home, QStringLiteral("VIEW_tb_library_outline"), {library});

    // Item background colour.
    BTN_nt_bg_color = makeButton(home, QStringLiteral("BTN_nt_bg_color"), toolbarString("Background Color"));
    BTN_nt_bg_color_menu = makePopUp(home, QStringLiteral("BTN_nt_bg_color_menu"), QString());
    BTN_nt_bg_color_menu->setText(QString());
    BTN_nt_bg_color_menu->setFixedWidth(14);
    fillColorMenu(BTN_nt_bg_color_menu->menu(), [this](const Ref<Color>& color) { chooseBackgroundColor(color); });
    connect(BTN_nt_bg_color, &QToolButton::clicked, this, [this] {
        ActionDispatcher::sharedDispatcher().sendAction(QStringLiteral("toolbar_changeBackgroundColor:"), _window, BTN_nt_bg_color);
    });
    VIEW_nt_bg_color = row(home, QStringLiteral("VIEW_nt_bg_color"), {BTN_nt_bg_color, BTN_nt_bg_color_menu});

    QToolButton* labeling = makePopUp(home, QStringLiteral("PUB_tb_labeling"), toolbarString("Labeling"));
    static const std::pair<const char*, int> numbering[] = {{"Handle", -1000}, {"None", 0}, {"Harvard", 1},
        {"Legal", 2}, {"Decimal", 3}, {"Upper Roman", 4}, {"Lower Roman", 5}, {"Upper Alphabet", 6},
        {"Lower Alphabet", 7}, {"Leader Characters", 8}, {"Diamond", 9}, {"Disc", 10}, {"Square", 11}};
    for (const auto& [title, style] : numbering)
        addEntry(labeling->menu(), tr(title), QStringLiteral("setNumberingStyle:"), style, _window);
    VIEW_tb_labeling = row(home, QStringLiteral("VIEW_tb_labeling"), {labeling});

    // Border.
    BTN_borderline = makeButton(home, QStringLiteral("BTN_borderline"), toolbarString("Border"));
    BTN_borderline_menu = makePopUp(home, QStringLiteral("BTN_borderline_menu"), QString());
    BTN_borderline_menu->setText(QString());
    BTN_borderline_menu->setFixedWidth(14);
    const std::vector<Ref<Dictionary>> boxes = {boxStyleOf(tr("Box"), lineStyle(1.0), kAllSides),
        boxStyleOf(tr("Thick Box"), lineStyle(2.0), kAllSides),
        boxStyleOf(tr("Dashed Box"), lineStyle(1.0, QStringLiteral("solid"), true), kAllSides),
        boxStyleOf(tr("Double Box"), lineStyle(1.0, QStringLiteral("double")), kAllSides),
        boxStyleOf(tr("Underline"), lineStyle(1.0), {BorderBottomKey}),
        boxStyleOf(tr("Top and Bottom"), lineStyle(1.0), {BorderTopKey, BorderBottomKey}),
        boxStyleOf(tr("No Border"), nullptr, kAllSides)};
    for (const Ref<Dictionary>& box : boxes) {
        QAction* entry = BTN_borderline_menu->menu()->addAction(box->stringForKey(QStringLiteral("description")));
        entry->setIcon(QIcon(QPixmap::fromImage(boxStyleImage(box, 24, false))));
        connect(entry, &QAction::triggered, this, [this, box] { chooseBoxStyle(Value(box).deepCopy().toDictionary()); });
    }
    connect(BTN_borderline, &QToolButton::clicked, this, [this] {
        ActionDispatcher::sharedDispatcher().sendAction(QStringLiteral("toolbar_changeBoxStyle:"), _window, BTN_borderline);
    });
    VIEW_borderline_tb = row(home, QStringLiteral("VIEW_borderline_tb"), {BTN_borderline, BTN_borderline_menu});

    PUB_tb_outline_style = makePopUp(home, QStringLiteral("PUB_tb_outline_style"), toolbarString("Named Style"));
    connect(PUB_tb_outline_style->menu(), &QMenu::aboutToShow, this, [this] {
        // The named styles as they are now, each by its index.
        QMenu* menu = PUB_tb_outline_style->menu();
        for (QAction* entry : menu->actions())
            entry->deleteLater();
        menu->clear();
        const Ref<Array> tags = _window->documentController().documentTags();
        for (qsizetype i = 0; tags && i < tags->count(); ++i) {
            const Value tag = tags->objectAtIndex(i);
            const Ref<Dictionary> entry = tag.toDictionary();
            const QString title = entry ? entry->stringForKey(QStringLiteral("name")) : tag.toString();
            QAction* item = addEntry(menu, title.isEmpty() ? tr("Untitled") : title,
                QStringLiteral("setNamedStyleToItem:"), int(i), _window);
            ActionDispatcher::sharedDispatcher().validateItem(item);
        }
        if (menu->isEmpty())
            menu->addAction(tr("No Named Styles"))->setEnabled(false);
    });
    VIEW_tb_outline_style = row(home, QStringLiteral("VIEW_tb_outline_style"), {PUB_tb_outline_style});

    // Font: the family picker, the button that applies the family named by its title, the size.
    PUB_font_face = new FontPickerButton(home);
    PUB_font_face->setObjectName(QStringLiteral("PUB_font_face"));
    PUB_font_face->setText(Font::systemFontOfSize(12)->familyName());
    PUB_font_face->setMinimumWidth(90);
    PUB_font_face->setMaximumWidth(150);
    PUB_font_face->setExternalAction([this](const Ref<Font>& font) {
        if (!font)
            return;
        BTN_font_face->setProperty("fontName", font->familyName());
        BTN_font_face->setToolTip(font->displayName());
        _window->documentController().setFontFaceWithName(font->familyName());
    });
    BTN_font_face = makeButton(home, QStringLiteral("BTN_font_face"), QString());
    BTN_font_face->setIcon(toolbarIconNamed(QStringLiteral("font_face"), 24, QStringLiteral("F")));
    connect(BTN_font_face, &QToolButton::clicked, this, [this] {
        const QString name = BTN_font_face->property("fontName").toString();
        if (!name.isEmpty())
            _window->documentController().setFontFaceWithName(name);
    });
    PUB_text_size = makePopUp(home, QStringLiteral("PUB_text_size"), QStringLiteral("12"));
    PUB_text_size->setMinimumWidth(38);
    for (int size : {8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 36, 48, 64, 72}) {
        QAction* entry = PUB_text_size->menu()->addAction(QString::number(size));
        connect(entry, &QAction::triggered, this, [this, entry] {
            // An entry that does not read as a positive size changes nothing.
            const double size = entry->text().toDouble();
            if (size <= 0)
                return;
            PUB_text_size->setText(QString::asprintf("%.0f", size));
            _window->documentController().setTextSizeWithSize(size);
        });
    }
    VIEW_font_tb = row(home, QStringLiteral("VIEW_font_tb"), {PUB_font_face, BTN_font_face, PUB_text_size});

    // Text colours.
    BTN_fg_color = makeButton(home, QStringLiteral("BTN_fg_color"), toolbarString("Text Color"));
    BTN_fg_color_menu = makePopUp(home, QStringLiteral("BTN_fg_color_menu"), QString());
    BTN_fg_color_menu->setText(QString());
    BTN_fg_color_menu->setFixedWidth(14);
    fillColorMenu(BTN_fg_color_menu->menu(), [this](const Ref<Color>& color) { chooseTextForegroundColor(color); });
    BTN_bg_color = makeButton(home, QStringLiteral("BTN_bg_color"), tr("Text Background Color"));
    BTN_bg_color_menu = makePopUp(home, QStringLiteral("BTN_bg_color_menu"), QString());
    BTN_bg_color_menu->setText(QString());
    BTN_bg_color_menu->setFixedWidth(14);
    fillColorMenu(BTN_bg_color_menu->menu(), [this](const Ref<Color>& color) { chooseTextBackgroundColor(color); });
    connect(BTN_fg_color, &QToolButton::clicked, this,
        [this] { _window->documentController().setTextForegroundColorWithColor(_toolbar_fgColor); });
    connect(BTN_bg_color, &QToolButton::clicked, this,
        [this] { _window->documentController().setTextBackgroundColorWithColor(_toolbar_bgColor); });
    VIEW_text_color_tb = row(home, QStringLiteral("VIEW_text_color_tb"),
        {BTN_fg_color, BTN_fg_color_menu, BTN_bg_color, BTN_bg_color_menu});

    // Date and time stamps.
    BTN_date_time_stamp = makeButton(home, QStringLiteral("BTN_date_time_stamp"), toolbarString("Insert Date & Time"));
    BTN_date_time_stamp->setIcon(toolbarIconNamed(QStringLiteral("dateTimeStamp"), 24, tr("Date Time")));
    PUB_date_time_stamp = makePopUp(home, QStringLiteral("PUB_date_time_stamp"), QString());
    PUB_date_time_stamp->setText(QString());
    PUB_date_time_stamp->setFixedWidth(14);
    setMenuItemTag(BTN_date_time_stamp, 0);
    connect(BTN_date_time_stamp, &QToolButton::clicked, this, [this] {
        ActionDispatcher::sharedDispatcher().sendAction(
            QStringLiteral("insertDateTimeStamp:"), _window, BTN_date_time_stamp);
    });
    connect(PUB_date_time_stamp->menu(), &QMenu::aboutToShow, this, [this] { reconstructMenuForDateAndTimeStamps(); });
    VIEW_date_time_stamp_tb
        = row(home, QStringLiteral("VIEW_date_time_stamp_tb"), {BTN_date_time_stamp, PUB_date_time_stamp});

    SLDR_window_opacity = new QSlider(Qt::Horizontal, home);
    SLDR_window_opacity->setObjectName(QStringLiteral("SLDR_window_opacity"));
    SLDR_window_opacity->setRange(20, 100);
    SLDR_window_opacity->setValue(100);
    SLDR_window_opacity->setFixedWidth(90);
    connect(SLDR_window_opacity, &QSlider::valueChanged, this,
        [this](int value) { _window->documentController().setWindowOpacity(value / 100.0); });
    VIEW_window_opacity = row(home, QStringLiteral("VIEW_window_opacity"), {SLDR_window_opacity});

    QToolButton* zoomEditor = makePopUp(home, QStringLiteral("PUB_zoom_editor"), toolbarString("Zoom Editor"));
    QToolButton* zoomNote = makePopUp(home, QStringLiteral("PUB_zoom_note"), toolbarString("Zoom Comment"));
    for (int percent : {50, 75, 100, 125, 150, 200, 0}) {
        const QString title = percent ? QStringLiteral("%1 %").arg(percent) : tr("Fit To Window");
        addEntry(zoomEditor->menu(), title, QStringLiteral("zoomOutlineEditorWithPopupButton:"), percent, _window);
        addEntry(zoomNote->menu(), title, QStringLiteral("zoomNoteWithPopupButton:"), percent, _window);
    }
    VIEW_zoom_editor = row(home, QStringLiteral("VIEW_zoom_editor"), {zoomEditor});
    VIEW_zoom_note = row(home, QStringLiteral("VIEW_zoom_note"), {zoomNote});

    for (QWidget* view : home->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        view->hide();
}

bool WindowToolbar::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && (field == TEXT_search || field == TEXT_replace)) {
        if (event->type() == QEvent::InputMethod) {
            // Uncommitted input-method text decides nothing about the find items yet.
            field->setProperty("hasMarkedText", !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return is the field's action and goes no further (the window would take it too).
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit field->returnPressed();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QToolButton* WindowToolbar::control(const QString& name) const
{
    return _home->findChild<QToolButton*>(name) ? _home->findChild<QToolButton*>(name)
        : _toolbar                                ? _toolbar->findChild<QToolButton*>(name)
                                                  : nullptr;
}

// The button shows its column type's picture, 24 points in the small size mode, 32 otherwise.
void WindowToolbar::layOutAddColumn()
{
    const int side = _smallSize ? 24 : 32;
    BTN_add_column->setIconSize(QSize(side - 4, side - 4));
    BTN_add_column->setIcon(toolbarIconNamed(addColumnImageName(menuItemTag(BTN_add_column)), side - 4,
        toolbarString("Add Column")));
    BTN_add_column->setFixedSize(side, side);
    PUB_add_column->setFixedHeight(side);
    VIEW_add_column->setFixedHeight(side);
}

void WindowToolbar::applyAddColumnLayout(bool redisplay)
{
    const int side = _smallSize ? 24 : 32;
    if (BTN_add_column->width() == side)
        return;
    layOutAddColumn();
    if (redisplay)
        _window->update();
}

void WindowToolbar::reconstructMenuForDateAndTimeStamps()
{
    QMenu* menu = PUB_date_time_stamp->menu();
    menu->clear();
    const QDateTime now = QDateTime::currentDateTime();
    for (int index = 0; index < 10; ++index) {
        const QString stamp = dateTimeStampString(index, now);
        if (stamp.isEmpty())
            continue;
        QAction* entry = menu->addAction(stamp);
        connect(entry, &QAction::triggered, this, [this, index] {
            // The button inserts the stamp chosen last.
            setMenuItemTag(BTN_date_time_stamp, index);
            ActionDispatcher::sharedDispatcher().sendAction(
                QStringLiteral("insertDateTimeStamp:"), _window, BTN_date_time_stamp);
        });
    }
    if (menu->isEmpty())
        menu->addAction(tr("No Stamp Formats"))->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Button images and the last chosen colours and border style
// ---------------------------------------------------------------------------------------------

void WindowToolbar::setIconForTextForegroundColor(const Ref<Color>& color)
{
    BTN_fg_color->setIcon(QIcon(QPixmap::fromImage(textForegroundColorImage(color))));
}

void WindowToolbar::setIconForTextBackgroundColor(const Ref<Color>& color)
{
    BTN_bg_color->setIcon(QIcon(QPixmap::fromImage(textBackgroundColorImage(color))));
}

void WindowToolbar::setIconForBackgroundColor(const Ref<Color>& color)
{
    BTN_nt_bg_color->setIcon(QIcon(QPixmap::fromImage(backgroundColorImage(color))));
}

void WindowToolbar::updateButtonImageForBoxStyle()
{
    BTN_borderline->setIconSize(QSize(24, 24));
    BTN_borderline->setIcon(QIcon(QPixmap::fromImage(boxStyleImage(_toolbarBoxStyle, 24, false))));
    // An empty style keeps the tool tip it had.
    if (_toolbarBoxStyle && _toolbarBoxStyle->containsKey(QStringLiteral("description")))
        BTN_borderline->setToolTip(_toolbarBoxStyle->stringForKey(QStringLiteral("description")));
}

void WindowToolbar::restoreStoredChoices()
{
    const Ref<Dictionary>& attributes = _window->attributes();
    _toolbar_fgColor = attributes->objectForKey(QStringLiteral("toolbar.last_selected_text_foreground_color")).as<Color>();
    _toolbar_bgColor = attributes->objectForKey(QStringLiteral("toolbar.last_selected_text_background_color")).as<Color>();
    _toolbar_nt_bgColor = attributes->objectForKey(QStringLiteral("toolbar.last_selected_background_color")).as<Color>();
    const Ref<Dictionary> box = attributes->objectForKey(QStringLiteral("toolbar.last_selected_border_style")).toDictionary();
    _toolbarBoxStyle = box ? box->mutableCopy() : nullptr;
    setIconForTextForegroundColor(_toolbar_fgColor);
    setIconForTextBackgroundColor(_toolbar_bgColor);
    setIconForBackgroundColor(_toolbar_nt_bgColor);
    updateButtonImageForBoxStyle();
    _storedChoicesRestored = true;
}

void WindowToolbar::chooseTextForegroundColor(const Ref<Color>& color)
{
    _toolbar_fgColor = color;
    _window->attributes()->setObject(color ? Value(color) : Value(), QStringLiteral("toolbar.last_selected_text_foreground_color"));
    setIconForTextForegroundColor(color);
    _window->documentController().setTextForegroundColorWithColor(color);
}

void WindowToolbar::chooseTextBackgroundColor(const Ref<Color>& color)
{
    _toolbar_bgColor = color;
    _window->attributes()->setObject(color ? Value(color) : Value(), QStringLiteral("toolbar.last_selected_text_background_color"));
    setIconForTextBackgroundColor(color);
    _window->documentController().setTextBackgroundColorWithColor(color);
}

void WindowToolbar::chooseBackgroundColor(const Ref<Color>& color)
{
    _toolbar_nt_bgColor = color;
    _window->attributes()->setObject(color ? Value(color) : Value(), QStringLiteral("toolbar.last_selected_background_color"));
    setIconForBackgroundColor(color);
    ActionDispatcher::sharedDispatcher().sendAction(QStringLiteral("toolbar_changeBackgroundColor:"), _window, BTN_nt_bg_color);
}

void WindowToolbar::chooseBoxStyle(const Ref<Dictionary>& style)
{
    _toolbarBoxStyle = style;
    _window->attributes()->setObject(Value(style), QStringLiteral("toolbar.last_selected_border_style"));
    updateButtonImageForBoxStyle();
    ActionDispatcher::sharedDispatcher().sendAction(QStringLiteral("toolbar_changeBoxStyle:"), _window, BTN_borderline);
}

// ---------------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------------

void WindowToolbar::registerActions(const std::function<void(const QString&, std::function<void(QObject*)>)>& add)
{
    ControllerDocument* c = &_window->documentController();
    add(QStringLiteral("customizeToolbar:"), [this](QObject*) { customizeToolbar(); });
    add(QStringLiteral("toolbar_changeBackgroundColor:"), [this, c](QObject*) { c->setMultipleBGColor(_toolbar_nt_bgColor); });
    add(QStringLiteral("toolbar_changeBoxStyle:"), [this, c](QObject*) {
        const Ref<Dictionary> style = _toolbarBoxStyle ? _toolbarBoxStyle->dictionaryForKey(QStringLiteral("style")) : nullptr;
        if (style && style->count() > 0)
            c->setBoxStyle(style);
    });
    add(QStringLiteral("addColumn:"), [c](QObject* sender) { c->addColumn(menuItemTag(sender)); });
    add(QStringLiteral("addColumnOfType:"), [this](QObject* sender) {
        // The chosen type becomes the button's, which then adds a column of it.
        const int type = menuItemTag(sender);
        setMenuItemTag(BTN_add_column, type);
        if (QAction* click = BTN_add_column->defaultAction())
            setMenuItemTag(click, type);
        layOutAddColumn();
        BTN_add_column->click();
    });
    add(QStringLiteral("sortItems:"), [c](QObject* sender) { c->sortItems(menuItemTag(sender)); });
    add(QStringLiteral("setNumberingStyle:"), [c](QObject* sender) { c->setNumberingStyle(menuItemTag(sender)); });
    // From a bar or the toolbar the colour label goes to the fields.
    add(QStringLiteral("selectLabel:"), [c](QObject* sender) { c->selectLabel(menuItemTag(sender), false); });
    add(QStringLiteral("setNamedStyleToItem:"), [c](QObject* sender) { c->setNamedStyleToItem(menuItemTag(sender)); });
    // The font manager's commands, carried out on the first responder's text.
    add(QStringLiteral("addFontTrait:"), [c](QObject* sender) { c->addFontTrait(menuItemTag(sender)); });
    add(QStringLiteral("modifyFont:"), [c](QObject* sender) { c->modifyFont(menuItemTag(sender)); });
    add(QStringLiteral("underline:"), [c](QObject*) { c->underline(); });
    // The text view's alignment commands, on the same text.
    const char* const alignments[] = {"alignLeft:", "alignCenter:", "alignJustified:", "alignRight:"};
    for (int column = 0; column < 4; ++column)
        add(QString::fromLatin1(alignments[column]), [c, column](QObject*) { c->setTextAlignment(column); });
    // The item commands of the toolbar and the bars whose work the controller has.
    const std::pair<const char*, void (ControllerDocument::*)()> plain[] = {
        {"inlineSelectedItems:", &ControllerDocument::inlineSelectedItems},
        {"setShowAttributesToSelectedItems:", &ControllerDocument::setShowAttributesToSelectedItems},
        {"setColumnHeaderDisplayModeFromToolbar:", &ControllerDocument::setColumnHeaderDisplayModeFromToolbar},
        {"hasCheckboxSelectedItems:", &ControllerDocument::hasCheckboxSelectedItems},
        {"bookmarkSelectedItems:", &ControllerDocument::bookmarkSelectedItems},
        {"checkSelectedItems:", &ControllerDocument::checkSelectedItems},
        {"pageBreakSelectedItems:", &ControllerDocument::pageBreakSelectedItems},
        {"lockSelectedItems:", &ControllerDocument::lockSelectedItems},
        {"hideSelectedItems:", &ControllerDocument::hideSelectedItems},
        {"toggleHiddenItemsAppearance:", &ControllerDocument::toggleHiddenItemsAppearance},
    };
    for (const auto& [action, work] : plain)
        add(QString::fromLatin1(action), [c, work = work](QObject*) { (c->*work)(); });
}

std::optional<bool> WindowToolbar::validateAction(const QString& action, QAction* item) const
{
    const ControllerDocument& c = _window->documentController();
    const bool locked = _window->isDocumentLocked();
    if (action == QLatin1String("customizeToolbar:"))
        return _toolbar && !_toolbar->isHidden() && !_customizing;
    if (action == QLatin1String("addFontTrait:")) {
        const int tag = menuItemTag(item);
        setMenuItemState(item, c.fontTraitState(tag));
        return c.canChangeTextAttributes();
    }
    if (action == QLatin1String("underline:")) {
        setMenuItemState(item, c.textAttributeStateWithAttribute(UnderlineStyleAttributeName));
        return c.canChangeTextAttributes();
    }
    if (action == QLatin1String("modifyFont:"))
        return c.canChangeTextAttributes();
    const char* const alignments[] = {"alignLeft:", "alignCenter:", "alignJustified:", "alignRight:"};
    for (int column = 0; column < 4; ++column)
        if (action == QLatin1String(alignments[column])) {
            setMenuItemState(item, c.textAlignmentColumn() == column ? 1 : 0);
            return c.canChangeTextAttributes();
        }
    if (action == QLatin1String("addColumn:") || action == QLatin1String("addColumnOfType:")
        || action == QLatin1String("setNumberingStyle:") || action == QLatin1String("toolbar_changeBackgroundColor:"))
        return !locked;
    if (action == QLatin1String("toolbar_changeBoxStyle:"))
        return c.canApplyBorders();
    if (action == QLatin1String("sortItems:"))
        return !locked && (c.itemAtCursor() || c.selectedFields()->count() > 0);
    const std::pair<const char*, int (ControllerDocument::*)() const> flags[] = {
        {"inlineSelectedItems:", &ControllerDocument::inlineState},
        {"setShowAttributesToSelectedItems:", &ControllerDocument::showAttributesState},
        {"hasCheckboxSelectedItems:", &ControllerDocument::hasCheckboxState},
        {"bookmarkSelectedItems:", &ControllerDocument::bookmarkState},
        {"checkSelectedItems:", &ControllerDocument::checkState},
        {"pageBreakSelectedItems:", &ControllerDocument::pageBreakState},
        {"lockSelectedItems:", &ControllerDocument::lockState},
        {"hideSelectedItems:", &ControllerDocument::invisibleState},
    };
    for (const auto& [name, state] : flags)
        if (action == QLatin1String(name)) {
            // The title says what the command will do; the bars read their faces from it.
            const bool on = (c.*state)() == 1;
            static const std::pair<const char*, std::pair<const char*, const char*>> titles[] = {
                {"inlineSelectedItems:", {"Unfold", "Fold"}},
                {"setShowAttributesToSelectedItems:", {"Hide Attributes", "Show Attributes"}},
                {"hasCheckboxSelectedItems:", {"Hide Checkbox", "Show Checkbox"}},
                {"bookmarkSelectedItems:", {"Unbookmark", "Bookmark"}},
                {"checkSelectedItems:", {"Uncheck", "Check"}},
                {"pageBreakSelectedItems:", {"Clear Page Break", "Start New Page"}},
                {"lockSelectedItems:", {"Unlock", "Lock"}},
                {"hideSelectedItems:", {"Make Visible", "Make Invisible"}}};
            for (const auto& [titled, faces] : titles)
                if (action == QLatin1String(titled)) {
                    const bool gui = action == QLatin1String("setShowAttributesToSelectedItems:")
                        || action == QLatin1String("hasCheckboxSelectedItems:");
                    const QString key = QString::fromLatin1(on ? faces.first : faces.second);
                    setMenuItemTitle(item, localizedString(gui ? QStringLiteral("GUIStrings") : QStringLiteral("UndoStrings"), key));
                }
            // The menus' own rules decide these four; only the titles are the toolbar's.
            if (action == QLatin1String("checkSelectedItems:") || action == QLatin1String("lockSelectedItems:")
                || action == QLatin1String("bookmarkSelectedItems:") || action == QLatin1String("hideSelectedItems:"))
                return std::nullopt;
            if (locked)
                return false;
            if (action == QLatin1String("setShowAttributesToSelectedItems:"))
                return c.canShowAttributes();
            return !c.selectedItemsFamilyIncludingItemAtCursor().empty() || _window->editingItem();
        }
    if (action == QLatin1String("toggleHiddenItemsAppearance:"))
        return true;
    if (action == QLatin1String("setColumnHeaderDisplayModeFromToolbar:"))
        return true;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The toolbar pass
// ---------------------------------------------------------------------------------------------

bool WindowToolbar::validateToolbarItem(QAction* item)
{
    cancelPreviousPerformRequests(this, kToolbarPass);
    if (_window->isDocumentAlive()) {
        const Value delay = _window->preference(QStringLiteral("global.GuiDelayTime"));
        performAfterDelay(this, kToolbarPass, [this] { doValidateToolbarItem(); }, delay.isNull() ? 0.4 : delay.toDouble());
    }
    return item ? item->isEnabled() : false;
}

bool WindowToolbar::isToolbarPassPending() const
{
    return pendingPerformRequestCount(this) > 0;
}

void WindowToolbar::doValidateToolbarItem()
{
    cancelPreviousPerformRequests(this, kToolbarPass);
    if (!_window->isDocumentAlive() || !_toolbar || _toolbar->isHidden())
        return;
    if (!_storedChoicesRestored)
        restoreStoredChoices();
    ControllerDocument& c = _window->documentController();
    const Ref<Dictionary>& attributes = _window->attributes();
    const size_t n = c.selectedItemsFamilyIncludingItemAtCursor().size();
    const bool editing = _window->editingItem() != nullptr;
    const bool option = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    const bool locked = _window->isDocumentLocked();
    const bool findable = !TEXT_search->text().isEmpty();
    const bool markedText = TEXT_search->property("hasMarkedText").toBool();
    const bool canText = c.canChangeTextAttributes();
    ActionDispatcher& dispatcher = ActionDispatcher::sharedDispatcher();

    // The state an item shows: its image and tool tip (and label, where given).
    const auto show = [](QAction* item, const char* image, const QString& tip, bool label = false) {
        item->setIcon(toolbarIconNamed(QString::fromLatin1(image), 24, tip));
        item->setToolTip(tip);
        if (label) {
            item->setText(tip);
            item->setIconText(tip);
        }
    };
    const auto is = [](const QString& identifier, std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (identifier == id(name))
                return true;
        return false;
    };
    using Query = bool (ControllerDocument::*)() const;
    const std::pair<const char*, Query> queries[] = {{"CollapseToParentDocToolbarItemIdentifier", &ControllerDocument::canCollapseToParent},
        {"HoistDocToolbarItemIdentifier", &ControllerDocument::canHoist},
        {"DeleteDocToolbarItemIdentifier", &ControllerDocument::canCutDelete},
        {"AddParentDocToolbarItemIdentifier", &ControllerDocument::canAddParent},
        {"AddSiblingAboveDocToolbarItemIdentifier", &ControllerDocument::canAddItem},
        {"AddSiblingBelowDocToolbarItemIdentifier", &ControllerDocument::canAddItem},
        {"AddChildDocToolbarItemIdentifier", &ControllerDocument::canAddChild},
        {"AddAttributeDocToolbarItemIdentifier", &ControllerDocument::canAddAttribute},
        {"MoveDownDocToolbarItemIdentifier", &ControllerDocument::canMoveItemToBelow},
        {"MoveLeftDocToolbarItemIdentifier", &ControllerDocument::canMoveItemToLeft},
        {"MoveRightDocToolbarItemIdentifier", &ControllerDocument::canMoveItemToRight},
        {"IndentDocToolbarItemIdentifier", &ControllerDocument::canMoveItemToRight},
        {"MoveUpDocToolbarItemIdentifier", &ControllerDocument::canMoveItemToAbove},
        {"PromoteDocToolbarItemIdentifier", &ControllerDocument::canPromote},
        {"DemoteDocToolbarItemIdentifier", &ControllerDocument::canDemote},
        {"OutdentToolbarItemIdentifier", &ControllerDocument::canOutdentItems},
        {"CombineDocToolbarItemIdentifier", &ControllerDocument::canCombine},
        {"GroupDocToolbarItemIdentifier", &ControllerDocument::canGroupSelectedItems},
        {"DivideIntoParentDocToolbarItemIdentifier", &ControllerDocument::canDivideIntoParent},
        {"DivideIntoAboveDocToolbarItemIdentifier", &ControllerDocument::canDivideIntoItem},
        {"DivideIntoBelowDocToolbarItemIdentifier", &ControllerDocument::canDivideIntoItem},
        {"DivideIntoChildDocToolbarItemIdentifier", &ControllerDocument::canDivideIntoChild},
        {"CloneDocToolbarItemIdentifier", &ControllerDocument::canClone},
        {"UncloneDocToolbarItemIdentifier", &ControllerDocument::canUnclone},
        {"GoPrevLinkDocToolbarItemIdentifier", &ControllerDocument::canGoPreviousObjectAccessHistory},
        {"GoNextLinkDocToolbarItemIdentifier", &ControllerDocument::canGoNextObjectAccessHistory}};

    for (QAction* item : _toolbar->actions()) {
        const QString identifier = identifierOfItem(item);
        const ToolbarItemSpec* spec = toolbarItemSpec(identifier);
        if (!spec || item->isSeparator())
            continue;
        // A command nothing carries out yet stays disabled.
        const QString action = menuItemAction(item);
        if (spec->kind != ToolbarItemSpec::Kind::View && !action.isEmpty()) {
            if (!dispatcher.targetForItem(item)) {
                item->setEnabled(false);
                continue;
            }
        }
        // 1. The image items.
        std::optional<bool> enabled;
        for (const auto& [name, query] : queries)
            if (identifier == id(name))
                enabled = (c.*query)();
        if (is(identifier, {"SaveDocToolbarItemIdentifier"}))
            enabled = _window->outlinerDocument().isDocumentEdited();
        else if (is(identifier, {"SearchForwardDocToolbarItemIdentifier", "SearchBackwardDocToolbarItemIdentifier",
                     "ReplaceOnceDocToolbarItemIdentifier", "ReplaceFindDocToolbarItemIdentifier",
                     "ReplaceAllDocToolbarItemIdentifier"})) {
            // Uncommitted input-method text decides nothing yet.
            if (!markedText)
                enabled = findable;
        } else if (is(identifier, {"SelectDocToolbarItemIdentifier"})) {
            if (c.selectedFieldsState() == 1)
                show(item, "unmark", toolbarString("Deselect"));
            else
                show(item, "mark", toolbarString("Select"));
        } else if (is(identifier, {"UnselectAllDocToolbarItemIdentifier"}))
            enabled = c.selectedFields()->count() > 0;
        else if (is(identifier, {"ToggleExpansionDocToolbarItemIdentifier", "ToggleExpansionFamilyDocToolbarItemIdentifier"})) {
            const bool family = menuItemTag(item) == 1;
            const int s = c.expansionStateWithFamily(family);
            enabled = c.canExpansionState(s == 1, family);
            if (family)
                s == 1 ? show(item, "collapseFamily", toolbarString("Collapse Family"), true)
                       : show(item, "expandFamily", toolbarString("Expand Family"), true);
            else
                s == 1 ? show(item, "collapse", toolbarString("Collapse"), true)
                       : show(item, "expand", toolbarString("Expand"), true);
        } else if (is(identifier, {"ShowHiddensDocToolbarItemIdentifier"})) {
            attributes->boolForKey(QStringLiteral("document.show_invisible_items"))
                ? show(item, "hideAll", toolbarString("Hide Invisible Items"))
                : show(item, "unhideAll", toolbarString("Show Invisible Items"));
        } else if (is(identifier, {"CommentToolbarItemIdentifier"})) {
            const bool open = attributes->integerForKey(QStringLiteral("comment.display_mode")) == 0
                ? _window->isCommentPaneOpened()
                : false; // the inline comments' shown state has no query yet
            open ? show(item, "comment_hide", toolbarString("Hide Comment"))
                 : show(item, "comment_show", toolbarString("Show Comment"));
        } else if (is(identifier, {"AttributesToolbarItemIdentifier"})) {
            if (n == 0)
                show(item, "attributes_show", undoString("Show Attributes"));
            else {
                enabled = c.canShowAttributes();
                c.showAttributesState() == 1 ? show(item, "attributes_hide", undoString("Hide Attributes"))
                                             : show(item, "attributes_show", undoString("Show Attributes"));
            }
        } else if (is(identifier, {"RowHeaderToolbarItemIdentifier"})) {
            _window->outlinerDocument().document().columns().isColumnForIdentifierVisible(QStringLiteral("_column_serial_number"))
                ? show(item, "hide_row_header", toolbarString("Hide Row Header"))
                : show(item, "show_row_header", toolbarString("Show Row Header"));
        } else if (is(identifier, {"ColumnHeaderToolbarItemIdentifier"})) {
            attributes->integerForKey(QStringLiteral("document.column_display_mode")) != 0
                ? show(item, "hide_column_header", toolbarString("Hide Column Header"))
                : show(item, "show_column_header", toolbarString("Show Column Header"));
        } else if (is(identifier, {"InvisibleCharToolbarItemIdentifier"})) {
            attributes->boolForKey(QStringLiteral("editor.show_control_characters"))
                ? show(item, "invisible_char_hide", toolbarString("Hide Invisible Characters"))
                : show(item, "invisible_char_show", toolbarString("Show Invisible Characters"));
        } else if (is(identifier, {"UnhoistDocToolbarItemIdentifier", "UnhoistAllDocToolbarItemIdentifier"}))
            enabled = c.hoistHistoryArray() && c.hoistHistoryArray()->count() > 0;
        else if (is(identifier, {"LockDocToolbarItemIdentifier"})) {
            if (n > 0)
                c.lockState() == 1 ? show(item, "unlock", undoString("Unlock")) : show(item, "lock", undoString("Lock"));
        } else if (is(identifier, {"ShowOneLineDocToolbarItemIdentifier"})) {
            if (n > 0)
                c.inlineState() == 1 ? show(item, "showAllLines", undoString("Unfold"))
                                     : show(item, "showOneLine", undoString("Fold"));
        } else if (is(identifier, {"AddCheckboxDocToolbarItemIdentifier"})) {
            if (n > 0 || editing)
                c.hasCheckboxState() == 1 ? show(item, "remove_checkbox", undoString("Remove Checkbox"))
                                          : show(item, "add_checkbox", undoString("Put Checkbox"));
        } else if (is(identifier, {"StartNewPageDocToolbarItemIdentifier"})) {
            if (n > 0 || editing)
                c.pageBreakState() == 1 ? show(item, "clear_page_break", undoString("Clear Page Break"))
                                        : show(item, "start_new_page", undoString("Start New Page"));
        } else if (is(identifier, {"RulerDocToolbarItemIdentifier"})) {
            attributes->boolForKey(QStringLiteral("editor.show_ruler"))
                ? show(item, "text_ruler_hide", toolbarString("Hide Ruler"))
                : show(item, "text_ruler_show", toolbarString("Show Ruler"));
        } else if (is(identifier, {"CloneUncloneDocToolbarItemIdentifier"})) {
            if (c.clonedEnableState() == 1)
                option || c.clonedState() == 0 ? show(item, "clone", undoString("Clone"))
                                               : show(item, "unclone", undoString("Unclone"));
        } else if (is(identifier, {"UncloneDocToolbarItemIdentifier"})) {
            option ? show(item, "uncloneAll", undoString("Unclone All")) : show(item, "unclone", undoString("Unclone"));
        } else if (is(identifier, {"PutBookmarkDocToolbarItemIdentifier"})) {
            if (n > 0 || editing)
                c.bookmarkState() == 1 ? show(item, "removeBookmark", undoString("Unbookmark"))
                                       : show(item, "putBookmark", undoString("Bookmark"));
        } else if (is(identifier, {"CheckedDocToolbarItemIdentifier"})) {
            if (n > 0 || editing)
                c.checkState() == 1 ? show(item, "unchecked", undoString("Uncheck"))
                                    : show(item, "checked", undoString("Check"));
        } else if (is(identifier, {"HideDocToolbarItemIdentifier"})) {
            std::vector<ControllerItem*> items = c.removeRedundantEntriesFrom(c.selectedItemsIncludingItemAtCursor());
            if (!c.excludeTopAndHoist(items).empty())
                c.invisibleState() == 1 ? show(item, "unhide", undoString("Make Visible"))
                                        : show(item, "hide", undoString("Make Invisible"));
        }
        if (enabled)
            item->setEnabled(*enabled);

        // 2. The controls of the view items, unless the document is locked.
        if (!locked) {
            if (is(identifier, {"FontDocToolbarItemIdentifier"})) {
                for (QWidget* control : std::initializer_list<QWidget*> {BTN_font_face, PUB_font_face, PUB_text_size})
                    control->setEnabled(canText);
                showFontOfFirstResponder();
            } else if (is(identifier, {"TextColorDocToolbarItemIdentifier"})) {
                for (QWidget* control : {BTN_fg_color, BTN_fg_color_menu, BTN_bg_color, BTN_bg_color_menu})
                    control->setEnabled(canText);
            } else if (is(identifier, {"BoxDocToolbarItemIdentifier"})) {
                BTN_borderline->setEnabled(c.canApplyBorders());
                BTN_borderline_menu->setEnabled(c.canApplyBorders());
            } else if (is(identifier, {"DateTimeStampDocToolbarItemIdentifier"})) {
                BTN_date_time_stamp->setEnabled(editing);
                PUB_date_time_stamp->setEnabled(editing);
            } else if (is(identifier, {"BoldFontDocToolbarItemIdentifier", "ItalicFontDocToolbarItemIdentifier",
                           "UnderlineFontDocToolbarItemIdentifier", "OutlineFontDocToolbarItemIdentifier",
                           "StrikethroughFontDocToolbarItemIdentifier", "ShadowFontDocToolbarItemIdentifier",
                           "LargeFontDocToolbarItemIdentifier", "SmallFontDocToolbarItemIdentifier",
                           "CopyFontDocToolbarItemIdentifier", "PasteFontDocToolbarItemIdentifier",
                           "CopyRulerDocToolbarItemIdentifier", "PasteRulerDocToolbarItemIdentifier"})) {
                // The item asks what its menu command would answer, check mark included.
                if (canText)
                    dispatcher.validateItem(item);
                else
                    item->setEnabled(false);
            } else if (is(identifier, {"SortChildrenDocToolbarItemIdentifier"}))
                PUB_tb_sort->setEnabled(c.itemAtCursor() || c.selectedFields()->count() > 0);
        }
    }
    // 3. The add-column button follows the size mode.
    applyAddColumnLayout(true);
}

void WindowToolbar::showFontOfFirstResponder()
{
    QWidget* focus = QApplication::focusWidget();
    Ref<Dictionary> attributes;
    if (auto* editor = dynamic_cast<YX_textView*>(focus); editor && editor == _window->fieldEditor())
        attributes = editor->typingAttributes();
    else if (auto* configurer = dynamic_cast<YX_fontAttrConfTextView*>(focus)) {
        const Ref<AttributedString> text = configurer->textStorage();
        attributes = text && text->length() > 0 ? text->attributesAtIndex(0) : nullptr;
    }
    const Ref<Font> font = attributes ? attributes->objectForKey(FontAttributeName).as<Font>() : nullptr;
    if (!font)
        return;
    const Ref<Font> shown = getFontOfSize(font->familyName(), 12);
    const QString name = shown && !shown->displayName().isEmpty() ? shown->displayName() : font->familyName();
    PUB_font_face->setText(name);
    if (shown)
        PUB_font_face->setFont(FontPickerButton::controlFont(shown, 12));
    PUB_text_size->setText(QString::asprintf("%.0f", font->pointSize()));
}

} // namespace ziv
