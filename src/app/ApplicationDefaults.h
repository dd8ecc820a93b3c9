// The owner of the program's preferences: the factory defaults of every key in nine groups, the
// snapshot of all current values that every subsystem reads instead of the live defaults, decoded
// copies of the preferences stored as text or archives, writing the changed ones back, and the
// list of documents open right now (what a launch after a crash reopens).
#pragma once

#include "platform/text/Color.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QString>
#include <QStringList>

#include <atomic>

namespace ziv {

class UserDefaults;

inline const QString kLastOpenedDocumentsKey = QStringLiteral("global.last_opened_documents");
inline const QString kObjectAccessHistoryLengthKey = QStringLiteral("global.number_of_object_access_history");

class ApplicationDefaults {
public:
    // The program's one instance, on the standard defaults, created on first use.
    static ApplicationDefaults* sharedInstance();

    // Registers the factory defaults on the given defaults and reads the caches from them.
    explicit ApplicationDefaults(UserDefaults& defaults);
    ~ApplicationDefaults();
    ApplicationDefaults(const ApplicationDefaults&) = delete;
    ApplicationDefaults& operator=(const ApplicationDefaults&) = delete;

    // {group name: {key: default}}, new on every call; the groups in order "general",
    // "document", "editor", "drag & drop", "favorite fonts", "background colors", "color labels",
    // "key bindings", "date & time".
    static Ref<Dictionary> defaultDictionary();
    static QStringList groupNames();

    UserDefaults& defaults() const { return _userDefaults; }
    // Every key with its current value. One dictionary for the life of this object: it is
    // refilled, on the next call, after any change of the defaults, except the open-document
    // list's own writes.
    const Ref<Dictionary>& copiedDefaults();

    // The caches. The two style libraries may be changed in place; savePreferences stores them.
    const Ref<Array>& customBoxStyles() const { return _customBoxStyles; }
    const Ref<Array>& customLineStyles() const { return _customLineStyles; }
    const Ref<Dictionary>& defaultFontDict() const { return _defaultFontDict; }
    const Ref<Color>& controlCharacterColor() const { return _controlCharacterColor; }
    const Ref<Array>& alternatingRowColors() const { return _alternatingRowColors; }
    const Ref<Array>& backgroundColorsArray() const { return _backgroundColorsArray; }
    const Ref<Array>& titleForColorArray() const { return _titleForColorArray; }
    // {"color": colour, "label": name}; the label number is the index.
    const Ref<Array>& labelArray() const { return _labelArray; }
    const Ref<Array>& favoriteFontsArray() const { return _favoriteFontArray; }
    const Ref<Dictionary>& calendarStyles() const { return _calendarStyles; }
    // File extensions of movies.
    const QStringList& QTCommonTypes() const { return _qt_common_types; }
    // The colour last chosen in the colour panel, kept across launches.
    const Ref<Color>& lastSelectedColor() const { return _lastSelectedColor; }
    void setLastSelectedColor(const Ref<Color>& color) { _lastSelectedColor = color; }

    // Refills the snapshot now.
    void preferenceChanged();
    // Writes the style libraries and the panel colour, reloads the caches of the changed groups
    // (keys of `changedGroups`), announces "ZiV preference changed" with them, then "ZiV document
    // redraw". Called when the preferences window is confirmed and at termination.
    void savePreferences(const Ref<Dictionary>& changedGroups);

    // The open-document list; these writes leave the snapshot as it was.
    void registerOpenDocument(const QString& path);
    void unregisterOpenDocument(const QString& path);
    void clearOpenDocuments();

private:
    void doInitialization();
    void observeChanges();
    void stopObservingChanges();
    void loadDefaultFont();
    void loadControlCharacterColor();
    void loadColors();
    void loadLabels();
    void loadFavoriteFonts();
    void loadCalendarStyles();
    void writeOpenDocuments(const Ref<Array>& list);

    UserDefaults& _userDefaults;
    Ref<Dictionary> copiedUserDefaults;
    std::atomic<bool> _snapshotIsStale {true};
    Ref<Array> _customBoxStyles;
    Ref<Array> _customLineStyles;
    Ref<Dictionary> _defaultFontDict;
    Ref<Array> _backgroundColorsArray;
    Ref<Array> _titleForColorArray;
    Ref<Color> _controlCharacterColor;
    Ref<Array> _alternatingRowColors;
    Ref<Array> _labelArray;
    Ref<Array> _favoriteFontArray;
    Ref<Dictionary> _calendarStyles;
    QStringList _qt_common_types;
    Ref<Color> _lastSelectedColor;
};

} // namespace ziv
