/*
 * Builds the window's text format bar and keeps it in step with the text being edited. The
 * constructor creates the controls under fixed object names, and later code finds most of them
 * again by those names through control(), so a name must be spelled the same in both places. Font,
 * size and colour choices go straight to the document controller, while the remaining buttons and
 * menu entries carry an action string, with a tag where one action serves several choices.
 * refresh() works the other way: it reads the focused text view and the controller, then sets
 * titles, checks and enabled states.
 */
#include "panes/FontToolbar.h"

#include "palettes/MenuPanelOpeners.h"
#include "panes/PaneShared.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/FontPickerButton.h"
#include "document_window/ToolbarImages.h"
#include "document_window/WindowCommandCatalogue.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/ParagraphStyle.h"
#include "toolbox/Drawing.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/MenuBuilding.h"
#include "views/editor/YX_fontAttrConfTextView.h"
#include "views/editor/YX_textView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

namespace ziv {

namespace {

struct FormatButton {
    // Object name of the button, which refresh() also uses to look it up. A null name marks a gap
    // between groups, and both loops over the table test for it before using the other fields.
    const char* name;
    const char* image;
    const char* toolTip;
    const char* action;
    // Tells apart buttons that share one action: Bold and Italic both send addFontTrait:, with 2
    // and 1.
    int tag;
    // True for a button that stays pressed while its attribute is on. The constructor makes such a
    // button checkable and refresh() sets its check; the copy and paste buttons are one-shot
    // commands and have neither.
    bool showsState;
};

// One row per button, read twice: the constructor builds the buttons from it and refresh() updates
// them. A row added here therefore needs no further code in either place.
const FormatButton kFormatButtons[] = {
    {"BTN_bold", "font_bold", "Bold", "addFontTrait:", 2, true},
    {"BTN_italic", "font_italic", "Italic", "addFontTrait:", 1, true},
    {"BTN_underline", "font_underline", "Underline", "underline:", 0, true},
    {"BTN_outline", "font_outline", "Outline", "outline:", 0, true},
    {"BTN_strikethrough", "font_strikethrough", "Strikethrough", "strikethrough:", 0, true},
    {"BTN_shadow", "font_shadow", "Shadow", "shadow:", 0, true},
    {nullptr, nullptr, nullptr, nullptr, 0, false},
    {"BTN_copy_font", "font_copy_font", "Copy Font", "copyFont:", 0, false},
    {"BTN_paste_font", "font_paste_font", "Paste Font", "pasteFont:", 0, false},
    {"BTN_copy_ruler", "font_copy_ruler", "Copy Ruler", "copyRuler:", 0, false},
    {"BTN_paste_ruler", "font_paste_ruler", "Paste Ruler", "pasteRuler:", 0, false},
};

} // namespace

FontToolbar::FontToolbar(DocumentWindow* document)
    : BarPalette(document, QStringLiteral("FontToolbar"), QStringLiteral("window.show_format_bar"))
{
    // The picker is not made by addButton(), so its name, look, size and place in the layout are
    // set by hand here.
    BTN_font_face_menu = new FontPickerButton(_strip);
    BTN_font_face_menu->setObjectName(QStringLiteral("BTN_font_face_menu"));
    BTN_font_face_menu->setAutoRaise(true);
    // Without this a click could move the keyboard focus to the button, and refresh() finds the
    // text to describe through the focus widget.
    BTN_font_face_menu->setFocusPolicy(Qt::NoFocus);
    BTN_font_face_menu->setFixedSize(130, 24);
    // A starting title, replaced once refresh() finds a font in the focused text.
    BTN_font_face_menu->setText(Font::systemFontOfSize(12)->familyName());
    BTN_font_face_menu->setExternalAction([this](const Ref<Font>& font) {
        // `changeFontFaceFromList:`: the face button keeps the family and applies it.
        QToolButton* face = control(QStringLiteral("BTN_font_face"));
        // The property is the memory of the face button next to the picker: a later click there
        // applies this family again without opening the picker.
        face->setProperty("fontName", font->familyName());
        face->setToolTip(font->displayName());
        currentDocument()->documentController().setFontFaceWithName(font->familyName());
    });
    _layout->addWidget(BTN_font_face_menu);
    QToolButton* face = addButton(
        QStringLiteral("BTN_font_face"), QStringLiteral("font_face"), toolbarString("Font"), QString());
    connect(face, &QToolButton::clicked, this, [this, face] {
        const QString name = face->property("fontName").toString();
        // The property is unset until a font has been picked, and then reads as an empty string,
        // so an early click does nothing.
        if (!name.isEmpty())
            currentDocument()->documentController().setFontFaceWithName(name);
    });
    QToolButton* size = addPopUp(QStringLiteral("PUB_size"), QStringLiteral("12"), 40);
    for (int points : {8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 36, 48, 64, 72}) {
        QAction* entry = size->menu()->addAction(QString::number(points));
        // The entry's title is the value: "14" is parsed back to 14 by changeTextSizeFromList().
        connect(entry, &QAction::triggered, this, [this, entry] { changeTextSizeFromList(entry->text()); });
    }
    addButton(QStringLiteral("BTN_large_font"), QStringLiteral("text_larger"), toolbarString("Bigger"),
        QStringLiteral("modifyFont:"), 3);
    addButton(QStringLiteral("BTN_small_font"), QStringLiteral("text_smaller"), toolbarString("Smaller"),
        QStringLiteral("modifyFont:"), 4);
    addSpace();
    QToolButton* foreground
        = addButton(QStringLiteral("BTN_fg_color"), QString(), toolbarString("Text Color"), QString());
    // Applies the colour last chosen in the menu beside it, read from _fgColor at the time of the
    // click and not when the button is made.
    connect(foreground, &QToolButton::clicked, this,
        [this] { currentDocument()->documentController().setTextForegroundColorWithColor(_fgColor); });
    addColorMenu(QStringLiteral("BTN_fg_color_menu"), true);
    QToolButton* background
        = addButton(QStringLiteral("BTN_bg_color"), QString(), tr("Text Background Color"), QString());
    connect(background, &QToolButton::clicked, this,
        [this] { currentDocument()->documentController().setTextBackgroundColorWithColor(_bgColor); });
    addColorMenu(QStringLiteral("BTN_bg_color_menu"), false);
    addSpace();
    for (const FormatButton& button : kFormatButtons) {
        if (!button.name) {
            addSpace();
            continue;
        }
        QToolButton* control = addButton(QString::fromLatin1(button.name), QString::fromLatin1(button.image),
            toolbarString(button.toolTip), QString::fromLatin1(button.action), button.tag);
        if (button.showsState)
            control->defaultAction()->setCheckable(true);
    }
    addSpace();
    // Alignment: left, centre, justified, right.
    MTRX_align = new QButtonGroup(this);
    // Checking one alignment unchecks the former one, which lets refresh() set a single button and
    // leave the rest alone.
    MTRX_align->setExclusive(true);
    static const char* const alignments[] = {"Align Left", "Center", "Justify", "Align Right"};
    static const char* const actions[] = {"alignLeft:", "alignCenter:", "alignJustified:", "alignRight:"};
    // The column is the button's id in the group and also picks its image, title and action, so
    // both arrays and the switch in refresh() must keep one order. Column 2, for instance, is
    // "Justify" with alignJustified:, and refresh() maps TextAlignment::Justified back to 2.
    for (int column = 0; column < 4; ++column) {
        QToolButton* button
            = addButton(QStringLiteral("MTRX_align_%1").arg(column), QStringLiteral("align_%1").arg(column),
                tr(alignments[column]), QString::fromLatin1(actions[column]));
        button->defaultAction()->setCheckable(true);
        MTRX_align->addButton(button, column);
    }
    addSpace();
    QToolButton* lineBreaking = addPopUp(QStringLiteral("PUB_line_breaking"), tr("Wrap"));
    static const char* const modes[] = {
        "Wrap at Words", "Wrap at Characters", "Clip", "Truncate Head", "Truncate Tail", "Truncate Middle"};
    // The position in the array is sent as the tag, so reordering the titles would change what
    // each entry does: "Clip" sends 2.
    for (int mode = 0; mode < 6; ++mode)
        addPopUpEntry(lineBreaking, tr(modes[mode]), QStringLiteral("setTextLineBreak:"), mode);
    QToolButton* label = addPopUp(QStringLiteral("PUB_label"), tr("Label"));
    static const char* const labels[]
        = {"None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};
    for (int number = 0; number < 8; ++number)
        addPopUpEntry(label, tr(labels[number]), QStringLiteral("selectLabel:"), number);
    QToolButton* favorite = addPopUp(QStringLiteral("PUB_favorite"), tr("Favorite"));
    // Titles count from one and tags from zero: "Favorite 1" sends 0 and "Favorite 10" sends 9.
    for (int index = 0; index < 10; ++index)
        addPopUpEntry(favorite, tr("Favorite %1").arg(index + 1), QStringLiteral("setFavoriteFont:"), index);
    QToolButton* type = addPopUp(QStringLiteral("PUB_type"), tr("Type"));
    const std::vector<const char*>& types = fieldTypeTitles();
    // The tag is the index into fieldTypeTitles(), so the order of that list decides which type an
    // entry sends.
    for (size_t index = 0; index < types.size(); ++index)
        addPopUpEntry(type, tr(types[index]), QStringLiteral("changeFieldType:"), int(index));
    addButton(QStringLiteral("BTN_font_stylesheet"), QStringLiteral("font_stylesheet"), tr("Style Sheet"),
        QStringLiteral("editStylesheet:"));
    addButton(
        QStringLiteral("BTN_jot"), QStringLiteral("jot"), toolbarString("Jot"), QStringLiteral("insertJot:"));
    addStretch();

    // `doInitialization`.
    observe({ZiVValidatePanelButtonsForSelectedItemsNotification,
        ZiVValidatePanelButtonsForBeginEditingNotification,
        ZiVValidatePanelButtonsForEditingItemsNotification, ZiVTextAtCursorChangeNotification});
    // Both colour buttons were added with an empty image name. Their icons are drawn here without
    // a colour, and redrawn when one is picked from the menu.
    foreground->setIcon(QIcon(QPixmap::fromImage(textForegroundColorImage(nullptr))));
    background->setIcon(QIcon(QPixmap::fromImage(textBackgroundColorImage(nullptr))));
}

// Adds the narrow arrow beside a colour button. The flag is captured by value, so the one handler
// still knows after this call returns whether to change the text or the background colour.
QToolButton* FontToolbar::addColorMenu(const QString& name, bool foreground)
{
    QToolButton* arrow = addPopUp(name, QString(), 14);
    // The shared pop-up colour menu takes the place of the button's own menu.
    delete arrow->menu();
    // In this mode a short press is an ordinary click, where an instant pop-up would try to open a
    // menu of the button's own.
    arrow->setPopupMode(QToolButton::DelayedPopup);
    attachColorMenu(arrow, [this, foreground](const Ref<Color>& color) {
        foreground ? changeForegroundColorWithMenu(color) : changeBackgroundColorWithMenu(color);
    });
    return arrow;
}

// Keeps the colour for later clicks on the button, applies it to the text now, and redraws the
// icon so that it shows what the next click will apply.
void FontToolbar::changeForegroundColorWithMenu(const Ref<Color>& color)
{
    _fgColor = color;
    currentDocument()->documentController().setTextForegroundColorWithColor(color);
    control(QStringLiteral("BTN_fg_color"))
        ->setIcon(QIcon(QPixmap::fromImage(textForegroundColorImage(color))));
}

void FontToolbar::changeBackgroundColorWithMenu(const Ref<Color>& color)
{
    _bgColor = color;
    currentDocument()->documentController().setTextBackgroundColorWithColor(color);
    control(QStringLiteral("BTN_bg_color"))
        ->setIcon(QIcon(QPixmap::fromImage(textBackgroundColorImage(color))));
}

void FontToolbar::changeTextSizeFromList(const QString& title)
{
    const double size = title.toDouble();
    if (size <= 0)
        return;
    QToolButton* popUp = control(QStringLiteral("PUB_size"));
    // The title is rounded to whole points, while the controller receives the unrounded size.
    popUp->setText(QString::asprintf("%.0f", size));
    popUp->setToolTip(QString::asprintf("%.0fpt", size));
    currentDocument()->documentController().setTextSizeWithSize(size);
}

// Works in three steps: what the focused text looks like, whether text may change, and which
// commands are valid. When the first step finds no font, the face, size and alignment keep what
// they last showed, but the enabled states are still updated.
void FontToolbar::refresh()
{
    DocumentWindow* document = currentDocument();
    ControllerDocument& c = document->documentController();
    // 1. What the focused text view types with.
    QWidget* focus = QApplication::focusWidget();
    Ref<Dictionary> attributes;
    if (auto* editor = dynamic_cast<YX_textView*>(focus); editor && editor == document->fieldEditor())
        attributes = editor->typingAttributes();
    else if (auto* configurer = dynamic_cast<YX_fontAttrConfTextView*>(focus)) {
        // The first character stands for the whole text here. An empty text has no index 0 to ask,
        // hence the length test.
        const Ref<AttributedString> text = configurer->textStorage();
        attributes = text && text->length() > 0 ? text->attributesAtIndex(0) : nullptr;
    }
    if (const Ref<Font> font
        = attributes ? attributes->objectForKey(FontAttributeName).as<Font>() : nullptr) {
        // The face is shown at 12 points whatever the text uses: for 48-point text the picker's
        // title stays at 12 and the size button reads 48.
        const Ref<Font> shown = getFontOfSize(font->familyName(), 12);
        // A family without a display name at 12 points goes by its family name.
        const QString name
            = shown && !shown->displayName().isEmpty() ? shown->displayName() : font->familyName();
        BTN_font_face_menu->setText(name);
        // When the family yields no font, its name is still shown, in the font the button already
        // had.
        if (shown)
            BTN_font_face_menu->setFont(FontPickerButton::controlFont(shown, 12));
        control(QStringLiteral("PUB_size"))->setText(QString::asprintf("%.0f", font->pointSize()));
        const Ref<ParagraphStyle> paragraph
            = attributes->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();
        // Left is the answer for text without a paragraph style as well as for alignments the
        // switch does not name.
        int column = 0;
        if (paragraph)
            switch (paragraph->alignment()) {
            case TextAlignment::Center:
                column = 1;
                break;
            case TextAlignment::Justified:
                column = 2;
                break;
            case TextAlignment::Right:
                column = 3;
                break;
            default:
                break;
            }
        MTRX_align->button(column)->setChecked(true);
    }
    // 2. Whether the text may change at all.
    const bool allowed = c.canChangeTextAttributes();
    // These depend on the permission alone; the controls handled after them must also pass
    // validateButton().
    for (const char* name : {"BTN_font_face", "PUB_size", "BTN_fg_color", "BTN_fg_color_menu", "BTN_bg_color",
             "BTN_bg_color_menu", "PUB_line_breaking", "PUB_favorite"})
        control(QString::fromLatin1(name))->setEnabled(allowed);
    QToolButton* stylesheet = control(QStringLiteral("BTN_font_stylesheet"));
    stylesheet->setEnabled(allowed && validateButton(stylesheet));
    BTN_font_face_menu->setEnabled(allowed);
    // The cast holds because the group contains just the buttons that addButton() returned in the
    // constructor.
    for (QAbstractButton* button : MTRX_align->buttons())
        button->setEnabled(allowed && validateButton(static_cast<QToolButton*>(button)));
    // 3. The text commands: enabled as their menu commands are, showing the state of the selection.
    for (const char* name : {"BTN_large_font", "BTN_small_font"}) {
        QToolButton* button = control(QString::fromLatin1(name));
        button->setEnabled(allowed && validateButton(button));
    }
    for (const FormatButton& format : kFormatButtons) {
        if (!format.name)
            continue;
        QToolButton* button = control(QString::fromLatin1(format.name));
        // Evaluated apart from allowed, so validateButton() runs even when the text may not
        // change, and the check state below is read after it.
        const bool valid = validateButton(button);
        button->setEnabled(allowed && valid);
        // A state other than 1 shows as unchecked.
        if (format.showsState)
            button->defaultAction()->setChecked(menuItemState(button->defaultAction()) == 1);
    }
    // Labels ask for an unlocked document, not for changeable text, so this menu can be enabled
    // while the font controls are not.
    control(QStringLiteral("PUB_label"))->setEnabled(!isDocumentLocked());
    control(QStringLiteral("PUB_type"))->setEnabled(c.selectedFields()->count() > 0);
    QToolButton* jot = control(QStringLiteral("BTN_jot"));
    // Needs an item that is being edited, and the command is not validated without one.
    jot->setEnabled(document->editingItem() != nullptr && validateButton(jot));
}

} // namespace ziv
