// Pane 1: the column grid and the column header: lines on or off, their colour and style, the
// header's display mode and its background colour (the document's or the selected columns').
#include "panes/InformationPalette.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/Columns.h"
#include "platform/services/StringTables.h"
#include "toolbox_widgets/ColorWell.h"
#include "panes/PaneShared.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Builds, fills and resets the controls of one pane, and turns each use of a control into a change
// of the document. The gridKeys function names the three attributes of a grid direction, and both
// the reading and the writing side get their keys from it, so the two cannot drift apart. User
// actions enter through changeColumnState or changeColumnHeaderState, which let applyGridSender
// find the control and then write the key and value it hands back as one undoable change. Line
// styles and the clearing of a colour bypass that path and alter the attribute dictionary
// directly. The controls must exist before the update, reset and change methods run, since these
// use the member pointers without checking them.
const QString KeyDisplayMode = QStringLiteral("document.column_display_mode");
const QString KeyHeaderBackground = QStringLiteral("document.column_header_background_color");
const QString KeyColumnHeaderBackground = QStringLiteral("header background color");

// The keys of one grid direction.
struct GridKeys {
    // Holds a boolean: whether lines are drawn in this direction.
    QString shown;
    // Absent after the direction is switched off; the pane then shows lightGray() instead.
    QString color;
    // Holds an array when the line is dashed. No array, or an empty one, means a solid line.
    QString style;
};

// Puts the direction and the place into fixed patterns. For header false and horizontal true the
// first key becomes "document.is_horizontal_grid_on_column_shown" and the second
// "document.horizontal_grid_on_column_color". These strings are the keys of the document's
// attributes, so changing a pattern would leave existing values unread.
GridKeys gridKeys(bool header, bool horizontal)
{
    const QString direction = horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical");
    const QString place = header ? QStringLiteral("column_header") : QStringLiteral("column");
    return {QStringLiteral("document.is_%1_grid_on_%2_shown").arg(direction, place),
        QStringLiteral("document.%1_grid_on_%2_color").arg(direction, place),
        QStringLiteral("document.%1_grid_on_%2_style").arg(direction, place)};
}

Ref<Color> lightGray()
{
    return Color::colorWithCalibratedWhite(2.0 / 3.0, 1.0);
}

// The data of each item equals its index, 0 for solid and 1 for dashed. updateColumnPane selects
// by index while applyGridSender reads the data, so a new or reordered item must keep the two in
// step.
QComboBox* stylePopUp(QWidget* parent, const char* name)
{
    auto* popUp = new QComboBox(parent);
    popUp->setObjectName(QString::fromLatin1(name));
    popUp->addItem(guiString("Solid"), 0);
    popUp->addItem(guiString("Dashed"), 1);
    return popUp;
}

// Selects by item data, not by position. findData answers -1 for an unknown tag, and setting index
// -1 clears the selection.
void selectTag(QComboBox* popUp, int tag)
{
    popUp->setCurrentIndex(popUp->findData(tag));
}

} // namespace

QWidget* InformationPalette::buildColumnPane()
{
    auto* view = new QWidget(this);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 0, 8, 8);
    // Color wells report through these callbacks with themselves as sender. The change methods
    // compare that pointer with the members to learn which control was used.
    auto columnAction = [this](QObject* sender) { changeColumnState(sender); };
    auto headerAction = [this](QObject* sender) { changeColumnHeaderState(sender); };

    // One row per grid direction: switch, well, colour menu and style.
    auto gridRow = [&](QGridLayout* grid, int row, QCheckBox*& box, const char* boxName, const char* title,
                       ColorWell*& well, const char* wellName, QToolButton*& button, const char* buttonName,
                       QComboBox*& style, const char* styleName, bool header) {
        // The reference parameters are the member pointers themselves, so this assignment is what
        // fills SWTCH_column_grid_horizontal and its siblings.
        box = new QCheckBox(guiString(title), view);
        box->setObjectName(QString::fromLatin1(boxName));
        // Both lambdas are wrapped in std::function because each has its own type and the
        // conditional operator needs a common one. The call also receives the button by name and
        // reference, so it has to come before the button is placed in the grid.
        well = addColorWell(view, QString::fromLatin1(wellName), QString::fromLatin1(buttonName), button,
            header ? std::function<void(QObject*)>(headerAction) : std::function<void(QObject*)>(columnAction));
        style = stylePopUp(view, styleName);
        // Plain pointer copies for the handlers below, which run long after this call and its
        // reference parameters have ended.
        QCheckBox* sentBox = box;
        QComboBox* sentStyle = style;
        // clicked is emitted for user actions but not for setChecked, so updateColumnPane can set
        // the box without writing the value back to the document.
        connect(box, &QCheckBox::clicked, this, [this, sentBox, header] {
            header ? changeColumnHeaderState(sentBox) : changeColumnState(sentBox);
        });
        // activated likewise follows a choice by the user and not setCurrentIndex, which keeps
        // updates from the document out of the change methods.
        connect(style, &QComboBox::activated, this, [this, sentStyle, header] {
            header ? changeColumnHeaderState(sentStyle) : changeColumnState(sentStyle);
        });
        grid->addWidget(box, row, 0);
        grid->addWidget(well, row, 1);
        grid->addWidget(button, row, 2);
        grid->addWidget(style, row, 3);
    };

    auto* columns = new QGroupBox(guiString("Column grid"), view);
    auto* columnGrid = new QGridLayout(columns);
    gridRow(columnGrid, 0, SWTCH_column_grid_horizontal, "SWTCH_column_grid_horizontal", "Horizontal",
        CW_column_grid_horizontal_color, "CW_column_grid_horizontal_color", BTN_column_grid_horizontal_color,
        "BTN_column_grid_horizontal_color", PUB_column_grid_horizontal_style, "PUB_column_grid_horizontal_style", false);
    gridRow(columnGrid, 1, SWTCH_column_grid_vertical, "SWTCH_column_grid_vertical", "Vertical",
        CW_column_grid_vertical_color, "CW_column_grid_vertical_color", BTN_column_grid_vertical_color,
        "BTN_column_grid_vertical_color", PUB_column_grid_vertical_style, "PUB_column_grid_vertical_style", false);
    layout->addWidget(columns);

    auto* header = new QGroupBox(guiString("Column header"), view);
    auto* headerGrid = new QGridLayout(header);
    headerGrid->addWidget(new QLabel(guiString("Display:"), header), 0, 0);
    PUB_column_header_display_mode = new QComboBox(header);
    PUB_column_header_display_mode->setObjectName(QStringLiteral("PUB_column_header_display_mode"));
    // The data is the stored display mode: 0, 1 or -1. The order matters too, because
    // resetColumnPane picks the automatic mode by its index, 2.
    PUB_column_header_display_mode->addItem(guiString("Hide"), 0);
    PUB_column_header_display_mode->addItem(guiString("Show"), 1);
    PUB_column_header_display_mode->addItem(guiString("Automatic"), -1);
    connect(PUB_column_header_display_mode, &QComboBox::activated, this,
        [this] { changeColumnHeaderState(PUB_column_header_display_mode); });
    headerGrid->addWidget(PUB_column_header_display_mode, 0, 1, 1, 3);
    // Row 0 is taken by the display mode, so the header's grid rows start at 1 and the background
    // follows in row 3.
    gridRow(headerGrid, 1, SWTCH_column_header_grid_horizontal, "SWTCH_column_header_grid_horizontal", "Horizontal",
        CW_column_header_grid_horizontal_color, "CW_column_header_grid_horizontal_color",
        BTN_column_header_grid_horizontal_color, "BTN_column_header_grid_horizontal_color",
        PUB_column_header_grid_horizontal_style, "PUB_column_header_grid_horizontal_style", true);
    gridRow(headerGrid, 2, SWTCH_column_header_grid_vertical, "SWTCH_column_header_grid_vertical", "Vertical",
        CW_column_header_grid_vertical_color, "CW_column_header_grid_vertical_color",
        BTN_column_header_grid_vertical_color, "BTN_column_header_grid_vertical_color",
        PUB_column_header_grid_vertical_style, "PUB_column_header_grid_vertical_style", true);
    headerGrid->addWidget(new QLabel(guiString("Background:"), header), 3, 0);
    CW_column_header_background_color = addColorWell(header, QStringLiteral("CW_column_header_background_color"),
        QStringLiteral("BTN_column_header_background_color"), BTN_column_header_background_color, headerAction);
    headerGrid->addWidget(CW_column_header_background_color, 3, 1);
    headerGrid->addWidget(BTN_column_header_background_color, 3, 2);
    layout->addWidget(header);
    return view;
}

// One flag for the whole pane, regardless of the grid switches. updateColumnPane does not use it,
// since there the wells, buttons and styles also depend on their own switch.
void InformationPalette::setColumnControlsEnabled(bool editable)
{
    for (QWidget* control : std::initializer_list<QWidget*> {SWTCH_column_grid_horizontal, SWTCH_column_grid_vertical,
             CW_column_grid_horizontal_color, CW_column_grid_vertical_color, BTN_column_grid_horizontal_color,
             BTN_column_grid_vertical_color, PUB_column_grid_horizontal_style, PUB_column_grid_vertical_style,
             PUB_column_header_display_mode, SWTCH_column_header_grid_horizontal, SWTCH_column_header_grid_vertical,
             CW_column_header_grid_horizontal_color, CW_column_header_grid_vertical_color,
             BTN_column_header_grid_horizontal_color, BTN_column_header_grid_vertical_color,
             PUB_column_header_grid_horizontal_style, PUB_column_header_grid_vertical_style,
             CW_column_header_background_color, BTN_column_header_background_color})
        control->setEnabled(editable);
}

// Reads everything afresh from the document's attributes and stores nothing. It dereferences the
// document at once, so the caller must pass one.
void InformationPalette::updateColumnPane(DocumentWindow* document)
{
    ControllerDocument& controller = document->documentController();
    const Ref<Dictionary> attributes = controller.documentAttributes();
    // A locked document still shows its values, but every control in the pane is disabled.
    const bool editable = !attributes->boolForKey(KeyIsLocked);
    struct Row {
        bool header;
        bool horizontal;
        QCheckBox* box;
        ColorWell* well;
        QToolButton* button;
        QComboBox* style;
    };
    // Each entry pairs the two flags for gridKeys with the controls of that direction. A mismatch
    // would show one grid's attributes in the controls of another.
    const Row rows[] = {
        {false, true, SWTCH_column_grid_horizontal, CW_column_grid_horizontal_color, BTN_column_grid_horizontal_color,
            PUB_column_grid_horizontal_style},
        {false, false, SWTCH_column_grid_vertical, CW_column_grid_vertical_color, BTN_column_grid_vertical_color,
            PUB_column_grid_vertical_style},
        {true, true, SWTCH_column_header_grid_horizontal, CW_column_header_grid_horizontal_color,
            BTN_column_header_grid_horizontal_color, PUB_column_header_grid_horizontal_style},
        {true, false, SWTCH_column_header_grid_vertical, CW_column_header_grid_vertical_color,
            BTN_column_header_grid_vertical_color, PUB_column_header_grid_vertical_style},
    };
    for (const Row& row : rows) {
        const GridKeys keys = gridKeys(row.header, row.horizontal);
        const bool on = attributes->boolForKey(keys.shown);
        row.box->setChecked(on);
        row.well->setColor(colorOr(attributes->objectForKey(keys.color), lightGray()));
        // Only the presence of dash entries counts, not their lengths: [1.0] selects index 1,
        // while a missing or empty array selects index 0.
        const Ref<Array> dash = attributes->objectForKey(keys.style).toArray();
        row.style->setCurrentIndex(dash && dash->count() ? 1 : 0);
        // The switch depends on the lock alone, so a hidden grid can be turned on again. The other
        // three also need the grid to be shown: unlocked and off leaves just the box enabled.
        row.box->setEnabled(editable);
        row.well->setEnabled(editable && on);
        row.button->setEnabled(editable && on);
        row.style->setEnabled(editable && on);
    }
    // A stored mode no item carries leaves the pop-up without a selection.
    selectTag(PUB_column_header_display_mode, int(attributes->objectForKey(KeyDisplayMode).toInt64()));
    PUB_column_header_display_mode->setEnabled(editable);

    // Stays null when two or more columns are selected, as they may differ in colour. The well
    // then shows white.
    Ref<Color> background;
    const Ref<Dictionary> selected = controller.selectedColumnIdentifiers();
    if (!selected || selected->count() == 0) {
        background = attributes->objectForKey(KeyHeaderBackground).as<Color>();
    } else if (selected->count() == 1) {
        // Exactly one selected column shows its own header colour, not the document's. The key is
        // looked up among all columns, and a column that is not found gives a null colour.
        const Ref<Dictionary> column = controller.columnManager().columnsDictionary()->dictionaryForKey(
            selected->allKeys().constFirst());
        background = column ? column->objectForKey(KeyColumnHeaderBackground).as<Color>() : Ref<Color>();
    }
    CW_column_header_background_color->setColor(background ? background : Color::whiteColor());
    CW_column_header_background_color->setEnabled(editable);
    BTN_column_header_background_color->setEnabled(editable);
}

// Gives the pane a neutral, disabled look without reading any document.
void InformationPalette::resetColumnPane()
{
    for (QCheckBox* box : {SWTCH_column_grid_horizontal, SWTCH_column_grid_vertical,
             SWTCH_column_header_grid_horizontal, SWTCH_column_header_grid_vertical})
        box->setChecked(false);
    for (ColorWell* well : {CW_column_grid_horizontal_color, CW_column_grid_vertical_color,
             CW_column_header_grid_horizontal_color, CW_column_header_grid_vertical_color}) {
        well->setColor(lightGray());
        // Ends the well's active state along with its colour, so that a well does not remain
        // active in a disabled pane.
        well->deactivate();
    }
    for (QComboBox* style : {PUB_column_grid_horizontal_style, PUB_column_grid_vertical_style,
             PUB_column_header_grid_horizontal_style, PUB_column_header_grid_vertical_style})
        style->setCurrentIndex(0);
    // Index 2 is the third item added in buildColumnPane, the automatic mode.
    PUB_column_header_display_mode->setCurrentIndex(2);
    CW_column_header_background_color->setColor(Color::whiteColor());
    CW_column_header_background_color->deactivate();
    // Comes last and covers every control, including the ones whose grid switch was just cleared.
    setColumnControlsEnabled(false);
}

// One grid control of either kind: what to write (key and value), and the controls that follow a
// switch. Answers false when the sender is no grid control of that kind.
bool InformationPalette::applyGridSender(
    QObject* sender, bool header, QString* key, Value* value, DocumentWindow* document)
{
    // The dictionary is changed in place below for the cases that skip setDocumentAttribute.
    const Ref<Dictionary> attributes = document->documentController().documentAttributes();
    // Tries the horizontal controls, then the vertical ones, and compares each with the sender by
    // pointer. The header flag selects the set, so a column grid control sent with header true
    // matches nothing.
    for (const bool horizontal : {true, false}) {
        const GridKeys keys = gridKeys(header, horizontal);
        QCheckBox* box = header ? (horizontal ? SWTCH_column_header_grid_horizontal : SWTCH_column_header_grid_vertical)
                                : (horizontal ? SWTCH_column_grid_horizontal : SWTCH_column_grid_vertical);
        ColorWell* well = header
            ? (horizontal ? CW_column_header_grid_horizontal_color : CW_column_header_grid_vertical_color)
            : (horizontal ? CW_column_grid_horizontal_color : CW_column_grid_vertical_color);
        QToolButton* button = header
            ? (horizontal ? BTN_column_header_grid_horizontal_color : BTN_column_header_grid_vertical_color)
            : (horizontal ? BTN_column_grid_horizontal_color : BTN_column_grid_vertical_color);
        QComboBox* style = header
            ? (horizontal ? PUB_column_header_grid_horizontal_style : PUB_column_header_grid_vertical_style)
            : (horizontal ? PUB_column_grid_horizontal_style : PUB_column_grid_vertical_style);
        if (sender == box) {
            // The box already carries its new state when clicked arrives, so this is the value to
            // store. The dependent controls follow immediately, without waiting for the next
            // update of the pane.
            const bool on = box->isChecked();
            well->setEnabled(on);
            button->setEnabled(on);
            if (!on) {
                // Switching a direction off forgets its colour, outside the undo history.
                attributes->removeObjectForKey(keys.color);
                // Matches what updateColumnPane shows once the stored colour is gone.
                well->setColor(lightGray());
            }
            style->setEnabled(on);
            *key = keys.shown;
            *value = Value(on);
            return true;
        }
        if (sender == well) {
            // An empty colour turns into a nil value. The key is still set, so callers have to
            // test both before they write.
            const Ref<Color> color = wellColor(well);
            well->setTag(0);
            *key = keys.color;
            *value = color ? Value(color) : Value();
            return true;
        }
        if (sender == style) {
            // The line style is written straight, outside the undo history.
            if (style->currentData().toInt() == 0)
                attributes->removeObjectForKey(keys.style);
            else
                attributes->setObject(Value(Array::create({Value(1.0)})), keys.style);
            // The key stays empty although the sender was recognised, which tells the callers that
            // nothing is left to write.
            return true;
        }
    }
    // Key and value are untouched here, so for a foreign sender the callers skip their write as
    // well.
    return false;
}

// Handles the column grid's switches, wells and styles; the header's controls go to
// changeColumnHeaderState.
void InformationPalette::changeColumnState(QObject* sender)
{
    DocumentWindow* document = currentDocument();
    if (!document)
        return;
    QString key;
    Value value;
    // The result can be ignored because an empty key already says that there is nothing to write.
    applyGridSender(sender, false, &key, &value, document);
    // No colour chosen writes nothing: the attribute keeps its colour.
    if (!key.isEmpty() && !value.isNil())
        document->documentController().setDocumentAttribute(
            value, key, localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Document Property")));
    // Runs even without a key, because a line style has been changed directly in the attributes by
    // then.
    postDocumentRedraw();
    markChanged(document);
}

// Handles the display mode and the background itself and leaves the header's grid controls to
// applyGridSender. The first two cases are exclusive, so at most one key is written per call.
void InformationPalette::changeColumnHeaderState(QObject* sender)
{
    DocumentWindow* document = currentDocument();
    if (!document)
        return;
    ControllerDocument& controller = document->documentController();
    QString key;
    Value value;
    if (sender == PUB_column_header_display_mode) {
        key = KeyDisplayMode;
        value = Value(PUB_column_header_display_mode->currentData().toInt());
    } else if (sender == CW_column_header_background_color) {
        // The target depends on the selection: without selected columns the colour becomes a
        // document attribute, otherwise it goes to the selected headers. With two columns
        // selected, both are meant and the document's colour is untouched.
        const Ref<Color> color = wellColor(CW_column_header_background_color);
        const Ref<Dictionary> selected = controller.selectedColumnIdentifiers();
        if (!selected || selected->count() == 0) {
            key = KeyHeaderBackground;
            value = color ? Value(color) : Value();
        } else {
            // Key and value stay empty in this branch, so the document attribute below is not
            // written as well.
            controller.setBackgroundColorForSelectedColumnHeaders(color);
        }
        CW_column_header_background_color->setTag(0);
    } else {
        applyGridSender(sender, true, &key, &value, document);
    }
    // Skips the cases that were already carried out above, and a document colour that was not
    // chosen.
    if (!key.isEmpty() && !value.isNil())
        controller.setDocumentAttribute(
            value, key, localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Document Property")));
    // The mode is stored as an attribute first and then handed to the controller as the mode to
    // use.
    if (sender == PUB_column_header_display_mode)
        controller.setColumnHeaderDisplayMode(PUB_column_header_display_mode->currentData().toInt());
    postDocumentRedraw();
    markChanged(document);
}

} // namespace ziv
