/*
 * Edits the font and colour in a set of text attributes and shows a live sample.
 * setTextAttributes() keeps a copy and loads the controls from it; textAttributes() builds a new
 * dictionary from that copy and the present control values. A control change leads to changed(),
 * which refreshes the sample and hands the result to the action. Edits do not alter the kept copy,
 * so each result is derived from the attributes first set, not from the previous result.
 */
#include "Plugins_non_bundled/PreferencePanes/FontAttributesView.h"

#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>

namespace ziv {

FontAttributesView::FontAttributesView(QWidget* parent)
    : QWidget(parent)
    , _attributes(Dictionary::create())
{
    setObjectName(QStringLiteral("VIEW_font_configurator"));
    auto* grid = new QGridLayout(this);
    _family = new QFontComboBox(this);
    _family->setObjectName(QStringLiteral("PUB_font_family"));
    _size = new QDoubleSpinBox(this);
    _size->setObjectName(QStringLiteral("TEXT_font_size"));
    _size->setRange(1, 288);
    _size->setDecimals(1);
    _bold = makeSwitch("SWT_bold", tr("Bold"), this);
    _italic = makeSwitch("SWT_italic", tr("Italic"), this);
    _color = new ColorWell(QStringLiteral("CW_text_color"), this);
    _sample = new QLabel(tr("The quick brown fox jumps over the lazy dog."), this);
    _sample->setObjectName(QStringLiteral("TEXT_sample"));
    _sample->setMinimumHeight(48);
    _sample->setFrameShape(QFrame::StyledPanel);
    _sample->setAutoFillBackground(true);
    QPalette white = _sample->palette();
    white.setColor(QPalette::Window, Qt::white);
    _sample->setPalette(white);
    grid->addWidget(new QLabel(tr("Font:"), this), 0, 0);
    grid->addWidget(_family, 0, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Size:"), this), 1, 0);
    grid->addWidget(_size, 1, 1);
    grid->addWidget(_bold, 1, 2);
    grid->addWidget(_italic, 1, 3);
    grid->addWidget(new QLabel(tr("Colour:"), this), 2, 0);
    grid->addWidget(_color, 2, 1);
    grid->addWidget(_sample, 3, 0, 1, 4);
    connect(_family, &QFontComboBox::currentFontChanged, this, [this] { changed(); });
    connect(_size, &QDoubleSpinBox::valueChanged, this, [this] { changed(); });
    connect(_bold, &QCheckBox::toggled, this, [this] { changed(); });
    connect(_italic, &QCheckBox::toggled, this, [this] { changed(); });
    _color->setAction([this] { changed(); });
}

void FontAttributesView::setTextAttributes(const Ref<Dictionary>& attributes)
{
    // Setting the controls emits their change signals one after another; the flag keeps changed()
    // from passing on a mixture of old and new values.
    _updating = true;
    _attributes = attributes ? attributes->mutableCopy() : Dictionary::create();
    // Without a font the controls show the 12-point system font. textAttributes() falls back to
    // the same one, and the two have to agree.
    Ref<Font> font = _attributes->objectForKey(FontAttributeName).as<Font>();
    if (!font)
        font = Font::systemFontOfSize(12);
    // The combo box gets the resolved family, not a generic name. textAttributes() resolves the
    // font the same way to tell whether another family was picked.
    _family->setCurrentFont(QFont(QFontInfo(font->toQFont()).family()));
    _size->setValue(font->pointSize());
    _bold->setChecked(font->isBold());
    _italic->setChecked(font->isItalic());
    const Ref<Color> color = _attributes->objectForKey(ForegroundColorAttributeName).as<Color>();
    _color->setColor(color ? color : Color::blackColor());
    _updating = false;
    updateSample();
}

Ref<Dictionary> FontAttributesView::textAttributes() const
{
    Ref<Dictionary> attributes = _attributes->mutableCopy();
    // From the shown font, so that what the controls do not cover (face, features) stays.
    const FontManager& manager = FontManager::sharedFontManager();
    Ref<Font> font = attributes->objectForKey(FontAttributeName).as<Font>();
    if (!font)
        font = Font::systemFontOfSize(12);
    // A generic family ("SansSerif") has no faces of its own: the family it stands for has them.
    const QString resolved = QFontInfo(font->toQFont()).family();
    const QString chosen = _family->currentFont().family();
    // Converts only for a real choice: while the combo box still shows the resolved family, a
    // generic name is kept and not replaced by the family it stands for on this system.
    if (chosen != resolved && chosen != font->familyName())
        font = manager.convertFontToFamily(font, chosen);
    font = manager.convertFontToSize(font, _size->value());
    // A conversion counts only if the resulting font reports the wanted state. The trait is tried
    // on the font as given, then in the resolved family; if both fail, the font is returned
    // unchanged.
    auto withTrait = [&manager, &resolved](
                         const Ref<Font>& base, std::uint32_t trait, bool wanted, bool (Font::*has)() const) {
        Ref<Font> converted = manager.convertFontToHaveTrait(base, trait);
        if (converted && ((*converted).*has)() == wanted)
            return converted;
        const Ref<Font> real = manager.convertFontToFamily(base, resolved);
        converted = real ? manager.convertFontToHaveTrait(real, trait) : nullptr;
        return converted && ((*converted).*has)() == wanted ? converted : base;
    };
    const bool bold = _bold->isChecked();
    const bool italic = _italic->isChecked();
    font = withTrait(font, bold ? BoldFontMask : UnboldFontMask, bold, &Font::isBold);
    font = withTrait(font, italic ? ItalicFontMask : UnitalicFontMask, italic, &Font::isItalic);
    attributes->setObject(font, FontAttributeName);
    // With no colour in the well, the attribute copied from the original stays as it was.
    if (const Ref<Color>& color = _color->color())
        attributes->setObject(color, ForegroundColorAttributeName);
    return attributes;
}

void FontAttributesView::changed()
{
    if (_updating)
        return;
    updateSample();
    if (_action)
        _action(textAttributes());
}

void FontAttributesView::updateSample()
{
    // Goes through textAttributes(), so the sample shows the font that would be returned, even
    // where a trait could not be applied.
    const Ref<Dictionary> attributes = textAttributes();
    if (const Ref<Font> font = attributes->objectForKey(FontAttributeName).as<Font>())
        _sample->setFont(font->toQFont());
    // Starting from the label's own palette keeps the white background set in the constructor.
    QPalette palette = _sample->palette();
    const Ref<Color> color = attributes->objectForKey(ForegroundColorAttributeName).as<Color>();
    palette.setColor(QPalette::WindowText, color ? color->toQColor() : QColor(Qt::black));
    _sample->setPalette(palette);
}

// Gives the font's name and its size with one decimal, so 12 appears as 12.0; empty when there is
// no dictionary or no font in it.
QString describeFont(const Ref<Dictionary>& attributes)
{
    const Ref<Font> font = attributes ? attributes->objectForKey(FontAttributeName).as<Font>() : nullptr;
    if (!font)
        return QString();
    return QString::asprintf("%s %.1f", qPrintable(font->fontName()), font->pointSize());
}

} // namespace ziv
