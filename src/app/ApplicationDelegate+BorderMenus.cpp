// The menus that set item borders and background colours: the ten direction submenus of the
// border menu with the default and custom line styles, the box-style library, the removal menus
// and the background-colour menu, each item with its sample image and the tag the document
// decodes.
#include "app/ApplicationDelegate.h"

#include "app/ApplicationDefaults.h"
#include "document_window/DocumentWindow.h"
#include "palettes/BorderConfiguratorView.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/StringTables.h"
#include "platform/text/Color.h"
#include "toolbox/Drawing.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/MenuBuilding.h"

#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace ziv {

namespace {

// Fills a window's Format menu with submenus for borders, box styles and background colours, and
// refills them when a style leaves its library. installBorderMenus lays out the fixed items,
// records the set in _borderMenus and runs the four rebuild methods, which find items by their
// position. An item's tag carries the choice: a position in a style or colour list, for a single
// direction raised by a multiple of 100 or 100000. Because tags are list positions, a removal must
// be followed by a rebuild of the recorded sets. Context menus get copies of the same submenus.
struct Direction {
    const char* outlet;
    const char* title;
    std::initializer_list<const char*> sides;
};

// Index k of a direction is the k of its tags.
const Direction kDirections[] = {
    {"MENU_border_top", "Top", {"top"}},
    {"MENU_border_bottom", "Bottom", {"bottom"}},
    {"MENU_border_left", "Left", {"left"}},
    {"MENU_border_right", "Right", {"right"}},
    {"MENU_border_left_diagonal", "Left Diagonal", {"right diagonal"}},
    {"MENU_border_right_diagonal", "Right Diagonal", {"left diagonal"}},
    {"MENU_border_box", "Box", {"top", "bottom", "left", "right"}},
    {"MENU_border_top_bottom", "Top and Bottom", {"top", "bottom"}},
    {"MENU_border_left_right", "Left and Right", {"left", "right"}},
    {"MENU_border_selection", "Selection", {}},
};
// Position of the Selection entry in kDirections. Its submenu has a different layout and actions
// of its own, so the loops compare their index with this number; reordering the table means
// changing it too.
constexpr int kSelection = 9;
// Both layouts come to 16 actions, separators included: Inherit, separator, No Line, separator and
// 12 styles, or for Selection No Line, separator, 12 styles, separator and the disabled heading.
// Library styles are appended after these, so a changed layout needs a changed number.
constexpr int kNibItems = 16;
// No Color, Other and the separator: the entries that a refill of the colours must leave in place.
constexpr int kColorMenuLead = 3;

// Paints the listed sides as solid black lines, 1.0 thick, around a 10 by 10 square centred on a
// 14 by 14 grey icon.
QImage directionIcon(const Direction& direction)
{
    QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1.0f));
    Ref<Dictionary> borders = Dictionary::create();
    for (const char* side : direction.sides)
        borders->setObject(Dictionary::create({{QStringLiteral("style"), QStringLiteral("solid")},
                               {QStringLiteral("color"), Value(Color::blackColor())}, {QStringLiteral("thickness"), 1.0}}),
            QString::fromLatin1(side));
    QPainter painter(&image);
    drawLinesAroundRect(painter, QRectF(2, 2, 10, 10), borders, false);
    return image;
}

// Draws the style as the top side of a rectangle that starts at y = 8, which puts the line halfway
// down the 16 pixel image. A null style is stored as an empty value under "top".
QImage lineSample(const Ref<Dictionary>& side)
{
    QImage image(80, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const Ref<Dictionary> borders = Dictionary::create({{QStringLiteral("top"), side ? Value(side) : Value()}});
    QPainter painter(&image);
    drawBackgroundImageForLinesAroundRect(painter, QRectF(0, 8, 80, 8), borders, false);
    drawLinesAroundRect(painter, QRectF(0, 8, 80, 8), borders, false);
    return image;
}

// The order of painting matters: checker, then the box's background, then its lines. The checker
// stays visible wherever the style paints nothing, which shows transparent parts as such.
QImage boxSample(const Ref<Dictionary>& borders)
{
    QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawCheckerInRect(painter, QRectF(0, 0, 64, 32), 5.0, Color::colorWithCalibratedWhite(0.85, 1.0),
        Color::colorWithCalibratedWhite(0.8, 1.0));
    drawBackgroundImageForLinesAroundRect(painter, QRectF(4, 4, 56, 24), borders, false);
    drawLinesAroundRect(painter, QRectF(4, 4, 52, 24), borders, false);
    return image;
}

// A null colour gives a transparent fill, but the outline is still drawn, so the swatch does not
// vanish from the menu.
QImage colorSwatch(const Ref<Color>& color)
{
    QImage image(28, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on pixel centres; on whole coordinates
    // antialiasing would smear it over two rows.
    path.addRoundedRect(QRectF(0.5, 0.5, 27, 11), 6, 6);
    const QColor fill = color ? color->toQColor() : QColor(Qt::transparent);
    painter.fillPath(path, fill);
    // A factor of 133 divides the colour's brightness by 1.33. The alpha is then set outright, so
    // the outline has 0.75 even around a fully transparent fill.
    QColor shadow = fill.darker(133);
    shadow.setAlphaF(0.75f);
    painter.setPen(shadow);
    painter.drawPath(path);
    return image;
}

// The first responder is the item's target: the front document decodes the tag.
void configureBorderMenuItem(QAction* item, const QString& action, const QImage& title, int tag)
{
    // Callers look items up with QList::value, which yields null past the end of the list, so a
    // menu with fewer items is tolerated here.
    if (!item)
        return;
    setMenuItemTarget(item, nullptr);
    setMenuItemAction(item, action);
    // Without an image the item keeps its text, as No Line and Inherit do. With one, the text is
    // cleared and the sample alone is the label.
    if (!title.isNull()) {
        item->setIcon(QIcon(QPixmap::fromImage(title)));
        item->setText(QString());
    }
    setMenuItemTag(item, tag);
}

// Removes the actions from position `first` to the end and keeps those before it. With first = 16
// a direction submenu loses just its library styles; with 0 the menu is emptied.
void removeItemsFrom(QMenu* menu, int first)
{
    if (!menu)
        return;
    const QList<QAction*> items = menu->actions();
    for (int i = int(items.size()) - 1; i >= first; --i) {
        menu->removeAction(items[i]);
        // removeAction only detaches an action. One owned by this menu must also be deleted, or
        // each rebuild would leave the old ones behind until the menu dies; one owned by another
        // object is left to its owner.
        if (items[i]->parent() == menu)
            delete items[i];
    }
}

// The new menu is a child of `parent`, so it is destroyed with it.
QMenu* submenu(QMenu* parent, const QString& title, const QString& name)
{
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(name);
    parent->addMenu(menu);
    validateMenuBeforeShowing(menu);
    return menu;
}

// A colour menu's fixed items before its colours: no colour, the colour panel, a separator.
void addFixedColorItems(QMenu* menu)
{
    configureBorderMenuItem(menu->addAction(ApplicationDelegate::tr("No Color")),
        QStringLiteral("setFieldBackgroundColor:"), QImage(), -1);
    configureBorderMenuItem(menu->addAction(ApplicationDelegate::tr("Other\u2026")),
        QStringLiteral("setFieldBackgroundColor:"), QImage(), -2);
    menu->addSeparator();
}

} // namespace

void ApplicationDelegate::installBorderMenus(DocumentWindow* window)
{
    // Without a Format menu nothing is recorded, and the window gets no context menu extension
    // either.
    QMenu* format = window->menuNamed(QStringLiteral("Format"));
    if (!format)
        return;
    // This method runs for a window, but the handlers belong to the delegate, so the flag lets
    // them be registered once only.
    if (!_observesBorderLibraries) {
        _observesBorderLibraries = true;
        setActionHandler(QStringLiteral("removeCustomBoxStyle:"), [this](QObject* item) { removeCustomBoxStyle(menuItemTag(item)); });
        setActionHandler(
            QStringLiteral("removeCustomLineStyle:"), [this](QObject* item) { removeCustomLineStyle(menuItemTag(item)); });
    }
    format->addSeparator();
    BorderMenus menus;
    menus.border = submenu(format, tr("Borders"), QStringLiteral("MENU_border"));
    for (const Direction& direction : kDirections) {
        QMenu* side = submenu(menus.border, tr(direction.title), QString::fromLatin1(direction.outlet));
        // The sixteen fixed items: inherit, no line and the default styles at their places.
        if (&direction - kDirections == kSelection) {
            side->addAction(tr("No Line"));
            side->addSeparator();
            // Blank placeholders: reconstructMenusForDefaultLineStyles gives them their sample,
            // action and tag by position.
            for (int j = 0; j < 12; ++j)
                side->addAction(QString());
            side->addSeparator();
            side->addAction(tr("Custom Line Styles"))->setEnabled(false);
        } else {
            side->addAction(tr("Inherit"));
            side->addSeparator();
            side->addAction(tr("No Line"));
            side->addSeparator();
            for (int j = 0; j < 12; ++j)
                side->addAction(QString());
        }
        // Pushed in the order of kDirections, so that directions[k] belongs to entry k. The
        // rebuild methods and the tags rely on this.
        menus.directions.push_back(side);
    }
    menus.customBox = submenu(format, tr("Box Styles"), QStringLiteral("MENU_custom_box"));
    menus.customBoxRemove = submenu(format, tr("Remove Box Style"), QStringLiteral("MENU_custom_box_remove"));
    menus.customLineRemove = submenu(format, tr("Remove Line Style"), QStringLiteral("MENU_custom_line_style_remove"));
    menus.backgroundColor = submenu(format, tr("Background Color"), QStringLiteral("MENU_BGC"));
    addFixedColorItems(menus.backgroundColor);
    _borderMenus.push_back(std::move(menus));
    // Drops sets whose border menu is gone. The set just added has one, and erase_if keeps the
    // order, so it is still the last.
    std::erase_if(_borderMenus, [](const BorderMenus& m) { return !m.border; });
    // Taken after the erase, which may have moved the elements and would leave an earlier
    // reference pointing at the wrong set.
    BorderMenus& built = _borderMenus.back();
    // The fixed items come before the library styles, which are appended behind them.
    reconstructMenusForDefaultLineStyles(built);
    reconstructMenusForLineStyleLibrary(built);
    reconstructMenusForBorderLibrary(built);
    constructBGColorMenus(built);
    // The lambda holds its own copy of the set, since a reference into _borderMenus would dangle
    // once the vector grows or shrinks. The QPointer turns null if the delegate is destroyed
    // first.
    window->addContextMenuExtension([delegate = QPointer<ApplicationDelegate>(this), built](QMenu* menu, const QString& name) {
        if (delegate)
            delegate->addContextualBorderMenus(menu, name, built);
    });
}

// Extends a context menu with copies taken at the time of the call, so they show the styles and
// colours of that moment. An unknown name leaves the menu untouched, without even a separator.
void ApplicationDelegate::addContextualBorderMenus(QMenu* menu, const QString& name, const BorderMenus& menus)
{
    // The item's menu acts on its text's field, the tab's on the item's row; the window's colours
    // are the document's background (their tags are offset by 100000).
    const bool item = name == QLatin1String("item");
    if (!menu || !menus.border || (!item && name != QLatin1String("tab") && name != QLatin1String("window")))
        return;
    menu->addSeparator();
    auto addCopy = [menu](const QMenu* source, const QString& title, const QString& outlet) {
        QMenu* copy = copyOfMenu(source, menu);
        copy->setTitle(title);
        copy->setObjectName(outlet);
        menu->addMenu(copy);
        return copy;
    };
    if (name == QLatin1String("window")) {
        // Only the colour items have the action tested below, so the separator keeps its tag.
        // Colour 3 becomes 100003, No Color goes from -1 to 99999 and Other from -2 to 99998.
        QMenu* colors = addCopy(menus.backgroundColor, tr("Background Color"), QStringLiteral("CMENU_window_bgc"));
        for (QAction* each : colors->actions())
            if (menuItemAction(each) == QLatin1String("setFieldBackgroundColor:"))
                setMenuItemTag(each, menuItemTag(each) + 100000);
        return;
    }
    addCopy(menus.border, tr("Borders"), item ? QStringLiteral("CMENU_border_text") : QStringLiteral("CMENU_border"));
    // An empty library would give an empty submenu, so it is left out.
    if (menus.customBox && !menus.customBox->actions().isEmpty())
        addCopy(menus.customBox, tr("Box Styles"), QStringLiteral("CMENU_custom_box"));
    addCopy(menus.backgroundColor, tr("Background Color"), item ? QStringLiteral("CMENU_si_bgc") : QStringLiteral("CMENU_tab_bgc"));
}

// Gives the fixed items of the ten submenus their action, tag and sample by position; it adds and
// removes nothing, so it can be run again on the same set.
void ApplicationDelegate::reconstructMenusForDefaultLineStyles(BorderMenus& menus)
{
    if (!menus.border || menus.directions.size() != std::size(kDirections))
        return;
    const Ref<Array> styles = defaultLineStyles();
    for (int k = 0; k < int(std::size(kDirections)); ++k) {
        QMenu* side = menus.directions[size_t(k)];
        if (!side)
            continue;
        if (k != kSelection)
            side->menuAction()->setIcon(QIcon(QPixmap::fromImage(directionIcon(kDirections[k]))));
        const QList<QAction*> items = side->actions();
        if (k == kSelection) {
            // Selection has no Inherit item, so No Line is at position 0 here; in the other
            // submenus it is at 2, behind Inherit and a separator.
            configureBorderMenuItem(items.value(0), QStringLiteral("setNoLineAt:"), QImage(), kSelection);
        } else {
            configureBorderMenuItem(items.value(0), QStringLiteral("inheritLineAt:"), QImage(), k);
            configureBorderMenuItem(items.value(2), QStringLiteral("setNoLineAt:"), QImage(), k);
        }
        // The styles start at position 2 in Selection and at 4 elsewhere. Style 5 of Right (k = 3)
        // is item 9 with tag 305; in Selection it is item 7 with plain tag 5. Twelve styles stay
        // well below the step of 100, so directions cannot overlap. With fewer than twelve styles
        // the remaining items stay blank.
        for (int j = 0; styles && j < styles->count() && j < 12; ++j) {
            const QImage sample = lineSample(styles->objectAtIndex(j).toDictionary());
            if (k == kSelection)
                configureBorderMenuItem(items.value(j + 2), QStringLiteral("setBorderStyleFromMenu:"), sample, j);
            else
                configureBorderMenuItem(items.value(j + 4), QStringLiteral("setLineAt:"), sample, j + 100 * k);
        }
    }
}

// Replaces the library part of each direction submenu and the whole removal menu. Removing first
// is what keeps a repeated call from doubling the styles.
void ApplicationDelegate::reconstructMenusForLineStyleLibrary(BorderMenus& menus)
{
    for (QMenu* side : menus.directions)
        removeItemsFrom(side, kNibItems);
    removeItemsFrom(menus.customLineRemove, 0);
    const Ref<Array>& styles = _applicationDefaults.customLineStyles();
    for (qsizetype i = 0; styles && i < styles->count(); ++i) {
        const Ref<Dictionary> record = styles->objectAtIndex(i).toDictionary();
        const QImage sample = lineSample(record ? record->dictionaryForKey(QStringLiteral("style")) : nullptr);
        // The step between directions is 100000 here, because a library has no fixed size as the
        // twelve default styles have. Library style 5 of Right gets tag 300005, and in Selection
        // plain 5.
        for (int k = 0; k < int(menus.directions.size()); ++k) {
            QMenu* side = menus.directions[size_t(k)];
            if (!side)
                continue;
            QAction* item = side->addAction(QString());
            if (k == kSelection)
                configureBorderMenuItem(item, QStringLiteral("setCustomBorderStyleFromMenu:"), sample, int(i));
            else
                configureBorderMenuItem(item, QStringLiteral("setCustomLineAt:"), sample, int(i) + 100000 * k);
        }
        if (menus.customLineRemove) {
            QAction* item = addItemToMenuInPlain(menus.customLineRemove,
                record ? record->stringForKey(QStringLiteral("description")) : QString(), nullptr,
                QStringLiteral("removeCustomLineStyle:"), int(i), sample);
            setMenuItemTarget(item, nullptr);
        }
    }
}

// Refills the menu that applies a box style and the one that removes it from the same list, so
// equal tags mean the same style in both.
void ApplicationDelegate::reconstructMenusForBorderLibrary(BorderMenus& menus)
{
    removeItemsFrom(menus.customBox, 0);
    removeItemsFrom(menus.customBoxRemove, 0);
    const Ref<Array>& styles = _applicationDefaults.customBoxStyles();
    for (qsizetype i = 0; styles && i < styles->count(); ++i) {
        const Ref<Dictionary> record = styles->objectAtIndex(i).toDictionary();
        const QImage sample = boxSample(record ? record->dictionaryForKey(QStringLiteral("style")) : nullptr);
        // The title is a single ideographic space; the sample is what tells the styles apart.
        if (menus.customBox)
            addItemToMenuInPlain(menus.customBox, QStringLiteral("\u3000"), nullptr, QStringLiteral("setCustomBoxStyle:"),
                int(i), sample);
        if (menus.customBoxRemove)
            addItemToMenuInPlain(menus.customBoxRemove, QStringLiteral("\u3000"), this,
                QStringLiteral("removeCustomBoxStyle:"), int(i), sample);
    }
}

// Rebuilds the colours behind the three fixed items. The tag is the index in the colour array,
// which cannot collide with the fixed items' -1 and -2. A colour beyond the end of the titles gets
// an empty title.
void ApplicationDelegate::constructBGColorMenus(BorderMenus& menus)
{
    QMenu* menu = menus.backgroundColor;
    if (!menu)
        return;
    removeItemsFrom(menu, kColorMenuLead);
    const Ref<Array>& colors = _applicationDefaults.backgroundColorsArray();
    const Ref<Array>& titles = _applicationDefaults.titleForColorArray();
    for (qsizetype i = 0; colors && i < colors->count(); ++i) {
        QAction* item = menu->addAction(QIcon(QPixmap::fromImage(colorSwatch(colors->objectAtIndex(i).as<Color>()))),
            titles && i < titles->count() ? titles->objectAtIndex(i).toString() : QString());
        configureBorderMenuItem(item, QStringLiteral("setFieldBackgroundColor:"), QImage(), int(i));
    }
}

// Runs one rebuild method over the recorded sets. Those methods test the menus for null, so a set
// whose menus are gone does no harm until the next installBorderMenus drops it.
void ApplicationDelegate::reconstructBorderMenus(void (ApplicationDelegate::*rebuild)(BorderMenus&))
{
    for (BorderMenus& menus : _borderMenus)
        (this->*rebuild)(menus);
}

// Returns true only if an entry was removed. The index comes from a menu tag, so it is checked
// against the list before use; false also means that the user declined, and callers then skip the
// rebuild.
bool ApplicationDelegate::removeCustomStyle(const Ref<Array>& styles, int index)
{
    if (!styles || index < 0 || index >= styles->count())
        return false;
    const Ref<Dictionary> record = styles->objectAtIndex(index).toDictionary();
    if (!askToRemoveFromLibrary(record ? record->stringForKey(QStringLiteral("description")) : QString()))
        return false;
    // Memory only: the defaults receive the list at the next save of the preferences.
    styles->removeObjectAtIndex(index);
    return true;
}

// The rebuild renumbers the tags. After style 1 of four is removed, the former 2 and 3 are 1 and
// 2, and an old tag would pick the wrong style or none. The menus are renewed before the change is
// announced.
void ApplicationDelegate::removeCustomBoxStyle(int index)
{
    if (!removeCustomStyle(_applicationDefaults.customBoxStyles(), index))
        return;
    reconstructBorderMenus(&ApplicationDelegate::reconstructMenusForBorderLibrary);
    postNotificationNameOnMainThread(ZiVCustomBorderListChangeNotification, Value());
}

// Both the direction submenus and the removal menu are renewed, since both hold positions in the
// shortened list.
void ApplicationDelegate::removeCustomLineStyle(int index)
{
    if (!removeCustomStyle(_applicationDefaults.customLineStyles(), index))
        return;
    reconstructBorderMenus(&ApplicationDelegate::reconstructMenusForLineStyleLibrary);
    postNotificationNameOnMainThread(ZiVCustomLineStyleListChangeNotification, Value());
}

} // namespace ziv
