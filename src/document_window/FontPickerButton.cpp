/*
 * Lets the user pick a font family from a pop-up menu. A click builds the menu from a cached list
 * of 14-point fonts, and the index of the chosen entry leads back into that list to set the
 * button's font and text, then to call the receiver. The list is filled once and not reordered,
 * which keeps those indices valid.
 */
#include "document_window/FontPickerButton.h"

#include "toolbox/Drawing.h"

#include <QMenu>

#include <algorithm>

namespace ziv {

FontPickerButton::FontPickerButton(QWidget* parent)
    : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QToolButton::clicked, this, [this] { chooseFont(); });
}

const std::vector<Ref<Font>>& FontPickerButton::fontList()
{
    if (_listBuilt)
        return _fontList;
    // Set before the search, so an empty result is remembered too and not looked up again.
    _listBuilt = true;
    QStringList families = FontManager::sharedFontManager().availableFontFamilies();
    families.removeDuplicates();
    std::sort(families.begin(), families.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& family : families) {
        const Ref<Font> font = getFontOfSize(family, 14);
        // A lookup that answers with another family's font is dropped, so no entry stands for a
        // family it doesn't show.
        if (font && !font->displayName().isEmpty() && font->familyName() == family)
            _fontList.push_back(font);
    }
    return _fontList;
}

QFont FontPickerButton::controlFont(const Ref<Font>& font, int pixels)
{
    QFont shown = font ? font->toQFont() : QFont();
    shown.setPixelSize(pixels);
    return shown;
}

void FontPickerButton::chooseFont()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("Font Picker"));
    const std::vector<Ref<Font>>& fonts = fontList();
    for (size_t i = 0; i < fonts.size(); ++i) {
        QAction* entry = menu.addAction(fonts[i]->displayName());
        entry->setFont(controlFont(fonts[i], 14));
        connect(entry, &QAction::triggered, this, [this, i] { doneChoosingFont(int(i)); });
    }
    menu.exec(mapToGlobal(QPoint(0, height())));
}

void FontPickerButton::doneChoosingFont(int index)
{
    const std::vector<Ref<Font>>& fonts = fontList();
    if (index < 0 || size_t(index) >= fonts.size())
        return;
    _font = fonts[size_t(index)];
    setText(_font->displayName());
    if (const Ref<Font> shown = getFontOfSize(_font->fontName(), 12))
        setFont(controlFont(shown, 12));
    // Called last, so a receiver that asks for font() already gets the new choice.
    if (_extAction)
        _extAction(_font);
}

} // namespace ziv
