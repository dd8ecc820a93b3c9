// The controller of the reusable border-editing panel: it builds the panel around a
// BorderConfiguratorView, keeps the user's saved box styles and line styles in two pop-ups, saves
// the edited border dictionary or line style into those libraries, widens or narrows its host
// window to show or hide the library controls, and reports every change to its host. Hosts: the
// border palette, and the rule editor, which runs it in a modal panel.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace ziv {

class BorderConfigurator;
class BorderConfiguratorView;

// The host of a configurator.
class BorderConfiguratorTarget {
public:
    virtual ~BorderConfiguratorTarget() = default;
    // The border dictionary changed (read it from the configurator).
    virtual void changeBoxStyle(BorderConfigurator& configurator) = 0;
    // With no edge picked: one attribute of the selected fields' borders (null key: the whole
    // line style in value).
    virtual void changeAttribute(const QString& key, const Value& value) { (void)key, (void)value; }
};

inline const QString ShowCustomBorderStylesKey = QStringLiteral("global.palette.border.show_custom_styles");

class BorderConfigurator : public QObject {
public:
    // Narrow: library controls hidden; wide: shown.
    static constexpr int NarrowWidth = 177;
    static constexpr int WideWidth = 390;

    BorderConfigurator();
    ~BorderConfigurator() override;

    QWidget* panelView() const { return VIEW_panel; }
    BorderConfiguratorView* selectorView() const { return VIEW_selector; }

    void setTarget(BorderConfiguratorTarget* target) { _target = target; }
    BorderConfiguratorTarget* target() const { return _target; }
    // Asked, with no edge picked, whether the selected fields' borders can be changed and removed.
    void setValidationActionForSelectedFields(std::function<bool()> action)
    {
        _actionForValidationOfSelectedFields = std::move(action);
    }
    void setValidationActionForRemovingSelectedFields(std::function<bool()> action)
    {
        _actionForValidationOfRemovingSelectedFields = std::move(action);
    }
    bool hasValidationTarget() const { return bool(_actionForValidationOfSelectedFields); }
    bool validateSelectedFields() const;
    bool validateRemovingSelectedFields() const;

    Ref<Dictionary> borderDictionary() const;
    void setBorderDictionary(const Ref<Dictionary>& dictionary);
    void resetPanel();
    void activatePanel();

    // From the view.
    void changeBorderStyle();
    void changeAttribute(const QString& key, const Value& value);

    // The actions.
    void toggleCustomizeDrawer();
    // With askForName the naming sheet opens; otherwise the entry is named with the date and time.
    void saveBorderStyleToLibrary(bool askForName);
    void saveLineStyleToLibrary(bool askForName);
    // The sheet's buttons: OK is tagged 1.
    void closeBorderStyleConfigSheet(int tag);
    void pasteBorderStylesFromLibrary(int index);
    void setupPanelForModal(bool flag);
    void reconstructMenuForBoxLibrary();
    void reconstructMenuForLineStyleLibrary();

    QToolButton* customButton() const { return BTN_custom; }
    QComboBox* libraryPopUp() const { return PUB_library; }
    QComboBox* stylePopUp() const;
    QPushButton* libraryButton() const;
    // The naming sheet, while it is open.
    QDialog* namingSheet() const;
    QLineEdit* nameField() const { return TEXT_library; }
    QPushButton* nameOkButton() const { return BTN_library_ok; }

private:
    enum class SheetKind { BoxStyle, LineStyle };
    void openNamingSheet(SheetKind kind);
    void sheetDidEnd(SheetKind kind, int returnCode);
    void appendRecord(SheetKind kind, const Ref<Dictionary>& record);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget* VIEW_panel = nullptr;
    BorderConfiguratorView* VIEW_selector = nullptr;
    QToolButton* BTN_custom = nullptr;
    QComboBox* PUB_library = nullptr;
    QWidget* VIEW_library = nullptr;
    QPointer<QDialog> WIN_library;
    QLineEdit* TEXT_library = nullptr;
    QPushButton* BTN_library_ok = nullptr;
    BorderConfiguratorTarget* _target = nullptr;
    std::function<bool()> _actionForValidationOfSelectedFields;
    std::function<bool()> _actionForValidationOfRemovingSelectedFields;
    Qt::KeyboardModifiers _clickModifiers;
};

} // namespace ziv
