// The toolbar's view items: the find and replace fields, pop-ups, font, colour, border,
// add-column and stamp controls, their pictures and the colours and border style chosen last.
#include "document_window/WindowToolbar.h"

#include "palettes/MenuPanelOpeners.h"
#include "document_window/WindowToolbarSupport.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/FontPickerButton.h"
#include "document_window/ToolbarCatalogue.h"
#include "document_window/ToolbarImages.h"
#include "document_window/WindowCommandCatalogue.h"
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
#include "toolbox_widgets/MenuBuilding.h"
#include "views/editor/YX_fontAttrConfTextView.h"
#include "views/editor/YX_textView.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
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

// Shared base of the plain buttons, the pop-ups and the narrow arrows. The object name is more
// than a label: control() finds a button by it, so a renamed button is no longer found under its
// old name.
QToolButton* makeButton(QWidget* parent, const QString& name, const QString& toolTip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    // A click leaves the keyboard focus where it is, so the field or text being edited does not
    // lose it to the toolbar.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A pull-down button whose entries send actions through the responder chain.
QToolButton* makePopUp(QWidget* parent, const QString& name, const QString& title)
{
    QToolButton* button = makeButton(parent, name, title);
    // The title serves as tool tip and as visible text. Callers that want a bare arrow pass an
    // empty title and fix the width themselves.
    button->setText(title);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    // Entries are validated at each opening, just before they show. Entries without an action,
    // such as the text sizes, are passed over. Qt calls slots in the order they were connected, so
    // this one runs before any slot a caller adds to fill the same menu; it sees the old entries,
    // and the filling code has to validate the new ones itself.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* entry : menu->actions())
            if (!entry->isSeparator() && !menuItemAction(entry).isEmpty())
                ActionDispatcher::sharedDispatcher().validateItem(entry);
    });
    return button;
}

// One action serves a whole menu because the tag carries what differs between its entries: a
// level, a column type, a sort order, a list index or a zoom percentage. With a null target the
// entry's target is left unset.
QAction* addEntry(QMenu* menu, const QString& title, const QString& action, int tag, Responder* target)
{
    QAction* entry = menu->addAction(title);
    setMenuItemAction(entry, action);
    setMenuItemTag(entry, tag);
    if (target)
        setMenuItemTarget(entry, target);
    return entry;
}

// Groups controls into one view that can be placed, shown and hidden as a unit. Without margins or
// spacing, a button and its arrow touch and look like one control.
QWidget* row(QWidget* parent, const QString& name, std::initializer_list<QWidget*> widgets)
{
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The widgets were created as children of the parent and move into the row here. Afterwards
    // the row, not its parts, is the direct child, which the hiding loop at the end of
    // buildViews() relies on.
    for (QWidget* widget : widgets) {
        widget->setParent(view);
        layout->addWidget(widget);
    }
    return view;
}

// The narrow arrow beside a colour or border button that opens the shared pop-up menu.
QToolButton* makeMenuArrow(QWidget* parent, const QString& name)
{
    QToolButton* arrow = makeButton(parent, name, QString());
    // Only the width is set here; the caller attaches the menu with attachColorMenu() or
    // attachBoxMenu().
    arrow->setFixedWidth(14);
    return arrow;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The views of the view items
// ---------------------------------------------------------------------------------------------

void WindowToolbar::buildViews()
{
    // Every view starts under _home. The order below matters in places: a row needs its parts, and
    // layOutAddColumn() needs the add-column button, pull-down and row to exist.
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
    // Both fields go through eventFilter(), which notes unfinished input-method text and handles
    // Return.
    TEXT_search->installEventFilter(this);
    TEXT_replace->installEventFilter(this);

    // Expand to a level.
    QToolButton* level = makePopUp(home, QStringLiteral("PUB_show_nth_level"), toolbarString("Expand To"));
    // The tag is the level itself, so "Level 3" sends showNthLevel: with tag 3.
    for (int n = 1; n <= 9; ++n)
        addEntry(level->menu(), tr("Level %1").arg(n), QStringLiteral("showNthLevel:"), n, _window);
    VIEW_show_nth_level = row(home, QStringLiteral("VIEW_show_nth_level"), {level});

    // The document and item filter pop-ups: their menus come with the filters.
    QToolButton* documentFilter
        = makePopUp(home, QStringLiteral("PUB_tb_filter_document"), toolbarString("Filter"));
    addEntry(documentFilter->menu(), tr("Filter"), QStringLiteral("popupDocumentFilterList:"), 0, _window);
    VIEW_tb_filter_document = row(home, QStringLiteral("VIEW_tb_filter_document"), {documentFilter});
    QToolButton* itemFilter
        = makePopUp(home, QStringLiteral("PUB_tb_filter_item"), toolbarString("Filter For Item"));
    addEntry(itemFilter->menu(), tr("Filter For Item"), QStringLiteral("popupItemFilterList:"), 0, _window);
    VIEW_tb_filter_item = row(home, QStringLiteral("VIEW_tb_filter_item"), {itemFilter});

    // Add a column: the button adds a column of the type in its tag; the pull-down chooses it.
    BTN_add_column = makeButton(home, QStringLiteral("BTN_add_column"), toolbarString("Add Column"));
    auto* addColumn = new QAction(BTN_add_column);
    setMenuItemAction(addColumn, QStringLiteral("addColumn:"));
    setMenuItemTarget(addColumn, _window);
    // The button takes its text and icon from the action at this point. The column picture
    // therefore has to be set on the button afterwards, as layOutAddColumn() does below.
    BTN_add_column->setDefaultAction(addColumn);
    // Tag 0 is the first type in the table below, Text. It has to be set before layOutAddColumn(),
    // which picks the picture by this tag.
    setMenuItemTag(BTN_add_column, 0);
    PUB_add_column = makePopUp(home, QStringLiteral("PUB_add_column"), QString());
    PUB_add_column->setText(QString());
    PUB_add_column->setFixedWidth(14);
    // A disabled heading. It moves each type one place down, so the tag and not the position in
    // the menu tells the type.
    PUB_add_column->menu()->addAction(toolbarString("Add Column"))->setEnabled(false);
    // The position in this table is the type number: it goes into the tag and selects the picture,
    // so "Date" is 2 and "Duration" is 5. Reordering the titles would make entries send the wrong
    // type; a new title also needs the loop limit raised.
    static const char* const types[] = {"Text", "Checkbox", "Date", "Number", "Pop-up List", "Duration"};
    for (int type = 0; type < 6; ++type) {
        QAction* entry = addEntry(
            PUB_add_column->menu(), tr(types[type]), QStringLiteral("addColumnOfType:"), type, _window);
        entry->setIcon(toolbarIconNamed(addColumnImageName(type), 16, tr(types[type])));
    }
    VIEW_add_column = row(home, QStringLiteral("VIEW_add_column"), {BTN_add_column, PUB_add_column});
    layOutAddColumn();

    // The four entries share one action and differ by tag, 0 to 3. This button gets no row of its
    // own and stays a direct child of _home.
    PUB_tb_sort = makePopUp(home, QStringLiteral("PUB_tb_sort"), toolbarString("Sort"));
    addEntry(PUB_tb_sort->menu(), tr("Ascending"), QStringLiteral("sortItems:"), 0, _window);
    addEntry(PUB_tb_sort->menu(), tr("Descending"), QStringLiteral("sortItems:"), 1, _window);
    addEntry(PUB_tb_sort->menu(), tr("Numerically Ascending"), QStringLiteral("sortItems:"), 2, _window);
    addEntry(PUB_tb_sort->menu(), tr("Numerically Descending"), QStringLiteral("sortItems:"), 3, _window);

    QToolButton* library
        = makePopUp(home, QStringLiteral("PUB_tb_library_outline"), toolbarString("Outline"));
    // The list is read anew at each opening. This slot runs after the validating one from
    // makePopUp(), so fillOutlineLibraryMenu() validates what it adds.
    connect(library->menu(), &QMenu::aboutToShow, this,
        [this, library] { fillOutlineLibraryMenu(library->menu(), _window); });
    VIEW_tb_library_outline = row(home, QStringLiteral("VIEW_tb_library_outline"), {library});

    // Item background colour.
    BTN_nt_bg_color = makeButton(home, QStringLiteral("BTN_nt_bg_color"), toolbarString("Background Color"));
    BTN_nt_bg_color_menu = makeMenuArrow(home, QStringLiteral("BTN_nt_bg_color_menu"));
    attachColorMenu(BTN_nt_bg_color_menu, [this](const Ref<Color>& color) { chooseBackgroundColor(color); });
    // The button repeats the last choice: it sends the same action as chooseBackgroundColor() but
    // changes neither the stored colour nor the picture. The arrow's menu is the way to pick
    // another colour.
    connect(BTN_nt_bg_color, &QToolButton::clicked, this, [this] {
        ActionDispatcher::sharedDispatcher().sendAction(
            QStringLiteral("toolbar_changeBackgroundColor:"), _window, BTN_nt_bg_color);
    });
    VIEW_nt_bg_color = row(home, QStringLiteral("VIEW_nt_bg_color"), {BTN_nt_bg_color, BTN_nt_bg_color_menu});

    QToolButton* labeling = makePopUp(home, QStringLiteral("PUB_tb_labeling"), toolbarString("Labeling"));
    // The tag is the style's own number from the entry, not its place in the list, so the list can
    // be reordered without changing what an entry sends.
    for (const NumberingStyleEntry& entry : numberingStyleEntries())
        addEntry(labeling->menu(), tr(entry.title), QStringLiteral("setNumberingStyle:"), entry.style, _window);
    VIEW_tb_labeling = row(home, QStringLiteral("VIEW_tb_labeling"), {labeling});

    // Border.
    BTN_borderline = makeButton(home, QStringLiteral("BTN_borderline"), toolbarString("Border"));
    BTN_borderline_menu = makeMenuArrow(home, QStringLiteral("BTN_borderline_menu"));
    // The deep copy gives the toolbar a style of its own. chooseBoxStyle() keeps the dictionary it
    // is given, so without the copy a later change to the menu's dictionary would also alter the
    // remembered choice.
    attachBoxMenu(BTN_borderline_menu,
        [this](const Ref<Dictionary>& box) { chooseBoxStyle(Value(box).deepCopy().toDictionary()); });
    connect(BTN_borderline, &QToolButton::clicked, this, [this] {
        ActionDispatcher::sharedDispatcher().sendAction(
            QStringLiteral("toolbar_changeBoxStyle:"), _window, BTN_borderline);
    });
    VIEW_borderline_tb
        = row(home, QStringLiteral("VIEW_borderline_tb"), {BTN_borderline, BTN_borderline_menu});

    PUB_tb_outline_style
        = makePopUp(home, QStringLiteral("PUB_tb_outline_style"), toolbarString("Named Style"));
    connect(PUB_tb_outline_style->menu(), &QMenu::aboutToShow, this, [this] {
        // The named styles as they are now, each by its index.
        QMenu* menu = PUB_tb_outline_style->menu();
        for (QAction* entry : menu->actions())
            entry->deleteLater();
        menu->clear();
        // The list may be null, which the loop condition tests; a null and an empty list both lead
        // to the disabled entry at the end.
        const Ref<Array> tags = _window->documentController().documentTags();
        for (qsizetype i = 0; tags && i < tags->count(); ++i) {
            const Value tag = tags->objectAtIndex(i);
            // An element is either a dictionary with a name or a plain value whose text is the
            // title. An empty title is shown as "Untitled", so the entry stays visible and can be
            // chosen.
            const Ref<Dictionary> entry = tag.toDictionary();
            const QString title = entry ? entry->stringForKey(QStringLiteral("name")) : tag.toString();
            // The tag is the index in the list as it is now. An entry kept from an earlier opening
            // could point to another style once one was added or removed, hence the rebuilding
            // each time.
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
    // Picking a font applies its family at once and remembers the name on BTN_font_face, whose
    // click applies it again. That button is created only further down; this works because the
    // member is read when the callback runs, not here.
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
        // A property that was never set reads as an empty string, so a click does nothing until a
        // family name has been stored.
        const QString name = BTN_font_face->property("fontName").toString();
        if (!name.isEmpty())
            _window->documentController().setFontFaceWithName(name);
    });
    PUB_text_size = makePopUp(home, QStringLiteral("PUB_text_size"), QStringLiteral("12"));
    PUB_text_size->setMinimumWidth(38);
    for (int size : {8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 36, 48, 64, 72}) {
        // These entries carry no menu action. The validation at opening skips them, and each
        // handles its own click by reading the size back from its title.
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
    BTN_fg_color_menu = makeMenuArrow(home, QStringLiteral("BTN_fg_color_menu"));
    attachColorMenu(BTN_fg_color_menu, [this](const Ref<Color>& color) { chooseTextForegroundColor(color); });
    BTN_bg_color = makeButton(home, QStringLiteral("BTN_bg_color"), tr("Text Background Color"));
    BTN_bg_color_menu = makeMenuArrow(home, QStringLiteral("BTN_bg_color_menu"));
    attachColorMenu(BTN_bg_color_menu, [this](const Ref<Color>& color) { chooseTextBackgroundColor(color); });
    // The colour is read at the moment of the click, so it is the one chosen or restored last, and
    // it may be null.
    connect(BTN_fg_color, &QToolButton::clicked, this,
        [this] { _window->documentController().setTextForegroundColorWithColor(_toolbar_fgColor); });
    connect(BTN_bg_color, &QToolButton::clicked, this,
        [this] { _window->documentController().setTextBackgroundColorWithColor(_toolbar_bgColor); });
    VIEW_text_color_tb = row(home, QStringLiteral("VIEW_text_color_tb"),
        {BTN_fg_color, BTN_fg_color_menu, BTN_bg_color, BTN_bg_color_menu});

    // Date and time stamps.
    BTN_date_time_stamp
        = makeButton(home, QStringLiteral("BTN_date_time_stamp"), toolbarString("Insert Date & Time"));
    BTN_date_time_stamp->setIcon(toolbarIconNamed(QStringLiteral("dateTimeStamp"), 24, tr("Date Time")));
    PUB_date_time_stamp = makePopUp(home, QStringLiteral("PUB_date_time_stamp"), QString());
    PUB_date_time_stamp->setText(QString());
    PUB_date_time_stamp->setFixedWidth(14);
    // The tag is the index of the stamp format: 0 until an entry of the pull-down puts another
    // index there.
    setMenuItemTag(BTN_date_time_stamp, 0);
    connect(BTN_date_time_stamp, &QToolButton::clicked, this, [this] {
        ActionDispatcher::sharedDispatcher().sendAction(
            QStringLiteral("insertDateTimeStamp:"), _window, BTN_date_time_stamp);
    });
    // The titles are stamps of the current time, so they would be out of date if the menu were not
    // rebuilt at each opening.
    connect(PUB_date_time_stamp->menu(), &QMenu::aboutToShow, this,
        [this] { reconstructMenuForDateAndTimeStamps(); });
    VIEW_date_time_stamp_tb
        = row(home, QStringLiteral("VIEW_date_time_stamp_tb"), {BTN_date_time_stamp, PUB_date_time_stamp});

    SLDR_window_opacity = new QSlider(Qt::Horizontal, home);
    SLDR_window_opacity->setObjectName(QStringLiteral("SLDR_window_opacity"));
    // The slider works in whole percent. Its lower end of 20 keeps the user from dragging the
    // window to full transparency.
    SLDR_window_opacity->setRange(20, 100);
    SLDR_window_opacity->setValue(100);
    SLDR_window_opacity->setFixedWidth(90);
    setSenderAction(SLDR_window_opacity, QStringLiteral("setWindowOpacity:"));
    // This signal also fires when code sets the value. The starting value is set before the
    // connection and so sends nothing; showWindowOpacity() blocks the signal for the same reason.
    connect(SLDR_window_opacity, &QSlider::valueChanged, this, [this] {
        ActionDispatcher::sharedDispatcher().sendAction(QStringLiteral("setWindowOpacity:"), _window, SLDR_window_opacity);
    });
    VIEW_window_opacity = row(home, QStringLiteral("VIEW_window_opacity"), {SLDR_window_opacity});

    QToolButton* zoomEditor
        = makePopUp(home, QStringLiteral("PUB_zoom_editor"), toolbarString("Zoom Editor"));
    QToolButton* zoomNote = makePopUp(home, QStringLiteral("PUB_zoom_note"), toolbarString("Zoom Comment"));
    // The tag is the percentage, and 0 stands for fitting to the window. A title such as "75 %" is
    // built from the same number, so the two cannot disagree.
    for (int percent : {50, 75, 100, 125, 150, 200, 0}) {
        const QString title = percent ? QStringLiteral("%1 %").arg(percent) : tr("Fit To Window");
        addEntry(
            zoomEditor->menu(), title, QStringLiteral("zoomOutlineEditorWithPopupButton:"), percent, _window);
        addEntry(zoomNote->menu(), title, QStringLiteral("zoomNoteWithPopupButton:"), percent, _window);
    }
    VIEW_zoom_editor = row(home, QStringLiteral("VIEW_zoom_editor"), {zoomEditor});
    VIEW_zoom_note = row(home, QStringLiteral("VIEW_zoom_note"), {zoomNote});

    // This must come last, once every row exists. Only direct children are hidden: a control
    // hidden explicitly inside a row would stay hidden when the row is shown.
    for (QWidget* view : home->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        view->hide();
}

// Only Return and Enter in the two fields are consumed. Other events are passed on, including the
// input-method events noted here, so the fields edit as usual.
bool WindowToolbar::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && (field == TEXT_search || field == TEXT_replace)) {
        // The flag follows the composition: it is set while the preedit text is non-empty and
        // cleared by an event with an empty one, as when the text is committed or cancelled.
        if (event->type() == QEvent::InputMethod) {
            // Uncommitted input-method text decides nothing about the find items yet.
            field->setProperty(
                "hasMarkedText", !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return is the field's action and goes no further (the window would take it too).
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The field never sees this key press, so its signal has to be emitted by hand.
                // Returning true also prevents the signal from coming a second time from the field
                // itself.
                emit field->returnPressed();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowToolbar::fillOutlineLibraryMenu(QMenu* menu, DocumentWindow* window)
{
    // Clearing comes before the test for the services, so no entry from an earlier opening stays
    // behind when there are none.
    menu->clear();
    ClipboardServices* services = window->clipboardServices();
    if (!services)
        return;
    // The list is brought up to date before it is read, because the tags below are indexes into
    // it.
    services->updateOutlineLibraryList();
    const Ref<Array> list = services->outlineLibraryList();
    for (qsizetype i = 0; list && i < list->count(); ++i) {
        const Ref<Dictionary> entry = list->objectAtIndex(i).toDictionary();
        QAction* item = addEntry(menu, entry ? entry->stringForKey(QStringLiteral("title")) : QString(),
            QStringLiteral("pasteItemsFromLibrary:"), int(i), window);
        ActionDispatcher::sharedDispatcher().validateItem(item);
    }
    if (menu->isEmpty())
        menu->addAction(tr("No Outlines"))->setEnabled(false);
}

QToolButton* WindowToolbar::control(const QString& name) const
{
    // A view may sit in _home or in the toolbar, so both are searched, _home first. The search
    // goes through all levels and thus finds buttons inside rows. The result is null if neither
    // has the name, so callers must test it.
    return _home->findChild<QToolButton*>(name) ? _home->findChild<QToolButton*>(name)
        : _toolbar                              ? _toolbar->findChild<QToolButton*>(name)
                                                : nullptr;
}

// The button shows its column type's picture, 24 points in the small size mode, 32 otherwise.
void WindowToolbar::layOutAddColumn()
{
    // The picture is 4 points smaller than the button: 20 in a button of 24, 28 in one of 32. The
    // picture follows the button's tag, so this has to run again after the tag changes.
    const int side = _smallSize ? 24 : 32;
    BTN_add_column->setIconSize(QSize(side - 4, side - 4));
    BTN_add_column->setIcon(toolbarIconNamed(
        addColumnImageName(menuItemTag(BTN_add_column)), side - 4, toolbarString("Add Column")));
    BTN_add_column->setFixedSize(side, side);
    PUB_add_column->setFixedHeight(side);
    VIEW_add_column->setFixedHeight(side);
}

void WindowToolbar::applyAddColumnLayout(bool redisplay)
{
    const int side = _smallSize ? 24 : 32;
    // The fixed width shows which size mode was laid out last, so a repeated call does no work. A
    // changed column type alone is not noticed here; that needs layOutAddColumn() directly.
    if (BTN_add_column->width() == side)
        return;
    layOutAddColumn();
    if (redisplay)
        _window->update();
}

void WindowToolbar::reconstructMenuForDateAndTimeStamps()
{
    QMenu* menu = PUB_date_time_stamp ? PUB_date_time_stamp->menu() : nullptr;
    if (!menu)
        return;
    menu->clear();
    // One moment is used for all the stamps, so the entries cannot differ by a second while the
    // menu is being built.
    const QDateTime now = QDateTime::currentDateTime();
    // Formats that give no text are skipped, but the others keep their index. If format 3 is
    // empty, the fourth entry shown has index 4, which is why the lambda captures the index and
    // not the position.
    for (int index = 0; index < 10; ++index) {
        const QString stamp = dateTimeStampString(index, now);
        if (stamp.isEmpty())
            continue;
        QAction* entry = menu->addAction(stamp);
        connect(entry, &QAction::triggered, this, [this, index] {
            // The button inserts the stamp chosen last.
            setMenuItemTag(BTN_date_time_stamp, index);
            // The button is the sender here too, so a choice from the menu and a click on the
            // button take the same path. The tag must be set before the action is sent.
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
    // The style is drawn at 24, the icon size set here, whatever the toolbar's size mode.
    BTN_borderline->setIconSize(QSize(24, 24));
    BTN_borderline->setIcon(QIcon(QPixmap::fromImage(boxStyleImage(_toolbarBoxStyle, 24, false))));
    // An empty style keeps the tool tip it had.
    if (_toolbarBoxStyle && _toolbarBoxStyle->containsKey(QStringLiteral("description")))
        BTN_borderline->setToolTip(_toolbarBoxStyle->stringForKey(QStringLiteral("description")));
}

// Reads back the four choices that the choose methods store under the same keys. Only the members
// and pictures change; nothing is sent to the document. The buttons must exist, so buildViews()
// has to run first.
void WindowToolbar::restoreStoredChoices()
{
    const Ref<Dictionary>& attributes = _window->attributes();
    _toolbar_fgColor
        = attributes->objectForKey(QStringLiteral("toolbar.last_selected_text_foreground_color")).as<Color>();
    _toolbar_bgColor
        = attributes->objectForKey(QStringLiteral("toolbar.last_selected_text_background_color")).as<Color>();
    _toolbar_nt_bgColor
        = attributes->objectForKey(QStringLiteral("toolbar.last_selected_background_color")).as<Color>();
    const Ref<Dictionary> box
        = attributes->objectForKey(QStringLiteral("toolbar.last_selected_border_style")).toDictionary();
    // A copy, so that changes to the toolbar's style do not reach the dictionary in the window's
    // attributes. It is null if no style was stored.
    _toolbarBoxStyle = box ? box->mutableCopy() : nullptr;
    setIconForTextForegroundColor(_toolbar_fgColor);
    setIconForTextBackgroundColor(_toolbar_bgColor);
    setIconForBackgroundColor(_toolbar_nt_bgColor);
    updateButtonImageForBoxStyle();
    _storedChoicesRestored = true;
}

void WindowToolbar::chooseTextForegroundColor(const Ref<Color>& color)
{
    // The choice is remembered in the member for the next click, in the window's attributes for
    // restoreStoredChoices(), and then applied to the document. A null colour is allowed and is
    // stored as an empty Value.
    _toolbar_fgColor = color;
    _window->attributes()->setObject(
        color ? Value(color) : Value(), QStringLiteral("toolbar.last_selected_text_foreground_color"));
    setIconForTextForegroundColor(color);
    _window->documentController().setTextForegroundColorWithColor(color);
}

void WindowToolbar::chooseTextBackgroundColor(const Ref<Color>& color)
{
    _toolbar_bgColor = color;
    _window->attributes()->setObject(
        color ? Value(color) : Value(), QStringLiteral("toolbar.last_selected_text_background_color"));
    setIconForTextBackgroundColor(color);
    _window->documentController().setTextBackgroundColorWithColor(color);
}

void WindowToolbar::chooseBackgroundColor(const Ref<Color>& color)
{
    _toolbar_nt_bgColor = color;
    _window->attributes()->setObject(
        color ? Value(color) : Value(), QStringLiteral("toolbar.last_selected_background_color"));
    setIconForBackgroundColor(color);
    // Unlike the text colours, this goes out as an action that carries the button but no colour,
    // so the new colour has to be stored before it is sent.
    ActionDispatcher::sharedDispatcher().sendAction(
        QStringLiteral("toolbar_changeBackgroundColor:"), _window, BTN_nt_bg_color);
}

void WindowToolbar::chooseBoxStyle(const Ref<Dictionary>& style)
{
    // The dictionary is kept without copying, so the caller must hand over one that it will not
    // change later.
    _toolbarBoxStyle = style;
    _window->attributes()->setObject(Value(style), QStringLiteral("toolbar.last_selected_border_style"));
    updateButtonImageForBoxStyle();
    ActionDispatcher::sharedDispatcher().sendAction(
        QStringLiteral("toolbar_changeBoxStyle:"), _window, BTN_borderline);
}

void WindowToolbar::showWindowOpacity(double opacity)
{
    if (!SLDR_window_opacity)
        return;
    // Shows an opacity the window already has. Without the blocker, the slider would send the
    // rounded value back as a new setWindowOpacity: action.
    const QSignalBlocker blocker(SLDR_window_opacity);
    // Rounding matters because 0.29 * 100 comes out just below 29 and a plain cast would give 28.
    // Results under 20 or over 100 are held at the ends of the slider's range.
    SLDR_window_opacity->setValue(int(std::lround(opacity * 100)));
}

} // namespace ziv
