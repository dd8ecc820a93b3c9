// The text attribute commands of a document window: the Format menu's actions, their validation,
// and the font configurer that stands for the selected fields while no field is edited.
#include "document_window/DocumentWindow.h"

#include "controller/ControllerDocument.h"
#include "document_window/QUR_eventPathTextView.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "toolbox/TextAttributes.h"
#include "views/editor/YX_fontAttrConfTextView.h"
#include "views/editor/YX_textView.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/YX_baseView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace ziv {

// Connects the text attribute commands of the menus to the controller and runs the file dialogs
// and alerts for links and attachments. Registration binds action names to controller methods, and
// validation recognises the same names, so a renamed action must change in both places. Which
// commands are enabled depends on whether the window's field editor is on an item and on what the
// controller says about the selection. The font configurer is set up here too; it needs the
// event-path view to exist already, which is why buildWindow makes that view first.
void DocumentWindow::createFontConfigurer()
{
    // Hidden for the life of the window: it only carries the selected fields' texts.
    _fontConfigurerHost = std::make_unique<WindowFontConfigurerHost>(this);
    // The window is the Qt parent and deletes the configurer with its other children, while the
    // host belongs to a member of the window.
    auto* configurer = new YX_fontAttrConfTextView(this);
    configurer->setObjectName(QStringLiteral("TEXT_font_configurer"));
    configurer->hide();
    configurer->setDocument(_fontConfigurerHost.get());
    configurer->setEventPathTextView(_eventPath);
    // Host and configurer refer to each other, so the host is made first and learns of its
    // configurer only here.
    _fontConfigurerHost->setConfigurer(configurer);
    _fontConfigurer = configurer;
}

FontConfigurer* DocumentWindow::fontConfigurer() const
{
    return _fontConfigurer.data();
}

// The list is empty when the user cancels.
QStringList DocumentWindow::chooseFilesToLink()
{
    return QFileDialog::getOpenFileNames(this, tr("Link Files"));
}

// Blocks until the user answers. The answer is found by comparing the clicked button with the two
// that act on the link; whatever else ends the alert counts as leaving the link alone.
BrokenLinkChoice DocumentWindow::runBrokenLinkAlert(const QString& message, const QString& text)
{
    const auto gui
        = [](const char* key) { return localizedString(QStringLiteral("GUIStrings"), QLatin1String(key)); };
    QMessageBox alert(QMessageBox::Warning, message, message, QMessageBox::NoButton, this);
    // The path is shown as it is, never read as markup.
    alert.setTextFormat(Qt::PlainText);
    alert.setInformativeText(text);
    alert.setWindowModality(Qt::WindowModal);
    QPushButton* leave = alert.addButton(gui("Leave alone link"), QMessageBox::RejectRole);
    QPushButton* remove = alert.addButton(gui("Remove link"), QMessageBox::DestructiveRole);
    QPushButton* locate = alert.addButton(gui("Locate file..."), QMessageBox::ActionRole);
    // Return and Escape both land on the choice that changes nothing, so dismissing the alert in
    // haste cannot remove a link.
    alert.setDefaultButton(leave);
    alert.setEscapeButton(leave);
    alert.exec();
    raise();
    activateWindow();
    if (alert.clickedButton() == remove)
        return BrokenLinkChoice::RemoveLink;
    if (alert.clickedButton() == locate)
        return BrokenLinkChoice::LocateFile;
    return BrokenLinkChoice::LeaveAlone;
}

void DocumentWindow::runMissingFileAlert(const QString& path)
{
    const QString title = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("File not found:"));
    QMessageBox alert(QMessageBox::Warning, title, title, QMessageBox::Ok, this);
    alert.setTextFormat(Qt::PlainText);
    alert.setInformativeText(path);
    alert.setWindowModality(Qt::WindowModal);
    alert.exec();
    raise();
    activateWindow();
}

// Extensions come without their dot: "png" and "jpg" become "*.png *.jpg" inside the parentheses
// of the dialog's filter. The result is empty when the user cancels.
QString DocumentWindow::chooseLinkedFile(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return QFileDialog::getOpenFileName(this, tr("Locate File"), QString(),
        tr("Documents (%1)").arg(patterns.join(QLatin1Char(' '))));
}

void DocumentWindow::markDocumentChanged()
{
    updateChangeCount();
}

// The click reaches the cell as a plain one, without modifier keys, and the last point plays no
// part. An item that has no cell is passed over.
void DocumentWindow::clickField(
    ControllerItem* item, const QString& field, QPointF pointInCell, const Ref<Dictionary>& column, QPointF)
{
    if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item))
        cell->clickField(field, pointInCell, column, Qt::NoModifier);
}

void DocumentWindow::optionClickInFocusedView(QPointF pointInView)
{
    YX_baseView* pane = _view ? _view->focusedBaseView() : nullptr;
    if (!pane)
        return;
    // The pane's own press and release, so the click goes where a real one would.
    const QPointF at = pane->widgetPointOf(pointInView);
    const QPointF global = pane->mapToGlobal(at);
    // Qt expects the buttons still held after the event: the left one after the press, none after
    // the release. Alt has to be on both events for the whole click to count as an option click.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    // sendEvent delivers before it returns and takes no ownership, so the events can live on the
    // stack and the press is fully handled before the release is built.
    QCoreApplication::sendEvent(pane, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    QCoreApplication::sendEvent(pane, &release);
}

// Asks in two steps, first what to do and then where to save. Cancelling the first returns the
// choice with its initial action and no path chosen. Cancelling the second keeps the action but
// leaves the path empty, so a caller has to check the path as well.
AttachmentSaveChoice DocumentWindow::runAttachmentSaveDialog(const QString& fileName)
{
    const auto gui
        = [](const char* key) { return localizedString(QStringLiteral("GUIStrings"), QLatin1String(key)); };
    QMessageBox alert(QMessageBox::Question, gui("Do you want to save the attached file?"),
        gui("Do you want to save the attached file?"), QMessageBox::NoButton, this);
    alert.setInformativeText(fileName);
    alert.setWindowModality(Qt::WindowModal);
    QPushButton* save = alert.addButton(gui("Save..."), QMessageBox::AcceptRole);
    // As the only button with the reject role, this is the one Qt presses for Escape.
    alert.addButton(gui("Cancel"), QMessageBox::RejectRole);
    QPushButton* saveAndOpen = alert.addButton(gui("Save and open..."), QMessageBox::ActionRole);
    alert.setDefaultButton(save);
    alert.exec();
    raise();
    activateWindow();
    AttachmentSaveChoice choice;
    if (alert.clickedButton() == save)
        choice.action = AttachmentSaveChoice::Save;
    else if (alert.clickedButton() == saveAndOpen)
        choice.action = AttachmentSaveChoice::SaveAndOpen;
    else
        return choice;
    choice.path = QFileDialog::getSaveFileName(this, QString(), fileName);
    return choice;
}

// fromLocalFile keeps characters such as "#" or "?" as part of the path instead of reading them as
// URL syntax. True means that the desktop accepted the request, not that an application managed to
// open the file.
bool DocumentWindow::openFileWithDesktop(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

TextResponderKind DocumentWindow::textResponderKind() const
{
    if (_textView && _textView->editingItem())
        return TextResponderKind::FieldEditor;
    return TextResponderKind::FontConfigurer;
}

// Must run after the controller is made, since the handlers keep its bare pointer. They must not
// be called once the destructor has reset the controller.
void DocumentWindow::registerTextAttributeActions()
{
    ControllerDocument* c = _controller.get();
    // Only controller methods without arguments fit this table; commands that read the sender's
    // tag get handlers of their own below.
    const std::pair<const char*, void (ControllerDocument::*)()> plain[] = {
        {"strikethrough:", &ControllerDocument::strikethrough},
        {"shadow:", &ControllerDocument::shadow},
        {"makeSelectedTextURL:", &ControllerDocument::makeSelectedTextURL},
        {"resetTextAttributes:", &ControllerDocument::resetTextAttributes},
        {"toggleHyphenation:", &ControllerDocument::toggleHyphenation},
    };
    // The member pointer is copied into each handler, because the handlers outlive this local
    // table.
    for (const auto& [action, work] : plain)
        setActionHandler(QString::fromLatin1(action), [c, work = work](QObject*) { (c->*work)(); });
    setActionHandler(QStringLiteral("insertCurrentDate:"), [c](QObject*) { c->insertCurrentDate(); });
    setActionHandler(QStringLiteral("insertCurrentTime:"), [c](QObject*) { c->insertCurrentTime(); });
    setActionHandler(QStringLiteral("insertSoftReturn:"), [c](QObject*) { c->insertSoftReturn(); });
    setActionHandler(QStringLiteral("insertDateTimeStamp:"),
        [c](QObject* sender) { c->insertDateTimeStamp(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("linkFiles:"), [c](QObject*) { c->linkFiles(); });
    setActionHandler(QStringLiteral("setTextLineBreak:"),
        [c](QObject* sender) { c->setTextLineBreak(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("setFavoriteFont:"),
        [c](QObject* sender) { c->setFavoriteFont(menuItemTag(sender)); });
}

// An empty result means that the action is not one of these commands, whereas false means that it
// is and must be disabled. Validation also refreshes titles, check marks and fonts, so it has
// effects beyond its answer.
std::optional<bool> DocumentWindow::validateTextAttributeMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    const int tag = menuItemTag(item);
    ControllerDocument& c = *_controller;
    const bool editing = _textView && _textView->editingItem();
    if (action == QLatin1String("insertDateTimeStamp:")) {
        // Each entry shows the stamp it would insert now.
        const QString stamp = dateTimeStampString(tag, QDateTime::currentDateTime());
        // With no stamp for this tag the item keeps its old title and is disabled.
        if (!stamp.isEmpty())
            setMenuItemTitle(item, stamp);
        return editing && !stamp.isEmpty();
    }
    // These insert at the caret, so they need a field that is being edited; selected fields are
    // not enough.
    if (action == QLatin1String("insertCurrentDate:") || action == QLatin1String("insertCurrentTime:")
        || action == QLatin1String("insertSoftReturn:") || action == QLatin1String("linkFiles:"))
        return editing;
    if (action == QLatin1String("toggleHyphenation:")) {
        setMenuItemState(item, c.hyphenationState());
        // Either selected fields or a cursor resting on a field of an item will do; no editing is
        // needed.
        return c.selectedFields()->count() > 0 || (c.cursoredItemPointer() && !c.cursoredField().isNull());
    }
    if (action == QLatin1String("setFavoriteFont:")) {
        // The tag is the index into the favourites and also the number of spaces appended: two
        // favourites named "Title" at 0 and 2 show as "Title" and "Title" followed by two spaces.
        // A tag outside the list leaves title and font untouched.
        const Ref<Array> favorites = favoriteTextAttributesArray();
        if (favorites && tag >= 0 && tag < favorites->count())
            if (const Ref<Dictionary> favorite = favorites->objectAtIndex(tag).toDictionary()) {
                // Ideographic spaces keep the titles of equal names apart.
                setMenuItemTitle(
                    item, favorite->stringForKey(QStringLiteral("name")) + QString(tag, QChar(0x3000)));
                // The title shows the favourite's own font.
                const Ref<Dictionary> attributes
                    = favorite->dictionaryForKey(QStringLiteral("text attributes"));
                // Stays null when the favourite has no attributes or no font among them, and the
                // item then keeps the font it has.
                const Ref<Font> font = attributes ? textAttributesRestoringTypography(attributes)
                                                        ->objectForKey(FontAttributeName)
                                                        .as<Font>()
                                                  : nullptr;
                if (font)
                    item->setFont(font->toQFont());
            }
        return c.canChangeTextAttributes();
    }
    if (action == QLatin1String("resetTextAttributes:"))
        return c.canChangeTextAttributes();
    if (action == QLatin1String("strikethrough:") || action == QLatin1String("shadow:")) {
        const bool can = c.canChangeTextAttributes();
        // The controller is asked for the state only when the attributes can change; otherwise the
        // check mark is cleared.
        setMenuItemState(item,
            can ? c.textAttributeStateWithAttribute(
                action == QLatin1String("shadow:") ? ShadowAttributeName : StrikethroughStyleAttributeName)
                : 0);
        return can;
    }
    if (action == QLatin1String("makeSelectedTextURL:")) {
        // A bare caret has no text to turn into a link. When no field is edited this is false, and
        // the controller alone decides.
        const bool caret = _textView && _textView->editingItem() && _textView->selectedRange().length == 0;
        return !caret && c.canChangeTextAttributes();
    }
    if (action == QLatin1String("setTextLineBreak:")) {
        const bool can = c.canChangeTextAttributes();
        // The tag is the line break mode the entry stands for, so the entry matching the current
        // text's mode is checked, and none is while the attributes cannot change.
        setMenuItemState(item, can && tag == c.lineBreakModeOfCurrentText() ? 1 : 0);
        return can;
    }
    return std::nullopt;
}

} // namespace ziv
