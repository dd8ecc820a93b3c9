/*
 * Registers the factory defaults with the user defaults store and keeps decoded copies of
 * preferences that are stored as text or archives, such as fonts, colours, labels and calendar
 * styles. Construction registers first, then loads the copies, takes a snapshot of the store and
 * starts observing it last. A change seen by the observer only marks the snapshot stale, and
 * copiedDefaults renews it on the next read. The decoded copies are reloaded by savePreferences,
 * for the groups named as changed. Writes made here run with the observer removed. The list of
 * open documents has no decoded copy and is read from the store on each call.
 */
#include "app/ApplicationDefaults.h"

#include "platform/services/UserDefaults.h"
#include "platform/text/AttributedString.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/Archiver.h"
#include "toolbox/Colors.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/TextAttributes.h"
#include "toolbox/Utilities.h"

namespace ziv {

namespace {

// These three keys have no factory default, so the loading code must cope with their absence.
const QString kCustomBoxStyles = QStringLiteral("global.customBoxStyles");
const QString kCustomLineStyles = QStringLiteral("global.customLineStyles");
const QString kLastSelectedColor = QStringLiteral("global.lastSelectedColorWithColorPanel");

// An archived value (data) unarchived; a value stored unarchived is taken as it is.
Value unarchived(const Value& stored)
{
    if (stored.type() == Value::Type::Data)
        return unarchiveObjectWithData(stored.toData());
    // A missing value takes this way too and is left for the caller to handle.
    return stored;
}

// Null when the stored value is missing or no array; doInitialization then puts an empty array in
// its place.
Ref<Array> mutableArrayOf(const Value& stored)
{
    const Value value = MakePlistMutable(unarchived(stored));
    return value.toArray();
}

// Null texts give an empty array, not null. Order is kept, one colour for each text, so an index
// into the texts is valid for the colours.
Ref<Array> colorsFromTexts(const Ref<Array>& texts)
{
    Ref<Array> colors = Array::create();
    if (texts)
        for (const Value& text : *texts)
            colors->addObject(colorFromString(text.toString()));
    return colors;
}

} // namespace

// Created on the first call; the language guarantees a single initialisation even if threads race.
// The object is held by a plain pointer, so no static destructor takes it down at exit while
// others may still use it.
ApplicationDefaults* ApplicationDefaults::sharedInstance()
{
    static ApplicationDefaults* instance = new ApplicationDefaults(UserDefaults::standardUserDefaults());
    return instance;
}

// The snapshot dictionary must exist before doInitialization runs, because preferenceChanged
// refills it and does not create it.
ApplicationDefaults::ApplicationDefaults(UserDefaults& defaults)
    : _userDefaults(defaults)
    , copiedUserDefaults(Dictionary::create())
{
    doInitialization();
}

// The observer captures this object, so it has to be gone before the object is.
ApplicationDefaults::~ApplicationDefaults()
{
    stopObservingChanges();
    _userDefaults.synchronize();
}

void ApplicationDefaults::doInitialization()
{
    // Drops the group level: {"general": {"global.checkUpdate": false}} becomes
    // {"global.checkUpdate": false}. This must be registered before the loads below, which read
    // their values back through the store.
    Ref<Dictionary> flattened = Dictionary::create();
    const Ref<Dictionary> groups = defaultDictionary();
    for (const auto& group : *groups)
        flattened->addEntriesFromDictionary(*group.value.toDictionary());
    _userDefaults.registerDefaults(*flattened);

    // Without a stored colour the member stays unset, and savePreferences then writes none.
    const QString lastColor = _userDefaults.stringForKey(kLastSelectedColor);
    if (!lastColor.isEmpty())
        _lastSelectedColor = colorFromString(lastColor);
    _customBoxStyles = mutableArrayOf(_userDefaults.objectForKey(kCustomBoxStyles));
    if (!_customBoxStyles)
        _customBoxStyles = Array::create();
    _customLineStyles = mutableArrayOf(_userDefaults.objectForKey(kCustomLineStyles));
    if (!_customLineStyles)
        _customLineStyles = Array::create();
    loadDefaultFont();
    loadFavoriteFonts();
    loadControlCharacterColor();
    loadColors();
    loadLabels();
    loadCalendarStyles();
    preferenceChanged();
    // Comes last, so that nothing done during loading marks the fresh snapshot stale.
    observeChanges();
    _qt_common_types
        = {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("avi"),
            QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("mkv"), QStringLiteral("webm"),
            QStringLiteral("ogv"), QStringLiteral("3gp"), QStringLiteral("wmv"), QStringLiteral("flv")};
}

// The callback only sets a flag, so a burst of changes costs one rebuild, at the next
// copiedDefaults. The object's address identifies the observer when it is removed.
void ApplicationDefaults::observeChanges()
{
    _userDefaults.addChangeObserver(this, [this](const QString&) { _snapshotIsStale = true; });
}

void ApplicationDefaults::stopObservingChanges()
{
    _userDefaults.removeChangeObserver(this);
}

const Ref<Dictionary>& ApplicationDefaults::copiedDefaults()
{
    if (_snapshotIsStale)
        preferenceChanged();
    return copiedUserDefaults;
}

// Refills the same dictionary object, so whoever kept a reference to it sees the new values as
// well. The flag is cleared before the store is read: a change that arrives during the copying
// marks the snapshot stale again.
void ApplicationDefaults::preferenceChanged()
{
    _snapshotIsStale = false;
    const Ref<Dictionary> current = _userDefaults.dictionaryRepresentation();
    copiedUserDefaults->removeAllObjects();
    copiedUserDefaults->addEntriesFromDictionary(*current);
}

// A missing font leaves the member null. Otherwise a mutable copy is taken, because the paragraph
// style may be set on it below.
void ApplicationDefaults::loadDefaultFont()
{
    Ref<Dictionary> font
        = unarchived(_userDefaults.objectForKey(QStringLiteral("global.defaultFont"))).toDictionary();
    _defaultFontDict = font ? textAttributesRestoringTypography(font->mutableCopy()) : nullptr;
    if (!_defaultFontDict)
        return;
    const int lineBreakingMode = int(_userDefaults.integerForKey(QStringLiteral("global.lineBreakingMode")));
    const Ref<ParagraphStyle> style
        = _defaultFontDict->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();
    // Mode 0 with no style adds nothing. Mode 2 with no style creates one with mode 2. An existing
    // style is copied and takes on the mode, even 0. A mode outside the range is not applied, but
    // the style is still set.
    if (style || lineBreakingMode != 0) {
        Ref<ParagraphStyle> copy = style ? style->mutableCopy() : ParagraphStyle::create();
        if (lineBreakingMode >= 0 && lineBreakingMode <= int(LineBreakMode::ByTruncatingMiddle))
            copy->setLineBreakMode(LineBreakMode(lineBreakingMode));
        _defaultFontDict->setObject(copy, ParagraphStyleAttributeName);
    }
}

void ApplicationDefaults::loadFavoriteFonts()
{
    _favoriteFontArray
        = mutableArrayOf(_userDefaults.objectForKey(QStringLiteral("global.favorite_text_attributes")));
}

// An empty text falls back to a dark grey, one third of white.
void ApplicationDefaults::loadControlCharacterColor()
{
    const QString text = _userDefaults.stringForKey(QStringLiteral("global.controlCharactersColor"));
    _controlCharacterColor
        = text.isEmpty() ? Color::colorWithCalibratedWhite(1.0 / 3.0, 1) : colorFromString(text);
}

// Serves two groups: the row colours belong to "document", the other two lists to "background
// colors". That is why savePreferences calls it for either.
void ApplicationDefaults::loadColors()
{
    _alternatingRowColors
        = colorsFromTexts(_userDefaults.arrayForKey(QStringLiteral("global.alternating_row_colors")));
    _backgroundColorsArray
        = colorsFromTexts(_userDefaults.arrayForKey(QStringLiteral("global.background_colors")));
    _titleForColorArray = Array::create();
    if (const Ref<Array> titles
        = _userDefaults.arrayForKey(QStringLiteral("global.titles_for_background_colors")))
        for (const Value& title : *titles)
            _titleForColorArray->addObject(title.toString());
}

// Rebuilds each record with its colour text turned into a colour. Entries that are no dictionary
// are skipped, so those after them move up an index.
void ApplicationDefaults::loadLabels()
{
    _labelArray = Array::create();
    if (const Ref<Array> labels = _userDefaults.arrayForKey(QStringLiteral("global.label")))
        for (const Value& record : *labels)
            if (const Ref<Dictionary> entry = record.toDictionary())
                _labelArray->addObject(Dictionary::create(
                    {{QStringLiteral("color"), colorFromString(entry->stringForKey(QStringLiteral("color")))},
                        {QStringLiteral("label"), entry->objectForKey(QStringLiteral("label"))}}));
}

void ApplicationDefaults::loadCalendarStyles()
{
    _calendarStyles
        = MakePlistMutable(unarchived(_userDefaults.objectForKey(QStringLiteral("global.calendar_styles"))))
              .toDictionary();
}

// The argument's keys are group names; a group counts as changed when its value is not nil. Null
// is taken as no groups: the custom styles and the last colour are still stored, the snapshot
// renewed and both notifications posted.
void ApplicationDefaults::savePreferences(const Ref<Dictionary>& changedGroups)
{
    const Ref<Dictionary> changed = changedGroups ? changedGroups : Dictionary::create();
    stopObservingChanges();
    if (_lastSelectedColor)
        _userDefaults.setObject(stringFromColor(_lastSelectedColor), kLastSelectedColor);
    // An empty library removes its key; the next launch finds nothing there and starts with an
    // empty array again.
    auto storeLibrary = [this](const Ref<Array>& styles, const QString& key) {
        if (styles && styles->count())
            _userDefaults.setObject(Value::data(archivedDataWithRootObject(styles)), key);
        else
            _userDefaults.removeObjectForKey(key);
    };
    storeLibrary(_customBoxStyles, kCustomBoxStyles);
    storeLibrary(_customLineStyles, kCustomLineStyles);
    _userDefaults.synchronize();

    // The caches and the snapshot are renewed before anyone hears of the change, so that the
    // observers read the new values.
    auto has = [&changed](
                   const char* group) { return !changed->objectForKey(QString::fromLatin1(group)).isNil(); };
    if (has("background colors") || has("document"))
        loadColors();
    if (has("editor")) {
        loadDefaultFont();
        loadControlCharacterColor();
    }
    if (has("color labels"))
        loadLabels();
    if (has("favorite fonts"))
        loadFavoriteFonts();
    if (has("date & time"))
        loadCalendarStyles();
    preferenceChanged();
    observeChanges();

    postNotificationNameOnMainThread(ZiVPreferenceChangedNotification, Value(changed));
    postNotificationNameOnMainThread(ZiVDocumentRedrawNotification, Value::pointer(this));
}

// Null removes the key, while an empty list is stored as such.
void ApplicationDefaults::writeOpenDocuments(const Ref<Array>& list)
{
    // Detached, so that the snapshot keeps the value it had.
    stopObservingChanges();
    if (list)
        _userDefaults.setObject(list, kLastOpenedDocumentsKey);
    else
        _userDefaults.removeObjectForKey(kLastOpenedDocumentsKey);
    _userDefaults.synchronize();
    observeChanges();
}

void ApplicationDefaults::registerOpenDocument(const QString& path)
{
    if (path.isEmpty())
        return;
    Ref<Array> list = _userDefaults.arrayForKey(kLastOpenedDocumentsKey);
    if (!list)
        list = Array::create();
    // Paths are compared exactly, so another spelling of the same file is a separate entry. A path
    // already listed returns without writing.
    for (const Value& entry : *list)
        if (entry.isString() && entry.toString() == path)
            return;
    list->addObject(path);
    writeOpenDocuments(list);
}

void ApplicationDefaults::unregisterOpenDocument(const QString& path)
{
    const Ref<Array> list = _userDefaults.arrayForKey(kLastOpenedDocumentsKey);
    if (path.isEmpty() || !list || !list->count())
        return;
    // Drops every occurrence and keeps the order: removing a from [a, b, a] leaves [b]. Entries
    // that are not strings are kept.
    Ref<Array> kept = Array::create();
    for (const Value& entry : *list)
        if (!(entry.isString() && entry.toString() == path))
            kept->addObject(entry);
    writeOpenDocuments(kept);
}

// Writes only if there is something to clear.
void ApplicationDefaults::clearOpenDocuments()
{
    const Ref<Array> list = _userDefaults.arrayForKey(kLastOpenedDocumentsKey);
    if (list && list->count())
        writeOpenDocuments(nullptr);
}

} // namespace ziv
