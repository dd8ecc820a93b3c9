// What the stylesheet-library, named-style, border and sorting commands of the editing controller
// need of the application around them: the stylesheet library and its file dialogs, the named-style
// menus, the line and box styles the border menus are built from, the border palette, and the sort
// configurator sheet. Every service has a harmless default, so a preview or a test implements only
// what it has.
#pragma once

#include "controller/StylingServices.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ziv {

// The choices of the sort configurator sheet when the user confirms it.
struct SortSheetChoice {
    int fieldIndex = -1; // index into fieldsForSort; -1: none selected
    int optionIndex = -1; // index into the type list of the field; -1: none selected
    int orderIndex = 0; // 0 ascending, any other descending
    bool automatic = false;
};

class StyleExtrasServices {
public:
    virtual ~StyleExtrasServices() = default;

    // The stylesheet library: entries whose "object" is a stylesheet file's dictionary.
    virtual Ref<Array> styleSheetLibraryList() const { return Array::create(); }
    virtual void updateStyleSheetLibraryList() { }
    // Asks for a title (stored under titleKey) and writes the object into the library folder of
    // that type, or into a file of the user's choice.
    virtual void saveToLibrary(
        const Ref<Dictionary>& object, const QString& type, const QString& titleKey, const QString& extension)
    {
        (void)object, (void)type, (void)titleKey, (void)extension;
    }
    virtual void saveToFile(
        const Ref<Dictionary>& object, const QString& type, const QString& titleKey, const QString& extension)
    {
        (void)object, (void)type, (void)titleKey, (void)extension;
    }
    // The open panel, one file with one of the extensions; empty when cancelled.
    virtual QString chooseFileWithExtensions(const QStringList& extensions)
    {
        (void)extensions;
        return QString();
    }

    // The named-style items of both named-style menus (after the two fixed ones), replaced whole.
    virtual void setNamedStyleMenuItems(const std::vector<MenuEntry>& entries) { (void)entries; }
    virtual void updateNamedStyleEditor() { }

    // Line and box styles: the twelve presets, the user's saved line styles and box styles
    // (each saved entry holding its style under "style").
    virtual Ref<Array> defaultLineStyles() const { return Array::create(); }
    virtual Ref<Array> customLineStyles() const { return Array::create(); }
    virtual Ref<Array> customBoxStyles() const { return Array::create(); }
    virtual bool isBorderPaletteVisible() const { return false; }

    // The sort configurator sheet: shown with the field titles, the selected field and the type
    // titles; answers the user's choice, or nothing when cancelled.
    virtual std::optional<SortSheetChoice> runSortConfigurator(
        const QStringList& fieldTitles, int selectedField, const QStringList& typeTitles)
    {
        (void)fieldTitles, (void)selectedField, (void)typeTitles;
        return std::nullopt;
    }
};

} // namespace ziv
