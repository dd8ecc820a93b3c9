/*
 * Builds a strip of item buttons for a document window and keeps their faces in step with the
 * document's state. The constructor lays out the strip, and refresh() then swaps icons, tool tips
 * and enabled states by looking each button up by object name. The colour and box style menus
 * store their choice in a member before applying it, so a later click on the plain button beside
 * the menu repeats that choice. Separately, the held modifier keys select the images of the two
 * indicator labels.
 */
#include "panes/ItemPalette.h"

#include "palettes/MenuPanelOpeners.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/ToolbarImages.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "platform/values/Array.h"
#include "toolbox/Drawing.h"
#include "toolbox/NotificationBus.h"

#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

namespace ziv {

namespace {

// Both arguments are read as Latin-1, so table names and keys have to stay within that character
// set.
QString table(const char* name, const char* key)
{
    return localizedString(QString::fromLatin1(name), QString::fromLatin1(key));
}

// A button with two faces. The on face shows when the button's current title equals the localized
// text of key in table, the off face in every other case. For BTN_lock, a title equal to the
// "Unlock" entry of UndoStrings gives unlock_s, and any other title gives lock_s.
struct TwoFaced {
    const char* button;
    const char* action;
    const char* table; // of the compared key
    const char* key;
    const char* onImage;
    const char* onTip;
    const char* offImage;
    const char* offTip;
};

// In the order the refresh takes them.
const TwoFaced kTwoFaced[] = {
    {"BTN_lock", "lockSelectedItems:", "UndoStrings", "Unlock", "unlock_s", "Unlock", "lock_s", "Lock"},
    {"BTN_comment", "toggleEditTextOrNote:", "GUIStrings", "Edit Text", "comment_hide_s", "Hide Comment",
        "comment_show_s", "Show Comment"},
    {"BTN_attributes", "setShowAttributesToSelectedItems:", "GUIStrings", "Hide Attributes", "attributes_hide_s",
        "Hide Attributes", "attributes_show_s", "Show Attributes"},
    {"BTN_put_bookmark", "bookmarkSelectedItems:", "UndoStrings", "Unbookmark", "removeBookmark_s", "Unbookmark",
        "putBookmark_s", "Bookmark"},
    {"BTN_hide", "hideSelectedItems:", "UndoStrings", "Make Visible", "unhide_s", "Make Visible", "hide_s",
        "Make Invisible"},
    {"BTN_checked", "checkSelectedItems:", "UndoStrings", "Uncheck", "unchecked_s", "Uncheck", "checked_s", "Check"},
    {"BTN_show_one_line", "inlineSelectedItems:", "UndoStrings", "Unfold", "showAllLines_s", "Unfold",
        "showOneLine_s", "Fold"},
    {"BTN_start_new_page", "pageBreakSelectedItems:", "UndoStrings", "Clear Page Break", "clear_page_break_s",
        "Clear Page Break", "start_new_page_s", "Start New Page"},
};

// Makes a new box record with a black solid line of thickness 1 on all four sides. The sides lie
// one level down, under "style", because changeBoxStyle() unwraps that key before handing the
// style on.
Ref<Dictionary> solidFrame()
{
    Ref<Dictionary> style = Dictionary::create();
    for (const QString& side : {BorderTopKey, BorderBottomKey, BorderLeftKey, BorderRightKey}) {
        Ref<Dictionary> line = Dictionary::create();
        line->setObject(Value(QStringLiteral("solid")), QStringLiteral("style"));
        line->setObject(Value(1.0), QStringLiteral("thickness"));
        line->setObject(Value(Color::blackColor()), QStringLiteral("color"));
        style->setObject(Value(line), side);
    }
    Ref<Dictionary> box = Dictionary::create();
    box->setObject(Value(style), QStringLiteral("style"));
    return box;
}

// The fixed 18 by 18 size matches the 18 that flagsChangedWithModifiers() requests for the images,
// so swapping them never shifts the layout. The parent widget owns the label.
QLabel* indicator(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(18, 18);
    return label;
}

} // namespace

// The buttons are made first because the closing steps look them up by name to set their icons.
ItemPalette::ItemPalette(DocumentWindow* document)
    : BarPalette(document, QStringLiteral("ItemPalette"), QStringLiteral("window.show_item_bar"))
{
    IMGV_mode_4 = indicator(_strip, QStringLiteral("IMGV_mode_4"));
    _layout->addWidget(IMGV_mode_4);
    addSpace(4);
    // Every two-faced button starts with its off face; refresh() picks the real one. The tip table
    // must be chosen as refresh() chooses it: ToolbarStrings for BTN_comment, UndoStrings for the
    // rest.
    for (const TwoFaced& button : kTwoFaced)
        addButton(QString::fromLatin1(button.button), QString::fromLatin1(button.offImage),
            table(button.table == QLatin1String("GUIStrings") && QLatin1String(button.button) == QLatin1String("BTN_comment") ? "ToolbarStrings" : "UndoStrings", button.offTip),
            QString::fromLatin1(button.action));
    addButton(QStringLiteral("BTN_add_check_box"), QStringLiteral("add_checkbox_s"), table("UndoStrings", "Put Checkbox"),
        QStringLiteral("hasCheckboxSelectedItems:"));
    addSpace();
    QToolButton* labeling = addPopUp(QStringLiteral("PUB_labeling"), tr("Label"));
    static const char* const labels[] = {"None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};
    // The position in labels is also the number passed along with selectLabel:, from 0 for None to
    // 7 for Gray, so reordering the names changes which number each entry sends.
    for (int number = 0; number < 8; ++number)
        addPopUpEntry(labeling, tr(labels[number]), QStringLiteral("selectLabel:"), number);
    QToolButton* filter = addPopUp(QStringLiteral("PUB_filter"), table("ToolbarStrings", "Filter For Item"));
    addPopUpEntry(filter, table("ToolbarStrings", "Filter For Item"), QStringLiteral("popupItemFilterList:"), 0);
    addSpace();
    IMGV_mode_3 = indicator(_strip, QStringLiteral("IMGV_mode_3"));
    _layout->addWidget(IMGV_mode_3);
    addSpace(4);

    // The background colour: the button applies the last colour, the arrow chooses one.
    QToolButton* color = addButton(QStringLiteral("BTN_bg_color"), QString(), table("ToolbarStrings", "Background Color"), QString());
    // The button was given an empty action name, so its click is handled here directly.
    connect(color, &QToolButton::clicked, this, [this] { changeBackgroundColor(); });
    QToolButton* colorMenu = addPopUp(QStringLiteral("BTN_bg_color_menu"), QString(), 14);
    // The shared pop-up menus take the place of the buttons' own menus.
    delete colorMenu->menu();
    colorMenu->setPopupMode(QToolButton::DelayedPopup);
    attachColorMenu(colorMenu, [this](const Ref<Color>& color) { changeColorWithMenu(color); });
    // The box style, likewise.
    QToolButton* box = addButton(QStringLiteral("BTN_borderline"), QString(), table("ToolbarStrings", "Border"), QString());
    connect(box, &QToolButton::clicked, this, [this] { changeBoxStyle(); });
    QToolButton* boxMenu = addPopUp(QStringLiteral("BTN_borderline_menu"), QString(), 14);
    delete boxMenu->menu();
    boxMenu->setPopupMode(QToolButton::DelayedPopup);
    attachBoxMenu(boxMenu, [this](const Ref<Dictionary>& record) { changeBoxStyleWithMenu(record); });
    addStretch();

    // `doInitialization`.
    observe({ZiVValidatePanelButtonsForSelectedItemsNotification, ZiVValidatePanelButtonsForBeginEditingNotification});
    // queryKeyboardModifiers() asks for the keys held at this moment, while keyboardModifiers()
    // would give the state as of the last events Qt received.
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { flagsChangedWithModifiers(QGuiApplication::queryKeyboardModifiers()); },
        ZiVFlagsChangedNotification, Value());
    // This has to be set before the image update, which returns at once when there is no record.
    _lastSelectedBoxStyle = solidFrame();
    udateBoxButtonImage();
    // Until a colour is picked from the menu, the icon is white while a click passes a null colour
    // to the controller.
    _bgColor = nullptr;
    setIconForBackgroundColor(Color::whiteColor());
    // NoModifier gets past the visibility check, so both indicators have images even if the
    // palette is not showing yet.
    flagsChangedWithModifiers(Qt::NoModifier);
}

// Returns the image names for IMGV_mode_3 and IMGV_mode_4, in that order. A key counts only when
// held alone among Shift, Alt and Control: Shift with Alt gives the same pair as no key,
// target_box_self and target_children. Other modifiers, such as Meta, are masked off first, so Alt
// with Meta still gives the family pair.
std::pair<QString, QString> ItemPalette::indicatorImages(Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    if (held == Qt::AltModifier)
        return {QStringLiteral("target_box_family"), QStringLiteral("target_family")};
    if (held == Qt::ShiftModifier)
        return {QStringLiteral("target_box_descendants"), QStringLiteral("target_descendants")};
    if (held == Qt::ControlModifier)
        return {QStringLiteral("target_box_self"), QStringLiteral("target_self")};
    return {QStringLiteral("target_box_self"), QStringLiteral("target_children")};
}

void ItemPalette::flagsChangedWithModifiers(Qt::KeyboardModifiers modifiers)
{
    // While hidden, key presses are ignored but a full release still goes through, so the palette
    // cannot reappear with the images of a key let go in the meantime.
    if (!isPaletteShown() && modifiers != Qt::NoModifier)
        return;
    const auto [box, items] = indicatorImages(modifiers);
    // mid(7) drops the leading "target_", turning "target_box_family" into "box_family". Any name
    // returned by indicatorImages() must therefore keep that seven-character prefix.
    IMGV_mode_3->setPixmap(QPixmap::fromImage(toolbarImageNamed(box, 18, box.mid(7))));
    IMGV_mode_3->setObjectName(QStringLiteral("IMGV_mode_3"));
    IMGV_mode_3->setProperty("imageName", box);
    IMGV_mode_4->setPixmap(QPixmap::fromImage(toolbarImageNamed(items, 18, items.mid(7))));
    IMGV_mode_4->setProperty("imageName", items);
    IMGV_mode_3->setToolTip(box);
    IMGV_mode_4->setToolTip(items);
}

// The colour is stored first because changeBackgroundColor() reads it from the member.
void ItemPalette::changeColorWithMenu(const Ref<Color>& color)
{
    _bgColor = color;
    changeBackgroundColor();
    setIconForBackgroundColor(color);
}

void ItemPalette::changeBackgroundColor()
{
    if (DocumentWindow* document = currentDocument())
        document->documentController().setMultipleBGColor(_bgColor);
}

// The record is remembered and drawn on the button even when its style is empty and
// changeBoxStyle() applies nothing.
void ItemPalette::changeBoxStyleWithMenu(const Ref<Dictionary>& boxStyle)
{
    _lastSelectedBoxStyle = boxStyle;
    changeBoxStyle();
    udateBoxButtonImage();
}

void ItemPalette::changeBoxStyle()
{
    // A missing record and a record without "style" both end up as null here and leave the
    // document untouched.
    const Ref<Dictionary> style
        = _lastSelectedBoxStyle ? _lastSelectedBoxStyle->dictionaryForKey(QStringLiteral("style")) : nullptr;
    // An empty style is not applied.
    if (!style || style->count() == 0)
        return;
    if (DocumentWindow* document = currentDocument())
        document->documentController().setBoxStyle(style);
}

void ItemPalette::udateBoxButtonImage()
{
    if (!_lastSelectedBoxStyle)
        return;
    QToolButton* button = control(QStringLiteral("BTN_borderline"));
    button->setIcon(QIcon(QPixmap::fromImage(boxStyleImage(_lastSelectedBoxStyle, 18, true))));
    // The initial solid frame has no description, so the button keeps its "Border" tip until a
    // described style is chosen.
    if (_lastSelectedBoxStyle->containsKey(QStringLiteral("description")))
        button->setToolTip(_lastSelectedBoxStyle->stringForKey(QStringLiteral("description")));
}

void ItemPalette::setIconForBackgroundColor(const Ref<Color>& color)
{
    control(QStringLiteral("BTN_bg_color"))->setIcon(QIcon(QPixmap::fromImage(backgroundColorImage(color))));
}

// Enabled states come from validateButton() for the command buttons, and from the lock or the
// selection for the others.
void ItemPalette::refresh()
{
    const bool locked = isDocumentLocked();
    for (const TwoFaced& face : kTwoFaced) {
        QToolButton* button = control(QString::fromLatin1(face.button));
        button->setEnabled(validateButton(button));
        // Both sides are localized text, so the on face depends on the title being worded exactly
        // like this table entry.
        const bool equal = buttonTitle(button) == table(face.table, face.key);
        const char* tipTable = QLatin1String(face.button) == QLatin1String("BTN_comment") ? "ToolbarStrings" : "UndoStrings";
        if (equal)
            setFace(button, QString::fromLatin1(face.onImage), table(tipTable, face.onTip));
        else
            setFace(button, QString::fromLatin1(face.offImage), table(tipTable, face.offTip));
    }
    QToolButton* checkbox = control(QStringLiteral("BTN_add_check_box"));
    checkbox->setEnabled(validateButton(checkbox));
    const QString title = buttonTitle(checkbox);
    // The button removes checkboxes if its title matches any one of the four "Hide" wordings;
    // otherwise it adds them.
    bool remove = false;
    for (const char* key : {"Hide Checkboxes For Descendants", "Hide Checkbox", "Hide Checkboxes For Family",
             "Hide Checkboxes For Children"})
        remove = remove || title == table("GUIStrings", key);
    // The title doubles as the tool tip, with "Put Checkbox" standing in when it is empty.
    setFace(checkbox, remove ? QStringLiteral("remove_checkbox_s") : QStringLiteral("add_checkbox_s"),
        title.isEmpty() ? table("UndoStrings", "Put Checkbox") : title);
    for (const char* name : {"BTN_borderline", "BTN_borderline_menu", "PUB_labeling"})
        control(QString::fromLatin1(name))->setEnabled(!locked);
    ControllerDocument& c = currentDocument()->documentController();
    // Unlike the controls around it, the filter stays usable in a locked document; it needs only a
    // selection or an item at the cursor.
    control(QStringLiteral("PUB_filter"))->setEnabled(!c.selectedItems().empty() || c.itemAtCursor());
    for (const char* name : {"BTN_bg_color", "BTN_bg_color_menu"})
        control(QString::fromLatin1(name))->setEnabled(!locked);
}

} // namespace ziv
