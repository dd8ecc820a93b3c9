/*
 * Builds the panel that edits one stylesheet document and keeps its own dictionary in step with
 * the widgets. Data comes in through initPanelWithStylesheetDocument, which deep-copies the given
 * dictionary and fills the fields, rule editor and preview from it. Edits go the other way: a
 * widget signal reaches a slot that writes one key of the copy and calls report, which hands the
 * dictionary to the owner's action. Picking a set from the menu runs the load first and reports
 * afterwards. The _loading flag separates the two directions, so text placed by a load is not
 * taken for typing.
 */
#include "stylesheet_editors/QUR_stylesheetSetEditor.h"

#include "stylesheet_editors/QUR_stylesheetSetEditorSurrogate.h"
#include "stylesheet_editors/EditorsShared.h"

#include "controller/ControllerDocument.h"
#include "controller/StyleFileDecoders.h"
#include "model/Document.h"
#include "views/outline/OutlineCellItem.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "platform/services/StringTables.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/DefaultStylesheets.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QIntValidator>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace ziv {

namespace {

const QString kComment = QStringLiteral("comment");

} // namespace

// The widgets are built and given their starting values first and the signals connected last, so
// setting up the switch and the level combo does not run the slots. The dictionary exists from the
// start, so the slots and stylesheetDocument() have an object to work on before a document is
// shown.
QUR_stylesheetSetEditor::QUR_stylesheetSetEditor(QWidget* parent)
    : QWidget(parent)
    , _stylesheetDocument(Dictionary::create())
{
    setObjectName(QStringLiteral("VIEW_panel"));
    // A light grey ground sets the editor apart from the white preview and rule list.
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor::fromRgbF(0.85f, 0.85f, 0.85f));
    setPalette(ground);
    // A plain child widget does not paint its palette's Window colour by itself; without this the
    // grey set above would not show.
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // The preview's controls.
    auto* previewRow = new QHBoxLayout;
    SWTCH_update_preview = new QCheckBox(editorString(QStringLiteral("Update Preview")));
    SWTCH_update_preview->setObjectName(QStringLiteral("SWTCH_update_preview"));
    SWTCH_update_preview->setChecked(true);
    previewRow->addWidget(SWTCH_update_preview);
    previewRow->addSpacing(12);
    previewRow->addWidget(new QLabel(editorString(QStringLiteral("Show Levels To:"))));
    CMBB_show_level_to = new QComboBox;
    CMBB_show_level_to->setObjectName(QStringLiteral("CMBB_show_level_to"));
    CMBB_show_level_to->setEditable(true);
    // A typed level stays in the edit field and is not added to the list, which keeps offering 0
    // to 6.
    CMBB_show_level_to->setInsertPolicy(QComboBox::NoInsert);
    for (int level = 0; level <= 6; ++level)
        CMBB_show_level_to->addItem(QString::number(level));
    // The list is only a shortcut: typing can give levels beyond it, negative ones included,
    // within -999 to 999. The validator also holds back editingFinished while the text is
    // unfinished, such as a lone minus sign.
    CMBB_show_level_to->setValidator(new QIntValidator(-999, 999, CMBB_show_level_to));
    CMBB_show_level_to->setCurrentText(QStringLiteral("3"));
    previewRow->addWidget(CMBB_show_level_to);
    previewRow->addStretch(1);
    PRGB_progress = new QProgressBar;
    PRGB_progress->setObjectName(QStringLiteral("PRGB_progress"));
    PRGB_progress->setRange(0, 1000);
    PRGB_progress->setValue(1000);
    PRGB_progress->setTextVisible(false);
    PRGB_progress->setMaximumWidth(160);
    PRGB_progress->setVisible(false);
    previewRow->addWidget(PRGB_progress);
    column->addLayout(previewRow);

    // The preview above, the document's title, comment and rules below.
    SPLTV_panel = new QSplitter(Qt::Vertical);
    SPLTV_panel->setObjectName(QStringLiteral("SPLTV_panel"));
    // By default a splitter lets a pane be dragged shut past its minimum size. Turning that off is
    // what makes the editor pane's minimum height below a real limit for the divider.
    SPLTV_panel->setChildrenCollapsible(false);
    SCRLV_preview = new QScrollArea;
    SCRLV_preview->setObjectName(QStringLiteral("SCRLV_preview"));
    SCRLV_preview->setBackgroundRole(QPalette::Dark);
    VIEW_preview = new QUR_stylesheetSetEditorPreview;
    // The scroll area takes ownership of the preview. Its widgetResizable property stays at the
    // default, off, so the preview keeps the size it is given and scrolls when that exceeds the
    // viewport.
    SCRLV_preview->setWidget(VIEW_preview);
    SPLTV_panel->addWidget(SCRLV_preview);

    VIEW_editor = new QWidget;
    VIEW_editor->setObjectName(QStringLiteral("VIEW_editor"));
    // What the split view's limit keeps for the editor: the divider stops 222 points above the
    // bottom.
    VIEW_editor->setMinimumHeight(222);
    auto* editorColumn = new QVBoxLayout(VIEW_editor);
    editorColumn->setContentsMargins(0, 6, 0, 0);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Title:"))));
    TEXT_title = new QLineEdit;
    TEXT_title->setObjectName(QStringLiteral("TEXT_title"));
    titleRow->addWidget(TEXT_title, 1);
    PUB_stylesheet_sets = new QToolButton;
    PUB_stylesheet_sets->setObjectName(QStringLiteral("PUB_stylesheet_sets"));
    PUB_stylesheet_sets->setText(editorString(QStringLiteral("Style Sheets")));
    PUB_stylesheet_sets->setPopupMode(QToolButton::InstantPopup);
    // The button does not take ownership of a menu passed to setMenu, so the menu is made its
    // child to be destroyed with it. The menu starts empty and is filled by
    // constructStyleSheetPopupButton.
    PUB_stylesheet_sets->setMenu(new QMenu(PUB_stylesheet_sets));
    titleRow->addWidget(PUB_stylesheet_sets);
    editorColumn->addLayout(titleRow);
    TV_comment = new QPlainTextEdit;
    TV_comment->setObjectName(QStringLiteral("TV_comment"));
    TV_comment->setPlaceholderText(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Comment")));
    TV_comment->setMaximumHeight(72);
    editorColumn->addWidget(TV_comment);
    VIEW_editorBase = new QWidget;
    VIEW_editorBase->setObjectName(QStringLiteral("VIEW_editorBase"));
    auto* base = new QVBoxLayout(VIEW_editorBase);
    base->setContentsMargins(0, 0, 0, 0);
    _stylesheetEditor = new StyleSheetEditor;
    base->addWidget(_stylesheetEditor->panelView());
    editorColumn->addWidget(VIEW_editorBase, 1);
    SPLTV_panel->addWidget(VIEW_editor);
    SPLTV_panel->setStretchFactor(0, 1);
    SPLTV_panel->setStretchFactor(1, 1);
    SPLTV_panel->setSizes({320, 420});
    column->addWidget(SPLTV_panel, 1);

    // The sample outline depends on the level combo's value, so this has to come after the combo
    // has received its starting text.
    VIEW_preview->setTarget(this);
    setupPreviewItems();

    // As the rule editor's target this object answers its undo and redo requests, which are passed
    // on to _undoTarget. The action set next carries the opposite flow, changed rules coming back
    // into the document.
    _stylesheetEditor->setTarget(this);
    _stylesheetEditor->setAction([this](const Ref<Dictionary>& set) { changeStylesheet(set); });
    connect(TEXT_title, &QLineEdit::editingFinished, this, [this] { changeProperty(); });
    connect(TV_comment, &QPlainTextEdit::textChanged, this, [this] { textDidChange(); });
    connect(SWTCH_update_preview, &QCheckBox::toggled, this,
        [this] { changePreviewConfigration(SWTCH_update_preview); });
    connect(CMBB_show_level_to, &QComboBox::activated, this,
        [this] { changePreviewConfigration(CMBB_show_level_to); });
    // With NoInsert the combo does not emit activated for a typed number missing from its list,
    // such as 9, so the line edit is watched as well.
    connect(CMBB_show_level_to->lineEdit(), &QLineEdit::editingFinished, this,
        [this] { changePreviewConfigration(CMBB_show_level_to); });
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { constructStyleSheetPopupButton(); }, ZiVStyleSheetListChangeNotification,
        Value());
    constructStyleSheetPopupButton();
}

QUR_stylesheetSetEditor::~QUR_stylesheetSetEditor()
{
    // The observer registered in the constructor captures a bare this; left registered, a later
    // library change would call into a destroyed editor.
    removeObserverOnMainThread(this, QString(), Value());
}

// Shows a copy of the document without reporting it; callers that mean the load as an edit call
// report afterwards. The argument must not be the editor's own dictionary, because that one is
// emptied before the copy is taken. A null or empty document clears the fields and gives the rule
// editor no set.
void QUR_stylesheetSetEditor::initPanelWithStylesheetDocument(const Ref<Dictionary>& document)
{
    // Filling the comment view emits textChanged at once, which would run textDidChange in the
    // middle of the load. While this flag is set both text slots return early, so it must be
    // cleared again on every way out.
    _loading = true;
    setupPreviewItems();
    setupPreviewColumns();
    _stylesheetDocument->removeAllObjects();
    if (document && !document->isEmpty())
        _stylesheetDocument->addEntriesFromDictionary(*Value(document).deepCopy().toDictionary());
    constructStyleSheetPopupButton();
    if (!_stylesheetDocument->isEmpty()) {
        Ref<Dictionary> set = _stylesheetDocument->dictionaryForKey(kStylesheet);
        // A document with other keys but no rules gets an empty set, stored in the copy as well:
        // {title: "A"} becomes {title: "A", stylesheet: {}}. The rule editor and the document then
        // start from the same dictionary.
        if (!set) {
            set = Dictionary::create();
            _stylesheetDocument->setObject(set, kStylesheet);
        }
        _stylesheetEditor->initPanelWithStylesheets(set);
        updatePreviewImage();
        if (_stylesheetDocument->containsKey(kTitle))
            TEXT_title->setText(_stylesheetDocument->stringForKey(kTitle));
        if (_stylesheetDocument->containsKey(kComment))
            TV_comment->setPlainText(_stylesheetDocument->stringForKey(kComment));
    } else {
        _stylesheetEditor->initPanelWithStylesheets(nullptr);
        VIEW_preview->update();
        TEXT_title->clear();
        TV_comment->clear();
    }
    _loading = false;
}

// Both panes are saved as whole rectangles, but setPanelLayout reads back just their heights.
Ref<Dictionary> QUR_stylesheetSetEditor::panelLayout() const
{
    return Dictionary::create({{QStringLiteral("preview"), Value::rect(QRectF(SCRLV_preview->geometry()))},
        {QStringLiteral("document"), Value::rect(QRectF(VIEW_editor->geometry()))},
        {QStringLiteral("editor"), _stylesheetEditor->panelState()},
        {QStringLiteral("update preview"), Value(SWTCH_update_preview->isChecked())},
        {QStringLiteral("preview level"), Value(previewLevel())}});
}

// Keys missing from the layout leave the current setting alone, so a partial layout is acceptable,
// and null changes nothing.
void QUR_stylesheetSetEditor::setPanelLayout(const Ref<Dictionary>& layout)
{
    if (!layout)
        return;
    // The two panes' frames come back as the split view's sizes; the split view then keeps them
    // within its own height and the editor's minimum.
    QList<int> sizes = SPLTV_panel->sizes();
    // Index 0 is the preview and 1 the editor, the order in which they were added to the splitter.
    // Heights are stored as floating point and rounded to whole pixels, so 299.6 gives 300.
    if (layout->containsKey(QStringLiteral("preview")))
        sizes[0] = int(std::lround(layout->objectForKey(QStringLiteral("preview")).toRect().height()));
    if (layout->containsKey(QStringLiteral("document")))
        sizes[1] = int(std::lround(layout->objectForKey(QStringLiteral("document")).toRect().height()));
    SPLTV_panel->setSizes(sizes);
    if (layout->containsKey(QStringLiteral("update preview"))) {
        // Without the blocker, restoring the switch would run changePreviewConfigration as if the
        // user had clicked it.
        const QSignalBlocker blocker(SWTCH_update_preview);
        SWTCH_update_preview->setChecked(layout->boolForKey(QStringLiteral("update preview")));
    }
    if (layout->containsKey(QStringLiteral("preview level"))) {
        // This only puts the number in the combo. The sample outline follows when
        // setupPreviewItems next runs, for example on the next document load.
        const QSignalBlocker blocker(CMBB_show_level_to);
        CMBB_show_level_to->setCurrentText(QString::number(layout->integerForKey(QStringLiteral("preview level"))));
    }
    if (Ref<Dictionary> state = layout->dictionaryForKey(QStringLiteral("editor")))
        _stylesheetEditor->setPanelState(state);
}

// The receiver gets the editor's live dictionary, not a copy: later edits and loads change the
// same object, so an owner that needs a lasting snapshot has to copy it.
void QUR_stylesheetSetEditor::report()
{
    if (_action)
        _action(_stylesheetDocument);
}

// editingFinished also fires when the field merely loses focus. Comparing with the stored title
// keeps tabbing through the field from being reported as a change.
void QUR_stylesheetSetEditor::changeProperty()
{
    if (_loading || _stylesheetDocument->stringForKey(kTitle) == TEXT_title->text())
        return;
    _stylesheetDocument->setObject(TEXT_title->text(), kTitle);
    report();
}

// Runs on each change of the text, so unlike the title the comment needs no commit step. Text
// equal to the stored comment is not reported.
void QUR_stylesheetSetEditor::textDidChange()
{
    if (_loading || _stylesheetDocument->stringForKey(kComment) == TV_comment->toPlainText())
        return;
    _stylesheetDocument->setObject(TV_comment->toPlainText(), kComment);
    report();
}

void QUR_stylesheetSetEditor::changeStylesheet(const Ref<Dictionary>& stylesheets)
{
    if (!_stylesheetDocument)
        return;
    // A null set is stored as an empty dictionary, so the stylesheet key still holds a dictionary
    // after this call.
    _stylesheetDocument->setObject(stylesheets ? Value(stylesheets) : Value(Dictionary::create()), kStylesheet);
    report();
    // The switch holds back only the redraw; the document has been changed and reported by now
    // either way.
    if (SWTCH_update_preview->isChecked())
        updatePreviewImage();
}

// The texts are taken from the fields, not from the stored document, so a title still being typed
// survives the change of rules. They must be read before the load, which rewrites the fields. The
// load is silent, hence the report after it.
void QUR_stylesheetSetEditor::showDocumentKeepingTitleAndComment(const Ref<Dictionary>& set)
{
    Ref<Dictionary> document = Dictionary::create({{kStylesheet, set}, {kTitle, TEXT_title->text()},
        {kComment, TV_comment->toPlainText()}});
    initPanelWithStylesheetDocument(document);
    report();
}

void QUR_stylesheetSetEditor::setDefaultStylesheet()
{
    showDocumentKeepingTitleAndComment(stylesheetsForLibrary(defaultStylesheets()));
}

void QUR_stylesheetSetEditor::setEmptyStylesheet()
{
    showDocumentKeepingTitleAndComment(stylesheetsForLibrary(defaultEmptyStylesheets()));
}

// The index refers to _libraryList as last read by constructStyleSheetPopupButton, not to a
// position in the menu. An index out of range, an entry that is not a dictionary or a file the
// reader rejects leaves the shown document untouched. Unlike the default and empty sets, an import
// brings the file's own title and comment.
void QUR_stylesheetSetEditor::importStylesheet(int index)
{
    if (!_libraryList || index < 0 || index >= int(_libraryList->count()))
        return;
    Ref<Dictionary> entry = _libraryList->objectAtIndex(index).toDictionary();
    if (!entry)
        return;
    // Library files come from outside like any other: read them again through the strict reader.
    Ref<Dictionary> document = readStylesheetFileAtPath(entry->stringForKey(QStringLiteral("path")));
    if (!document)
        return;
    // Only these three keys are taken over; anything else in the file is dropped. If none of them
    // is present the result is empty and the load clears the panel.
    Ref<Dictionary> shown = Dictionary::create();
    for (const QString& key : {kStylesheet, kTitle, kComment})
        if (document->containsKey(key))
            shown->setObject(document->objectForKey(key), key);
    initPanelWithStylesheetDocument(shown);
    report();
}

void QUR_stylesheetSetEditor::constructStyleSheetPopupButton()
{
    // A nested call, such as one from the list change notification, returns here. Otherwise it
    // would clear the menu and replace _libraryList while the loop below is still reading them.
    if (_isUpdatingStyleSheetPopupButton)
        return;
    _isUpdatingStyleSheetPopupButton = true;
    QMenu* menu = PUB_stylesheet_sets->menu();
    menu->clear();
    QFont titleFont = menu->font();
    titleFont.setPointSize(12);
    menu->addAction(editorString(QStringLiteral("Default Style Sheet")), this, [this] { setDefaultStylesheet(); })
        ->setFont(titleFont);
    menu->addAction(editorString(QStringLiteral("Empty Style Sheet")), this, [this] { setEmptyStylesheet(); })
        ->setFont(titleFont);
    menu->addSeparator();
    _libraryList = getStylesheetsInLibrary();
    QStringList titles;
    for (qsizetype i = 0; _libraryList && i < _libraryList->count(); ++i) {
        Ref<Dictionary> entry = _libraryList->objectAtIndex(i).toDictionary();
        if (!entry)
            continue;
        Ref<Dictionary> object = entry->dictionaryForKey(QStringLiteral("object"));
        // A title counts only if it is a non-empty string. Title "Notes" with a file named
        // plain.v2.ext gives "Notes (plain.v2)", and without a title the text is just
        // "(plain.v2)".
        const Value title = object ? object->objectForKey(kTitle) : Value();
        QString text = title.isString() && !title.toString().isEmpty() ? title.toString() + u' ' : QString();
        text += QStringLiteral("(%1)").arg(QFileInfo(entry->stringForKey(QStringLiteral("path"))).completeBaseName());
        QString unique = text;
        // Equal texts are numbered from 2 until one is free: three entries reading "Notes (plain)"
        // become "Notes (plain)", "Notes (plain) 2" and "Notes (plain) 3".
        for (int n = 2; titles.contains(unique); ++n)
            unique = QStringLiteral("%1 %2").arg(text).arg(n);
        titles.append(unique);
        // The action keeps the position in the list, which differs from the menu's count once an
        // entry is skipped: if entry 1 of 0 to 2 is no dictionary, the second library action
        // carries 2.
        const int index = int(i);
        menu->addAction(unique, this, [this, index] { importStylesheet(index); });
    }
    PUB_stylesheet_sets->setEnabled(_libraryList && _libraryList->count() > 0);
    _isUpdatingStyleSheetPopupButton = false;
}

// The title is otherwise stored only on Return or loss of focus, so an owner about to use the
// document calls this to pick up text still being typed.
void QUR_stylesheetSetEditor::commitEditing()
{
    changeProperty();
}

// The undo target is optional and not owned: without one there is nothing to undo, and one that is
// set must outlive its use here or be reset to null.
bool QUR_stylesheetSetEditor::canUndo() const
{
    return _undoTarget && _undoTarget->canUndo();
}

bool QUR_stylesheetSetEditor::canRedo() const
{
    return _undoTarget && _undoTarget->canRedo();
}

void QUR_stylesheetSetEditor::undo()
{
    // canUndo also covers the missing target, so the pointer is valid on the next line; redo
    // relies on canRedo in the same way.
    if (canUndo())
        _undoTarget->undo();
}

void QUR_stylesheetSetEditor::redo()
{
    if (canRedo())
        _undoTarget->redo();
}

} // namespace ziv
