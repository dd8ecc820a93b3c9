// Pane 0: the document's descriptive properties, lock, file options, opening at launch, background
// and alternating row colours, and its totals.
#include "panes/InformationPalette.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/AttributedItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "platform/values/Archiver.h"
#include "toolbox/Files.h"
#include "toolbox_widgets/ColorWell.h"
#include "panes/PaneShared.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace ziv {

// Fills one palette pane from a document's attribute dictionary and writes the user's changes back
// to it. buildPropertiesPane makes the controls once; updatePropertiesPane and updateTotals then
// copy the document's state into them, and resetPropertiesPane blanks them when no document is
// shown. In the other direction, changeProperty, changeFileFormat and changeBackgroundColor act on
// currentDocument() and do nothing without one. The two directions must not feed each other, so
// the slots listen to signals of user action or are blocked while the pane is filled. Some changes
// go through setDocumentAttribute with an undo title, others straight into the dictionary.
bool isTopItemListed(ControllerDocument& controller);

namespace {

const QString KeyProperties = QStringLiteral("document.properties");
const QString KeyDoNotAutosave = QStringLiteral("document.do_not_autosave");
const QString KeyUseCompression = QStringLiteral("document.use_compression");
const QString KeyUseEncryption = QStringLiteral("document.use_encryption");
const QString KeyBackgroundColor = QStringLiteral("document.background_color");
const QString KeyUseAlternatingRows = QStringLiteral("document.use_alternating_row_colors");
const QString KeyAlternatingColor1 = QStringLiteral("document.alternating_row_color_1");
const QString KeyAlternatingColor2 = QStringLiteral("document.alternating_row_color_2");
// This key belongs to the user defaults, not to the document's attributes like those above it.
// KeyFilename is looked up inside each entry of the list stored under it.
const QString KeyDefaultFiles = QStringLiteral("global.defaultFiles");
const QString KeyFilename = QStringLiteral("filename");

// The launch list as stored: archived data (or, from older settings, the array itself).
Ref<Array> defaultFilesOf(const UserDefaults& defaults)
{
    // The setting is read afresh on each call, so a change made by changeFileFormat is seen by the
    // next refresh. Callers test the result for null before they use it.
    const Value stored = defaults.objectForKey(KeyDefaultFiles);
    if (stored.type() == Value::Type::Data)
        return unarchiveObjectWithData(stored.toData()).toArray();
    return stored.toArray();
}

} // namespace

QWidget* InformationPalette::buildPropertiesPane()
{
    auto* view = new QWidget(this);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 0, 8, 8);
    auto* form = new QFormLayout;
    // The helper takes the member pointer by reference, so creating the field also sets the
    // member. The slot inside captures it by copy and therefore holds the widget's address, which
    // stays usable after the helper has returned.
    auto field = [&](QLineEdit*& edit, const char* name, const char* title) {
        edit = new QLineEdit(view);
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(guiString(title), edit);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // editingFinished also comes when the focus merely leaves the field. The modified flag
            // is set by typing, not by setText, so tabbing through the fields does not mark the
            // document as changed. It is cleared before the write, so Return followed by a loss of
            // focus stores the text once.
            if (edit->isModified()) {
                edit->setModified(false);
                changeProperty();
            }
        });
    };
    field(TEXT_author, "TEXT_author", "Author:");
    field(TEXT_company, "TEXT_company", "Company:");
    field(TEXT_copyright, "TEXT_copyright", "Copyright:");
    field(TEXT_title, "TEXT_title", "Title:");
    field(TEXT_subject, "TEXT_subject", "Subject:");
    field(TEXT_keywords, "TEXT_keywords", "Keywords:");
    TEXT_comment = new QTextEdit(view);
    TEXT_comment->setObjectName(QStringLiteral("TEXT_comment"));
    // The comment is stored with toPlainText, so formatting from pasted text is refused here
    // rather than shown and then lost.
    TEXT_comment->setAcceptRichText(false);
    TEXT_comment->setFixedHeight(60);
    form->addRow(guiString("Comment:"), TEXT_comment);
    // Every keystroke in the comment is written at once, as the text delegate of the view.
    connect(TEXT_comment, &QTextEdit::textChanged, this, [this] {
        // changeProperty reads all seven fields, so a keystroke here also stores text still being
        // typed in a line edit. That field keeps its modified flag and is written again when its
        // own editing ends.
        changeProperty();
    });
    layout->addLayout(form);

    auto* totals = new QGridLayout;
    // Each total takes two grid columns, the title and then the number: index 2, the words, lands
    // in columns 4 and 5.
    auto total = [&](QLabel*& label, const char* name, const char* title, int column) {
        totals->addWidget(new QLabel(guiString(title), view), 0, column * 2);
        label = new QLabel(view);
        label->setObjectName(QString::fromLatin1(name));
        totals->addWidget(label, 0, column * 2 + 1);
    };
    total(TEXT_total_items, "TEXT_total_items", "Items:", 0);
    total(TEXT_total_chars, "TEXT_total_chars", "Characters:", 1);
    total(TEXT_total_words, "TEXT_total_words", "Words:", 2);
    layout->addLayout(totals);

    auto* switches = new QGridLayout;
    auto box = [&](QCheckBox*& check, const char* name, const char* title, int row, int column) {
        check = new QCheckBox(guiString(title), view);
        check->setObjectName(QString::fromLatin1(name));
        switches->addWidget(check, row, column);
        // clicked is emitted for the user's clicks but not for setChecked, so updatePropertiesPane
        // can set the boxes without writing anything back. With toggled, each refresh that flips a
        // box would change the document.
        connect(check, &QCheckBox::clicked, this, [this, check] { changeFileFormat(check); });
    };
    box(SWTCH_lock, "SWTCH_lock", "Locked", 0, 0);
    box(SWTCH_dont_autosave, "SWTCH_dont_autosave", "Don't auto-save", 0, 1);
    box(SWTCH_open_by_default, "SWTCH_open_by_default", "Open at launch", 1, 0);
    box(SWTCH_file_format_compressed, "SWTCH_file_format_compressed", "Compressed", 1, 1);
    box(SWTCH_file_format_encrypted, "SWTCH_file_format_encrypted", "Encrypted", 2, 1);
    layout->addLayout(switches);

    auto* colors = new QGridLayout;
    // addColorWell hands the well itself to this action, and the alternating switch below passes
    // itself in the same way. changeBackgroundColor tells the controls apart by that pointer.
    auto colorAction = [this](QObject* sender) { changeBackgroundColor(sender); };
    colors->addWidget(new QLabel(guiString("Background:"), view), 0, 0);
    CW_background_color = addColorWell(view, QStringLiteral("CW_background_color"),
        QStringLiteral("BTN_background_color"), BTN_background_color, colorAction);
    colors->addWidget(CW_background_color, 0, 1);
    colors->addWidget(BTN_background_color, 0, 2);
    SWTCH_background_color_alternating_row = new QCheckBox(guiString("Alternating rows:"), view);
    SWTCH_background_color_alternating_row->setObjectName(QStringLiteral("SWTCH_background_color_alternating_row"));
    connect(SWTCH_background_color_alternating_row, &QCheckBox::clicked, this,
        [this] { changeBackgroundColor(SWTCH_background_color_alternating_row); });
    colors->addWidget(SWTCH_background_color_alternating_row, 1, 0);
    CW_background_color_alternating_row_1 = addColorWell(view, QStringLiteral("CW_background_color_alternating_row_1"),
        QStringLiteral("BTN_background_color_alternating_row_1"), BTN_background_color_alternating_row_1, colorAction);
    CW_background_color_alternating_row_2 = addColorWell(view, QStringLiteral("CW_background_color_alternating_row_2"),
        QStringLiteral("BTN_background_color_alternating_row_2"), BTN_background_color_alternating_row_2, colorAction);
    colors->addWidget(CW_background_color_alternating_row_1, 1, 1);
    colors->addWidget(BTN_background_color_alternating_row_1, 1, 2);
    colors->addWidget(CW_background_color_alternating_row_2, 1, 3);
    colors->addWidget(BTN_background_color_alternating_row_2, 1, 4);
    // Column 5 holds no widget and takes the spare width, which keeps the wells and their buttons
    // together on the left.
    colors->setColumnStretch(5, 1);
    layout->addLayout(colors);
    return view;
}

// Applies the lock to the text fields and the colour controls. The row colour wells need both
// conditions: an unlocked document with alternating rows off still has them disabled. The check
// boxes for lock, auto-save, launch and file format are not touched here, so callers set those
// themselves.
void InformationPalette::setPropertiesEditable(bool editable, bool alternating)
{
    for (QLineEdit* edit : {TEXT_author, TEXT_company, TEXT_copyright, TEXT_title, TEXT_subject, TEXT_keywords})
        edit->setEnabled(editable);
    // Read-only instead of disabled, so a long comment in a locked document can still be scrolled
    // and selected.
    TEXT_comment->setReadOnly(!editable);
    CW_background_color->setEnabled(editable);
    BTN_background_color->setEnabled(editable);
    SWTCH_background_color_alternating_row->setEnabled(editable);
    for (QWidget* control : std::initializer_list<QWidget*> {CW_background_color_alternating_row_1,
             CW_background_color_alternating_row_2, BTN_background_color_alternating_row_1,
             BTN_background_color_alternating_row_2})
        control->setEnabled(editable && alternating);
}

// Copies the attributes into the controls and must be given a document; doUpdateEditor calls it
// after checking that one is shown. A document without a properties dictionary gets blank fields.
// Totals are left to updateTotals.
void InformationPalette::updatePropertiesPane(DocumentWindow* document)
{
    const Ref<Dictionary> attributes = document->documentController().documentAttributes();
    const bool editable = !attributes->boolForKey(KeyIsLocked);
    const Ref<Dictionary> properties = attributes->dictionaryForKey(KeyProperties);
    // The key names must match those changeProperty writes. setText also clears each field's
    // modified flag, so a value filled in here is not taken for typing when the focus leaves the
    // field.
    const std::pair<QLineEdit*, const char*> fields[] = {{TEXT_author, "author"}, {TEXT_company, "company"},
        {TEXT_copyright, "copyright"}, {TEXT_title, "title"}, {TEXT_subject, "subject"}, {TEXT_keywords, "keywords"}};
    for (const auto& [edit, key] : fields)
        edit->setText(properties ? properties->stringForKey(QString::fromLatin1(key)) : QString());
    {
        // setPlainText emits textChanged, which would run changeProperty and mark the document as
        // changed by a mere refresh. The comparison matters too: setting equal text again would
        // throw the cursor back to the start while the user is typing.
        const QSignalBlocker quiet(TEXT_comment);
        const QString comment = properties ? properties->stringForKey(QStringLiteral("comment")) : QString();
        if (TEXT_comment->toPlainText() != comment)
            TEXT_comment->setPlainText(comment);
    }

    // The lock box stays enabled in a locked document, since it is the way to unlock it. The
    // auto-save box does not depend on the lock either.
    SWTCH_lock->setChecked(!editable);
    SWTCH_lock->setEnabled(true);
    SWTCH_dont_autosave->setChecked(attributes->boolForKey(KeyDoNotAutosave));
    SWTCH_dont_autosave->setEnabled(true);

    const QString fileName = document->documentFileName();
    // Starts as unchecked and is ticked only when an entry with the same file name is found. A
    // document without a file name cannot be listed for opening at launch, so its box is disabled.
    SWTCH_open_by_default->setChecked(false);
    SWTCH_open_by_default->setEnabled(!fileName.isEmpty());
    if (!fileName.isEmpty())
        if (const Ref<Array> files = defaultFilesOf(defaults()))
            for (qsizetype i = 0; i < files->count(); ++i)
                if (const Ref<Dictionary> entry = files->objectAtIndex(i).toDictionary();
                    entry && entry->stringForKey(KeyFilename) == fileName) {
                    SWTCH_open_by_default->setChecked(true);
                    break;
                }

    SWTCH_file_format_compressed->setChecked(attributes->boolForKey(KeyUseCompression));
    SWTCH_file_format_encrypted->setChecked(attributes->boolForKey(KeyUseEncryption));
    SWTCH_file_format_compressed->setEnabled(editable);
    SWTCH_file_format_encrypted->setEnabled(editable);

    // The first pair of parentheses returns the replaceable function, the second calls it. White
    // stands in when the array is null, too short or holds something other than a colour: with a
    // single entry, index 0 gives that colour and index 1 gives white.
    const Ref<Array> application = applicationAlternatingRowColors()();
    auto applicationColor = [&application](qsizetype index) {
        Ref<Color> color = application && index < application->count() ? application->objectAtIndex(index).as<Color>()
                                                                      : Ref<Color>();
        return color ? color : Color::whiteColor();
    };
    CW_background_color->setColor(colorOr(attributes->objectForKey(KeyBackgroundColor), Color::whiteColor()));
    const bool alternating = attributes->boolForKey(KeyUseAlternatingRows);
    SWTCH_background_color_alternating_row->setChecked(alternating);
    CW_background_color_alternating_row_1->setColor(
        colorOr(attributes->objectForKey(KeyAlternatingColor1), applicationColor(0)));
    CW_background_color_alternating_row_2->setColor(
        colorOr(attributes->objectForKey(KeyAlternatingColor2), applicationColor(1)));
    // Comes last because it needs both the lock and the alternating switch read above.
    setPropertiesEditable(editable, alternating);
}

// Called for outline changes and for cursor moves while this pane is showing. The item count drops
// by one only if isTopItemListed says the top item is in it: a count of 5 then shows as 4.
void InformationPalette::updateTotals(DocumentWindow* document)
{
    ControllerDocument& controller = document->documentController();
    // The hidden top item is no item of the user's.
    TEXT_total_items->setText(QString::number(controller.outline().count() - (isTopItemListed(controller) ? 1 : 0)));
    // Stays null for an outline without a top item or with one that is not an AttributedItem; the
    // character and word totals are then 0.
    AttributedItem* root
        = controller.outline().topItem() ? controller.outline().topItem()->asAttributedItem() : nullptr;
    // Nor is its text ("Root" in a new document): counted once the first typing was stored, it
    // put four characters and a word the user never typed into the totals.
    auto userCount = [root](const QString& family, const QString& own) {
        // The family figure covers the top item and what lies below it, so its own share is
        // subtracted. With 24 characters in the family and 4 in the top item, the total shown is
        // 20.
        return root ? root->statistic(family, FieldItem) - root->statistic(own, FieldItem) : 0;
    };
    TEXT_total_chars->setText(QString::number(userCount(StatFamilyCharacterCount, StatCharacterCount)));
    TEXT_total_words->setText(QString::number(userCount(StatFamilyWordCount, StatWordCount)));
}

// Empties the pane and disables its controls, the lock box included, because there is no document
// for them to act on. resetPanel calls it whether or not this pane is the one showing.
void InformationPalette::resetPropertiesPane()
{
    for (QLineEdit* edit : {TEXT_author, TEXT_company, TEXT_copyright, TEXT_title, TEXT_subject, TEXT_keywords})
        edit->clear();
    {
        // Without the blocker, clearing the comment would run changeProperty, and the line edits
        // emptied just above would be written as blank properties into the current document, if
        // there is one.
        const QSignalBlocker quiet(TEXT_comment);
        TEXT_comment->clear();
    }
    for (QLabel* label : {TEXT_total_items, TEXT_total_chars, TEXT_total_words})
        label->clear();
    for (QCheckBox* box : {SWTCH_lock, SWTCH_dont_autosave, SWTCH_open_by_default, SWTCH_file_format_compressed,
             SWTCH_file_format_encrypted, SWTCH_background_color_alternating_row}) {
        box->setChecked(false);
        box->setEnabled(false);
    }
    const Ref<Array> application = applicationAlternatingRowColors()();
    auto applicationColor = [&application](qsizetype index) {
        Ref<Color> color = application && index < application->count() ? application->objectAtIndex(index).as<Color>()
                                                                      : Ref<Color>();
        return color ? color : Color::whiteColor();
    };
    // With no attributes to read, the wells fall back to white and the application's row colours,
    // the same defaults updatePropertiesPane passes for a document without its own.
    CW_background_color->setColor(Color::whiteColor());
    CW_background_color_alternating_row_1->setColor(applicationColor(0));
    CW_background_color_alternating_row_2->setColor(applicationColor(1));
    for (ColorWell* well :
        {CW_background_color, CW_background_color_alternating_row_1, CW_background_color_alternating_row_2})
        well->deactivate();
    setPropertiesEditable(false, false);
}

// Builds a new dictionary from the seven fields and replaces the stored one as a whole. A property
// added to the pane has to be added both here and in updatePropertiesPane; a key missing here
// disappears from the document at the next edit.
void InformationPalette::changeProperty()
{
    DocumentWindow* document = currentDocument();
    if (!document)
        return;
    Ref<Dictionary> properties = Dictionary::create();
    properties->setObject(TEXT_author->text(), QStringLiteral("author"));
    properties->setObject(TEXT_company->text(), QStringLiteral("company"));
    properties->setObject(TEXT_copyright->text(), QStringLiteral("copyright"));
    properties->setObject(TEXT_title->text(), QStringLiteral("title"));
    properties->setObject(TEXT_subject->text(), QStringLiteral("subject"));
    properties->setObject(TEXT_keywords->text(), QStringLiteral("keywords"));
    properties->setObject(TEXT_comment->toPlainText(), QStringLiteral("comment"));
    // Straight into the attributes: the properties are not part of the undo history.
    document->documentController().documentAttributes()->setObject(Value(properties), KeyProperties);
    markChanged(document);
}

// Serves five check boxes along two paths. The launch box edits a list in the user defaults, while
// the other four each map to one attribute of the document.
void InformationPalette::changeFileFormat(QObject* sender)
{
    DocumentWindow* document = currentDocument();
    if (!document)
        return;
    auto* box = qobject_cast<QCheckBox*>(sender);
    if (!box)
        return;
    // clicked arrives after the box has changed, so this is already the state the user asked for.
    const bool on = box->isChecked();
    if (box == SWTCH_open_by_default) {
        const QString fileName = document->documentFileName();
        Ref<Array> files = defaultFilesOf(defaults());
        QString archiveError;
        if (on) {
            // Works on a copy, or on a new array if nothing is stored yet, and then writes the
            // whole list back as archived data.
            Ref<Array> list = files ? files->mutableCopy() : Array::create();
            list->addObject(Value(resourceLocationDictionaryWithPathAndBasePath(fileName, QString())));
            defaults().setObject(Value::data(archivedDataWithRootObject(Value(list), &archiveError)), KeyDefaultFiles);
        } else if (files && files->count()) {
            Ref<Array> list = files->mutableCopy();
            // Runs from the end because a removal shifts the entries behind it. Going forward
            // through a, x, x, removing index 1 would move the second x to index 1 while the loop
            // went on to 2 and missed it.
            for (qsizetype i = list->count() - 1; i >= 0; --i) {
                const Ref<Dictionary> entry = list->objectAtIndex(i).toDictionary();
                // Entries that are no dictionary or give no path are removed along with this
                // document's own, so unticking the box also clears out stale entries.
                const QString path = entry ? pathFromResourceLocationDictionaryWithBasePath(entry, QString()) : QString();
                if (path.isEmpty() || path == fileName)
                    list->removeObjectAtIndex(i);
            }
            // When the last entry goes, the key is removed instead of keeping an empty list.
            if (list->count())
                defaults().setObject(
                    Value::data(archivedDataWithRootObject(Value(list), &archiveError)), KeyDefaultFiles);
            else
                defaults().removeObjectForKey(KeyDefaultFiles);
        }
        // Leaves before markChanged, since the launch list is a user setting and the document
        // itself has not changed.
        return;
    }
    QString key;
    if (box == SWTCH_file_format_compressed)
        key = KeyUseCompression;
    else if (box == SWTCH_file_format_encrypted)
        key = KeyUseEncryption;
    else if (box == SWTCH_dont_autosave)
        key = KeyDoNotAutosave;
    else if (box == SWTCH_lock)
        key = KeyIsLocked;
    else
        return;
    if (box == SWTCH_lock) {
        // Every editing control of the first two panes follows the lock at once, the alternating
        // wells too, until the next refresh applies the alternating switch again.
        setPropertiesEditable(!on, true);
        // setPropertiesEditable leaves out the two file format boxes, so they are set separately
        // here, as in updatePropertiesPane.
        SWTCH_file_format_compressed->setEnabled(!on);
        SWTCH_file_format_encrypted->setEnabled(!on);
        setColumnControlsEnabled(!on);
    }
    // Unlike the text properties, these four switches are stored with an undo title.
    document->documentController().setDocumentAttribute(Value(on), key, undoString("Change Document Property"));
    markChanged(document);
}

// Stores the choice of one colour control, recognised by its address. A sender that matches none
// of them returns before the redraw and the change mark at the end.
void InformationPalette::changeBackgroundColor(QObject* sender)
{
    DocumentWindow* document = currentDocument();
    if (!document)
        return;
    ControllerDocument& controller = document->documentController();
    if (sender == CW_background_color) {
        const Ref<Color> color = wellColor(CW_background_color);
        CW_background_color->setTag(0);
        // A fully transparent colour means no colour: alpha 0 stores an empty Value, while alpha
        // 0.5 stores the colour itself.
        controller.setDocumentAttribute(color && color->alphaComponent() > 0 ? Value(color) : Value(),
            KeyBackgroundColor, undoString("Change Background Color"));
    } else if (sender == SWTCH_background_color_alternating_row) {
        const bool on = SWTCH_background_color_alternating_row->isChecked();
        // The wells follow the switch at once, without waiting for a refresh. The lock need not be
        // tested, because the switch itself is disabled in a locked document.
        for (QWidget* control : std::initializer_list<QWidget*> {CW_background_color_alternating_row_1,
                 CW_background_color_alternating_row_2, BTN_background_color_alternating_row_1,
                 BTN_background_color_alternating_row_2})
            control->setEnabled(on);
        controller.setDocumentAttribute(Value(on), KeyUseAlternatingRows, undoString("Toggle Alternating Row Colors"));
    } else if (sender == CW_background_color_alternating_row_1 || sender == CW_background_color_alternating_row_2) {
        auto* well = static_cast<ColorWell*>(sender);
        // As with the background, alpha 0 stands for no colour. The key is then removed, and the
        // next refresh offers the application's row colour in its place.
        const Ref<Color> color = wellColor(well);
        well->setTag(0);
        const QString key = well == CW_background_color_alternating_row_1 ? KeyAlternatingColor1 : KeyAlternatingColor2;
        // The row colours go straight into the attributes, outside the undo history.
        if (color && color->alphaComponent() > 0)
            controller.documentAttributes()->setObject(Value(color), key);
        else
            controller.documentAttributes()->removeObjectForKey(key);
    } else {
        return;
    }
    postDocumentRedraw();
    markChanged(document);
}

} // namespace ziv
