// The field editor's context menus: "File" on a selected file link, "Image" on a selected
// picture, and otherwise the text menu, with the spelling checker's guesses for a misspelled word
// under the pointer at its top. The text menu's entries are the window's commands, sent and
// validated down the responder chain as the menu bar's are, so the two never disagree (Qt's own
// menu undid typing the document's undo knew nothing of, and selected all of a field only).
#include "views/editor/YX_textView.h"

#include "controller/ControllerDocument.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/SpellChecker.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/Files.h"
#include "toolbox/Images.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QUrl>

#include <vector>

namespace ziv {

namespace {

// The file a link's "YX file info" names at the character, or its file address; empty when it
// names none that exists.
QString linkedFilePath(const AttributedString& text, qsizetype index, const QString& documentFileName)
{
    // An index equal to the length is a caret at the end of the text, with no character behind it
    // to ask for attributes, so both lookups below wait for this check.
    if (index < 0 || index >= text.length())
        return {};
    // The dictionary is asked first, with the document's own path as base. The link address is
    // only the fallback, used when there is no dictionary or it yields no path.
    if (const Ref<Dictionary> info = text.attributeAtIndex(YXFileInfoAttributeName, index).toDictionary())
        if (const QString path = pathFromResourceLocationDictionaryWithBasePath(info, documentFileName); !path.isEmpty())
            return path;
    const QUrl url(text.attributeAtIndex(LinkAttributeName, index).toString());
    return url.isLocalFile() && QFileInfo::exists(url.toLocalFile()) ? url.toLocalFile() : QString();
}

struct TextMenuEntry {
    const char* title; // null: a separator
    const char* action;
    // Tells apart entries that share an action: Bold and Italic both send addFontTrait:, with tags
    // 2 and 1.
    int tag;
};

struct TextSubmenu {
    const char* title; // null: the entries stand in the menu itself
    std::vector<TextMenuEntry> entries;
};

// Built on the first call and shared afterwards. Rows appear in the menu in table order, and
// titles stay untranslated here because they pass through tr each time a menu is made.
const std::vector<TextSubmenu>& textMenuEntries()
{
    static const std::vector<TextSubmenu> menu = {
        {nullptr,
            {{"Cut", "cut:", 0}, {"Copy", "copy:", 0}, {"Paste", "paste:", 0},
                {"Paste as Plain Text", "pasteAsPlainText:", 0}, {nullptr, nullptr, 0},
                {"Select All", "selectAll:", 0}, {nullptr, nullptr, 0}}},
        {"Spelling", {{"Check Spelling", "checkSpelling:", 0}, {"Check Spelling While Typing", "toggleContinuousSpellChecking:", 0}}},
        {"Font", {{"Bold", "addFontTrait:", 2}, {"Italic", "addFontTrait:", 1}, {"Underline", "underline:", 0}}},
        {nullptr, {{nullptr, nullptr, 0}, {"Make Selected Text URL", "makeSelectedTextURL:", 0}}},
    };
    return menu;
}

// Null-titled rows become separators. The others take their state once, at this moment, so a menu
// kept and shown later would show stale states.
void addTextMenuEntries(QMenu* menu, const std::vector<TextMenuEntry>& entries)
{
    const ActionDispatcher& dispatcher = ActionDispatcher::sharedDispatcher();
    for (const TextMenuEntry& entry : entries) {
        if (!entry.title) {
            menu->addSeparator();
            continue;
        }
        // Entry titles are translated in QMenu's context, while makeTextMenu passes the submenu
        // titles to the view's own tr. A translation has to sit in the matching one.
        QAction* item = menu->addAction(QMenu::tr(entry.title));
        // Action and tag go on before validateItem, which receives nothing but the item and could
        // not otherwise tell which command is meant.
        setMenuItemAction(item, QString::fromLatin1(entry.action));
        setMenuItemTag(item, entry.tag);
        // Enabled, titled and checked as the command's responder says now; a menu item with an
        // action sends it when triggered.
        item->setEnabled(dispatcher.validateItem(item));
    }
}

} // namespace

// Returns a new menu that the caller must delete; the view is its parent, so a forgotten one would
// stay until the view goes.
QMenu* YX_textView::makeTextMenu()
{
    auto* menu = new QMenu(this);
    // A part without a title adds its rows to the menu itself, so the editing commands come first,
    // then the Spelling and Font submenus, then a separator and the URL command.
    for (const TextSubmenu& part : textMenuEntries())
        addTextMenuEntries(part.title ? menu->addMenu(tr(part.title)) : menu, part.entries);
    return menu;
}

// Hands out a reference to one function shared by all views, so assigning to it changes how each
// of them shows its menu. The default blocks in exec until the menu closes. A replacement must be
// done with the pointer when it returns, because contextMenuEvent then deletes the menu.
std::function<void(QMenu*, const QPoint&)>& YX_textView::contextMenuPresenter()
{
    static std::function<void(QMenu*, const QPoint&)> presenter = [](QMenu* menu, const QPoint& at) { menu->exec(at); };
    return presenter;
}

void YX_textView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu asked for from the keyboard reports no button, so menuForEvent passes over the File
    // and Image menus and builds the text menu.
    const Qt::MouseButton button = event->reason() == QContextMenuEvent::Mouse ? Qt::RightButton : Qt::NoButton;
    std::unique_ptr<QMenu> menu(menuForEvent(event->pos(), button, event->modifiers()));
    if (menu)
        contextMenuPresenter()(menu.get(), event->globalPos());
    event->accept();
}

// The File and Image menus depend on the first selected character, not on what lies under the
// pointer; position serves only the spelling guesses. The caller owns the returned menu.
QMenu* YX_textView::menuForEvent(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // On the Mac, Qt reports the Control key as MetaModifier, so a Control-click counts as a right
    // press.
    const bool rightPress = button == Qt::RightButton || (button == Qt::LeftButton && (modifiers & Qt::MetaModifier));
    const Range selected = selectedRange();
    const Ref<AttributedString> text = textStorage();
    if (rightPress && selected.length > 0 && selected.location < text->length()) {
        const qsizetype at = selected.location;
        const Value link = text->attributeAtIndex(LinkAttributeName, at);
        const QUrl url = link.isNil() ? QUrl() : QUrl(link.toString());
        if (!link.isNil() && url.isLocalFile()) {
            auto* menu = new QMenu(tr("File"), this);
            menu->addAction(tr("Open"), this, [this] { openFileLink(); });
            menu->addAction(tr("Show In Finder"), this, [this] { showFileLinkInFinder(); });
            menu->addSeparator();
            menu->addAction(tr("Cut"), this, [this] { cut(); });
            menu->addAction(tr("Copy"), this, [this] { copy(); });
            menu->addAction(tr("Paste"), this, [this] { paste(); });
            return menu;
        }
        // Local file links have returned by now. A picture linked to a web page still gets the
        // Image menu, while a link that is no valid URL goes on to the text menu.
        if (link.isNil() || url.isValid()) {
            const Ref<TextAttachment> attachment = text->attributeAtIndex(AttachmentAttributeName, at).as<TextAttachment>();
            const Ref<FileWrapper> wrapper = attachment ? attachment->fileWrapper() : nullptr;
            const QString name = wrapper ? wrapper->preferredFilename() : QString();
            // Qt lists its formats in lower case, so Photo.PNG must become png to match. Only the
            // name is tested; no picture data is decoded to choose the menu.
            const QByteArray suffix = QFileInfo(name).suffix().toLower().toLatin1();
            if (wrapper && !name.startsWith(QLatin1Char('/')) && !suffix.isEmpty()
                && QImageReader::supportedImageFormats().contains(suffix)) {
                auto* menu = new QMenu(tr("Image"), this);
                menu->addAction(tr("Fit To Field"), this, [this] { fitImageToWindow(); });
                menu->addAction(tr("Original Size"), this, [this] { fitImageToOriginalSize(); });
                menu->addSeparator();
                menu->addAction(tr("Cut"), this, [this] { cut(); });
                // The index is captured by value when the menu is built, whereas Cut and Paste
                // work without one.
                menu->addAction(tr("Copy"), this, [this, at] { copyImage(at); });
                menu->addAction(tr("Paste"), this, [this] { paste(); });
                return menu;
            }
        }
    }
    QMenu* menu = makeTextMenu();
    // The guesses for a misspelled word under the pointer, then Ignore and Learn.
    const SpellChecker& checker = SpellChecker::shared();
    if (!_editingItem || !checker.isAvailable())
        return menu;
    // The pointer is in zoomed pixels and the layout is not: at zoom 2, (100, 40) becomes (50,
    // 20). This cursor is separate from the view's, so selecting the word leaves the user's
    // selection alone.
    QTextCursor word = cursorForPosition((QPointF(position) / _zoom).toPoint());
    word.select(QTextCursor::WordUnderCursor);
    const QString misspelled = word.selectedText();
    if (misspelled.isEmpty() || checker.isWordCorrect(misspelled))
        return menu;
    // Fetched before anything is inserted. Each new action goes in front of this same one, so they
    // appear in the order of the insert calls; with a null here, insertAction appends instead.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
    const int start = word.selectionStart(), end = word.selectionEnd();
    const QStringList guesses = checker.guessesForWord(misspelled).mid(0, 8);
    // Captures locals by reference, so it may be used only while this method runs, never from a
    // triggered handler.
    auto insert = [&](QAction* action) { menu->insertAction(first, action); };
    if (guesses.isEmpty()) {
        auto* none = new QAction(tr("No Guesses Found"), menu);
        none->setEnabled(false);
        insert(none);
    }
    for (const QString& guess : guesses) {
        auto* action = new QAction(guess, menu);
        // Positions are captured as numbers, so they fit only the text as it stood when the menu
        // was made. For a word at 10 to 13, choosing a five-letter guess replaces those three
        // characters and leaves the caret at 15.
        connect(action, &QAction::triggered, this, [this, start, end, guess] {
            QTextCursor replace(document());
            replace.setPosition(start);
            replace.setPosition(end, QTextCursor::KeepAnchor);
            setTextCursor(replace);
            replace.insertText(guess);
            setTextCursor(replace);
        });
        insert(action);
    }
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    insert(separator);
    auto* ignore = new QAction(tr("Ignore Spelling"), menu);
    connect(ignore, &QAction::triggered, this, [this, misspelled] {
        SpellChecker::shared().ignoreWord(misspelled);
        // Ignoring a word changes no text, so the repaint has to be asked for here.
        viewport()->update();
    });
    insert(ignore);
    auto* learn = new QAction(tr("Learn Spelling"), menu);
    connect(learn, &QAction::triggered, this, [this, misspelled] {
        SpellChecker::shared().learnWord(misspelled);
        viewport()->update();
    });
    insert(learn);
    auto* after = new QAction(menu);
    after->setSeparator(true);
    insert(after);
    return menu;
}

// The link is looked up again from the selection when the command runs. The menu does not check
// that the file exists, so a missing one ends here with nothing opened.
void YX_textView::openFileLink()
{
    const QString documentFileName
        = _controller && _controller->outlinerDocument() ? _controller->outlinerDocument()->documentFileName() : QString();
    const QString path = linkedFilePath(*textStorage(), selectedRange().location, documentFileName);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A program or script is shown in its folder, never run from a link.
    if (info.isFile() && info.isExecutable())
        desktopOpener()(QUrl::fromLocalFile(info.absolutePath()));
    else
        desktopOpener()(QUrl::fromLocalFile(path));
}

// Opens the folder holding the linked file, so /a/b/c.txt opens /a/b. Like openFileLink, it does
// nothing when no existing file is found.
void YX_textView::showFileLinkInFinder()
{
    const QString documentFileName
        = _controller && _controller->outlinerDocument() ? _controller->outlinerDocument()->documentFileName() : QString();
    const QString path = linkedFilePath(*textStorage(), selectedRange().location, documentFileName);
    if (!path.isEmpty())
        desktopOpener()(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace ziv
