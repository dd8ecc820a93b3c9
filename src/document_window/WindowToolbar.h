// The document window's toolbar: its items made from the catalogue, the saved configuration that
// every document window shares, the customisation dialog, the controls of the view items (find
// and replace fields, font, colours, border, add-column, pop-ups), the commands behind them and
// the deferred pass that enables the items and turns them to the face of their next use.
#pragma once

#include "document_window/DebouncedPass.h"
#include "platform/text/Color.h"
#include "platform/values/Dictionary.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QSlider;
class QToolBar;
class QToolButton;
class QWidget;

namespace ziv {

class DocumentWindow;
class FontPickerButton;
class UserDefaults;

class WindowToolbar : public QObject {
public:
    explicit WindowToolbar(DocumentWindow* window);
    ~WindowToolbar() override;

    // Where every toolbar's configuration is kept ("NSToolbar Configuration " + the toolbar's
    // identifier); none keeps it for the running program only. Not owned.
    static void setConfigurationDefaults(UserDefaults* defaults);

    QToolBar* toolbar() const { return _toolbar; }
    // `setupToolbar`: the toolbar, filled from the saved configuration or the default set.
    void setupToolbar();
    // `customizeToolbar:`: the customisation dialog, unless the toolbar is hidden or the dialog
    // already runs.
    void customizeToolbar();
    bool isCustomizationPaletteRunning() const { return _customizing; }

    // The identifiers shown, in order, separators and spaces included.
    QStringList itemIdentifiers() const;
    // Shows the identifiers (unknown ones are left out) in this window and in every other document
    // window, and saves them as the shared configuration.
    void setItemIdentifiers(const QStringList& identifiers);

    // `toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:`: a new item, or null for an
    // identifier outside the catalogue (the platform's own included). View items share their view.
    QAction* itemForItemIdentifier(const QString& identifier, bool willBeInserted);
    // `toolbarWillAddItem:`.
    void toolbarWillAddItem(QAction* item);
    // The item of that identifier standing in the toolbar (the first when several); null if none.
    QAction* itemWithIdentifier(const QString& identifier) const;
    static QString identifierOfItem(const QAction* item);

    // The button images of the last chosen colours and border style.
    void setIconForTextForegroundColor(const Ref<Color>& color);
    void setIconForTextBackgroundColor(const Ref<Color>& color);
    void setIconForBackgroundColor(const Ref<Color>& color);
    void updateButtonImageForBoxStyle();
    // The opacity slider shows the window's opacity (1.0 for opaque) without sending it back.
    void showWindowOpacity(double opacity);
    const Ref<Color>& textForegroundColor() const { return _toolbar_fgColor; }
    const Ref<Color>& textBackgroundColor() const { return _toolbar_bgColor; }
    const Ref<Color>& backgroundColor() const { return _toolbar_nt_bgColor; }
    const Ref<Dictionary>& boxStyle() const { return _toolbarBoxStyle; }
    // The colours and border style chosen last in this document, from its attributes.
    void restoreStoredChoices();

    // Fills the menu with the outline snippets of the library as they are now, each pasting its
    // snippet (the toolbar's and the organize bar's library pop-ups).
    static void fillOutlineLibraryMenu(QMenu* menu, DocumentWindow* window);

    // The window's commands behind the items and their controls.
    void registerActions(const std::function<void(const QString&, std::function<void(QObject*)>)>& add);
    // Nothing when the action is not the toolbar's.
    std::optional<bool> validateAction(const QString& action, QAction* item) const;

    // `validateToolbarItem:`: asks for a toolbar pass after "global.GuiDelayTime"; answers the
    // item's enabled state as it is.
    bool validateToolbarItem(QAction* item);
    // `doValidateToolbarItem`: the pass itself.
    void doValidateToolbarItem();
    bool isToolbarPassPending() const;

    // The controls of the view items.
    QLineEdit* searchField() const { return TEXT_search; }
    QLineEdit* replaceField() const { return TEXT_replace; }
    QToolButton* addColumnButton() const { return BTN_add_column; }
    QToolButton* addColumnMenu() const { return PUB_add_column; }
    QWidget* addColumnView() const { return VIEW_add_column; }
    FontPickerButton* fontPicker() const { return PUB_font_face; }
    QToolButton* fontFaceButton() const { return BTN_font_face; }
    QToolButton* textSizeMenu() const { return PUB_text_size; }
    QToolButton* control(const QString& name) const;
    // The entry of a zoom pop-up a scale selects: the one tagged with the scale in per cent
    // (truncated), else the one tagged 0; -1 when neither exists.
    static int zoomEntryForScale(const std::vector<int>& tags, double scale);
    // The editor's (or the comment pane's) zoom pop-up shows the factor in force.
    void showZoomFactor(bool editor);
    QToolButton* zoomPopUp(bool editor) const;
    // The size of the small size mode (2) or of the regular one.
    void setSmallSizeMode(bool small);
    bool isSmallSizeMode() const { return _smallSize; }
    // The stamp pop-up lists a stamp of now for each format of the preferences.
    void reconstructMenuForDateAndTimeStamps();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildViews();
    QAction* makeImageItem(const QString& identifier);
    QAction* makeViewItem(const QString& identifier, QWidget* view);
    QWidget* viewForIdentifier(const QString& identifier) const;
    void layOutAddColumn();
    void applyAddColumnLayout(bool redisplay);
    void rebuild(const QStringList& identifiers);
    void saveConfiguration() const;
    void chooseTextForegroundColor(const Ref<Color>& color);
    void chooseTextBackgroundColor(const Ref<Color>& color);
    void chooseBackgroundColor(const Ref<Color>& color);
    void chooseBoxStyle(const Ref<Dictionary>& style);
    void showFontOfFirstResponder();

    DocumentWindow* _window; // not owned
    DebouncedPass _toolbarPass {[this] { doValidateToolbarItem(); }};
    QToolBar* _toolbar = nullptr;
    // The views of the view items live here while they stand in no toolbar.
    QWidget* _home = nullptr;
    bool _customizing = false;
    bool _smallSize = true;
    bool _storedChoicesRestored = false;

    QLineEdit* TEXT_search = nullptr;
    QLineEdit* TEXT_replace = nullptr;
    QWidget* VIEW_show_nth_level = nullptr;
    QWidget* VIEW_tb_filter_document = nullptr;
    QWidget* VIEW_add_column = nullptr;
    QToolButton* BTN_add_column = nullptr;
    QToolButton* PUB_add_column = nullptr;
    QToolButton* PUB_tb_sort = nullptr;
    QWidget* VIEW_tb_library_outline = nullptr;
    QWidget* VIEW_nt_bg_color = nullptr;
    QToolButton* BTN_nt_bg_color = nullptr;
    QToolButton* BTN_nt_bg_color_menu = nullptr;
    QWidget* VIEW_tb_labeling = nullptr;
    QWidget* VIEW_borderline_tb = nullptr;
    QToolButton* BTN_borderline = nullptr;
    QToolButton* BTN_borderline_menu = nullptr;
    QWidget* VIEW_tb_outline_style = nullptr;
    QToolButton* PUB_tb_outline_style = nullptr;
    QWidget* VIEW_tb_filter_item = nullptr;
    QWidget* VIEW_font_tb = nullptr;
    FontPickerButton* PUB_font_face = nullptr;
    QToolButton* BTN_font_face = nullptr;
    QToolButton* PUB_text_size = nullptr;
    QWidget* VIEW_text_color_tb = nullptr;
    QToolButton* BTN_fg_color = nullptr;
    QToolButton* BTN_fg_color_menu = nullptr;
    QToolButton* BTN_bg_color = nullptr;
    QToolButton* BTN_bg_color_menu = nullptr;
    QWidget* VIEW_date_time_stamp_tb = nullptr;
    QToolButton* BTN_date_time_stamp = nullptr;
    QToolButton* PUB_date_time_stamp = nullptr;
    QWidget* VIEW_window_opacity = nullptr;
    QSlider* SLDR_window_opacity = nullptr;
    QWidget* VIEW_zoom_editor = nullptr;
    QWidget* VIEW_zoom_note = nullptr;

    Ref<Color> _toolbar_fgColor;
    Ref<Color> _toolbar_bgColor;
    Ref<Color> _toolbar_nt_bgColor;
    Ref<Dictionary> _toolbarBoxStyle;
};

} // namespace ziv
