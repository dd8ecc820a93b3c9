#include "toolbox_widgets/MenuBuilding.h"

#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "toolbox/Strings.h"

#include <QAction>
#include <QGridLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>
#include <QWidgetAction>

namespace ziv {

namespace {

const QString ideographicSpace = QStringLiteral("\u3000");

template<class Button> QMenu* menuOfButton(Button* button)
{
    if (!button)
        return nullptr;
    if (!button->menu())
        button->setMenu(new QMenu(button));
    return button->menu();
}

bool menuHasTitle(const QMenu* menu, const QString& title)
{
    for (const QAction* item : menu->actions())
        if (!item->isSeparator() && menuItemTitle(item) == title)
            return true;
    return false;
}

QAction* addSeparator(QMenu* menu)
{
    QAction* separator = menu->addSeparator();
    separator->setEnabled(false);
    return separator;
}

QAction* addItem(
    QMenu* menu, const QString& title, Responder* target, const QString& action, int tag, const QImage& image)
{
    auto* item = new QAction(menu);
    setMenuItemTitle(item, title);
    if (!action.isEmpty())
        setMenuItemAction(item, action);
    setMenuItemTag(item, tag);
    setMenuItemTarget(item, target);
    if (!image.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(image)));
    item->setEnabled(true);
    menu->addAction(item);
    return item;
}

} // namespace

QAction* addItemToMenuWithSize(QMenu* menu, const MenuTitle& title, Responder* target, const QString& action,
    int tag, const QImage& image, double fontSize)
{
    if (!menu)
        return nullptr;
    if (title.isNil())
        return addSeparator(menu);

    QString plain = title.plain();
    Ref<AttributedString> attributed
        = title.attributed() ? title.attributed()->mutableCopy() : AttributedString::create(plain);
    const Ref<Font> systemFont = Font::systemFontOfSize(fontSize);
    if (!title.attributed() && systemFont)
        attributed->addAttribute(FontAttributeName, Value(systemFont), {0, attributed->length()});
    while (menuHasTitle(menu, plain)) {
        plain += ideographicSpace;
        attributed->appendAttributedString(*AttributedString::create(ideographicSpace));
    }

    QAction* item = addItem(menu, plain, target, action, tag, image);
    attributed = attributedStringRemovingAttachments(attributed);
    if (attributed) {
        // A menu shows one font per item: that of the title's first character.
        const Ref<Font> font = attributed->length() > 0
            ? attributed->attributeAtIndex(FontAttributeName, 0).as<Font>()
            : systemFont;
        if (font)
            item->setFont(font->toQFont());
    }
    if (title.plain().isEmpty())
        item->setEnabled(false);
    return item;
}

QAction* addItemToMenuWithSize(QPushButton* popUpButton, const MenuTitle& title, Responder* target,
    const QString& action, int tag, const QImage& image, double fontSize)
{
    return addItemToMenuWithSize(menuOfButton(popUpButton), title, target, action, tag, image, fontSize);
}

QAction* addItemToMenuWithSize(QToolButton* popUpButton, const MenuTitle& title, Responder* target,
    const QString& action, int tag, const QImage& image, double fontSize)
{
    return addItemToMenuWithSize(menuOfButton(popUpButton), title, target, action, tag, image, fontSize);
}

QAction* addItemToMenuInPlain(QMenu* menu, const std::optional<QString>& title, Responder* target,
    const QString& action, int tag, const QImage& image)
{
    if (!menu)
        return nullptr;
    if (!title)
        return addSeparator(menu);
    QString plain = *title;
    while (menuHasTitle(menu, plain))
        plain += ideographicSpace;
    return addItem(menu, plain, target, action, tag, image);
}

QAction* addItemToMenuInPlain(QPushButton* popUpButton, const std::optional<QString>& title,
    Responder* target, const QString& action, int tag, const QImage& image)
{
    return addItemToMenuInPlain(menuOfButton(popUpButton), title, target, action, tag, image);
}

QAction* addItemToMenuInPlain(QToolButton* popUpButton, const std::optional<QString>& title,
    Responder* target, const QString& action, int tag, const QImage& image)
{
    return addItemToMenuInPlain(menuOfButton(popUpButton), title, target, action, tag, image);
}

void validateMenuBeforeShowing(QMenu* menu)
{
    if (!menu)
        return;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && !menuItemAction(item).isEmpty())
                ActionDispatcher::sharedDispatcher().validateItem(item);
    });
}

void fillColorMenu(QMenu* menu, const std::function<void(const Ref<Color>&)>& chosen)
{
    auto* grid = new QWidget(menu);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);
    static const QColor colors[] = {Qt::black, QColor(85, 85, 85), QColor(170, 170, 170), Qt::white,
        QColor(200, 40, 40), QColor(230, 130, 30), QColor(240, 210, 40), QColor(60, 160, 60),
        QColor(40, 120, 210), QColor(120, 60, 180), QColor(255, 200, 200), QColor(255, 235, 180),
        QColor(210, 245, 200), QColor(200, 225, 255), QColor(230, 210, 250), QColor(250, 250, 200)};
    int index = 0;
    for (const QColor& color : colors) {
        auto* swatch = new QToolButton(grid);
        swatch->setFixedSize(20, 20);
        swatch->setAutoRaise(true);
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        QPainter(&image).drawRect(0, 0, 15, 15);
        swatch->setIcon(QIcon(QPixmap::fromImage(image)));
        swatch->setToolTip(color.name());
        QObject::connect(swatch, &QToolButton::clicked, menu, [menu, color, chosen] {
            menu->close();
            chosen(Color::colorWithQColor(color));
        });
        layout->addWidget(swatch, index / 4, index % 4);
        ++index;
    }
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(grid);
    menu->addAction(action);
    menu->addSeparator();
    QObject::connect(
        menu->addAction(QObject::tr("No Color")), &QAction::triggered, menu, [chosen] { chosen(nullptr); });
}

} // namespace ziv
