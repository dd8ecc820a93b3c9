/*
 * Builds and runs the print options dialog: option controls on the left, a page preview between a
 * header editor and a footer editor on the right. The controls edit the print manager's options
 * dictionary in place, and the column list edits the document's column dictionaries, so nothing is
 * held back until OK. build() registers the option controls by key in _controls; fillControls()
 * copies the options into them, and the change handlers write back.
 * changeOptionsAndUpdatePreview() paginates again unless updating is switched off, and enables OK;
 * paginationFinished() shows the new page count and goes back to page 1. While _filling is set,
 * text and table signals caused by the code itself are not taken for user edits.
 */
#include "printing/QUR_printOptionsSheet.h"

#include "controller/ControllerDocument.h"
#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "platform/services/StringTables.h"
#include "platform/text/Color.h"
#include "platform/text/TextDocumentBridge.h"
#include "printing/PreviewViews.h"
#include "printing/PrintDocument.h"
#include "printing/QUR_documentPrintManager.h"
#include "toolbox/Strings.h"
#include "toolbox_widgets/TextRulerView.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ziv {

using namespace print_keys;

namespace {

struct SwitchEntry {
    const QString& key;
    const char* title;
};

// Looks the key up in the "GUIStrings" table, unlike the titles in build(), which go through tr().
QString guiString(const char* key)
{
    return localizedString(QStringLiteral("GUIStrings"), QString::fromLatin1(key));
}

// The wide range replaces the spin box's own 0 to 99, which would silently clamp stored levels and
// page numbers as they are shown. Limits that matter are applied by changeOption and changePage
// instead.
QSpinBox* integerField()
{
    auto* field = new QSpinBox;
    field->setRange(-999999, 999999);
    field->setKeyboardTracking(false);
    return field;
}

// The index of a margin: _margins and the titles in build() follow this same order, so a change
// here has to be made there too.
const QString MarginKeys[4] = {TopMargin, BottomMargin, LeftMargin, RightMargin};

// The option keys of one band: the header's for side 0, the footer's for any other side.
struct BandKeys {
    // The value under "custom" is the flag that switches the fixed height on, while "height" holds
    // the length itself. Offset and height are stored in points; the two unit entries only say how
    // the fields show them.
    QString offset, offsetUnit, custom, height, heightUnit, background, border;
};
BandKeys bandKeys(int side)
{
    if (side == 0)
        return {HeadersOffset, HeadersOffsetUnit, CustomHeadersHeight, HeadersHeight,
            QStringLiteral("headers height unit"), HeadersBackgroundColor, HeadersBorderStyle};
    return {FootersOffset, FootersOffsetUnit, CustomFootersHeight, FootersHeight,
        QStringLiteral("footers height unit"), FootersBackgroundColor, FootersBorderStyle};
}

// The box styles of the border pop-up, by index: the sides each puts in place.
Ref<Dictionary> boxStyle(int index)
{
    // A fresh dictionary is made on each call, so the four sides of a box do not share one object
    // and can later be changed one by one.
    auto side = [] {
        return Dictionary::create({{QStringLiteral("style"), Value(QStringLiteral("solid"))},
            {QStringLiteral("thickness"), Value(1.0)}});
    };
    // The cases follow the order of the items that buildBand gives the border pop-up. Index 0 is
    // the pop-up's title and index 5 is "No Border"; both fall to the default and give null.
    switch (index) {
    case 1:
        return Dictionary::create({{QStringLiteral("top"), side()}, {QStringLiteral("bottom"), side()},
            {QStringLiteral("left"), side()}, {QStringLiteral("right"), side()}});
    case 2:
        return Dictionary::create({{QStringLiteral("top"), side()}});
    case 3:
        return Dictionary::create({{QStringLiteral("bottom"), side()}});
    case 4:
        return Dictionary::create({{QStringLiteral("left"), side()}, {QStringLiteral("right"), side()}});
    default:
        return nullptr;
    }
}

// compiledBoxStyle: only the sides with properties; null when none is left.
Ref<Dictionary> compactedBorder(const Ref<Dictionary>& border)
{
    // An absent border and one without sides are treated alike, so the caller has a single "no
    // border" case to handle.
    if (!border || border->count() == 0)
        return nullptr;
    Ref<Dictionary> kept = Dictionary::create();
    // A side whose value is no dictionary, or an empty one, is dropped. For example, a border with
    // a filled top and an empty left comes out with the top alone.
    border->forEach([&](const QString& key, const Value& value) {
        if (Ref<Dictionary> sideProperties = value.toDictionary();
            sideProperties && sideProperties->count() > 0)
            kept->setObject(value, key);
    });
    // Null rather than an empty dictionary tells changeBandBorder to remove the option altogether.
    return kept->count() > 0 ? kept : nullptr;
}

// The position of an item is the unit index that pointsFromValue and valueFromPoints take: 0
// inches, 1 centimetres, 2 points, 3 picas. Reordering the items would change the meaning of
// stored units.
QComboBox* unitPopUp()
{
    auto* units = new QComboBox;
    units->addItems({QObject::tr("in"), QObject::tr("cm"), QObject::tr("pt"), QObject::tr("pc")});
    return units;
}

// The codes the header and footer editors insert, by the tags of their menu.
const std::pair<int, const char*> CodeItems[] = {{1, "?fn?"}, {2, "?fe?"}, {3, "?pt?"}, {4, "?pn?"},
    {5, "?tpc?"}, {6, "?cti?"}, {101, "?cY?"}, {102, "?cy?"}, {103, "?cm?"}, {104, "?cB?"}, {105, "?cb?"},
    {106, "?cd?"}, {107, "?ce?"}, {108, "?cA?"}, {109, "?ca?"}, {110, "?cH?"}, {111, "?cI?"}, {112, "?cp?"},
    {113, "?cM?"}, {114, "?cS?"}, {115, "?cZ?"}, {116, "?cz?"}};

} // namespace

// Builds the controls but leaves them without option values; fillControls() has to run before the
// sheet shows anything meaningful. The manager is stored before build() because the preview is
// connected to it there.
QUR_printOptionsSheet::QUR_printOptionsSheet(QUR_documentPrintManager* manager, QWidget* parent)
    : QDialog(parent)
    , _manager(manager)
{
    setWindowTitle(tr("Print Options"));
    setWindowModality(Qt::WindowModal);
    build();
}

QUR_printOptionsSheet::~QUR_printOptionsSheet() = default;

QUR_previewDocumentView* QUR_printOptionsSheet::pageView() const
{
    return _paper->pageView();
}

// Creates the widgets and connects them, in three parts: the options pane, the preview with its
// two editors, and the status row. Several steps depend on their order, as the splitter indexes
// come from the order in which panes are added.
void QUR_printOptionsSheet::build()
{
    auto* options = new QWidget;
    auto* form = new QVBoxLayout(options);
    // Registers a check box under its option key, so that fillControls can set it and changeOption
    // can find the key again from the sender.
    auto addSwitch = [&](QLayout* layout, const QString& key, const QString& title) {
        auto* box = new QCheckBox(title);
        _controls.insert(key, box);
        // clicked comes from the user, not from setChecked, so filling the controls does not run
        // changeOption. The same holds for activated on the pop-ups and editingFinished on the
        // number fields, which is why none of these connections tests _filling.
        connect(box, &QCheckBox::clicked, this, [this, box] { changeOption(box); });
        layout->addWidget(box);
        return box;
    };
    auto addField = [&](QFormLayout* layout, const QString& key, const QString& title) {
        QSpinBox* field = integerField();
        _controls.insert(key, field);
        connect(field, &QSpinBox::editingFinished, this, [this, field] { changeOption(field); });
        layout->addRow(title, field);
    };

    auto* items = new QGroupBox(tr("Items"));
    auto* itemsLayout = new QVBoxLayout(items);
    addSwitch(itemsLayout, ItemAtCursorOnly, tr("Item at cursor only"));
    addSwitch(itemsLayout, ExpandAllItems, tr("Expand all items"));
    addSwitch(itemsLayout, Items, tr("Items"));
    auto* levels = new QFormLayout;
    addField(levels, LevelFrom, tr("Levels from"));
    addField(levels, LevelTo, tr("to"));
    itemsLayout->addLayout(levels);
    addSwitch(itemsLayout, Comments, tr("Comments"));
    addSwitch(itemsLayout, ShowAllComments, tr("All comments"));
    auto* commentLevels = new QFormLayout;
    addField(commentLevels, CommentsLevelFrom, tr("Levels from"));
    addField(commentLevels, CommentsLevelTo, tr("to"));
    itemsLayout->addLayout(commentLevels);
    addSwitch(itemsLayout, Handles, tr("Handles"));
    addSwitch(itemsLayout, HideHandlesWhenTextIsEmpty, tr("Hide handles of empty items"));
    addSwitch(itemsLayout, StatusIndicators, tr("Status indicators"));
    addSwitch(itemsLayout, BackgroundColors, tr("Background colours"));
    form->addWidget(items);

    auto* page = new QGroupBox(tr("Page"));
    auto* pageLayout = new QFormLayout(page);
    auto* fitting = new QComboBox;
    // The item data is the stored fitting mode. fillControls finds the item by it and changeOption
    // stores it, so the items could be reordered without changing saved options.
    fitting->addItem(tr("Actual size"), 0);
    fitting->addItem(tr("Fit to page"), 1);
    fitting->addItem(tr("Fit to page width"), 2);
    _controls.insert(PageFittingMode, fitting);
    connect(fitting, &QComboBox::activated, this, [this, fitting] { changeOption(fitting); });
    pageLayout->addRow(tr("Size"), fitting);
    auto* bands = new QHBoxLayout;
    addSwitch(bands, PrintHeaders, tr("Headers"));
    addSwitch(bands, PrintFooters, tr("Footers"));
    pageLayout->addRow(bands);
    addField(pageLayout, FrontPageNumber, tr("First page number"));
    const char* marginTitles[4] = {"Top", "Bottom", "Left", "Right"};
    for (int i = 0; i < 4; ++i) {
        auto* field = new QDoubleSpinBox;
        field->setRange(-100000, 100000);
        field->setDecimals(2);
        field->setKeyboardTracking(false);
        // The field is kept twice: by index for the unit conversions, which go through all four
        // margins, and by key for changeOption.
        _margins[i] = field;
        _controls.insert(MarginKeys[i], field);
        connect(field, &QDoubleSpinBox::editingFinished, this, [this, field] { changeOption(field); });
        pageLayout->addRow(tr(marginTitles[i]), field);
    }
    _marginUnit = new QComboBox;
    _marginUnit->addItems({tr("Inches"), tr("Centimetres"), tr("Points"), tr("Picas")});
    // The unit pop-up is registered like the other controls but has its own handler, because a new
    // unit changes how the margins are shown and not the margins themselves.
    _controls.insert(MarginUnit, _marginUnit);
    connect(_marginUnit, &QComboBox::activated, this, [this] { changeUnitForPaperMargin(); });
    pageLayout->addRow(tr("Unit"), _marginUnit);
    _pageWidth = new QLabel;
    pageLayout->addRow(tr("Page width (points)"), _pageWidth);
    form->addWidget(page);

    auto* columnsBox = new QGroupBox(tr("Columns"));
    auto* columnsLayout = new QVBoxLayout(columnsBox);
    addSwitch(columnsLayout, ColumnHeaders, tr("Column headers"));
    addSwitch(columnsLayout, ChooseColumnsToPrint, tr("Choose columns to print"));
    _columnList = new QTableWidget(0, 3);
    _columnList->setHorizontalHeaderLabels({QString(), tr("Column"), tr("Width")});
    _columnList->horizontalHeader()->setStretchLastSection(true);
    _columnList->verticalHeader()->hide();
    _columnList->setSelectionBehavior(QAbstractItemView::SelectRows);
    _columnList->setSelectionMode(QAbstractItemView::SingleSelection);
    _columnList->setMinimumHeight(90);
    connect(_columnList, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // cellChanged is also emitted when fillColumnList puts its items in. Without this test
        // each refill would be handled as an edit and start another refill.
        if (!_filling)
            columnListChanged(row, column);
    });
    connect(_columnList, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The buttons follow the current row, and work only while columns are being chosen. With
        // three columns, row 0 allows only down, row 2 only up, and row -1 (no current cell)
        // neither. The buttons are created further down, which works because the table has no rows
        // yet and so no current cell can change.
        const bool choosing = _manager->options()->boolForKey(ChooseColumnsToPrint);
        const int n = _columnList->rowCount();
        _moveUp->setEnabled(choosing && row > 0 && n > 1);
        _moveDown->setEnabled(choosing && row >= 0 && row < n - 1 && n > 1);
    });
    columnsLayout->addWidget(_columnList);
    auto* moves = new QHBoxLayout;
    _moveUp = new QPushButton(tr("Move Up"));
    _moveDown = new QPushButton(tr("Move Down"));
    connect(_moveUp, &QPushButton::clicked, this, [this] { moveColumn(-1); });
    connect(_moveDown, &QPushButton::clicked, this, [this] { moveColumn(1); });
    moves->addWidget(_moveUp);
    moves->addWidget(_moveDown);
    columnsLayout->addLayout(moves);
    form->addWidget(columnsBox);
    form->addStretch(1);
    auto* optionsScroll = new QScrollArea;
    optionsScroll->setWidget(options);
    optionsScroll->setWidgetResizable(true);
    optionsScroll->setMinimumWidth(300);
    // There is no horizontal scroll bar because the pane is meant to be wide enough for its
    // controls; its greatest width is worked out from their size hint near the end of this method.
    optionsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The preview between the header and footer editors.
    // The header editor, the preview and the footer editor share a splitter; a closed editor has
    // no height, and each editor is at most EditorPaneHeight high.
    _previewSplit = new QSplitter(Qt::Vertical);
    _previewSplit->setChildrenCollapsible(true);
    // Each call adds its pane to the splitter at once. With the preview pane added between the two
    // calls, the indexes are 0 header, 1 preview, 2 footer, and toggleEditor and isEditorOpen rely
    // on them.
    auto editorPane = [this] {
        auto* pane = new QWidget;
        pane->setMaximumHeight(EditorPaneHeight);
        _previewSplit->addWidget(pane);
        return pane;
    };
    QWidget* headerPane = editorPane();
    auto* headerLayout = new QVBoxLayout(headerPane);
    auto* previewPane = new QWidget;
    _previewSplit->addWidget(previewPane);
    auto* preview = new QVBoxLayout(previewPane);
    QWidget* footerPane = editorPane();
    auto* footerLayout = new QVBoxLayout(footerPane);
    // Builds one editor with its ruler and its code menu. The editor and ruler parameters are
    // references to the sheet's members, so the call also sets _headerEditor and _headerRuler, or
    // the footer's pair.
    auto editorRow = [&](QVBoxLayout* into, const QString& title, QTextEdit*& editor, TextRulerView*& ruler) {
        auto* row = new QHBoxLayout;
        editor = new QTextEdit;
        // Pasted text arrives without its formatting; the template keeps the runs and tab stops it
        // already has.
        editor->setAcceptRichText(false);
        editor->setFixedHeight(48);
        editor->setLineWrapMode(QTextEdit::NoWrap);
        auto* codes = new QComboBox;
        // The first item is the menu's title. Its tag 0 matches no entry of CodeItems, so choosing
        // it inserts no code.
        codes->addItem(tr("Insert"), 0);
        // These titles run parallel to CodeItems, 22 of each. A code added there needs its title
        // at the same position here, or the loop below pairs titles with the wrong tags and reads
        // past the end.
        const char* names[] = {"File name", "File name without extension", "Folder", "Page number",
            "Page count", "Outline title", "Year", "Year (2 digits)", "Month", "Month name",
            "Month name (short)", "Day", "Day (no zero)", "Weekday", "Weekday (short)", "Hour (24)",
            "Hour (12)", "AM/PM", "Minute", "Second", "Time zone", "Time zone offset"};
        int i = 0;
        for (const auto& [tag, code] : CodeItems)
            codes->addItem(tr(names[i++]), tag);
        QTextEdit* target = editor;
        connect(codes, &QComboBox::activated, this, [this, codes, target](int index) {
            insertCode(target, codes->itemData(index).toInt());
            // Going back to the title makes the pop-up act as a menu, so the same code can be
            // chosen twice in a row. setCurrentIndex does not emit activated, so nothing is
            // inserted by it.
            codes->setCurrentIndex(0);
        });
        // textChanged also comes when showHeaderFooterText replaces the text, so the flag keeps a
        // mere display from being stored as an edit.
        connect(editor, &QTextEdit::textChanged, this, [this, target] {
            if (!_filling)
                headerFooterTextChanged(target);
        });
        ruler = new TextRulerView;
        ruler->setObjectName(
            editor == _headerEditor ? QStringLiteral("RULER_header") : QStringLiteral("RULER_footer"));
        ruler->setZeroAtClientText(true);
        ruler->setClient(editor);
        // The stops are scaled to the width of the viewport, not of the editor's frame, so it is
        // the viewport whose resizing eventFilter has to see.
        editor->viewport()->installEventFilter(this);
        auto* rulerAndText = new QVBoxLayout;
        rulerAndText->setSpacing(0);
        rulerAndText->addWidget(ruler);
        rulerAndText->addWidget(editor);
        row->addWidget(new QLabel(title));
        row->addLayout(rulerAndText, 1);
        row->addWidget(codes);
        into->addLayout(row);
    };
    editorRow(headerLayout, tr("Header"), _headerEditor, _headerRuler);
    buildBand(0, headerLayout);
    headerLayout->addStretch(1);

    auto* navigation = new QHBoxLayout;
    // The data is the percentage, with 0 standing for "Fit", which changeMagnification works out
    // from the size of the preview.
    _magnification = new QComboBox;
    _magnification->addItem(tr("Fit"), 0);
    for (int percent : {50, 75, 100, 125, 150, 200})
        _magnification->addItem(QStringLiteral("%1%").arg(percent), percent);
    connect(_magnification, &QComboBox::activated, this, [this] { changeMagnification(); });
    _first = new QPushButton(QStringLiteral("|<"));
    _previous = new QPushButton(QStringLiteral("<"));
    _next = new QPushButton(QStringLiteral(">"));
    _last = new QPushButton(QStringLiteral(">|"));
    _pageNumber = integerField();
    _total = new QLabel;
    // All four buttons share one slot; changePage tells them apart by the sender's pointer.
    for (QPushButton* button : {_first, _previous, _next, _last})
        connect(button, &QPushButton::clicked, this, [this, button] { changePage(button); });
    connect(_pageNumber, &QSpinBox::editingFinished, this, [this] { changePage(_pageNumber); });
    _dontUpdatePreview = new QCheckBox(tr("Don't update"));
    // Ticking the box does nothing by itself. Unticking it paginates at once, to catch up with the
    // options changed in the meantime.
    connect(_dontUpdatePreview, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            changeOptionsAndUpdatePreview();
    });
    _headersFormat = new QPushButton(tr("Header"));
    _footersFormat = new QPushButton(tr("Footer"));
    // Both editors start open, so the toggles start checked. Afterwards previewSplitDidResize sets
    // their state from the real sizes of the panes.
    for (QPushButton* toggle : {_headersFormat, _footersFormat}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
        connect(toggle, &QPushButton::clicked, this, [this, toggle] { toggleEditor(toggle == _headersFormat ? 0 : 1); });
    }
    navigation->addWidget(_magnification);
    navigation->addWidget(_headersFormat);
    navigation->addWidget(_footersFormat);
    navigation->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*> {_first, _previous, _pageNumber, _total, _next, _last})
        navigation->addWidget(w);
    navigation->addStretch(1);
    navigation->addWidget(_dontUpdatePreview);
    preview->addLayout(navigation);

    _previewScroll = new QScrollArea;
    _previewScroll->setAlignment(Qt::AlignCenter);
    _previewScroll->setBackgroundRole(QPalette::Mid);
    _paper = new QUR_previewPaperView;
    // The page view needs the manager before it can draw, since the manager does the drawing for
    // the preview as well as for the print job.
    _paper->pageView()->setPrintManager(_manager);
    _previewScroll->setWidget(_paper);
    preview->addWidget(_previewScroll, 1);
    // Watching the viewport lets "Fit" follow any change in the space for the preview, whether the
    // window or a splitter caused it.
    _previewScroll->viewport()->installEventFilter(this);
    editorRow(footerLayout, tr("Footer"), _footerEditor, _footerRuler);
    buildBand(1, footerLayout);
    footerLayout->addStretch(1);
    _previewSplit->setStretchFactor(1, 1);
    connect(_previewSplit, &QSplitter::splitterMoved, this, [this] { previewSplitDidResize(); });

    auto* status = new QHBoxLayout;
    _message = new QLabel;
    _progress = new QProgressBar;
    // The bar counts in thousandths; setProgress turns the fraction of rows laid out into this
    // range.
    _progress->setRange(0, 1000);
    _progress->setMaximumWidth(160);
    _progress->setTextVisible(false);
    _progress->hide();
    _ok = new QPushButton(tr("OK"));
    _cancel = new QPushButton(tr("Cancel"));
    _ok->setDefault(true);
    // The results 1 and 0 equal QDialog::Accepted and QDialog::Rejected. Neither button touches
    // the options, which already hold the changes by then.
    connect(_ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(_cancel, &QPushButton::clicked, this, [this] { done(0); });
    status->addWidget(_message, 1);
    status->addWidget(_progress);
    status->addWidget(_cancel);
    status->addWidget(_ok);

    // The options pane is never wider than its controls: what the window gains goes to the preview.
    optionsScroll->setMaximumWidth(std::max(optionsScroll->minimumWidth(), options->sizeHint().width()
        + optionsScroll->verticalScrollBar()->sizeHint().width() + 2 * optionsScroll->frameWidth()));
    _windowSplit = new QSplitter;
    _windowSplit->addWidget(optionsScroll);
    _windowSplit->addWidget(_previewSplit);
    _windowSplit->setStretchFactor(1, 1);
    // Unlike the panes of the preview splitter, the two halves of the window cannot be dragged
    // shut.
    _windowSplit->setChildrenCollapsible(false);
    auto* top = new QVBoxLayout(this);
    top->addWidget(_windowSplit, 1);
    top->addLayout(status);
    resize(900, 640);
}

// ---------------------------------------------------------------------------------------------
// Filling
// ---------------------------------------------------------------------------------------------

void QUR_printOptionsSheet::fillControls()
{
    // Set for the whole method, as the calls below change texts and table cells. fillColumnList
    // and showHeaderFooterText put back the value they find, so the flag stays set until the end
    // here.
    _filling = true;
    const Dictionary& o = *_manager->options();
    _message->clear();
    _progress->setValue(0);
    // Check boxes and whole-number fields can be filled from the option of the same key. The
    // margins are QDoubleSpinBox, which is no QSpinBox, so this loop passes them over, as it does
    // the pop-ups; they need the conversions below.
    for (auto it = _controls.cbegin(); it != _controls.cend(); ++it) {
        if (auto* box = qobject_cast<QCheckBox*>(it.value()))
            box->setChecked(o.boolForKey(it.key()));
        else if (auto* field = qobject_cast<QSpinBox*>(it.value()))
            field->setValue(o.integerForKey(it.key()));
    }
    // Page fitting (the document's "fit to page width" was applied by the manager).
    auto* fitting = static_cast<QComboBox*>(_controls.value(PageFittingMode));
    ControllerDocument* controller
        = _manager->document() ? _manager->document()->documentController() : nullptr;
    const bool fitToWidth = controller
        && controller->documentAttributes()->boolForKey(QStringLiteral("document.fit_to_page_width"));
    // While the document itself demands fitting to the page width, the choice is shown but cannot
    // be changed.
    fitting->setEnabled(!fitToWidth);
    // findData gives -1 for a mode that is not in the list; max turns that into index 0, "Actual
    // size".
    fitting->setCurrentIndex(std::max(0, fitting->findData(o.integerForKey(PageFittingMode))));
    // Margins in their unit; an unknown unit leaves the fields as they are.
    _paperMarginUnit = o.integerForKey(MarginUnit);
    // An index outside 0 to 3 leaves the pop-up without a selection instead of naming a wrong
    // unit.
    _marginUnit->setCurrentIndex(_paperMarginUnit >= 0 && _paperMarginUnit <= 3 ? _paperMarginUnit : -1);
    // The options hold margins in points whatever the unit is. A stored 36 with unit 0 is shown as
    // 0.50 inches.
    for (int i = 0; i < 4; ++i)
        if (const std::optional<double> shown
            = valueFromPoints(o.doubleForKey(MarginKeys[i]), _paperMarginUnit))
            _margins[i]->setValue(*shown);
    showHeaderFooterText(_headerEditor);
    showHeaderFooterText(_footerEditor);
    updateRulers();
    fillBand(0);
    fillBand(1);
    fillColumnList();
    // A column-header row needs at least two printed columns, the same rule the manager applies
    // when it takes over the options.
    _controls.value(ColumnHeaders)->setEnabled(_manager->printColumnsDictArray()->count() > 1);
    // The moves start disabled; the table's currentCellChanged handler enables them when a row
    // becomes current.
    _moveUp->setEnabled(false);
    _moveDown->setEnabled(false);
    _pageWidth->setText(QString::number(_manager->pageSize().width(), 'f', 0));
    // OK stays disabled until changeOptionsAndUpdatePreview reports a change.
    _ok->setEnabled(false);
    // This reads the check boxes rather than the options, so it has to come after they have been
    // filled.
    setEnabledStates();
    _filling = false;
}

// Enables the controls that depend on another one: the item levels on Items, the comment settings
// on Comments, the hiding of handles on Handles. The casts rely on these three keys belonging to
// check boxes.
void QUR_printOptionsSheet::setEnabledStates()
{
    auto on
        = [this](const QString& key) { return static_cast<QCheckBox*>(_controls.value(key))->isChecked(); };
    for (const QString& key : {LevelFrom, LevelTo})
        _controls.value(key)->setEnabled(on(Items));
    for (const QString& key : {ShowAllComments, CommentsLevelFrom, CommentsLevelTo})
        _controls.value(key)->setEnabled(on(Comments));
    _controls.value(HideHandlesWhenTextIsEmpty)->setEnabled(on(Handles));
}

// Brings the sheet in line with the results of the last pagination. The page shown before may no
// longer exist, so the preview starts again at page 1.
void QUR_printOptionsSheet::paginationFinished()
{
    _pageWidth->setText(QString::number(_manager->pageSize().width(), 'f', 0));
    // With "Fit" the scale depends on the paper size and is worked out anew; with a fixed
    // percentage the paper keeps its present magnification and takes over only the new sizes and
    // margins.
    if (_magnification->currentData().toInt() == 0)
        changeMagnification();
    else
        _paper->setLayout(_manager->paperSize(),
            QPointF(
                _manager->options()->doubleForKey(LeftMargin), _manager->options()->doubleForKey(TopMargin)),
            _manager->pageSize(), _paper->magnification());
    const int pages = _manager->numberOfPages();
    _total->setText(tr("of %1").arg(pages));
    // The field accepts any number, even one beyond the last page; changePage brings it into range
    // when editing ends.
    _pageNumber->setRange(-999999, 999999);
    _pageNumber->setValue(1);
    _first->setEnabled(false);
    _previous->setEnabled(false);
    // Page 1 is showing, so only the forward buttons can be of use, and only with a second page.
    _next->setEnabled(pages > 1);
    _last->setEnabled(pages > 1);
    pageView()->setPageNumber(1);
    _paper->update();
    // The scale of the rulers is based on the page width, which the pagination may have changed.
    updateRulers();
}

void QUR_printOptionsSheet::setProgress(double rate)
{
    // A rate of 0.25 becomes 250 of the bar's 1000.
    _progress->setValue(int(std::lround(rate * 1000)));
}

// ---------------------------------------------------------------------------------------------
// Changes
// ---------------------------------------------------------------------------------------------

void QUR_printOptionsSheet::changeOption(QObject* sender)
{
    // This is the manager's own dictionary, so each setObject below takes effect at once.
    Dictionary& o = *_manager->options();
    auto field = [this](const QString& key) { return static_cast<QSpinBox*>(_controls.value(key)); };
    // A reverse lookup from control to key. It gives an empty string for a control that was never
    // registered, which is why the branches for check boxes and margins also test for an empty
    // key.
    const QString key = _controls.key(static_cast<QWidget*>(sender));
    if (auto* box = qobject_cast<QCheckBox*>(sender); box && !key.isEmpty()) {
        o.setObject(Value(box->isChecked()), key);
        if (key == Handles) {
            // The outline is laid out again because its handles have been switched on or off.
            if (PrintDocument* document = _manager->document())
                document->relayOutOutline();
            // Hiding the handles of empty items makes no sense without handles. setChecked does
            // not emit clicked, so the dependent option has to be stored by hand as well.
            if (!box->isChecked()) {
                static_cast<QCheckBox*>(_controls.value(HideHandlesWhenTextIsEmpty))->setChecked(false);
                o.setObject(Value(false), HideHandlesWhenTextIsEmpty);
            }
        } else if (key == ChooseColumnsToPrint) {
            // The count has to be taken after the new value was stored above, since
            // printColumnsDictArray picks its columns by that very option.
            const int n = int(_manager->printColumnsDictArray()->count());
            fillColumnList();
            // With one column or none the header row is switched off in both the options and the
            // check box, so that the two agree.
            if (o.boolForKey(ColumnHeaders) && n <= 1) {
                o.setObject(Value(false), ColumnHeaders);
                static_cast<QCheckBox*>(_controls.value(ColumnHeaders))->setChecked(false);
            }
            _controls.value(ColumnHeaders)->setEnabled(n > 1);
            // No current row is tested here; moveColumn itself moves nothing when there is none or
            // when the step would leave the list.
            _moveUp->setEnabled(box->isChecked() && n > 1);
            _moveDown->setEnabled(box->isChecked() && n > 1);
        }
        setEnabledStates();
    } else if (key == LevelFrom || key == CommentsLevelFrom) {
        // The lower level pushes the upper one up. With levels 1 to 2, entering 4 as "from" gives
        // 4 to 4, and both values are stored.
        const QString partner = key == LevelFrom ? LevelTo : CommentsLevelTo;
        const int value = field(key)->value();
        o.setObject(Value(value), key);
        if (value > field(partner)->value()) {
            field(partner)->setValue(value);
            o.setObject(Value(value), partner);
        }
    } else if (key == LevelTo || key == CommentsLevelTo) {
        // The upper level gives way instead of pulling the lower one down. With levels 4 to 6,
        // entering 2 as "to" gives 4 to 4.
        const QString partner = key == LevelTo ? LevelFrom : CommentsLevelFrom;
        int value = field(key)->value();
        if (value < field(partner)->value()) {
            value = field(partner)->value();
            field(key)->setValue(value);
        }
        o.setObject(Value(value), key);
    } else if (key == FrontPageNumber) {
        o.setObject(Value(field(key)->value()), key);
    } else if (key == PageFittingMode) {
        o.setObject(Value(static_cast<QComboBox*>(sender)->currentData().toInt()), key);
    } else if (auto* margin = qobject_cast<QDoubleSpinBox*>(sender); margin && !key.isEmpty()) {
        // The field holds a length in the shown unit, the option holds points, rounded to float
        // precision: 1 inch is stored as 72.
        o.setObject(Value(double(float(pointsFromValue(margin->value(), _marginUnit->currentIndex())))), key);
        // A margin that leaves a negative printable width or height is set back to 0.
        const QSizeF paper = _manager->document() ? _manager->document()->printInfo().paperSize : QSizeF();
        // These sums already include the new margin. On paper 595 points wide, a left margin of
        // 400 beside a right one of 200 leaves -5, so the margin just entered goes back to 0 and
        // the other keeps its value.
        const double width = paper.width() - o.doubleForKey(LeftMargin) - o.doubleForKey(RightMargin);
        const double height = paper.height() - o.doubleForKey(TopMargin) - o.doubleForKey(BottomMargin);
        if ((width < 0 && (key == LeftMargin || key == RightMargin))
            || (height < 0 && (key == TopMargin || key == BottomMargin))) {
            o.setObject(Value(0.0), key);
            margin->setValue(0);
        }
    }
    // All branches end here, including those that corrected the entered value, so the preview
    // follows what was stored and not what was typed.
    changeOptionsAndUpdatePreview();
}

// Shows the margins in another unit without changing them: 1.00 inch becomes 2.54 centimetres. The
// stored points stay as they are, so no new pagination is needed.
void QUR_printOptionsSheet::changeUnitForPaperMargin()
{
    const int unit = _marginUnit->currentIndex();
    _manager->options()->setObject(Value(unit), MarginUnit);
    for (QDoubleSpinBox* field : _margins) {
        // The numbers in the fields still belong to the previous unit, which is why
        // _paperMarginUnit may be updated only after the loop.
        const double points = pointsFromValue(field->value(), _paperMarginUnit);
        if (const std::optional<double> shown = valueFromPoints(points, unit))
            field->setValue(*shown);
    }
    _paperMarginUnit = unit;
}

// The common end of changes that affect the pages. With "Don't update" ticked, the pagination is
// left as it was and lags behind the options, but the change still counts and OK is still enabled.
void QUR_printOptionsSheet::changeOptionsAndUpdatePreview()
{
    if (!_dontUpdatePreview->isChecked()) {
        // The bar shows only while the rows are laid out.
        _message->setText(guiString("Updating Layout"));
        _progress->setValue(0);
        _progress->show();
        // repaint draws at once. A normal update would wait for the event loop, which does not run
        // again until calculateLayout has returned, and the message would never be seen.
        _message->repaint();
        _manager->calculateLayout();
        _message->clear();
        _progress->setValue(_progress->maximum());
        _progress->hide();
    }
    _manager->setOptionsChanged(true);
    _ok->setEnabled(true);
}

// Applies the chosen scale to the preview paper. A percentage is used directly, so 75 gives 0.75;
// 0 stands for "Fit".
void QUR_printOptionsSheet::changeMagnification()
{
    double scale = _magnification->currentData().toInt() / 100.0;
    const QSizeF paper = _manager->paperSize();
    if (scale == 0 && paper.width() > 0 && paper.height() > 0) {
        const QSize visible = _previewScroll->viewport()->size();
        // The longer side decides: upright paper is fitted by its height, wide or square paper by
        // its width, with 2 pixels to spare. For paper of 595 by 842 in a viewport 844 high, the
        // scale is (844 - 2) / 842 = 1.
        scale = paper.height() > paper.width() ? (visible.height() - 2) / paper.height()
                                               : (visible.width() - 2) / paper.width();
    }
    // The scale is not positive when "Fit" meets paper without a size, as before the first
    // pagination, or a viewport of 2 pixels or less. The preview then keeps its layout.
    if (scale > 0)
        _paper->setLayout(paper,
            QPointF(
                _manager->options()->doubleForKey(LeftMargin), _manager->options()->doubleForKey(TopMargin)),
            _manager->pageSize(), scale);
}

// Opens or closes an editor by moving height between its pane and the preview. Closing the header
// at sizes 100, 400, 100 gives 0, 500, 100; opening takes EditorPaneHeight from the preview, which
// does not go below 0.
void QUR_printOptionsSheet::toggleEditor(int side)
{
    QList<int> sizes = _previewSplit->sizes();
    const int index = side == 0 ? 0 : 2;
    if (sizes[index] > 0) {
        sizes[1] += sizes[index];
        sizes[index] = 0;
    } else {
        sizes[index] = EditorPaneHeight;
        sizes[1] = std::max(0, sizes[1] - EditorPaneHeight);
    }
    // setSizes does not emit splitterMoved, so previewSplitDidResize is called explicitly at the
    // end to update the toggles and the fitted scale.
    _previewSplit->setSizes(sizes);
    QTextEdit* editor = side == 0 ? _headerEditor : _footerEditor;
    // The opened editor shows the options as they are now.
    _filling = true;
    showHeaderFooterText(editor);
    fillBand(side);
    _filling = false;
    previewSplitDidResize();
}

// Follows the sizes of the three watched viewports. It passes the events on, so the widgets still
// handle their own resizing.
bool QUR_printOptionsSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The preview pane changes size when the sheet or its splitter does.
    if (_previewScroll && watched == _previewScroll->viewport() && event->type() == QEvent::Resize)
        previewSplitDidResize();
    // Both editors are tested because the header editor's filter is installed during build(),
    // before the footer editor has been made.
    if (event->type() == QEvent::Resize && _headerEditor && _footerEditor
        && (watched == _headerEditor->viewport() || watched == _footerEditor->viewport())) {
        // The stops are shown against the editor's width: a new width shows them again, scaled
        // to it, or the ruler would tell places the page never gets.
        const auto* resize = static_cast<QResizeEvent*>(event);
        // Only the width matters for the stops, so a change of height alone does not show the text
        // again. The _filling test keeps a resize caused by showing the text from starting the
        // same work once more.
        if (resize->size().width() != resize->oldSize().width() && !_filling)
            showHeaderFooterText(watched == _headerEditor->viewport() ? _headerEditor : _footerEditor);
        updateRulers();
    }
    return QDialog::eventFilter(watched, event);
}

// A closed editor is one whose pane has no height. value() gives 0 for a missing index, so a
// splitter without that pane counts as closed.
bool QUR_printOptionsSheet::isEditorOpen(int side) const
{
    return _previewSplit->sizes().value(side == 0 ? 0 : 2) > 0;
}

void QUR_printOptionsSheet::previewSplitDidResize()
{
    if (!_headersFormat || !_footersFormat)
        return;
    // The toggles take their state from the panes, so dragging an editor shut unchecks its button
    // just as clicking the button does.
    _headersFormat->setChecked(isEditorOpen(0));
    _footersFormat->setChecked(isEditorOpen(1));
    if (_magnification->currentData().toInt() == 0)
        changeMagnification();
}

// Works out the page to show from the sender and brings it into range. The number is the position
// from 1 to numberOfPages(), not the printed number, which starts from "front page number".
void QUR_printOptionsSheet::changePage(QObject* sender)
{
    const int pages = _manager->numberOfPages();
    const int shown = pageView()->pageNumber();
    int page = shown;
    // With 12 pages, an entry of 99 goes to page 12 and an entry of 0 to page 1.
    if (sender == _pageNumber)
        page = std::min(std::max(_pageNumber->value(), 1), pages);
    else if (sender == _next)
        page = std::min(shown + 1, pages);
    else if (sender == _previous)
        page = std::max(shown - 1, 1);
    else if (sender == _first)
        page = 1;
    else if (sender == _last)
        page = pages;
    // Replaces an entry out of range with the page really shown. setValue does not emit
    // editingFinished, so this does not call the method again.
    _pageNumber->setValue(page);
    _next->setEnabled(pages > page);
    _last->setEnabled(pages > page);
    _previous->setEnabled(page > 1);
    _first->setEnabled(page > 1);
    pageView()->setPageNumber(page);
    pageView()->repaint();
}

// ---------------------------------------------------------------------------------------------
// Printed columns
// ---------------------------------------------------------------------------------------------

namespace {
// The columns listed in the table, one per row: the print order while columns are being chosen,
// otherwise a copy of the document's column array. Since columnListChanged finds a column by its
// row number, it has to use this same function as fillColumnList.
Ref<Array> columnRows(QUR_documentPrintManager& manager)
{
    ControllerDocument* controller = manager.document() ? manager.document()->documentController() : nullptr;
    if (!controller)
        return Array::create();
    Columns& columns = controller->columnManager();
    return manager.options()->boolForKey(ChooseColumnsToPrint) ? columns.printableColumnDictArray()
                                                               : columns.columns()->mutableCopy();
}

// A title can be a plain string or an attributed one, whose characters alone are taken. A column
// without title text is listed under its identifier, so no row is nameless.
QString plainTitle(const Ref<Dictionary>& column)
{
    const Value& title = column->objectForKey(QStringLiteral("title"));
    QString text = title.isString() ? title.toString() : QString();
    if (Ref<AttributedString> attributed = title.as<AttributedString>())
        text = attributed->string();
    return text.isEmpty() ? column->stringForKey(QStringLiteral("identifier")) : text;
}
} // namespace

void QUR_printOptionsSheet::fillColumnList()
{
    // The former value is put back at the end instead of false, because fillControls calls this
    // method while it is still filling other controls.
    const bool filling = _filling;
    _filling = true;
    const bool choosing = _manager->options()->boolForKey(ChooseColumnsToPrint);
    const Ref<Array> rows = columnRows(*_manager);
    _columnList->setRowCount(int(rows->count()));
    _columnList->setSelectionMode(
        choosing ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    for (int row = 0; row < int(rows->count()); ++row) {
        const Ref<Dictionary> column = rows->objectAtIndex(row).toDictionary();
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The tick shows a different flag in each mode: "printable" while columns are being
        // chosen, otherwise whether the column is visible in the outline.
        check->setCheckState(column->boolForKey(choosing ? ColumnPrintable : QStringLiteral("visible"))
                ? Qt::Checked
                : Qt::Unchecked);
        auto* title = new QTableWidgetItem(plainTitle(column));
        // Leaving out the editable flag makes the title read-only, and the check item above lacks
        // it too. The width item keeps its default flags, so its text can be edited.
        title->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // A column without a print width of its own shows its outline width. Decimals are rounded
        // away in the table alone: 120.6 is listed as 121 and stays 120.6 in the column.
        const Value& printWidth = column->objectForKey(ColumnPrintWidth);
        auto* width = new QTableWidgetItem(QString::number(
            printWidth.isNil() ? column->doubleForKey(QStringLiteral("width")) : printWidth.toDouble(), 'f',
            0));
        _columnList->setItem(row, 0, check);
        _columnList->setItem(row, 1, title);
        _columnList->setItem(row, 2, width);
    }
    _filling = filling;
}

// Stores an edited tick or width in the column's dictionary, then fills the list again, so that
// corrected values replace what the user entered.
void QUR_printOptionsSheet::columnListChanged(int row, int tableColumn)
{
    const Ref<Array> rows = columnRows(*_manager);
    if (row < 0 || row >= rows->count())
        return;
    const Ref<Dictionary> column = rows->objectAtIndex(row).toDictionary();
    Dictionary& o = *_manager->options();
    if (tableColumn == 0) {
        column->setObject(Value(_columnList->item(row, 0)->checkState() == Qt::Checked), ColumnPrintable);
        // Counted after the new tick has been stored, so the total includes the change being
        // handled.
        int printable = 0;
        for (const Value& entry : *rows)
            if (entry.toDictionary()->boolForKey(ColumnPrintable))
                ++printable;
        // One column is always printed.
        ControllerDocument* controller = _manager->document()->documentController();
        // If the last tick was taken away, the outline column is marked printable in its place.
        if (printable == 0)
            if (Ref<Dictionary> outline
                = controller->columnManager().columnsDictionary()->dictionaryForKey(ColumnOutline))
                outline->setObject(Value(true), ColumnPrintable);
        // The same rule as in changeOption: the header row needs more than one column and is
        // switched off when fewer remain.
        _controls.value(ColumnHeaders)->setEnabled(printable > 1);
        if (o.boolForKey(ColumnHeaders) && printable <= 1) {
            o.setObject(Value(false), ColumnHeaders);
            static_cast<QCheckBox*>(_controls.value(ColumnHeaders))->setChecked(false);
        }
    } else if (tableColumn == 2) {
        const bool isOutline = column->stringForKey(QStringLiteral("identifier")) == ColumnOutline;
        // The outline column takes its least width from the document, other columns may not be
        // narrower than 16. Entering 5 for an ordinary column stores 16; so does text that is no
        // number, which toFloat reads as 0.
        const double minimum = isOutline ? _manager->document()->outlineMinWidth() : 16.0;
        const float entered = _columnList->item(row, 2)->text().toFloat();
        column->setObject(Value(double(std::max(double(entered), minimum))), ColumnPrintWidth);
    } else {
        // The title column holds nothing to store, so the list is not filled again and no
        // pagination is started.
        return;
    }
    fillColumnList();
    changeOptionsAndUpdatePreview();
}

// Moves the current row by one place in the print order, up for -1 and down for 1.
void QUR_printOptionsSheet::moveColumn(int step)
{
    ControllerDocument* controller
        = _manager->document() ? _manager->document()->documentController() : nullptr;
    const int row = _columnList->currentRow();
    if (controller && row >= 0) {
        const Ref<Array> order = controller->columnManager().printableColumnDictArray();
        const int target = row + step;
        // A step before the first or past the last column moves nothing.
        if (target >= 0 && target < order->count()) {
            order->exchangeObjectAtIndex(row, target);
            // Every column names its left neighbour, which fixes the whole order.
            for (qsizetype i = 0; i < order->count(); ++i) {
                // The links are written anew for the whole order, since one exchange changes the
                // neighbours of up to three columns. Moving C up in A, B, C gives A, C, B: A has
                // no left neighbour, C names A, and B names C.
                const Ref<Dictionary> column = order->objectAtIndex(i).toDictionary();
                if (i == 0)
                    column->removeObjectForKey(QStringLiteral("preferred left printable column"));
                else
                    column->setObject(Value(order->objectAtIndex(i - 1).toDictionary()->stringForKey(
                                          QStringLiteral("identifier"))),
                        QStringLiteral("preferred left printable column"));
            }
            fillColumnList();
            // The moved column stays current, so repeated clicks carry it further, and the change
            // of cell updates the two buttons for its new place.
            _columnList->setCurrentCell(target, 0);
        }
    }
    changeOptionsAndUpdatePreview();
}

// ---------------------------------------------------------------------------------------------
// Header and footer text
// ---------------------------------------------------------------------------------------------

void QUR_printOptionsSheet::showHeaderFooterText(QTextEdit* editor)
{
    // Shows the stored template in its editor with the tab stops scaled to the editor's width. It
    // is used for the first filling, on opening an editor and after a change of width; the options
    // themselves are not altered.
    const QString key = editor == _headerEditor ? HeadersString : FootersString;
    const Ref<AttributedString> text = _manager->options()->objectForKey(key).as<AttributedString>();
    // The flag is saved and restored because callers such as fillControls may already have set it.
    const bool filling = _filling;
    _filling = true;
    if (text) {
        // The stops were set against "### paper width": shown against the editor's width.
        const double paperWidth = _manager->options()->doubleForKey(PaperWidth);
        const double width = editor->viewport()->width();
        // A template stored against a width of 500 and shown in an editor 400 wide gets the factor
        // 0.8, so a stop at 250 appears at 200. Without a usable width on either side the stops
        // are shown as stored.
        const double factor = paperWidth > 0 && width > 0 ? width / paperWidth : 1.0;
        // The selection stays where it was when the text is shown again at a new width.
        const int anchor = editor->textCursor().anchor();
        const int position = editor->textCursor().position();
        setTextDocumentFromAttributedString(*editor->document(), *multiplyTabLocationsIn(*text, float(factor)));
        // characterCount includes the closing paragraph separator, so the last valid cursor
        // position is one less. Positions beyond a now shorter text are clamped to it.
        const int end = editor->document()->characterCount() - 1;
        QTextCursor after(editor->document());
        after.setPosition(std::clamp(anchor, 0, end));
        // Setting the anchor first and then moving with KeepAnchor restores the direction of the
        // selection as well as its extent.
        after.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
        editor->setTextCursor(after);
    } else {
        editor->clear();
    }
    // Showing the text is no edit of the user's: left on the editor's undo stack, an undo would
    // take the shown text out again and store the empty or wrongly scaled remains as the option.
    editor->document()->clearUndoRedoStacks();
    _filling = filling;
}

void QUR_printOptionsSheet::headerFooterTextChanged(QTextEdit* editor)
{
    // The whole rich text is stored, runs, fonts, colours and tab stops as shown: flattening it
    // to the first character's look would lose the template's other runs on the first keystroke.
    const QString key = editor == _headerEditor ? HeadersString : FootersString;
    const QString otherKey = editor == _headerEditor ? FootersString : HeadersString;
    Ref<Dictionary> options = _manager->options();
    // The former width has to be read before it is overwritten below; the other side's factor
    // depends on it.
    const double oldWidth = options->doubleForKey(PaperWidth);
    // The edited text is taken as it stands on screen, so its stops now belong to the editor's
    // present width. That width becomes the stored one. If it was 500 and is now 400, the other
    // template's stops are multiplied by 0.8 and keep their relative places.
    const double width = editor->viewport()->width();
    // The header and the footer share the one width entry: the other side's stops move with it.
    if (oldWidth > 0 && width > 0 && width != oldWidth)
        if (const Ref<AttributedString> other = options->objectForKey(otherKey).as<AttributedString>())
            options->setObject(Value(multiplyTabLocationsIn(*other, float(width / oldWidth))), otherKey);
    if (width > 0)
        options->setObject(Value(width), PaperWidth);
    options->setObject(Value(attributedStringFromTextDocument(*editor->document())), key);
    changeOptionsAndUpdatePreview();
}

// Sets the unit and scale of both rulers, so that they measure places on the printed page and not
// in the editor. An editor 300 wide for a page 500 wide gets the scale 0.6.
void QUR_printOptionsSheet::updateRulers()
{
    const Ref<Dictionary> preferences
        = _manager->document() ? _manager->document()->preferences() : nullptr;
    // Without a document or preferences the rulers use unit 0.
    const int unit
        = preferences ? preferences->objectForKey(QStringLiteral("global.measurementUnits")).toInt() : 0;
    // Printing scales the stops by the page's width over the width they were stored against,
    // which the next edit makes the editor's present width.
    const double pageWidth = _manager->pageSize().width();
    for (auto [ruler, editor] :
        {std::pair(_headerRuler, _headerEditor), std::pair(_footerRuler, _footerEditor)}) {
        // A viewport can be resized while build() is still at work, before both rulers exist.
        if (!ruler)
            continue;
        const double width = editor->viewport()->width();
        ruler->setUnitCode(unit);
        // Before the first pagination the page has no width, and the scale stays 1.
        ruler->setScale(pageWidth > 0 && width > 0 ? width / pageWidth : 1.0);
    }
}

// Puts the code of a menu tag at the cursor. Nothing is stored here: the insertion emits
// textChanged, and headerFooterTextChanged saves the template as it would after typing.
void QUR_printOptionsSheet::insertCode(QTextEdit* editor, int tag)
{
    QString code;
    for (const auto& [itemTag, text] : CodeItems)
        if (itemTag == tag)
            code = QString::fromLatin1(text);
    editor->setFocus();
    editor->insertPlainText(code);
}

// ---------------------------------------------------------------------------------------------
// Header and footer bands
// ---------------------------------------------------------------------------------------------

void QUR_printOptionsSheet::buildBand(int side, QLayout* into)
{
    // Builds the row of controls for one band, side 0 the header and side 1 the footer, and
    // connects them. c is a reference to the sheet's own BandControls, so the slots that capture
    // it refer to that object and not to a local variable of this method.
    BandControls& c = band(side);
    auto* row = new QHBoxLayout;
    auto length = [] {
        auto* field = new QDoubleSpinBox;
        field->setRange(-100000, 100000);
        field->setDecimals(2);
        field->setKeyboardTracking(false);
        return field;
    };
    c.offset = length();
    c.offsetUnit = unitPopUp();
    c.useHeight = new QCheckBox(tr("Height"));
    c.height = length();
    c.heightUnit = unitPopUp();
    c.background = new QPushButton(tr("Colour\u2026"));
    c.noBackground = new QPushButton(tr("No Colour"));
    c.border = new QComboBox;
    // The order has to match the cases of boxStyle; the first item is only the pop-up's title.
    c.border->addItems(
        {tr("Border"), tr("Box"), tr("Top Line"), tr("Bottom Line"), tr("Side Lines"), tr("No Border")});
    connect(c.offset, &QDoubleSpinBox::editingFinished, this,
        [this, side, &c] { changeBandOption(side, c.offset); });
    connect(c.height, &QDoubleSpinBox::editingFinished, this,
        [this, side, &c] { changeBandOption(side, c.height); });
    connect(c.offsetUnit, &QComboBox::activated, this,
        [this, side, &c] { changeBandOption(side, c.offsetUnit); });
    connect(c.heightUnit, &QComboBox::activated, this,
        [this, side, &c] { changeBandOption(side, c.heightUnit); });
    connect(
        c.useHeight, &QCheckBox::clicked, this, [this, side, &c] { changeBandOption(side, c.useHeight); });
    // An invalid colour is the sign for no background, and changeBandColor then removes the
    // option.
    connect(c.noBackground, &QPushButton::clicked, this, [this, side] { changeBandColor(side, QColor()); });
    connect(c.background, &QPushButton::clicked, this, [this, side] {
        // open() returns at once, so the panel has to delete itself when it closes. Cancelling
        // emits no colorSelected and leaves the background as it was.
        auto* panel = new QColorDialog(this);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setOption(QColorDialog::ShowAlphaChannel);
        connect(panel, &QColorDialog::colorSelected, this,
            [this, side](const QColor& color) { changeBandColor(side, color); });
        panel->open();
    });
    connect(c.border, &QComboBox::activated, this, [this, side, &c](int index) {
        changeBandBorder(side, index);
        // Back to the title, so the same line can be chosen again. The pop-up therefore does not
        // show which border the band has.
        c.border->setCurrentIndex(0);
    });
    row->addWidget(new QLabel(tr("Offset")));
    row->addWidget(c.offset);
    row->addWidget(c.offsetUnit);
    row->addWidget(c.useHeight);
    row->addWidget(c.height);
    row->addWidget(c.heightUnit);
    row->addWidget(c.background);
    row->addWidget(c.noBackground);
    row->addWidget(c.border);
    row->addStretch(1);
    // Only box layouts can take a nested row through addLayout; both callers pass a QVBoxLayout.
    if (auto* box = qobject_cast<QBoxLayout*>(into))
        box->addLayout(row);
}

// Shows the stored offset, height and units of one band. It goes through changeBandOption's unit
// branches, which neither paginate nor mark the options as changed, so filling does not count as
// an edit.
void QUR_printOptionsSheet::fillBand(int side)
{
    BandControls& c = band(side);
    const BandKeys keys = bandKeys(side);
    const Dictionary& o = *_manager->options();
    auto unitOf = [&](const QString& key) {
        const Value& unit = o.objectForKey(key);
        // Without a stored unit the lengths are shown in points, index 2.
        return unit.isNil() ? 2 : unit.toInt();
    };
    // The fields take points first; the unit pop-ups then show them in their units.
    c.offset->setValue(o.doubleForKey(keys.offset));
    // Declares the number in the field to be points, so that the call below converts it properly.
    // A stored 36 with unit 0 is first shown as 36 and then turned into 0.50 inches. The call is
    // made by hand because setCurrentIndex does not emit activated.
    c.preLengthUnitForOffset = 2;
    c.offsetUnit->setCurrentIndex(unitOf(keys.offsetUnit));
    changeBandOption(side, c.offsetUnit);
    c.useHeight->setChecked(o.boolForKey(keys.custom));
    c.height->setEnabled(c.useHeight->isChecked());
    c.heightUnit->setEnabled(c.useHeight->isChecked());
    c.height->setValue(o.doubleForKey(keys.height));
    // The same two steps as for the offset, with the height's own remembered unit.
    c.preLengthUnitForHeight = 2;
    c.heightUnit->setCurrentIndex(unitOf(keys.heightUnit));
    changeBandOption(side, c.heightUnit);
}

// Handles all controls of a band except colour and border, choosing by the sender. A length is
// stored in points and paginates again; a unit only converts the number shown and is remembered in
// the options.
void QUR_printOptionsSheet::changeBandOption(int side, QObject* sender)
{
    BandControls& c = band(side);
    const BandKeys keys = bandKeys(side);
    Dictionary& o = *_manager->options();
    auto length = [&](QDoubleSpinBox* field, QComboBox* unit, const QString& key) {
        // An offset or height cannot be negative; the field itself is corrected, so it agrees with
        // what is stored.
        if (field->value() < 0)
            field->setValue(0);
        o.setObject(Value(double(float(pointsFromValue(field->value(), unit->currentIndex())))), key);
        changeOptionsAndUpdatePreview();
    };
    // A new unit shows the same length; nothing printed changes.
    auto unit = [&](QDoubleSpinBox* field, QComboBox* popUp, int& previous, const QString& key) {
        // previous is the unit the number was entered in, since the pop-up already has the new
        // one. It refers to the band's preLengthUnit field, and updating it makes the next change
        // start from the right unit.
        const double points = pointsFromValue(field->value(), previous);
        const int now = popUp->currentIndex();
        previous = now;
        if (const std::optional<double> shown = valueFromPoints(points, now))
            field->setValue(*shown);
        o.setObject(Value(now), key);
    };
    if (sender == c.offset) {
        length(c.offset, c.offsetUnit, keys.offset);
    } else if (sender == c.height) {
        length(c.height, c.heightUnit, keys.height);
    } else if (sender == c.offsetUnit) {
        unit(c.offset, c.offsetUnit, c.preLengthUnitForOffset, keys.offsetUnit);
    } else if (sender == c.heightUnit) {
        unit(c.height, c.heightUnit, c.preLengthUnitForHeight, keys.heightUnit);
    } else if (sender == c.useHeight) {
        const bool on = c.useHeight->isChecked();
        c.height->setEnabled(on);
        c.heightUnit->setEnabled(on);
        if (on)
            o.setObject(Value(true), keys.custom);
        else
            o.removeObjectForKey(keys.custom);
    }
}

void QUR_printOptionsSheet::changeBandColor(int side, const QColor& color)
{
    const BandKeys keys = bandKeys(side);
    // A fully transparent colour counts as no background, like an invalid one. The key is then
    // removed, so the option is present only when there is something to paint.
    if (color.isValid() && color.alphaF() > 0)
        _manager->options()->setObject(
            Value(Color::colorWithCalibratedRed(color.redF(), color.greenF(), color.blueF(), color.alphaF())),
            keys.background);
    else
        _manager->options()->removeObjectForKey(keys.background);
    changeOptionsAndUpdatePreview();
}

// Adds the chosen lines to the band's border or, for "No Border", takes the whole border away.
void QUR_printOptionsSheet::changeBandBorder(int side, int style)
{
    const BandKeys keys = bandKeys(side);
    Dictionary& o = *_manager->options();
    // Index 0 is the pop-up's title and changes nothing.
    if (style <= 0)
        return;
    Ref<Dictionary> border;
    if (const Ref<Dictionary> sides = boxStyle(style)) {
        // The new sides are merged into the present border: choosing "Bottom Line" for a band with
        // a top line gives both. The merge works on a copy, and the stored option is replaced only
        // afterwards.
        const Ref<Dictionary> current = o.dictionaryForKey(keys.border);
        border = current ? current->mutableCopy() : Dictionary::create();
        sides->forEach([&](const QString& key, const Value& value) { border->setObject(value, key); });
        border = compactedBorder(border);
    }
    // border is null here for "No Border", because boxStyle gave no sides, and also if
    // compactedBorder kept none.
    if (border)
        o.setObject(Value(border), keys.border);
    else
        o.removeObjectForKey(keys.border);
    changeOptionsAndUpdatePreview();
}

} // namespace ziv
