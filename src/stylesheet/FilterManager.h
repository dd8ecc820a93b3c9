// The keeper of filters: the fixed vocabulary rules are built from (rule types, their conditions
// and fixed values, and the key naming each allowed combination), the global filters that live in
// the user defaults, and the library filters read from the files of the library folder "Filters".
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "platform/services/UndoManager.h"

#include <QString>

#include <functional>
#include <memory>

namespace ziv {

struct Notification;

// What the manager needs from the application, which it cannot include. Each has a harmless
// default, so the manager also works alone (in tests and tools).
struct FilterHooks {
    // Asks the periodic task manager to call back whenever the folder's modification date
    // changes. Default: nothing is polled.
    static std::function<void(const QString& path, std::function<void()> callback)>& setPolledPath();
};

class FilterManager {
public:
    // The single manager, created on first use.
    static FilterManager* sharedInstance();
    // Creates the shared instance; a second one is refused with a log line and null.
    static FilterManager* createSharedInstance();
    // Ends the shared instance (its observers go with it); the next use creates a new one.
    static void releaseSharedInstance();
    ~FilterManager();
    FilterManager(const FilterManager&) = delete;
    FilterManager& operator=(const FilterManager&) = delete;

    // Vocabulary.
    const Ref<Array>& availableFilterRules() const { return _availableRules; }
    const Ref<Array>& allAvailableConditions() const { return _availableConditions; }
    Ref<Array> allAvailableConditionsForRule(const QString& ruleType) const;
    Ref<Array> availableConditionsForFilterRule(const QString& ruleType) const;
    // Null for types without fixed values.
    Ref<Array> availableValuesForFilterRule(const QString& ruleType) const;
    QString conditionStringWithRule(const Ref<Dictionary>& rule) const;

    // Global filters: callers change the array in place or replace its contents.
    const Ref<Array>& globalFilters() const { return _globalFilters; }
    void setGlobalFilters(const Ref<Array>& filters);
    // Library filters, each with "filename".
    const Ref<Array>& filtersInCollections() const { return _filtersInCollections; }
    // Re-reads the library filters and posts "ZiV filter list change".
    void reloadFiltersInCollections();
    UndoManager& undoManager() { return *_undoManager; }

    // The handler of "ZiV object termination": stores the global filters into the defaults.
    void doTermination(const Notification& notification);

private:
    FilterManager();
    void doInitialization();

    Ref<Array> _globalFilters;
    Ref<Array> _filtersInCollections;
    Ref<Array> _availableRules;
    Ref<Dictionary> _availableConditionsForRules;
    Ref<Dictionary> _availableValuesForRules;
    Ref<Array> _availableConditions;
    std::unique_ptr<UndoManager> _undoManager;
};

// The folder of library filters: "Filters" inside the library folder.
QString filtersLibraryDirectory();
// The library filters: the "qur1_filter" files, then the "ziv2_filter" files, each with its path.
Ref<Array> getFiltersInLibrary();
// The filter records read from the folder's files with exactly that extension (case counts);
// unreadable files are logged and skipped. With recordPath, each record gets "filename".
Ref<Array> collectFiltersInDirectoryWithExtension(
    const QString& folder, const QString& extension, bool recordPath);
// A filter record from a filter file's bytes, or null (error set) when they hold none.
Ref<Dictionary> filterRecordFromData(const QByteArray& data, QString* error = nullptr);

// The display text of a rule's value for the rule lists, or a null string for the types whose
// value is not shown. Field and column titles map identifiers to titles.
QString descriptionForValueOfRuleForType(const Ref<Dictionary>& rule, const QString& ruleType,
    const Ref<Dictionary>& fieldTitles, const Ref<Dictionary>& columnTitles);

} // namespace ziv
