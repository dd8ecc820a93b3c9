// The floating "Border" palette: hosts one border configurator and connects it to the front
// outline document. It loads the border of the current field whenever the document refreshes its
// palettes, and applies what the user edits to the selected fields: whole border dictionaries as
// box styles, single attributes as border attribute changes.
#pragma once

#include "palettes/BorderConfigurator.h"

#include <QWidget>

#include <memory>

namespace ziv {

class PaletteDocumentHost;

inline const QString IsBoxPanelShownKey = QStringLiteral("global.isBoxPanelShown");

class BorderPalette : public QWidget, public BorderConfiguratorTarget {
public:
    static BorderPalette* sharedInstance();
    static bool exists();
    ~BorderPalette() override;

    QWidget* window() { return this; }
    BorderConfigurator& configurator() { return *_borderConfigrator; }

    // NO without an outline document.
    bool validateChangePartialBorderStyle() const;
    bool validateRemoveBordersFromSelectedFields() const;

    void changeBoxStyle(BorderConfigurator& configurator) override;
    void changeAttribute(const QString& key, const Value& value) override;

    // "ZiV validate panel update" (the document, or none for the front one) and "ZiV validate
    // panel reset".
    void updateEditor(PaletteDocumentHost* document);
    void resetPanel();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Hidden, the palette lets every change go by: shown again (Show Palettes shows it as a plain
    // window) it reads the front document's border.
    void showEvent(QShowEvent* event) override;

private:
    BorderPalette();

    std::unique_ptr<BorderConfigurator> _borderConfigrator;
};

} // namespace ziv
