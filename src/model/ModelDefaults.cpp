/*
 * Serves the model's preferences from cached copies, so that repeated reads do not gather and
 * decode them again. A read goes through copiedDefaults to userDefaults, which picks the defaults
 * object and, on its first use, registers the starting values and a change observer. The label
 * list and the font are built from that snapshot, and all three caches are dropped together when a
 * preference changes or a defaults object is set.
 */
#include "model/ModelDefaults.h"

#include "platform/values/Archiver.h"
#include "platform/files/ApplicationFolders.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/Colors.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace ziv::model_defaults {

namespace {

// Null stands for the standard defaults. An object set here is not owned and must live until it is
// replaced, because setUserDefaults then takes the observer off it.
UserDefaults* g_defaults = nullptr;
// Null in any of these three caches means "make it at the next read"; an empty label list counts
// as made.
Ref<Dictionary> g_snapshot;
Ref<Array> g_labels;
Ref<Dictionary> g_font;
// Objects are told apart by address alone, so a replaced one is taken out, and a later object at
// the same address is registered in its turn.
QSet<const UserDefaults*> g_registered;

// The labels and the font come from the snapshot: dropping it alone would leave them answering
// with old values.
void invalidate()
{
    g_snapshot = nullptr;
    g_labels = nullptr;
    g_font = nullptr;
}

} // namespace

Ref<Array> defaultColorLabels(QString (*localize)(const char* word))
{
    auto text = [localize](const char* word) { return localize ? localize(word) : QString::fromLatin1(word); };
    // Labels 1 to 8 by name, then 24 options; colours as colour texts.
    static const char* const named[][2] = {{"None", "[0.5000] [0.5000] [0.5000] [1.0000]"},
        {"Essential", "[1.0000] [0.3921] [0.0117] [1.0000]"}, {"Hot", "[0.8666] [0.0352] [0.0274] [1.0000]"},
        {"In Progress", "[0.9490] [0.0313] [0.5176] [1.0000]"},
        {"Cool", "[0.0071] [0.6705] [0.9176] [1.0000]"}, {"Personal", "[0.0000] [0.0000] [0.8274] [1.0000]"},
        {"Project 1", "[0.0000] [0.3921] [0.0705] [1.0000]"},
        {"Project 2", "[0.3372] [0.1725] [0.0196] [1.0000]"}};
    static const double options[24][3]
        = {{0.6, 1, 1}, {1, 0.2, 0.2}, {0.6, 0, 0}, {0.6, 0.6, 0.4}, {1, 0.8, 0.4}, {0.8, 0.2, 0},
            {0.8, 0.8, 0}, {0.2, 0.8, 0.2}, {0.2, 1, 0.2}, {0.2, 1, 0.6}, {0.2, 0.6, 0}, {0.2, 0.6, 0.4},
            {0, 1, 0.8}, {0.2, 0.8, 0.8}, {0, 0.8, 1}, {0, 0.2, 0.4}, {0.8, 0.2, 0.8}, {0, 0.2, 0.8},
            {0.2, 0.2, 1}, {0.6, 0.2, 1}, {0.8, 0, 0.6}, {1, 0.2, 0.6}, {0.6, 0, 0.8}, {0.8, 0, 0.6}};
    Ref<Array> labels = Array::create();
    for (const auto& entry : named)
        labels->addObject(Dictionary::create({{QStringLiteral("color"), QString::fromLatin1(entry[1])},
            {QStringLiteral("label"), text(entry[0])}}));
    const QString option = text("Option");
    for (int i = 0; i < 24; ++i) {
        // For i = 0 this gives "[0.6000] [1.0000] [1.0000] [1.0]" with the name "Option 1"; the
        // eight named labels come before it, so it is the ninth entry.
        const QString color
            = QString::asprintf("[%.4f] [%.4f] [%.4f] [1.0]", options[i][0], options[i][1], options[i][2]);
        labels->addObject(Dictionary::create({{QStringLiteral("color"), color},
            {QStringLiteral("label"), QStringLiteral("%1 %2").arg(option).arg(i + 1)}}));
    }
    return labels;
}

void registerModelDefaults(UserDefaults& defaults)
{
    if (g_registered.contains(&defaults))
        return;
    g_registered.insert(&defaults);
    Ref<Dictionary> font = Dictionary::create({{FontAttributeName, Font::systemFontOfSize(12)}});
    defaults.registerDefaults(Dictionary({
        {QStringLiteral("global.allowHyphenation"), false},
        {QStringLiteral("global.countCharactersInStringIgnoringSpaces"), false},
        {QStringLiteral("global.paste.handle_char.sibling"), QString(QChar(0x2022))},
        {QStringLiteral("global.paste.handle_char.attribute"), QString(QChar(0x25FB))},
        {QStringLiteral("global.paste.handle_char.collapse"), QString(QChar(0x25B8))},
        {QStringLiteral("global.paste.handle_char.expand"), QString(QChar(0x25BE))},
        {QStringLiteral("global.label"), defaultColorLabels()},
        {QStringLiteral("global.defaultFont"), Value::data(archivedDataWithRootObject(font))},
        {QStringLiteral("global.autoSaveLocation"), 0},
    }));
    // The address of g_snapshot is only the observer's key; setUserDefaults passes the same
    // address to remove it.
    defaults.addChangeObserver(&g_snapshot, [](const QString&) { invalidate(); });
    // Whatever was cached earlier was read without the values just registered.
    invalidate();
}

UserDefaults& userDefaults()
{
    UserDefaults& defaults = g_defaults ? *g_defaults : UserDefaults::standardUserDefaults();
    registerModelDefaults(defaults);
    return defaults;
}

void setUserDefaults(UserDefaults* defaults)
{
    // Only a replaced object that was set here is let go; the standard one keeps its registration
    // and observer. Setting the same object again just empties the caches.
    if (g_defaults && g_defaults != defaults) {
        g_defaults->removeChangeObserver(&g_snapshot);
        g_registered.remove(g_defaults);
    }
    g_defaults = defaults;
    invalidate();
}

QString pathForAutoSave(const Ref<Dictionary>& given)
{
    // A given snapshot is read as it stands, without touching the model's cache.
    const Ref<Dictionary> snapshot = given ? given : copiedDefaults();
    if (snapshot->integerForKey(QStringLiteral("global.autoSaveLocation")) == 2) {
        const QFileInfo chosen(snapshot->stringForKey(QStringLiteral("global.autoSaveLocationPath")));
        if (!chosen.filePath().isEmpty() && chosen.isDir() && chosen.isWritable())
            return chosen.absoluteFilePath();
    }
    const QString library = libraryDirectory();
    if (library.isEmpty())
        return {};
    const QString folder = library + QStringLiteral("/Auto Save");
    // mkpath also succeeds for a folder that already exists, so this gives up only when the folder
    // cannot be made.
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

Ref<Dictionary> copiedDefaults()
{
    // The right side runs first: userDefaults may register and clear the caches, and only then is
    // the new snapshot stored.
    if (!g_snapshot)
        g_snapshot = userDefaults().dictionaryRepresentation();
    return g_snapshot;
}

Ref<Array> labelArray()
{
    if (g_labels)
        return g_labels;
    // Read first: the first read registers the defaults, which drops the cached lists.
    const Ref<Dictionary> snapshot = copiedDefaults();
    Ref<Array> labels = Array::create();
    if (Ref<Array> stored = snapshot->arrayForKey(QStringLiteral("global.label"))) {
        for (const Value& record : *stored) {
            // A record that is not a dictionary is skipped and leaves no gap, so the labels after
            // it move up one index.
            Ref<Dictionary> entry = record.toDictionary();
            if (!entry)
                continue;
            Ref<Dictionary> label = Dictionary::create();
            // An unreadable colour only leaves "color" out: the entry stays, and later labels keep
            // their index.
            if (Ref<Color> color = colorFromString(entry->stringForKey(QStringLiteral("color"))))
                label->setObject(color, QStringLiteral("color"));
            label->setObject(entry->objectForKey(QStringLiteral("label")), QStringLiteral("label"));
            labels->addObject(label);
        }
    }
    g_labels = labels;
    return labels;
}

Ref<Dictionary> defaultFontDict()
{
    if (g_font)
        return g_font;
    const Value stored = copiedDefaults()->objectForKey(QStringLiteral("global.defaultFont"));
    // The registered value is an archive, but a plain dictionary is taken too. A null result from
    // either gets the fallback below, which is cached like a stored font.
    Ref<Dictionary> font = stored.type() == Value::Type::Data
        ? unarchiveObjectWithData(stored.toData()).toDictionary()
        : stored.toDictionary();
    if (!font)
        font = Dictionary::create({{FontAttributeName, Font::systemFontOfSize(12)}});
    g_font = font;
    return font;
}

} // namespace ziv::model_defaults
