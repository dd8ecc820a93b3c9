// The "favorite fonts" group: ten named sets of text attributes that the font menus offer.
// Entries are renamed and given other attributes, never added, removed or reordered.
#pragma once

#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"
#include "platform/values/Array.h"

class QTableWidget;

namespace ziv {

class FontAttributesView;

class PreferencePaneFonts : public PreferencePane {
public:
    QString className() const override { return QStringLiteral("PreferencePaneFonts"); }
    QString groupName() const override { return QStringLiteral("favorite fonts"); }
    MenuRecord nameAndOrderForMenu() const override;
    void synchronizeToDefaults() override;

    // The configurator's action: the selected entry takes the attributes.
    void setFont(const Ref<Dictionary>& attributes);
    void tableViewSelectionDidChange();

    const Ref<Array>& favoriteFontArray() const { return _favoriteFontArray; }
    QTableWidget* table() const { return TBLV_ffont; }
    FontAttributesView* configurator() const { return VIEW_fontConfigurator; }

protected:
    QWidget* makeView() override;
    void loadPreferencesWithDictionary(const PreferenceSource& source) override;
    void writeValues(UserDefaults& defaults) override;
    void didLoadView() override;

private:
    void reloadTable();

    QTableWidget* TBLV_ffont = nullptr;
    FontAttributesView* VIEW_fontConfigurator = nullptr;
    Ref<Array> _favoriteFontArray;
    Ref<Dictionary> _selectedFontDict;
    bool _reloading = false;
};

} // namespace ziv
