// The window's side of the style commands: what the editing controller asks of the application's
// shared rule editor, stylesheet panel and palettes for the document in this window. The palettes
// that live above the window reach it through the hooks they fill in here.
#pragma once

#include "document_window/WindowPaletteServices.h"

#include <functional>

namespace ziv {

class DocumentWindow;

class WindowStylingServices : public WindowPaletteServices {
public:
    explicit WindowStylingServices(DocumentWindow* window)
        : _window(window)
    {
    }

    Ref<Dictionary> configureRule(const Ref<Dictionary>& rule) override;
    bool isStyleSheetPanelVisible() const override;
    void showItemStylesheet() override;
    void showDocumentStylesheet() override;
    void updateStyleSheetPanelEditor() override;
    bool windowFrameInitFlag() const override;
    void setWindowAlphaValue(double alpha) override;
    bool isInformationPaletteVisible() const override;
    void openDocumentPropertiesPanel() override;
    std::optional<SortSheetChoice> runSortConfigurator(
        const QStringList& fieldTitles, int selectedField, const QStringList& typeTitles) override;
    void popUpContextMenu(const QString& menu, const QPointF& location) override;
    // The column header of every editor pane of the window.
    void showColumnHeader(bool shown) override;
    void updateColumnHeaderSize() override;
    void endEditColumnTitle() override;
    void updateColumnHeaderVisibility() override;
    void editColumnTitleAt(double x, bool selectAll) override;
    Ref<Array> serializedColumnsArrayForResizing() const override;

    // What the application's palettes answer; empty hooks answer "not shown" and do nothing.
    struct PaletteHooks {
        std::function<bool()> isInformationPaletteVisible;
        std::function<void()> openDocumentPropertiesPanel;
    };
    static PaletteHooks& paletteHooks();

    DocumentWindow* window() const { return _window; }

private:
    DocumentWindow* _window; // not owned
};

} // namespace ziv
