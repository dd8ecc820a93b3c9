// Fonts of text runs, and the font manager's conversions (family, size, traits, weight steps)
// on Qt's font database.
//
// A Font names a face of a family at a point size; it is immutable and cheap to share, so every
// run of every text may hold one. A font of a family that is not installed keeps its names (a
// document moved between machines loses nothing); drawing then uses Qt's substitute.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Object.h"

#include <QFont>
#include <QStringList>

namespace ziv {

class ArchiveReader;

// Trait bits, as stylesheet rules store them ("font-style").
enum FontTraitMask : std::uint32_t {
    ItalicFontMask = 0x00000001,
    BoldFontMask = 0x00000002,
    UnboldFontMask = 0x00000004,
    NarrowFontMask = 0x00000010,
    ExpandedFontMask = 0x00000020,
    CondensedFontMask = 0x00000040,
    SmallCapsFontMask = 0x00000080,
    FixedPitchFontMask = 0x00000400,
    UnitalicFontMask = 0x01000000,
};

// Keys of a font descriptor dictionary (`Font::fontDescriptor`).
inline const QString FontNameAttribute = QStringLiteral("NSFontNameAttribute");
inline const QString FontFamilyAttribute = QStringLiteral("NSFontFamilyAttribute");
inline const QString FontFaceAttribute = QStringLiteral("NSFontFaceAttribute");
inline const QString FontSizeAttribute = QStringLiteral("NSFontSizeAttribute");
// Typographic features: a dictionary from an OpenType feature tag ("liga", "smcp", ...) to its
// integer setting.
inline const QString FontFeatureSettingsAttribute = QStringLiteral("NSFontFeatureSettingsAttribute");

class Font final : public Object {
public:
    // The face of a family by name: the family name itself gives its regular face, "Family-Face"
    // (spaces removed, as `fontName` writes it) or "Family Face" a named face. Null when no
    // installed font has that name, or the size is negative; size 0 means the user font size.
    static Ref<Font> fontWithName(const QString& name, double size);
    // The font a descriptor dictionary describes, at the given size (a size in the descriptor
    // is used when size is 0). Null when the dictionary names no installed family.
    static Ref<Font> fontWithDescriptor(const Dictionary& descriptor, double size);
    // A font of family and face exactly as given, installed or not (used by decoders).
    static Ref<Font> fontWithFamilyFace(const QString& family, const QString& face, double size);

    // The user's fonts and the system fonts. A size of 0 or less gives the font's own size.
    static Ref<Font> userFontOfSize(double size);
    static Ref<Font> userFixedPitchFontOfSize(double size);
    static Ref<Font> systemFontOfSize(double size);
    static Ref<Font> boldSystemFontOfSize(double size);
    static double systemFontSize();
    static double smallSystemFontSize();
    // Set from the user's settings by the application; defaults are the desktop's fonts.
    static void setUserFont(const QString& family, double size);
    static void setUserFixedPitchFont(const QString& family, double size);

    QString fontName() const; // "Family-Face", or the family alone for its regular face
    const QString& familyName() const { return _family; }
    const QString& faceName() const { return _face; }
    QString displayName() const; // "Family Face"
    double pointSize() const { return _size; }
    // Bold, italic and fixed pitch bits of FontTraitMask.
    std::uint32_t traits() const { return _traits; }
    bool isBold() const { return _traits & BoldFontMask; }
    bool isItalic() const { return _traits & ItalicFontMask; }
    bool isFixedPitch() const { return _traits & FixedPitchFontMask; }
    // Weight on the 1-14 scale: 5 regular, 9 bold.
    int weight() const { return _weight; }
    // Typographic feature settings (tag -> setting); null when there are none.
    Ref<Dictionary> features() const { return _features; }
    Ref<Font> fontWithFeatures(const Ref<Dictionary>& features) const;
    Ref<Font> fontWithSize(double size) const;

    // The attributes of this font's descriptor: name, family, face, size and features.
    Ref<Dictionary> fontDescriptor() const;
    // For measuring and drawing; built once per font.
    const QFont& toQFont() const;
    // The font a Qt font shows (family, style and size of the Qt font).
    static Ref<Font> fontWithQFont(const QFont& font);

    QString className() const override { return QStringLiteral("Font"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

    Font(const QString& family, const QString& face, double size, std::uint32_t traits, int weight,
        const Ref<Dictionary>& features);
    ~Font() override;

private:
    QString _family;
    QString _face;
    double _size;
    std::uint32_t _traits;
    int _weight;
    Ref<Dictionary> _features;
    mutable QFont* _qfont = nullptr;
};

// Weight scales: ours (1-14) and Qt's (1-1000).
int fontWeightFromQtWeight(int qtWeight);
int qtWeightFromFontWeight(int weight);

// The font manager: conversions that keep everything of a font but the one property changed.
// A conversion the installed fonts cannot make answers the font unchanged.
class FontManager {
public:
    static FontManager& sharedFontManager();

    Ref<Font> convertFontToFamily(const Ref<Font>& font, const QString& family) const;
    Ref<Font> convertFontToSize(const Ref<Font>& font, double size) const;
    // One trait bit: BoldFontMask, ItalicFontMask, UnboldFontMask or UnitalicFontMask.
    Ref<Font> convertFontToHaveTrait(const Ref<Font>& font, std::uint32_t trait) const;
    Ref<Font> convertFontToNotHaveTrait(const Ref<Font>& font, std::uint32_t trait) const;
    // One face heavier (upFlag) or lighter in the same family with the same italic trait.
    Ref<Font> convertWeight(bool upFlag, const Ref<Font>& font) const;
    // The face of the family with the traits and the weight nearest to the one asked; null when
    // the family is not installed.
    Ref<Font> fontWithFamily(const QString& family, std::uint32_t traits, int weight, double size) const;
    int weightOfFont(const Ref<Font>& font) const { return font ? font->weight() : 0; }
    std::uint32_t traitsOfFont(const Ref<Font>& font) const { return font ? font->traits() : 0; }

    QStringList availableFontFamilies() const;
    // The installed faces of a family (style names), lightest first.
    QStringList availableMembersOfFontFamily(const QString& family) const;
};

} // namespace ziv
