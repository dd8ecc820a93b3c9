/*
 * Finds installed faces for font names, families, Qt fonts and trait changes, and builds immutable
 * fonts from them. A catalogue filled from the font database on first use maps each family to its
 * faces and each compacted font name to a family and style. Exact lookups go through `findFace`,
 * and inexact ones through `bestFace`, which scores slant, width and weight. `FontManager`
 * conversions search the font's own or the new family and give the original font back when nothing
 * fits. A font whose family is not installed can still exist, with traits guessed from its face
 * name or read from an archive.
 */
#include "platform/text/Font.h"

#include "platform/values/Archiver.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QMutex>
#include <cmath>
#include <map>

namespace ziv {

namespace {

// What the font database tells of one face, read once per process.
struct Face {
    QString style;
    // On Qt's scale, where 400 is regular. Sorting, scoring and the bold test (600 and up) use
    // this one, not `weight`.
    int qtWeight;
    int weight; // 1-14
    bool italic;
    bool fixedPitch;
    QString width; // "Condensed", "Expanded", ... or empty for the normal width
};

// Pointers to the faces are used after the catalogue's lock is released, so the list must not
// change once loading is done.
struct FamilyInfo {
    QString family;
    std::vector<Face> faces; // lightest first
};

const QStringList& widthWords()
{
    static const QStringList words {QStringLiteral("Condensed"), QStringLiteral("SemiCondensed"),
        QStringLiteral("Narrow"), QStringLiteral("Compressed"), QStringLiteral("Expanded"),
        QStringLiteral("Extended"), QStringLiteral("Wide")};
    return words;
}

QString widthOfStyle(const QString& style)
{
    // Answers the word as the list spells it, not as the style does, so that widths of different
    // faces can be compared as plain strings.
    for (const QString& w : widthWords())
        if (style.contains(w, Qt::CaseInsensitive))
            return w;
    return QString();
}

bool styleIsItalic(const QString& style)
{
    return style.contains(QLatin1String("Italic"), Qt::CaseInsensitive)
        || style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive);
}

// A guess from the face name, for fonts that are not installed.
int qtWeightOfStyleName(const QString& style)
{
    // The first word found wins, so longer words must stand before those they contain: "ExtraBold
    // Italic" has to meet "ExtraBold" (800) before "Bold" (700). A style with none of the words
    // counts as 400.
    static const std::pair<const char*, int> words[] = {
        {"ExtraLight", 200},
        {"UltraLight", 200},
        {"Thin", 100},
        {"Hairline", 100},
        {"Light", 300},
        {"SemiBold", 600},
        {"DemiBold", 600},
        {"Semibold", 600},
        {"ExtraBold", 800},
        {"UltraBold", 800},
        {"Black", 900},
        {"Heavy", 900},
        {"Bold", 700},
        {"Medium", 500},
    };
    for (auto [word, weight] : words)
        if (style.contains(QLatin1String(word), Qt::CaseInsensitive))
            return weight;
    return 400;
}

QString normalisedName(const QString& name)
{
    // Names are compared without case or spaces: "DejaVu Sans" becomes "dejavusans". Keys of
    // `_names` and the names looked up must both pass through here or they would never meet.
    return name.toLower().remove(u' ');
}

class FontCatalogue {
public:
    static FontCatalogue& shared()
    {
        static FontCatalogue catalogue;
        return catalogue;
    }

    // Null when the family is not installed. The pointer stays valid for the process.
    const FamilyInfo* family(const QString& name)
    {
        // The lock covers the loading and the search, not the use of the answer. That works
        // because elements of a std::map stay where they are and nothing is added or erased after
        // `load`.
        QMutexLocker lock(&_mutex);
        load();
        // Family keys are lower case but keep their spaces, unlike the keys of `_names`.
        QString key = name.toLower();
        if (auto alias = _aliases.find(key); alias != _aliases.end())
            key = alias->second;
        auto it = _families.find(key);
        return it == _families.end() ? nullptr : &it->second;
    }

    // (family, style) of a font name.
    bool lookUp(const QString& name, QString* family, QString* style)
    {
        QMutexLocker lock(&_mutex);
        load();
        // For an unknown name both outputs are left as they were.
        auto it = _names.find(normalisedName(name));
        if (it == _names.end())
            return false;
        *family = it->second.first;
        *style = it->second.second;
        return true;
    }

    QStringList families()
    {
        QMutexLocker lock(&_mutex);
        load();
        QStringList list;
        // Sorted by the lower-case key. Generic names that were resolved to another family are no
        // longer in the map and so are not listed.
        for (const auto& [key, info] : _families)
            list << info.family;
        return list;
    }

private:
    void load()
    {
        // Every caller already holds the mutex. It must not be taken again here, since a QMutex is
        // not recursive and would deadlock.
        if (_loaded)
            return;
        _loaded = true;
        for (const QString& family : QFontDatabase::families()) {
            FamilyInfo info;
            info.family = family;
            for (const QString& style : QFontDatabase::styles(family)) {
                int qtWeight = QFontDatabase::weight(family, style);
                // Without a usable weight from the database the face name decides, so "Light"
                // gives 300.
                if (qtWeight <= 0)
                    qtWeight = qtWeightOfStyleName(style);
                info.faces.push_back({style, qtWeight, fontWeightFromQtWeight(qtWeight),
                    QFontDatabase::italic(family, style) || styleIsItalic(style),
                    QFontDatabase::isFixedPitch(family, style), widthOfStyle(style)});
            }
            // `bestFace` and `regularFace` keep the first of equally good faces, so this order
            // settles ties in favour of the lighter one. The stable sort keeps the database's
            // order among equal weights.
            std::stable_sort(info.faces.begin(), info.faces.end(),
                [](const Face& a, const Face& b) { return a.qtWeight < b.qtWeight; });
            // Families whose names differ only in case share a key. The first is kept, and the
            // names of the other's faces are not entered, since they would lead to faces that are
            // not stored.
            auto [it, added] = _families.emplace(family.toLower(), std::move(info));
            if (!added)
                continue;
            // `info` has been moved from, so the faces are read from the stored entry.
            const FamilyInfo& stored = it->second;
            QString compact = normalisedName(family);
            for (const Face& face : stored.faces) {
                QString style = normalisedName(face.style);
                // Each face is known with and without the hyphen: "dejavusans-bold" and
                // "dejavusansbold". On a clash `emplace` keeps the name entered first.
                _names.emplace(compact + u'-' + style, std::make_pair(family, face.style));
                _names.emplace(compact + style, std::make_pair(family, face.style));
            }
        }
        // Needs all families read, since a generic name may draw with a family listed after it. It
        // also has to come before the family names are entered below, so that a removed generic
        // family gets no entry of its own.
        resolveGenericFamilies();
        // The family name alone names the regular face; added last so that a face name that
        // happens to equal another family's name does not hide it.
        for (const auto& [key, info] : _families)
            if (const Face* regular = regularFace(info))
                _names.insert_or_assign(
                    normalisedName(info.family), std::make_pair(info.family, regular->style));
        // A generic name such as "sans serif" gets the regular face of the family it stands for,
        // replacing an entry of the same compacted name.
        for (const auto& [generic, key] : _aliases) {
            const FamilyInfo& info = _families.at(key);
            if (const Face* regular = regularFace(info))
                _names.insert_or_assign(normalisedName(generic), std::make_pair(info.family, regular->style));
        }
    }

    // The desktop's generic names are listed as families whose few faces (no bold among them)
    // only stand for whatever family the name draws with, so no trait could be changed in
    // them. Each is taken as the family it draws with.
    void resolveGenericFamilies()
    {
        static const char* const generics[]
            = {"Sans Serif", "Serif", "Monospace", "Sans", "Mono", "sans-serif", "System-ui"};
        for (const char* generic : generics) {
            QString name = QString::fromLatin1(generic);
            QString key = name.toLower();
            if (!_families.contains(key))
                continue;
            // QFontInfo tells the family Qt really uses for the name, which may differ from the
            // one asked for.
            QString drawn = QFontInfo(QFont(name)).family().toLower();
            // A name that draws with itself, or with something not in the catalogue, stays an
            // ordinary family.
            if (drawn == key || !_families.contains(drawn))
                continue;
            // The face names have to go first, because they are rebuilt from the family entry that
            // is erased afterwards.
            for (const Face& face : _families.at(key).faces) {
                QString style = normalisedName(face.style);
                _names.erase(normalisedName(name) + u'-' + style);
                _names.erase(normalisedName(name) + style);
            }
            _families.erase(key);
            _aliases.emplace(key, drawn);
        }
    }

public:
    static const Face* regularFace(const FamilyInfo& info)
    {
        const Face* best = nullptr;
        int bestScore = 0;
        for (const Face& f : info.faces) {
            // The penalties exceed any weight difference, so slant counts before width and width
            // before weight. An upright face of 900 scores 500 and beats a condensed 400 at 5000,
            // which beats an italic 400 at 10000. The answer is null only for a family without
            // faces.
            int score = std::abs(f.qtWeight - 400) + (f.italic ? 10000 : 0) + (f.width.isEmpty() ? 0 : 5000);
            if (!best || score < bestScore) {
                best = &f;
                bestScore = score;
            }
        }
        return best;
    }

private:
    // Guards the loaded flag and the three maps.
    QMutex _mutex;
    bool _loaded = false;
    // Keyed by lower-case family name. `family` hands out pointers into it, so a container that
    // moves its elements would not do.
    std::map<QString, FamilyInfo> _families;
    // Compacted font name to (family, style), both spelled as the database has them so that
    // `findFace` can match the style exactly.
    std::map<QString, std::pair<QString, QString>> _names;
    std::map<QString, QString> _aliases; // generic name -> the family it draws with, lower case
};

std::uint32_t traitsOf(const Face& face)
{
    std::uint32_t traits = 0;
    // Semi-bold already counts as bold. The trait conversions and `fontWithQFont` draw the line at
    // the same 600, and all must agree.
    if (face.qtWeight >= 600)
        traits |= BoldFontMask;
    if (face.italic)
        traits |= ItalicFontMask;
    if (face.fixedPitch)
        traits |= FixedPitchFontMask;
    if (face.width.contains(QLatin1String("Condensed")) || face.width == u"Narrow"
        || face.width == u"Compressed")
        traits |= CondensedFontMask;
    if (face.width == u"Expanded" || face.width == u"Extended" || face.width == u"Wide")
        traits |= ExpandedFontMask;
    return traits;
}

const Face* findFace(const FamilyInfo& info, const QString& style)
{
    // An exact match, case included. Names typed by a user go through `lookUp` first, which
    // answers the stored spelling.
    for (const Face& f : info.faces)
        if (f.style == style)
            return &f;
    return nullptr;
}

Ref<Font> makeFont(const FamilyInfo& info, const Face& face, double size, const Ref<Dictionary>& features)
{
    // Takes the family name from the catalogue entry, so a font asked for by a generic name
    // carries the name of the family behind it. Traits and weight follow from the face.
    return makeRef<Font>(info.family, face.style, size, traitsOf(face), face.weight, features);
}

// The face of a family that best matches: same italic and width when possible, weight nearest
// to the one asked (ties to the lighter).
const Face* bestFace(const FamilyInfo& info, bool italic, const QString& width, int qtWeight)
{
    const Face* best = nullptr;
    int bestScore = 0;
    for (const Face& f : info.faces) {
        // Slant outweighs width, and width outweighs weight. Asked for italic 700 among Regular
        // 400, Bold 700 and Italic 400, the scores are 100300, 100000 and 300, so Italic wins
        // although it is not bold. Callers that need a trait must therefore check the face they
        // get.
        int score = std::abs(f.qtWeight - qtWeight) + (f.italic != italic ? 100000 : 0)
            + (f.width != width ? 10000 : 0);
        if (!best || score < bestScore) {
            best = &f;
            bestScore = score;
        }
    }
    return best;
}

// The face a font stands for in a family: its own by name, else (a face the family does not
// have, as a generic name's "Normal") the one nearest to its traits.
const Face* faceOfFont(const FamilyInfo& info, const Font& font)
{
    if (const Face* face = findFace(info, font.faceName()))
        return face;
    return bestFace(info, font.isItalic(), widthOfStyle(font.faceName()), qtWeightFromFontWeight(font.weight()));
}

// An empty family or a size of 0 stands for no choice by the user; `chosenFontOfSize` then asks
// the desktop.
struct UserFonts {
    QMutex mutex;
    QString family, fixedFamily;
    double size = 0, fixedSize = 0;
};

UserFonts& userFonts()
{
    static UserFonts fonts;
    return fonts;
}

double positiveSize(double size, double fallback)
{
    // A NaN also fails the comparison and gives the fallback.
    return size > 0 ? size : fallback;
}

} // namespace

int fontWeightFromQtWeight(int w)
{
    // Each band reaches 50 either side of a Qt weight: 449 gives 5 and 450 gives 6. The values 7
    // and 11 are never answered.
    if (w < 150)
        return 2;
    if (w < 250)
        return 3;
    if (w < 350)
        return 4;
    if (w < 450)
        return 5;
    if (w < 550)
        return 6;
    if (w < 650)
        return 8;
    if (w < 750)
        return 9;
    if (w < 850)
        return 10;
    return 12;
}

int qtWeightFromFontWeight(int weight)
{
    // Every value `fontWeightFromQtWeight` answers maps back to the same value through this table;
    // others settle on a neighbour, as 7 gives 600 and returns as 8. The clamp covers weights
    // outside the table, such as the 15 that `decode` accepts.
    static const int table[] = {100, 100, 100, 200, 300, 400, 500, 600, 600, 700, 800, 900, 900, 900, 900};
    return table[std::clamp(weight, 0, 14)];
}

// --- Font

Font::Font(const QString& family, const QString& face, double size, std::uint32_t traits, int weight,
    const Ref<Dictionary>& features)
    : _family(family)
    , _face(face)
    , _size(size)
    , _traits(traits)
    , _weight(weight)
    , _features(features && !features->isEmpty() ? features : nullptr)
{
    setMutable(false);
    // The dictionary is made immutable in place, not copied. Whoever wants to go on changing
    // theirs must pass a copy, as `fontWithFeatures` does. An empty one was already dropped to
    // null above, so "no features" has a single form.
    if (_features)
        _features->setMutable(false);
}

Font::~Font()
{
    // Owned by this font; still null if `toQFont` was never called.
    delete _qfont;
}

Ref<Font> Font::fontWithName(const QString& name, double size)
{
    // A negative size is refused, while 0 asks for the user's size.
    if (size < 0 || name.isEmpty())
        return nullptr;
    QString family, style;
    if (!FontCatalogue::shared().lookUp(name, &family, &style))
        return nullptr;
    const FamilyInfo* info = FontCatalogue::shared().family(family);
    const Face* face = info ? findFace(*info, style) : nullptr;
    if (!face)
        return nullptr;
    // This does not recurse without end: `chosenFontOfSize` settles on a positive size before it
    // calls back here, and it never answers null.
    return makeFont(*info, *face, size > 0 ? size : userFontOfSize(0)->pointSize(), nullptr);
}

Ref<Font> Font::fontWithDescriptor(const Dictionary& descriptor, double size)
{
    // A positive argument wins over the size in the descriptor.
    if (size <= 0)
        size = descriptor.doubleForKey(FontSizeAttribute);
    Ref<Font> font;
    const QString& name = descriptor.stringForKey(FontNameAttribute);
    // The font name is tried first, then family and face below. A negative size from the
    // descriptor is raised to 0, which means the user's size, because `fontWithName` would refuse
    // it.
    if (!name.isEmpty())
        font = fontWithName(name, std::max(size, 0.0));
    if (!font) {
        const QString& family = descriptor.stringForKey(FontFamilyAttribute);
        const FamilyInfo* info = family.isEmpty() ? nullptr : FontCatalogue::shared().family(family);
        if (!info)
            return nullptr;
        // An unknown or absent face name falls back to the family's regular face; only a missing
        // family makes the whole call answer null.
        const Face* face = findFace(*info, descriptor.stringForKey(FontFaceAttribute));
        if (!face)
            face = FontCatalogue::regularFace(*info);
        if (!face)
            return nullptr;
        font = makeFont(*info, *face, size > 0 ? size : userFontOfSize(0)->pointSize(), nullptr);
    }
    Ref<Dictionary> features = descriptor.dictionaryForKey(FontFeatureSettingsAttribute);
    return features && !features->isEmpty() ? font->fontWithFeatures(features) : font;
}

Ref<Font> Font::fontWithFamilyFace(const QString& family, const QString& face, double size)
{
    if (const FamilyInfo* info = FontCatalogue::shared().family(family))
        if (const Face* f = findFace(*info, face))
            return makeFont(*info, *f, size, nullptr);
    // Not installed, so everything is read from the face name: "Bold Italic" gives weight 700,
    // then 9 on the 1-14 scale, and the bold and italic traits. Pitch cannot be told from a name
    // and is left off. The result is never null, which `fontWithQFont` relies on.
    Face guess {face, qtWeightOfStyleName(face), 0, styleIsItalic(face), false, widthOfStyle(face)};
    guess.weight = fontWeightFromQtWeight(guess.qtWeight);
    return makeRef<Font>(family, face, size, traitsOf(guess), guess.weight, nullptr);
}

namespace {

// The user's chosen family and size, or the desktop's font of that role, at the size asked for.
Ref<Font> chosenFontOfSize(double size, bool fixedPitch)
{
    QString family;
    double userSize;
    {
        // The choices are copied out in a block of their own, so the lock is not held during the
        // font searches below.
        UserFonts& u = userFonts();
        QMutexLocker lock(&u.mutex);
        family = fixedPitch ? u.fixedFamily : u.family;
        userSize = fixedPitch ? u.fixedSize : u.size;
    }
    QFont desktop
        = QFontDatabase::systemFont(fixedPitch ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    if (family.isEmpty())
        family = desktop.family();
    // `pointSizeF` is -1 for a font sized in pixels, hence the fixed fallbacks. The size asked for
    // comes first, then the user's, then the desktop's.
    if (userSize <= 0)
        userSize = positiveSize(desktop.pointSizeF(), fixedPitch ? 10 : 12);
    size = positiveSize(size, userSize);
    if (auto font = Font::fontWithName(family, size))
        return font;
    QFont f(family);
    if (fixedPitch)
        f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(size);
    // Reached when the family is not in the catalogue. `fontWithQFont` always makes a font, so
    // this function never answers null.
    return Font::fontWithQFont(f);
}

} // namespace

Ref<Font> Font::userFontOfSize(double size)
{
    return chosenFontOfSize(size, false);
}

Ref<Font> Font::userFixedPitchFontOfSize(double size)
{
    return chosenFontOfSize(size, true);
}

Ref<Font> Font::systemFontOfSize(double size)
{
    QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    size = positiveSize(size, systemFontSize());
    // Only the desktop's family is used here; the user's chosen font plays no part.
    if (auto font = fontWithName(general.family(), size))
        return font;
    general.setPointSizeF(size);
    return fontWithQFont(general);
}

Ref<Font> Font::boldSystemFontOfSize(double size)
{
    // When the family has no bold face, the plain system font comes back.
    return FontManager::sharedFontManager().convertFontToHaveTrait(systemFontOfSize(size), BoldFontMask);
}

double Font::systemFontSize()
{
    return positiveSize(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF(), 10);
}

double Font::smallSystemFontSize()
{
    // Two points below the system size but at least 7: 10 gives 8, and 8 gives 7.
    return std::max(7.0, systemFontSize() - 2);
}

void Font::setUserFont(const QString& family, double size)
{
    // Affects only fonts asked for from now on; existing ones keep their family and size. An empty
    // family and a size of 0 return to the desktop's font.
    UserFonts& u = userFonts();
    QMutexLocker lock(&u.mutex);
    u.family = family;
    u.size = size;
}

void Font::setUserFixedPitchFont(const QString& family, double size)
{
    UserFonts& u = userFonts();
    QMutexLocker lock(&u.mutex);
    u.fixedFamily = family;
    u.fixedSize = size;
}

QString Font::fontName() const
{
    // Faces with these names are left out of the font name, since the family alone names its
    // regular face: "DejaVu Sans" with "Book" gives "DejaVuSans", and with "Bold Oblique" it gives
    // "DejaVuSans-BoldOblique". `lookUp` finds both forms.
    static const QStringList regular {QString(), QStringLiteral("Regular"), QStringLiteral("Book"),
        QStringLiteral("Roman"), QStringLiteral("Normal")};
    QString name = QString(_family).remove(u' ');
    if (!regular.contains(_face))
        name += u'-' + QString(_face).remove(u' ');
    return name;
}

QString Font::displayName() const
{
    return _face.isEmpty() ? _family : _family + u' ' + _face;
}

Ref<Font> Font::fontWithFeatures(const Ref<Dictionary>& features) const
{
    // Replaces the features rather than merging them; null removes them. The copy keeps the
    // constructor from freezing the caller's dictionary.
    return makeRef<Font>(
        _family, _face, _size, _traits, _weight, features ? features->mutableCopy() : nullptr);
}

Ref<Font> Font::fontWithSize(double size) const
{
    if (size == _size)
        return Ref<Font>(const_cast<Font*>(this));
    // The features can be shared without a copy because the constructor has already made them
    // immutable.
    return makeRef<Font>(_family, _face, size, _traits, _weight, _features);
}

Ref<Dictionary> Font::fontDescriptor() const
{
    auto d = Dictionary::create();
    d->setObject(fontName(), FontNameAttribute);
    d->setObject(_family, FontFamilyAttribute);
    d->setObject(_face, FontFaceAttribute);
    d->setObject(_size, FontSizeAttribute);
    // Copied so that the receiver may change the descriptor without reaching this font's own
    // features.
    if (_features)
        d->setObject(_features->mutableCopy(), FontFeatureSettingsAttribute);
    return d;
}

const QFont& Font::toQFont() const
{
    // Built on first use; fonts are shared across threads only after they are complete, and
    // building the same QFont twice would be harmless, but keep it single.
    static QMutex mutex;
    // One lock for all fonts, held while building. The reference answered stays good as long as
    // the font lives, because `_qfont` is set once and never replaced.
    QMutexLocker lock(&mutex);
    if (!_qfont) {
        auto f = new QFont(_family);
        f->setStyleName(_face);
        // Weight and slant are given besides the style name, so that Qt can still choose a near
        // face where no face has that name.
        f->setWeight(QFont::Weight(qtWeightFromFontWeight(_weight)));
        f->setItalic(_traits & ItalicFontMask);
        if (_traits & FixedPitchFontMask)
            f->setFixedPitch(true);
        // A font may have size 0, but Qt accepts only positive point sizes.
        f->setPointSizeF(_size > 0 ? _size : 12);
        _qfont = f;
    }
    return *_qfont;
}

Ref<Font> Font::fontWithQFont(const QFont& qfont)
{
    double size = qfont.pointSizeF() > 0 ? qfont.pointSizeF() : 12;
    if (const FamilyInfo* info = FontCatalogue::shared().family(qfont.family())) {
        const Face* face = qfont.styleName().isEmpty() ? nullptr : findFace(*info, qfont.styleName());
        // An edit that changed the weight or slant leaves the old style name behind.
        if (face
            && ((face->qtWeight >= 600) != (qfont.weight() >= QFont::DemiBold)
                || face->italic != qfont.italic()))
            face = nullptr;
        // The empty width makes normal-width faces win over condensed or expanded ones.
        if (!face)
            face = bestFace(*info, qfont.italic(), QString(), int(qfont.weight()));
        if (face)
            return makeFont(*info, *face, size, nullptr);
    }
    QString style = qfont.styleName();
    // The family is not installed, and `fontWithFamilyFace` reads the traits from the style name,
    // so a missing name is made up from weight and slant.
    if (style.isEmpty()) {
        bool bold = qfont.weight() >= QFont::DemiBold;
        style = bold ? (qfont.italic() ? QStringLiteral("Bold Italic") : QStringLiteral("Bold"))
                     : (qfont.italic() ? QStringLiteral("Italic") : QStringLiteral("Regular"));
    }
    return fontWithFamilyFace(qfont.family(), style, size);
}

Ref<Object> Font::deepCopy(CopyMemo&) const
{
    return Ref<Object>(const_cast<Font*>(this));
}

bool Font::isEqual(const Object& other) const
{
    if (this == &other)
        return true;
    auto o = dynamic_cast<const Font*>(&other);
    // Traits and weight are not compared; family, face, size and features decide.
    if (!o || o->_size != _size || o->_family != _family || o->_face != _face)
        return false;
    // Both must be without features here, and the test also keeps the line below from following a
    // null.
    if (!_features || !o->_features)
        return !_features && !o->_features;
    return _features->isEqual(*o->_features);
}

void Font::encode(ArchiveWriter& writer) const
{
    // The order of these writes is the archive's format and must match `decode`. Traits and weight
    // are stored although they could be looked up, because the reading machine may lack the
    // family.
    writer.encodeString(_family);
    writer.encodeString(_face);
    writer.encodeDouble(_size);
    writer.encodeUInt(_traits);
    writer.encodeInt(_weight);
    writer.encodeValue(_features ? Value(_features) : Value());
}

Ref<Object> Font::decode(ArchiveReader& reader)
{
    // The catalogue is not asked, so a font keeps its family, face, traits and weight where it is
    // not installed.
    QString family = reader.decodeString();
    QString face = reader.decodeString();
    double size = reader.decodeDouble();
    auto traits = std::uint32_t(reader.decodeUInt());
    std::int64_t weight = reader.decodeInt();
    Value features = reader.decodeValue();
    if (!reader.ok())
        return nullptr;
    // The finite test is needed as NaN would pass `size < 0`, and a NaN size would make the font
    // unequal to every other font.
    if (!std::isfinite(size) || size < 0 || weight < 0 || weight > 15) {
        reader.fail(QStringLiteral("bad font"));
        return nullptr;
    }
    return makeRef<Font>(family, face, size, traits, int(weight), features.toDictionary());
}

QString Font::description() const
{
    return QStringLiteral("\"%1\" %2 pt.").arg(fontName()).arg(_size);
}

// --- FontManager

FontManager& FontManager::sharedFontManager()
{
    static FontManager manager;
    return manager;
}

Ref<Font> FontManager::fontWithFamily(
    const QString& family, std::uint32_t traits, int weight, double size) const
{
    const FamilyInfo* info = FontCatalogue::shared().family(family);
    if (!info || info->faces.empty())
        return nullptr;
    // A bold request ignores the weight, as the platform did.
    int qtWeight = (traits & BoldFontMask) ? 700 : qtWeightFromFontWeight(weight);
    QString width;
    if (traits & CondensedFontMask)
        width = QStringLiteral("Condensed");
    // Slant and width are preferences here: without an italic face the nearest upright one is
    // used. Only bold is insisted on below.
    const Face* face = bestFace(*info, traits & ItalicFontMask, width, qtWeight);
    if (!face)
        return nullptr;
    // `bestFace` answers the nearest weight, perhaps 400 for the 700 asked, so a family without a
    // bold face gives null.
    if ((traits & BoldFontMask) && face->qtWeight < 600)
        return nullptr;
    return makeFont(*info, *face, size, nullptr);
}

Ref<Font> FontManager::convertFontToFamily(const Ref<Font>& font, const QString& family) const
{
    if (!font)
        return font;
    const FamilyInfo* info = FontCatalogue::shared().family(family);
    if (!info || info->faces.empty())
        return font;
    // Slant, width and weight come from the font itself, so this works even when its present
    // family is not installed.
    const Face* face = bestFace(
        *info, font->isItalic(), widthOfStyle(font->faceName()), qtWeightFromFontWeight(font->weight()));
    return face ? makeFont(*info, *face, font->pointSize(), font->features()) : font;
}

Ref<Font> FontManager::convertFontToSize(const Ref<Font>& font, double size) const
{
    return font ? font->fontWithSize(size) : font;
}

Ref<Font> FontManager::convertFontToHaveTrait(const Ref<Font>& font, std::uint32_t trait) const
{
    if (!font)
        return font;
    const FamilyInfo* info = FontCatalogue::shared().family(font->familyName());
    // The conversion starts from the installed face, not from the traits stored in the font.
    // Without the family there is nothing to search, and the font comes back as it is.
    const Face* current = info ? faceOfFont(*info, *font) : nullptr;
    if (!current)
        return font;
    bool italic = current->italic;
    int qtWeight = current->qtWeight;
    bool wantBold = false, wantRegular = false;
    // The mask is compared as a whole, not bit by bit, so each call changes one trait.
    switch (trait) {
    case BoldFontMask:
        if (current->qtWeight >= 600)
            return font;
        wantBold = true;
        qtWeight = 700;
        break;
    case UnboldFontMask:
        if (current->qtWeight < 600)
            return font;
        wantRegular = true;
        qtWeight = 400;
        break;
    case ItalicFontMask:
        italic = true;
        break;
    case UnitalicFontMask:
        italic = false;
        break;
    default:
        return font;
    }
    const Face* face = bestFace(*info, italic, current->width, qtWeight);
    // The nearest face may still lack what was asked. With Regular 400, Italic 400 and Bold 700,
    // making Italic bold picks Italic again, since its score of 300 beats Bold's 100000; 400 is
    // below 600, so the font stays unchanged.
    if (!face || face->italic != italic || (wantBold && face->qtWeight < 600)
        || (wantRegular && face->qtWeight >= 600))
        return font;
    return makeFont(*info, *face, font->pointSize(), font->features());
}

Ref<Font> FontManager::convertFontToNotHaveTrait(const Ref<Font>& font, std::uint32_t trait) const
{
    if (trait == BoldFontMask)
        return convertFontToHaveTrait(font, UnboldFontMask);
    if (trait == ItalicFontMask)
        return convertFontToHaveTrait(font, UnitalicFontMask);
    return font;
}

Ref<Font> FontManager::convertWeight(bool upFlag, const Ref<Font>& font) const
{
    if (!font)
        return font;
    const FamilyInfo* info = FontCatalogue::shared().family(font->familyName());
    const Face* current = info ? faceOfFont(*info, *font) : nullptr;
    if (!current)
        return font;
    const Face* next = nullptr;
    for (const Face& f : info->faces) {
        // Only faces of the same slant and width are steps. Faces in the same weight band count as
        // one step, so 400 and 430, both 5, are not told apart.
        if (f.italic != current->italic || f.width != current->width || f.weight == current->weight)
            continue;
        // Keeps the nearest face on the wanted side: going up from 400 among 300, 600 and 700
        // takes 600. At either end nothing is found and the font itself is answered.
        if (upFlag ? f.qtWeight > current->qtWeight && (!next || f.qtWeight < next->qtWeight)
                   : f.qtWeight < current->qtWeight && (!next || f.qtWeight > next->qtWeight))
            next = &f;
    }
    return next ? makeFont(*info, *next, font->pointSize(), font->features()) : font;
}

QStringList FontManager::availableFontFamilies() const
{
    return FontCatalogue::shared().families();
}

QStringList FontManager::availableMembersOfFontFamily(const QString& family) const
{
    QStringList styles;
    if (const FamilyInfo* info = FontCatalogue::shared().family(family))
        for (const Face& f : info->faces)
            styles << f.style;
    return styles;
}

} // namespace ziv
