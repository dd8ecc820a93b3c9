// The preferences registry: every factory default visible through the snapshot, the decoded
// caches, saving with the groups that changed, the style libraries and the open-document list.
#include "app/ApplicationDefaults.h"
#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/AttributedString.h"
#include "platform/text/ParagraphStyle.h"
#include "support/qt_printers.h"
#include "toolbox/NotificationBus.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

// Fixture with a preferences registry over a defaults file in a temporary folder. makeDefaults()
// can be called again in the middle of a test to stand for a restart: both objects are rebuilt on
// the same file, so only what was written there comes back.
class ApplicationDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { makeDefaults(); }
    void makeDefaults()
    {
        // The registry is built on a reference to the defaults, so it goes before they are
        // replaced.
        registry.reset();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("test.defaults")));
        registry = std::make_unique<ApplicationDefaults>(*defaults);
    }

    // Declared in order of dependence: members are destroyed in reverse, so the registry goes
    // first, then the defaults, then the folder that holds their file.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ApplicationDefaults> registry;
};

TEST_F(ApplicationDefaultsTest, AFreshUserSeesEveryFactoryDefaultThroughTheSnapshot)
{
    const Ref<Dictionary> groups = ApplicationDefaults::defaultDictionary();
    // Compares the lists in order, so a group that moved fails as well as one that is missing.
    EXPECT_EQ(groups->allKeys(), ApplicationDefaults::groupNames());
    const Ref<Dictionary> snapshot = registry->copiedDefaults();
    QSet<QString> seen;
    int keys = 0;
    for (const auto& group : *groups) {
        for (const auto& entry : *group.value.toDictionary()) {
            // The snapshot is flat while the factory values are grouped; a key in two groups would
            // have two factory values competing for one place.
            EXPECT_FALSE(seen.contains(entry.key)) << entry.key.toStdString() << " is in two groups";
            seen.insert(entry.key);
            EXPECT_TRUE(snapshot->objectForKey(entry.key) == entry.value) << entry.key.toStdString();
            ++keys;
        }
    }
    EXPECT_EQ(groups->dictionaryForKey(QStringLiteral("document"))->count(), 44);
    // The loop accepts whatever keys it meets, so the fixed total is what catches a default that
    // was dropped or added. Of the 105 keys, 44 belong to the document group.
    EXPECT_EQ(keys, 105);
    EXPECT_EQ(snapshot->integerForKey(kObjectAccessHistoryLengthKey), 50);
    EXPECT_EQ(snapshot->integerForKey(QStringLiteral("global.autoSaveInterval")), 5);
    EXPECT_DOUBLE_EQ(snapshot->doubleForKey(QStringLiteral("global.GuiDelayTime")), 0.4);
    EXPECT_EQ(snapshot->arrayForKey(QStringLiteral("global.label"))->count(), 32);
}

// The application's factory labels and those the model registers before it exists are one list:
// a document opened before the preferences are read shows the labels it will show after.
TEST_F(ApplicationDefaultsTest, TheFactoryLabelsAreTheModelsLabels)
{
    Ref<Array> factory;
    const Ref<Dictionary> groups = ApplicationDefaults::defaultDictionary();
    // Searches the groups for the one that holds the labels, so the test does not depend on which
    // group that is.
    for (const auto& group : *groups)
        if (const Ref<Array> labels = group.value.toDictionary()->arrayForKey(QStringLiteral("global.label")))
            factory = labels;
    ASSERT_TRUE(factory);
    const Ref<Array> model = model_defaults::defaultColorLabels();
    EXPECT_TRUE(Value(factory) == Value(model));
    ASSERT_EQ(model->count(), 32);
    struct Case {
        int at;
        const char* label;
        const char* color;
    };
    // Positions 0 and 31 are the ends of the list, while 7 and 8 are the step from the project
    // labels to the options: Option 1 is at 8, so Option 24 is at 8 + 23 = 31. Colours are
    // compared as text, so the final [1.0000] or [1.0] has to match digit for digit.
    for (const Case& c : {Case {0, "None", "[0.5000] [0.5000] [0.5000] [1.0000]"},
             Case {7, "Project 2", "[0.3372] [0.1725] [0.0196] [1.0000]"},
             Case {8, "Option 1", "[0.6000] [1.0000] [1.0000] [1.0]"},
             Case {31, "Option 24", "[0.8000] [0.0000] [0.6000] [1.0]"}}) {
        const Ref<Dictionary> entry = model->objectAtIndex(c.at).toDictionary();
        EXPECT_EQ(entry->stringForKey(QStringLiteral("label")), QString::fromLatin1(c.label)) << c.at;
        EXPECT_EQ(entry->stringForKey(QStringLiteral("color")), QString::fromLatin1(c.color)) << c.at;
    }
}

TEST_F(ApplicationDefaultsTest, TheCachesHoldDecodedValues)
{
    ASSERT_EQ(registry->labelArray()->count(), 32);
    const Ref<Dictionary> hot = registry->labelArray()->objectAtIndex(2).toDictionary();
    EXPECT_EQ(hot->stringForKey(QStringLiteral("label")), QStringLiteral("Hot"));
    // The defaults keep a colour as text with four decimals, whereas the cache holds a Color
    // object, hence the tolerance.
    EXPECT_NEAR(hot->objectForKey(QStringLiteral("color")).as<Color>()->redComponent(), 0.8666, 1e-4);
    EXPECT_EQ(registry->backgroundColorsArray()->count(), 32);
    EXPECT_EQ(registry->titleForColorArray()->count(), 32);
    EXPECT_EQ(registry->alternatingRowColors()->count(), 2);
    EXPECT_NEAR(registry->controlCharacterColor()->blueComponent(), 1.0, 1e-6);
    ASSERT_TRUE(registry->defaultFontDict());
    EXPECT_FALSE(registry->defaultFontDict()->objectForKey(FontAttributeName).isNil());
    EXPECT_EQ(registry->favoriteFontsArray()->count(), 10);
    ASSERT_TRUE(registry->calendarStyles());
    EXPECT_TRUE(registry->calendarStyles()->dictionaryForKey(QStringLiteral("today")));
    // With no custom styles the list is empty but not null, because callers add to it directly.
    EXPECT_TRUE(registry->customBoxStyles() && registry->customBoxStyles()->count() == 0);

    // A line-breaking mode other than 0 gives the default text attributes a paragraph style.
    defaults->setInteger(2, QStringLiteral("global.lineBreakingMode"));
    // The cached attributes are rebuilt when their group is saved, so writing the mode to the
    // defaults is not enough by itself.
    registry->savePreferences(Dictionary::create({{QStringLiteral("editor"), true}}));
    const Ref<ParagraphStyle> style
        = registry->defaultFontDict()->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();
    ASSERT_TRUE(style);
    // The stored integer 2 comes out as clipping.
    EXPECT_EQ(style->lineBreakMode(), LineBreakMode::ByClipping);
}

TEST_F(ApplicationDefaultsTest, SavingReloadsOnlyTheChangedGroupsAndAnnouncesThem)
{
    Ref<Array> labels = defaults->arrayForKey(QStringLiteral("global.label"));
    // Changes a copy of the entry, which then replaces the original in the array.
    Ref<Dictionary> first = labels->objectAtIndex(0).toDictionary()->mutableCopy();
    first->setObject(QStringLiteral("Nothing"), QStringLiteral("label"));
    labels->replaceObjectAtIndex(0, first);
    defaults->setObject(labels, QStringLiteral("global.label"));
    // Changed in the defaults too, but its group is not named in the save below; this is what
    // separates the reloaded cache from the one that has to stay.
    defaults->setObject(Array::create({QStringLiteral("[0.0] [0.0] [0.0] [1.0]")}),
        QStringLiteral("global.background_colors"));

    Value announced;
    QStringList heard;
    // Registered without a particular name or sender, so both announcements of the save arrive
    // here, in order. The handler refers to local variables, so it is removed right after the
    // save.
    NotificationCenter::defaultCenter().addObserver(
        this,
        [&](const Notification& n) {
            heard.append(n.name);
            if (n.name == ZiVPreferenceChangedNotification) {
                announced = n.object;
                // Observers already read the new labels.
                EXPECT_EQ(registry->labelArray()->objectAtIndex(0).toDictionary()->stringForKey(
                              QStringLiteral("label")),
                    QStringLiteral("Nothing"));
            }
        },
        QString(), Value());
    registry->savePreferences(Dictionary::create({{QStringLiteral("color labels"), true}}));
    NotificationCenter::defaultCenter().removeObserver(this);

    // The order matters: observers of the preference change run before the windows are told to
    // redraw.
    EXPECT_EQ(heard, QStringList({ZiVPreferenceChangedNotification, ZiVDocumentRedrawNotification}));
    ASSERT_TRUE(announced.toDictionary());
    EXPECT_EQ(announced.toDictionary()->allKeys(), QStringList {QStringLiteral("color labels")});
    // The background colours were not among the changed groups: their cache stays.
    EXPECT_EQ(registry->backgroundColorsArray()->count(), 32);
    // The snapshot shows the one colour now stored, while the cache above still holds the 32
    // loaded earlier.
    EXPECT_EQ(
        registry->copiedDefaults()->arrayForKey(QStringLiteral("global.background_colors"))->count(), 1);
}

TEST_F(ApplicationDefaultsTest, StyleLibrariesArePersistedAndAnEmptyOneRemovesItsKey)
{
    // The list handed out is the registry's own, so adding to it changes what the next save
    // writes.
    registry->customBoxStyles()->addObject(
        Dictionary::create({{QStringLiteral("style"), Dictionary::create()},
            {QStringLiteral("description"), QStringLiteral("Box")}}));
    // No changed group is named, yet the style libraries are still written.
    registry->savePreferences(nullptr);
    EXPECT_FALSE(defaults->objectForKey(QStringLiteral("global.customBoxStyles")).isNil());
    // Reads the style back from the file through new objects, which rules out that it only
    // survived in memory.
    makeDefaults();
    ASSERT_EQ(registry->customBoxStyles()->count(), 1);
    EXPECT_EQ(registry->customBoxStyles()->objectAtIndex(0).toDictionary()->stringForKey(
                  QStringLiteral("description")),
        QStringLiteral("Box"));

    registry->customBoxStyles()->removeAllObjects();
    registry->savePreferences(nullptr);
    // An empty library leaves no key behind, not an empty array. The line styles were never
    // filled, so they have no key either.
    EXPECT_TRUE(defaults->objectForKey(QStringLiteral("global.customBoxStyles")).isNil());
    EXPECT_TRUE(defaults->objectForKey(QStringLiteral("global.customLineStyles")).isNil());
}

TEST_F(ApplicationDefaultsTest, TheOpenDocumentListKeepsOneEntryPerPathAndLeavesTheSnapshot)
{
    // Takes a snapshot before anything is registered, so the check further down shows that
    // registering a path does not bring the list into it.
    registry->copiedDefaults();
    registry->registerOpenDocument(QStringLiteral("/a.ziv2"));
    registry->registerOpenDocument(QStringLiteral("/a.ziv2"));
    registry->registerOpenDocument(QString());
    // Three calls leave one entry: the repeated path is not added twice and the null path is not
    // added at all.
    EXPECT_EQ(defaults->arrayForKey(kLastOpenedDocumentsKey)->count(), 1);
    EXPECT_TRUE(registry->copiedDefaults()->objectForKey(kLastOpenedDocumentsKey).isNil());

    defaults->setObject(
        Array::create({QStringLiteral("/b.ziv2"), QStringLiteral("/a.ziv2"), QStringLiteral("/b.ziv2")}),
        kLastOpenedDocumentsKey);
    // Written straight to the defaults, the list does appear in the snapshot, with its duplicate
    // kept.
    EXPECT_EQ(registry->copiedDefaults()->arrayForKey(kLastOpenedDocumentsKey)->count(), 3);
    // Removes both entries of the path, so of the three only the other document remains.
    registry->unregisterOpenDocument(QStringLiteral("/b.ziv2"));
    const Ref<Array> left = defaults->arrayForKey(kLastOpenedDocumentsKey);
    ASSERT_EQ(left->count(), 1);
    EXPECT_EQ(left->objectAtIndex(0).toString(), QStringLiteral("/a.ziv2"));
    registry->clearOpenDocuments();
    // Clearing removes the key itself instead of storing an empty list.
    EXPECT_TRUE(defaults->objectForKey(kLastOpenedDocumentsKey).isNil());
}

} // namespace
