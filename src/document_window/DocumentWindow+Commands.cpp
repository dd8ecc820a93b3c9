// The window's commands over columns, item styles, borders, zoom, saving a compacted copy or a
// template, the pane buttons and the platform's toolbar items: their handlers, their validation
// and the submenus filled as they open.
#include "document_window/DocumentWindow.h"
#include "document_window/RulerView.h"
#include "document_window/WindowCommandCatalogue.h"
#include "document_window/WindowToolbar.h"

#include "controller/ControllerDocument.h"
#include "controller/PasteboardDecoders.h"
#include "controller/StyleExtrasServices.h"
#include "controller/StylingServices.h"
#include "document/OutlinerDocument.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/UserEvent.h"
#include "platform/text/Color.h"
#include "platform/values/Array.h"
#include "model/Outline.h"
#include "views/editor/YX_textView.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/editor/QUR_noteScrollView.h"
#include "views/editor/YX_noteView.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/outlineview/YX_baseView.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPainter>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace ziv {

namespace {

// The zoom steps both zoom buttons walk through.
constexpr std::array<double, 10> kZoomSteps = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 4.0, 8.0, 12.0};
// The entries of the zoom menus, in per cent; 0 fits the outline to the window.
constexpr std::array<int, 11> kZoomPercents = {0, 25, 50, 75, 100, 125, 150, 200, 400, 800, 1200};

// The built-in columns each toggle shows or hides.
const std::vector<std::pair<QString, QString>>& builtInColumnToggles()
{
    // Both registerCommandActions and validateGeneralCommand walk this table, so one new pair
    // gives a toggle its handler, its tick and its enabled state together. The list is built at
    // the first call and then shared.
    static const std::vector<std::pair<QString, QString>> toggles = {
        {QStringLiteral("toggleValueShown:"), QStringLiteral("_column_value")},
        {QStringLiteral("toggleTagShown:"), QStringLiteral("_column_tag")},
        {QStringLiteral("toggleLevelShown:"), QStringLiteral("_column_level")},
        {QStringLiteral("toggleItemNumberShown:"), QStringLiteral("_column_serial_number")},
        {QStringLiteral("toggleModifiedDateShown:"), QStringLiteral("_column_modification_date")},
        {QStringLiteral("toggleCreatedDateShown:"), QStringLiteral("_column_creation_date")},
        {QStringLiteral("toggleWordCount:"), QStringLiteral("_column_word_count")},
        {QStringLiteral("toggleCharCount:"), QStringLiteral("_column_character_count")},
    };
    return toggles;
}

// The icon beside a colour entry of a menu. A value that holds no Color gives a transparent
// picture of the same 16 by 12 size, so the entry keeps its place and its tag.
QIcon swatch(const Value& value)
{
    const Ref<Color> color = value.as<Color>();
    QPixmap pixmap(16, 12);
    // A new QPixmap has undefined contents, so it is filled in either case, also when there is no
    // colour.
    pixmap.fill(color ? color->toQColor() : QColor(Qt::transparent));
    return QIcon(pixmap);
}

// A colour label's mark: a dot of its colour.
QIcon labelDot(const Value& value)
{
    // The dot is 8 wide and starts at 3, which leaves 3 pixels free on each side of the 14 pixel
    // square. Without a colour the icon stays fully transparent.
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    if (const Ref<Color> color = value.as<Color>()) {
        // The painter lives in this block so that it has ended before the pixmap is copied into
        // the icon; a pixmap must not be copied while it is being painted on.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color->toQColor());
        painter.drawEllipse(QRectF(3, 3, 8, 8));
    }
    return QIcon(pixmap);
}

// What Copy Font and Copy Ruler left for Paste Font and Paste Ruler, for the whole program.
QTextCharFormat& copiedFont()
{
    // Returned by reference, as the copy handler assigns through it and the paste handler and its
    // validation read it. It is held in memory, apart from the pasteboard, so every window sees
    // the same format and it ends with the program.
    static QTextCharFormat format;
    return format;
}

// The paragraph counterpart of copiedFont: block format properties instead of character ones, kept
// separately so that copying a ruler leaves the copied font alone.
QTextBlockFormat& copiedRuler()
{
    static QTextBlockFormat format;
    return format;
}

} // namespace

// Picks the next zoom factor without applying it. The comparisons are strict, so a factor between
// two steps moves to its neighbour: 1.1 goes up to 1.25 and, with Option, down to 1.0. At either
// end the current factor comes back unchanged, which the callers take as nothing to do. Control is
// handled by the callers before they get here.
double DocumentWindow::zoomStep(double current, unsigned modifierFlags)
{
    // Tested before Option, so with both keys held the zoom goes to 100 %.
    if (modifierFlags & 0x20000) // Shift: back to 100 %
        return 1.0;
    if (modifierFlags & 0x80000) { // Option: the next step down
        // Walks the steps from the largest down, so the first one below the current factor is the
        // nearest: from 2.0 the result is 1.5.
        for (auto step = kZoomSteps.rbegin(); step != kZoomSteps.rend(); ++step)
            if (*step < current)
                return *step;
        return current;
    }
    for (double step : kZoomSteps)
        if (step > current)
            return step;
    return current;
}

// Serves both the zoom button and the menu entries that share its command. It settles on one set
// of modifier flags, then either opens the zoom menu or moves one step through zoomStep.
void DocumentWindow::zoomOutlineEditorWithButton(QObject* sender)
{
    // The menu's Zoom In, Zoom Out and Actual Size send the button's command with the modifier
    // their click would have held.
    unsigned flags = modifierFlagsWhileSelectingMenuItem();
    // A sender that carries a menu action has its tag decide: 2 acts as Option and steps down, 3
    // acts as Shift and goes to 100 %, any other tag steps up. The flags are replaced, not
    // combined, so keys held while choosing the entry have no effect here.
    if (sender && !menuItemAction(sender).isEmpty()) {
        const int tag = menuItemTag(sender);
        flags = tag == 2 ? 0x80000u : tag == 3 ? 0x20000u : 0u;
    }
    if (flags & 0x40000) { // Control: the zoom menu at the button
        // The cast gives null for a sender that is not a widget, and the menu then opens at the
        // mouse pointer.
        popUpZoomMenu(qobject_cast<QWidget*>(sender));
        return;
    }
    const double current = attributes()->doubleForKey(QStringLiteral("editor.scaling_factor"));
    // A missing factor reads as 0 and counts as 100 %, so the first step up from it is 1.25.
    const double next = zoomStep(current > 0 ? current : 1.0, flags);
    if (next != current)
        applyEditorScalingFactor(next);
}

void DocumentWindow::applyEditorScalingFactor(double factor)
{
    // The view takes the factor first: updateRulerMeasumentUnits has no parameter and reads the
    // factor back from "editor.scaling_factor", so it has to run after the view.
    _view->setEditorScalingFactor(factor);
    updateRulerMeasumentUnits();
    // True stands for the outline's zoom; setNoteScalingFactor passes false for the note's.
    _toolbar->showZoomFactor(true);
}

// The note's counterpart of zoomOutlineEditorWithButton. It goes by the held modifiers alone and
// does not look at a menu tag, and its steps are taken from "comment.scaling_factor".
void DocumentWindow::zoomNoteWithButton(QObject* sender)
{
    const unsigned flags = modifierFlagsWhileSelectingMenuItem();
    if (flags & 0x40000) {
        popUpZoomMenu(qobject_cast<QWidget*>(sender), true);
        return;
    }
    const double current = attributes()->doubleForKey(QStringLiteral("comment.scaling_factor"));
    const double next = zoomStep(current > 0 ? current : 1.0, flags);
    if (next != current)
        setNoteScalingFactor(next);
}

// Changes the zoom of the note pane, and does nothing unless the comment display mode is 0. A
// running edit is ended and begun again around the change, so the order of the steps matters.
void DocumentWindow::setNoteScalingFactor(double factor)
{
    if (attributes()->integerForKey(QStringLiteral("comment.display_mode")) != 0)
        return;
    // Written as a negation so that NaN falls back to 100 % along with zero and negative factors.
    // A menu sender whose tag is 0 also ends up here.
    if (!(factor > 0))
        factor = 1.0;
    // The comment view takes its zoom as the field editor enters it: leave and come back.
    YX_textView* editor = fieldEditor();
    // The item is remembered now because ending the edit below would leave nothing to tell which
    // item to return to.
    ControllerItem* editing = editor ? static_cast<ControllerItem*>(editor->editingItem()) : nullptr;
    // The edit must end before the new factor is stored: the field editor picks the factor up on
    // entering, so the later call has to be a fresh entry.
    if (editing)
        _controller->setEditingWoUndo(false, editing, false);
    attributes()->setObject(Value(factor), QStringLiteral("comment.scaling_factor"));
    // The button belongs to this type of pane only, so with no pane, or one of another type, the
    // picture's name is left alone and the rest of the change still goes through.
    if (auto* pane = dynamic_cast<QUR_noteScrollView*>(_notePane))
        pane->zoomButton()->setProperty("imageName", QUR_docScrollView::zoomImageNameForFactor(factor));
    // Entered again only when an edit was under way before, so a zoom change by itself does not
    // start editing.
    if (editing)
        _controller->setEditingWoUndo(true, editing, true);
    if (_noteView)
        _noteView->update();
    _toolbar->showZoomFactor(false);
}

// Opens the list of percentages below the button, or at the mouse pointer when there is no button.
// The outline and the note share one menu object, so its entries are made anew at each call with
// the action that fits.
void DocumentWindow::popUpZoomMenu(QWidget* button, bool note)
{
    // Made at first use and owned by the window. It has to outlive this call, because popup
    // returns at once while the menu is still open.
    if (!_zoomMenu) {
        _zoomMenu = new QMenu(this);
        _zoomMenu->setObjectName(QStringLiteral("CMENU_zoom"));
    }
    _zoomMenu->clear();
    for (int percent : kZoomPercents) {
        if (note && percent == 0)
            continue;
        QAction* item = _zoomMenu->addAction(percent == 0 ? tr("Fit To Window") : QStringLiteral("%1 %").arg(percent));
        setMenuItemAction(item, note ? QStringLiteral("zoomNote:") : QStringLiteral("zoomOutlineEditor:"));
        // The tag holds the percentage, which the zoom handlers divide by 100: the entry for 150 %
        // gives a factor of 1.5.
        setMenuItemTag(item, percent);
        setMenuItemTarget(item, this);
        // Validated one by one here, after action, tag and target are set, since the tick and the
        // enabled state are worked out from the action and the tag.
        ActionDispatcher::sharedDispatcher().validateItem(item);
    }
    _zoomMenu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

// Rebuilds a submenu from the current data. The menu's object name selects both the action its
// entries send, through windowFilledSubmenus, and the branch that makes them. The tag carries the
// choice to the handler and to the validation, and each branch has its own meaning for it, so a
// tag's coding has to change in all these places together. A name that no branch knows leaves the
// menu empty.
void DocumentWindow::fillSubmenu(QMenu* submenu)
{
    const QString name = submenu->objectName();
    QString action;
    for (const FilledSubmenu& filled : windowFilledSubmenus())
        if (name == QLatin1String(filled.name))
            action = QString::fromLatin1(filled.action);
    // Cleared first, as the menu is filled again at later openings and the old entries would
    // otherwise pile up.
    submenu->clear();
    // Holds the action by reference, which is fine as it is called only within this function.
    auto add = [this, submenu, &action](const QString& title, int tag, const QIcon& icon = {}) {
        QAction* item = submenu->addAction(icon, title);
        setMenuItemAction(item, action);
        setMenuItemTag(item, tag);
        return item;
    };
    if (name == QLatin1String("Zoom")) {
        for (int percent : kZoomPercents)
            add(percent == 0 ? tr("Fit To Window") : QStringLiteral("%1 %").arg(percent), percent);
    } else if (name.startsWith(QLatin1String("Row Color")) || name == QLatin1String("Border Color")) {
        // The tag is the colour's position in this array, while the title counts from 1. A null
        // array adds no colours.
        const Ref<Array> colors = _stylingServices.backgroundColorsArray();
        for (qsizetype i = 0; colors && i < colors->count(); ++i)
            add(tr("Color %1").arg(i + 1), int(i), swatch(colors->objectAtIndex(i)));
        if (name.startsWith(QLatin1String("Row Color"))) {
            submenu->addSeparator();
            add(tr("Other\u2026"), -2); // the document's properties, where any colour can be chosen
        }
    } else if (name == QLatin1String("Item Margin")) {
        const char* const sides[] = {"Left", "Right", "Top", "Bottom"};
        for (int side = 0; side < 4; ++side) {
            if (side)
                submenu->addSeparator();
            // One tag packs the side and the width: Right with 20 becomes 1 * 100000 + 20 =
            // 100020. validateEditingCommand takes it apart again by division and remainder, so
            // the order of the sides here must match its list of formats.
            for (int value : {0, 5, 10, 20, 40})
                add(tr("%1 Margin %2").arg(tr(sides[side])).arg(value), side * 100000 + value);
        }
    } else if (name == QLatin1String("Border Style") || name == QLatin1String("Custom Border")) {
        // The services may be null; the styles are then null too, the loop is skipped and the
        // placeholder below is shown.
        StyleExtrasServices* extras = styleExtrasServices();
        const Ref<Array> styles = !extras ? nullptr
            : name == QLatin1String("Border Style")   ? extras->defaultLineStyles()
                                                      : extras->customLineStyles();
        for (qsizetype i = 0; styles && i < styles->count(); ++i) {
            const Ref<Dictionary> style = styles->objectAtIndex(i).toDictionary();
            QString title = style ? style->stringForKey(QStringLiteral("name")) : QString();
            // A style without a name, or an entry that is no dictionary, still gets a numbered
            // title, so the tags keep matching the positions in the array.
            if (title.isEmpty())
                title = tr("Style %1").arg(i + 1);
            add(title, int(i));
        }
        // A disabled entry with neither action nor tag, added directly and not through add, so
        // that the menu does not open empty.
        if (!styles || styles->isEmpty())
            submenu->addAction(tr("No Styles"))->setEnabled(false);
    } else if (name == QLatin1String("Expand To") || name == QLatin1String("Expand Cursor Item To")) {
        // Here the tag is the level itself, from 1 to 9, not a position counted from 0.
        for (int level = 1; level <= 9; ++level)
            add(tr("Level %1").arg(level), level);
    } else if (name == QLatin1String("Field Type")) {
        const std::vector<const char*>& types = fieldTypeTitles();
        for (size_t tag = 0; tag < types.size(); ++tag)
            add(tr(types[tag]), int(tag));
    } else if (name == QLatin1String("Labeling")) {
        // The tag is the entry's own style code, so the order of these entries may change without
        // changing what they send.
        for (const NumberingStyleEntry& entry : numberingStyleEntries())
            add(tr(entry.title), entry.style);
    } else if (name == QLatin1String("Color Label")) {
        const Ref<Array> labels = model_defaults::labelArray();
        // An entry that is no dictionary is still added, with an empty title and a transparent
        // dot, because the tag is the label's position in the array.
        for (qsizetype i = 0; labels && i < labels->count(); ++i) {
            const Ref<Dictionary> label = labels->objectAtIndex(i).toDictionary();
            add(label ? label->stringForKey(QStringLiteral("label")) : QString(), int(i),
                labelDot(label ? label->objectForKey(QStringLiteral("color")) : Value()));
        }
    } else if (name == QLatin1String("Clones Share")) {
        add(tr("Stylesheets"), 0);
        add(tr("Check State"), 102);
    } else if (name == QLatin1String("Custom Columns")) {
        // The tag is a position in this list, and validateGeneralCommand looks it up in a list it
        // fetches anew. The two agree as long as the custom columns have not changed since the
        // menu was filled.
        const QStringList identifiers = _controller->customColumnIdentifiers();
        const Ref<Dictionary> columns = _outlinerDocument->document().columns().columnsDictionary();
        for (int i = 0; i < identifiers.size(); ++i) {
            const Ref<Dictionary> column = columns ? columns->dictionaryForKey(identifiers[i]) : nullptr;
            QString title = column ? column->stringForKey(QStringLiteral("title")) : QString();
            // A column without a title shows its identifier.
            add(title.isEmpty() ? identifiers[i] : title, i);
        }
        if (identifiers.isEmpty())
            submenu->addAction(tr("No Columns"))->setEnabled(false);
    }
}

// Ties the action names of the menus, buttons and toolbar to their work. Most commands go straight
// to the controller through the two tables, one for methods without an argument and one for those
// that take the tag; the rest get a lambda of their own. Whether a command is enabled is decided
// elsewhere, in the two validate methods, so a new command usually needs an entry there as well.
void DocumentWindow::registerCommandActions()
{
    // The handlers keep this plain pointer, so the controller has to live as long as they can be
    // called.
    ControllerDocument* c = _controller.get();
    const std::pair<const char*, void (ControllerDocument::*)()> plain[] = {
        {"moveToChild:", &ControllerDocument::moveToChild}, {"moveToParent:", &ControllerDocument::moveToParent},
        {"moveToUpper:", &ControllerDocument::moveToUpper}, {"moveToLower:", &ControllerDocument::moveToLower},
        {"copyStylesheet:", &ControllerDocument::copyStylesheet}, {"cutStylesheet:", &ControllerDocument::cutStylesheet},
        {"pasteStylesheet:", &ControllerDocument::pasteStylesheet},
        {"deleteStylesheet:", &ControllerDocument::deleteStylesheet},
        {"toggleStripedBGColor:", &ControllerDocument::toggleStripedBGColor},
        {"toggleCheckboxShown:", &ControllerDocument::toggleCheckboxShown},
        {"configureSelectedColumn:", &ControllerDocument::configureSelectedColumn},
        {"hideSelectedColumn:", &ControllerDocument::hideSelectedColumn},
        {"foldAll:", &ControllerDocument::foldAll}, {"unfoldAll:", &ControllerDocument::unfoldAll},
        {"toggleRootItemShown:", &ControllerDocument::toggleRootItemShown},
        {"toggleStatusIndicatorsShown:", &ControllerDocument::toggleStatusIndicatorsShown},
        {"swapSelectedFields:", &ControllerDocument::swapSelectedFields},
        {"addAttribute:", &ControllerDocument::addAttribute},
    };
    // The method pointer is copied into the lambda under its own name: the table is local to this
    // function, and a structured binding cannot be captured directly in C++17.
    for (const auto& [action, work] : plain)
        setActionHandler(QString::fromLatin1(action), [c, work = work](QObject*) { (c->*work)(); });
    // These methods receive the sender's tag as their one argument, coded as the menu that sends
    // it defines.
    const std::pair<const char*, void (ControllerDocument::*)(int)> tagged[] = {
        {"setItemMargin:", &ControllerDocument::setItemMargin},
        {"setObjectSpacing:", &ControllerDocument::setObjectSpacing},
        {"setAlternatingRowColor1:", &ControllerDocument::setAlternatingRowColor1},
        {"setAlternatingRowColor2:", &ControllerDocument::setAlternatingRowColor2},
        {"setBorderStyleFromMenu:", &ControllerDocument::setBorderStyleFromMenu},
        {"setCustomBorderStyleFromMenu:", &ControllerDocument::setCustomBorderStyleFromMenu},
        {"setBorderColorFromMenu:", &ControllerDocument::setBorderColorFromMenu},
        {"setBorderTypeOfSelectedFields:", &ControllerDocument::setBorderTypeOfSelectedFields},
        {"inheritLineAt:", &ControllerDocument::inheritLineAt},
        {"setNoLineAt:", &ControllerDocument::setNoLineAt},
        {"setLineAt:", &ControllerDocument::setLineAt},
        {"setCustomLineAt:", &ControllerDocument::setCustomLineAt},
        {"setCustomBoxStyle:", &ControllerDocument::setCustomBoxStyle},
        {"setFieldBackgroundColor:", &ControllerDocument::setFieldBackgroundColor},
        {"toggleCustomColumn:", &ControllerDocument::toggleCustomColumn},
        {"toggleLineNumber:", &ControllerDocument::toggleLineNumber},
        {"setColumnGridAppearance:", &ControllerDocument::setColumnGridAppearance},
        {"setColumnHeaderDisplayMode:", &ControllerDocument::setColumnHeaderDisplayMode},
    };
    for (const auto& [action, work] : tagged)
        setActionHandler(
            QString::fromLatin1(action), [c, work = work](QObject* sender) { (c->*work)(menuItemTag(sender)); });
    for (const auto& [action, column] : builtInColumnToggles())
        setActionHandler(action, [c, column = column](QObject*) { c->toggleColumnVisibleStateWithIdentifier(column); });

    // The order the plain Sort sorts in, flipped as one undoable step.
    setActionHandler(QStringLiteral("toggleSortOrder:"), [this, c](QObject*) {
        // The new value is the opposite of the stored one, and the step's name is chosen by the
        // new value, so it matches the title the menu entry had when it was clicked.
        const bool descending = !boolAttribute(QStringLiteral("document.sort_descending"));
        c->setDocumentAttribute(Value(descending), QStringLiteral("document.sort_descending"),
            descending ? QStringLiteral("Switch to Descending Order") : QStringLiteral("Switch to Ascending Order"));
    });
    // The opacity slider answers its value in percent.
    setActionHandler(QStringLiteral("setWindowOpacity:"), [c](QObject* sender) {
        // A slider at 85 gives an opacity of 0.85. Any other kind of sender is ignored.
        if (auto* slider = qobject_cast<QAbstractSlider*>(sender))
            c->setWindowOpacity(slider->value() / 100.0);
    });
    setActionHandler(QStringLiteral("compactAndSaveDocument:"), [this](QObject*) {
        _outlinerDocument->compactAndSaveDocument();
        // The save can change whether the document counts as edited, so the window's mark is
        // brought up to date after it.
        updateEditedMark();
    });
    setActionHandler(QStringLiteral("saveDocumentAsTemplate:"), [this](QObject*) { runTemplateSheet(); });
    setActionHandler(QStringLiteral("toggleFitToPageWidth:"), [this](QObject*) {
        const QString key = QStringLiteral("document.fit_to_page_width");
        // Stored before the layout is recalculated, so that the pass can already work with the new
        // setting; the drawing area follows once the layout is done.
        attributes()->setObject(Value(!boolAttribute(key)), key);
        recalculateOutlineLayoutOnlyForChangedItems(false, false);
        updateDrawingArea();
    });

    // Zoom.
    setActionHandler(QStringLiteral("zoomOutlineEditorWithButton:"),
        [this](QObject* sender) { zoomOutlineEditorWithButton(sender); });
    setActionHandler(QStringLiteral("zoomNoteWithButton:"), [this](QObject* sender) { zoomNoteWithButton(sender); });
    for (const char* action : {"zoomOutlineEditor:", "zoomOutlineEditorWithPopupButton:"})
        setActionHandler(QString::fromLatin1(action), [this](QObject* sender) {
            if (const int tag = menuItemTag(sender))
                applyEditorScalingFactor(tag / 100.0);
        });
    // The tag is a percentage, so 75 gives 0.75. setNoteScalingFactor itself handles a tag of 0
    // and a display mode other than 0.
    for (const char* action : {"zoomNote:", "zoomNoteWithPopupButton:"})
        setActionHandler(QString::fromLatin1(action),
            [this](QObject* sender) { setNoteScalingFactor(menuItemTag(sender) / 100.0); });

    // The options button of a pane: the window's View menu at the button.
    setActionHandler(QStringLiteral("popupContextualMenuForDocument:"), [this](QObject* sender) {
        QMenu* view = menuNamed(QStringLiteral("View"));
        if (!view)
            return;
        // This menu opens away from the menu bar, so its ticks and enabled states are refreshed by
        // hand just before it shows.
        validateMenu(view);
        auto* button = qobject_cast<QWidget*>(sender);
        view->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    });

    // The text's font and ruler, copied in one field and pasted in another.
    auto editedText = [this]() -> YX_textView* {
        // The editor can exist while no item is being edited, so both are tested. The four
        // handlers below do nothing when this gives null.
        YX_textView* editor = fieldEditor();
        return editor && editor->editingItem() ? editor : nullptr;
    };
    setActionHandler(QStringLiteral("copyFont:"), [editedText](QObject*) {
        if (YX_textView* editor = editedText())
            copiedFont() = editor->textCursor().charFormat();
    });
    setActionHandler(QStringLiteral("pasteFont:"), [editedText](QObject*) {
        // Merging overwrites just the properties the copied format holds; others that the text
        // already has stay as they are.
        if (YX_textView* editor = editedText(); editor && copiedFont().isValid())
            editor->mergeCurrentCharFormat(copiedFont());
    });
    setActionHandler(QStringLiteral("copyRuler:"), [editedText](QObject*) {
        if (YX_textView* editor = editedText())
            copiedRuler() = editor->textCursor().blockFormat();
    });
    setActionHandler(QStringLiteral("pasteRuler:"), [editedText](QObject*) {
        if (YX_textView* editor = editedText(); editor && copiedRuler().isValid()) {
            // textCursor returns a copy. The merge through it changes the paragraphs of the
            // document, every one the selection touches, and the cursor is then handed back to the
            // editor.
            QTextCursor cursor = editor->textCursor();
            cursor.mergeBlockFormat(copiedRuler());
            editor->setTextCursor(cursor);
        }
    });

    // The platform's colour and font panels, applied to the text the text commands change.
    setActionHandler(QStringLiteral("orderFrontColorPanel:"), [this, c](QObject*) {
        // Shown without blocking, so it is made on the heap and deletes itself when closed. The
        // colour is applied when the user accepts the dialog, not while trying colours out.
        auto* panel = new QColorDialog(this);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setObjectName(QStringLiteral("ColorPanel"));
        connect(panel, &QColorDialog::colorSelected, this,
            [c](const QColor& color) { c->setTextForegroundColorWithColor(Color::colorWithQColor(color)); });
        panel->show();
    });
    setActionHandler(QStringLiteral("orderFrontFontPanel:"), [this, c](QObject*) {
        auto* panel = new QFontDialog(this);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setObjectName(QStringLiteral("FontPanel"));
        connect(panel, &QFontDialog::fontSelected, this, [c](const QFont& font) {
            c->setFontFaceWithName(font.family());
            // A font whose size is given in pixels reports -1 as its point size; the text then
            // takes the family and keeps its size.
            if (font.pointSizeF() > 0)
                c->setTextSizeWithSize(font.pointSizeF());
        });
        panel->show();
    });
}

// Brings the ruler's unit, zero point and scale in line with the preference, the top item's
// layout, the print margin and the zoom. It has to be called again whenever one of these changes,
// as applyEditorScalingFactor does for the zoom.
void DocumentWindow::updateRulerMeasumentUnits()
{
    if (!_ruler)
        return;
    _ruler->setUnitCode(preference(QStringLiteral("global.measurementUnits")).toInt());
    // Stays 0 without a top item or its cell. Otherwise it is the distance from the outline's edge
    // to the content, less the left print margin: a content origin of 30, an outline origin of 10
    // and a margin of 72 give 30 - 10 - 72 = -52.
    double origin = 0;
    OutlineItem* top = _outlinerDocument->document().outline().topItem();
    if (OutlineViewItemCell* cell = top ? top->outlineViewCell() : nullptr)
        origin = cell->minContentOrigin() - cell->minOutlineOrigin();
    const Ref<Dictionary> options = printOptions();
    origin -= options ? options->doubleForKey(QStringLiteral("left margin")) : 0;
    _ruler->setOriginOffset(origin);
    const double scale = attributes()->doubleForKey(QStringLiteral("editor.scaling_factor"));
    // A missing factor reads as 0, which would be no usable scale, so it counts as 100 %.
    _ruler->setScale(scale > 0 ? scale : 1.0);
}

// Asks for a name in a window-modal sheet and returns while the sheet is still open. The saving
// happens later, in the handler for OK, through libraryNameInputSheetDidEnd.
void DocumentWindow::runTemplateSheet()
{
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("WIN_library_name"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(tr("Save a copy of this document in the library as:"), sheet));
    auto* name = new QLineEdit(_outlinerDocument->displayName(), sheet);
    name->setObjectName(QStringLiteral("TEXT_library_name"));
    layout->addWidget(name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("BTN_library_name_ok"));
    layout->addWidget(buttons);
    // Read once when the sheet opens; the check keeps its own copy and looks in this folder at
    // each change of the name.
    const QString folder = _outlinerDocument->libraryDocumentsFolder();
    // OK only for a name that is not empty and names no document of the library yet.
    auto check = [ok, name, folder] {
        // Builds the file name only for the check: "Plan" is looked up as "Plan.ziv2", and
        // "Plan.v1" as "Plan.v1.ziv2", since any other suffix counts as part of the name.
        QString file = name->text().trimmed();
        if (!file.isEmpty() && QFileInfo(file).suffix() != QLatin1String("ziv2"))
            file += QStringLiteral(".ziv2");
        // A slash is refused because it would make the name a path into another folder.
        ok->setEnabled(!name->text().trimmed().isEmpty() && !file.contains(QLatin1Char('/'))
            && !QFileInfo::exists(QDir(folder).filePath(file)));
    };
    connect(name, &QLineEdit::textChanged, sheet, check);
    // Run once by hand, as the field got its text before the signal was connected, and the
    // suggested name may already be taken in the library.
    check();
    connect(buttons, &QDialogButtonBox::accepted, sheet, [this, sheet, name] {
        // The name is read before the sheet closes, because closing also deletes the sheet and the
        // field in it. It is passed on trimmed, without the suffix the check adds.
        const QString text = name->text().trimmed();
        sheet->accept();
        _outlinerDocument->libraryNameInputSheetDidEnd(text, 1);
    });
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    sheet->open();
}

// Decides the enabled state of the view, column and zoom commands and sets their ticks on the way.
// True or false is the answer for a command known here; no value means that this method does not
// decide the command. The tick is set even where the answer is false, so a disabled entry still
// shows the current state.
std::optional<bool> DocumentWindow::validateGeneralCommand(QAction* item)
{
    const QString action = menuItemAction(item);
    const int tag = menuItemTag(item);
    ControllerDocument& c = *_controller;
    const Ref<Dictionary>& attrs = attributes();
    const Columns& columns = _outlinerDocument->document().columns();
    if (action == QLatin1String("toggleFitToPageWidth:")) {
        setMenuItemState(item, boolAttribute(QStringLiteral("document.fit_to_page_width")) ? 1 : 0);
        // Offered only when the outline at its narrowest still fits the printable width.
        return printableWidth() >= _view->documentMinWidth();
    }
    if (action == QLatin1String("toggleHiddenItemsAppearance:")) {
        setMenuItemState(item, boolAttribute(QStringLiteral("document.show_invisible_items")) ? 1 : 0);
        return true;
    }
    if (action == QLatin1String("setColumnHeaderDisplayMode:")) {
        setMenuItemState(item, attrs->integerForKey(QStringLiteral("document.column_display_mode")) == tag ? 1 : 0);
        return true;
    }
    if (action == QLatin1String("setColumnGridAppearance:")) {
        // Tag 0 stands for the vertical grid and 1 for the horizontal one; with any other tag the
        // tick is left untouched.
        if (tag == 0 || tag == 1)
            setMenuItemState(item,
                boolAttribute(tag == 0 ? QStringLiteral("document.is_vertical_grid_on_column_shown")
                                       : QStringLiteral("document.is_horizontal_grid_on_column_shown"))
                    ? 1
                    : 0);
        return true;
    }
    if (action == QLatin1String("toggleCustomColumn:")) {
        const QStringList identifiers = c.customColumnIdentifiers();
        // The list is fetched now, perhaps after the menu was filled, so the position is checked
        // before it is used.
        if (tag < 0 || tag >= identifiers.size())
            return false;
        setMenuItemState(item, columns.isColumnForIdentifierVisible(identifiers[tag]) ? 1 : 0);
        return true;
    }
    // A built-in column the document's column set lacks cannot be shown: its toggle is off.
    const auto inColumnSet = [&columns](const QString& identifier) {
        // A missing column dictionary counts as a set without the column.
        return columns.columnsDictionary() && columns.columnsDictionary()->containsKey(identifier);
    };
    if (action == QLatin1String("toggleCheckboxShown:")) {
        setMenuItemState(item, columns.isColumnForIdentifierVisible(QStringLiteral("_column_checkbox")) ? 1 : 0);
        return inColumnSet(QStringLiteral("_column_checkbox"));
    }
    for (const auto& [toggle, column] : builtInColumnToggles())
        if (action == toggle) {
            setMenuItemState(item, columns.isColumnForIdentifierVisible(column) ? 1 : 0);
            return inColumnSet(column);
        }
    if (action == QLatin1String("toggleLineNumber:")) {
        const bool shown = columns.isColumnForIdentifierVisible(QStringLiteral("_column_line_number"));
        const bool mode = attrs->objectForKey(QStringLiteral("editor.line_number_mode")).toBool();
        // The mode is a yes or no value compared with the tag as 0 or 1, so at most one of the two
        // entries is ticked, and neither while the column is hidden.
        setMenuItemState(item, shown && int(mode) == tag ? 1 : 0);
        return inColumnSet(QStringLiteral("_column_line_number"));
    }
    if (action == QLatin1String("toggleStatusIndicatorsShown:")) {
        setMenuItemState(item, boolAttribute(QStringLiteral("document.show_status_indicators")) ? 1 : 0);
        return true;
    }
    if (action == QLatin1String("toggleRootItemShown:")) {
        const bool shown = boolAttribute(QStringLiteral("document.show_root_item"));
        setMenuItemState(item, shown ? 1 : 0);
        // Showing the root item is possible at any time, but it cannot be hidden while the cursor
        // stands on it.
        return !shown || c.itemAtCursor() != c.rootItem();
    }
    if (action == QLatin1String("zoomOutlineEditor:") || action == QLatin1String("zoomOutlineEditorWithPopupButton:")) {
        // Comparing floating point numbers for equality works here because the handler makes the
        // factor with the same division: 150 / 100.0 gives 1.5 both times. A factor that is not in
        // the menu, such as 1.1, ticks no entry.
        setMenuItemState(item, tag && tag / 100.0 == attrs->doubleForKey(QStringLiteral("editor.scaling_factor")) ? 1 : 0);
        return tag != 0;
    }
    if (action == QLatin1String("zoomOutlineEditorWithButton:"))
        return true;
    // The same display mode that setNoteScalingFactor requires, plus an open pane, so the note's
    // zoom commands are disabled where they would do nothing.
    const bool notePane = isCommentPaneOpened() && attrs->integerForKey(QStringLiteral("comment.display_mode")) == 0;
    if (action == QLatin1String("zoomNote:") || action == QLatin1String("zoomNoteWithPopupButton:")) {
        setMenuItemState(item, tag / 100.0 == attrs->doubleForKey(QStringLiteral("comment.scaling_factor")) ? 1 : 0);
        return notePane;
    }
    if (action == QLatin1String("zoomNoteWithButton:"))
        return notePane;
    if (action == QLatin1String("popupContextualMenuForDocument:") || action == QLatin1String("orderFrontColorPanel:")
        || action == QLatin1String("orderFrontFontPanel:"))
        return true;
    // Copying needs an item being edited, as the handlers do nothing without one.
    if (action == QLatin1String("copyFont:") || action == QLatin1String("copyRuler:"))
        return editingItem() != nullptr;
    return std::nullopt;
}

// The same kind of answer as validateGeneralCommand, for commands that depend on the selection,
// the cursor, the copied formats or the pasteboard. Several entries also get their title here.
std::optional<bool> DocumentWindow::validateEditingCommand(QAction* item)
{
    const QString action = menuItemAction(item);
    const int tag = menuItemTag(item);
    ControllerDocument& c = *_controller;
    const std::vector<ControllerItem*> family = c.selectedItemsFamilyIncludingItemAtCursor();
    // Enough for margins and spacing: either an item at the cursor or at least one selected item.
    const bool cursorOrFamily = c.itemAtCursor() || !family.empty();
    if (action == QLatin1String("pasteFont:"))
        return editingItem() != nullptr && copiedFont().isValid();
    if (action == QLatin1String("pasteRuler:"))
        return editingItem() != nullptr && copiedRuler().isValid();
    if (action == QLatin1String("toggleStripedBGColor:")) {
        // The title says what a click will do, so it is the opposite of the current state.
        setMenuItemTitle(item,
            boolAttribute(QStringLiteral("document.use_alternating_row_colors")) ? tr("Don't Use Alternating Row Colors")
                                                                                : tr("Use Alternating Row Colors"));
        return true;
    }
    if (action == QLatin1String("toggleSortOrder:")) {
        setMenuItemTitle(item,
            boolAttribute(QStringLiteral("document.sort_descending")) ? tr("Switch to Ascending Order")
                                                                      : tr("Switch to Descending Order"));
        return true;
    }
    if (action == QLatin1String("setAlternatingRowColor1:") || action == QLatin1String("setAlternatingRowColor2:"))
        return boolAttribute(QStringLiteral("document.use_alternating_row_colors"));
    if (action == QLatin1String("setObjectSpacing:"))
        return cursorOrFamily;
    if (action == QLatin1String("setItemMargin:")) {
        // In the order of the sides in the Item Margin submenu, as the tag's upper part is used as
        // the position in this list.
        const char* const formats[] = {"margin-left", "margin-right", "margin-top", "margin-bottom"};
        const int side = tag / 100000;
        // A tag of 200010 gives side 2 and width 10, so the entry is ticked when the top margin is
        // set to 10. A side outside 0 to 3 is read as the left one, which keeps the access within
        // the list.
        setMenuItemState(item,
            c.isMarginSet(float(tag % 100000), QString::fromLatin1(formats[side >= 1 && side <= 3 ? side : 0])) ? 1 : 0);
        return cursorOrFamily;
    }
    // Changing one attribute of the borders needs a border; setting lines and boxes makes one, so a
    // field without any takes them (the Borders menu stayed disabled on a new document's items).
    if (action == QLatin1String("setBorderColorFromMenu:") || action == QLatin1String("setBorderStyleFromMenu:")
        || action == QLatin1String("setCustomBorderStyleFromMenu:")
        || action == QLatin1String("setBorderTypeOfSelectedFields:"))
        return c.canChangeBorderStyle();
    if (action == QLatin1String("setLineAt:") || action == QLatin1String("setNoLineAt:")
        || action == QLatin1String("inheritLineAt:") || action == QLatin1String("setCustomLineAt:")) {
        // With exactly Command held the lines go around clusters of fields, which have no diagonals.
        const int position = action == QLatin1String("setLineAt:") ? tag / 100
            : action == QLatin1String("setCustomLineAt:")          ? tag / 100000
                                                                   : tag;
        // The mask makes this a test for Command by itself: with a second modifier held the
        // diagonals, positions 4 and 5, stay available.
        if ((modifierFlagsWhileSelectingMenuItem() & ModifierFlag::CommandKeys) == ModifierFlag::Command
            && (position == 4 || position == 5))
            return false;
        return c.canApplyBorders();
    }
    if (action == QLatin1String("setCustomBoxStyle:"))
        return c.canApplyBorders();
    // With nothing selected a colour goes to the document's background.
    if (action == QLatin1String("setFieldBackgroundColor:"))
        return true;
    if (action == QLatin1String("cutStylesheet:") || action == QLatin1String("copyStylesheet:"))
        return family.size() == 1 && family.front()->hasItemStyleSheets();
    if (action == QLatin1String("pasteStylesheet:"))
        return !family.empty() && ClipboardPasteboard().availableType(StylesheetPasteboardType);
    if (action == QLatin1String("deleteStylesheet:")) {
        // One item with styles is enough here, unlike for copying and cutting, which take exactly
        // one item.
        for (ControllerItem* each : family)
            if (each->hasItemStyleSheets())
                return true;
        return false;
    }
    if (action == QLatin1String("swapSelectedFields:"))
        return c.canSwapSelectedFields();
    if (action == QLatin1String("addAttribute:"))
        return c.canAddAttribute();
    // Reached when no branch above knows the action; it is not the same answer as false, which
    // would disable the command.
    return std::nullopt;
}

} // namespace ziv
