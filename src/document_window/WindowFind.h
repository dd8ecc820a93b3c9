// The find side of a document window: the find commands of the menu and of the find panel handed
// to the editing controller with the panel's options, their validation, and what the controller
// asks while it finds and draws marks (the panel's strings and options, messages, redrawing).
#pragma once

#include "controller/FindServices.h"
#include "filters/FindPanel.h"

#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QTimer;

namespace ziv {

class DocumentWindow;

class WindowFind : public FindServices, public FindPanelClient {
public:
    explicit WindowFind(DocumentWindow* window);
    ~WindowFind() override;
    WindowFind(const WindowFind&) = delete;
    WindowFind& operator=(const WindowFind&) = delete;

    // The window's find actions.
    // Hands each action and its handler to the window.
    void registerActions(const std::function<void(const QString&, std::function<void()>)>& add);
    // Nothing when the action is not one of find's.
    std::optional<bool> validateAction(const QString& action) const;
    // The window became key: it is the panel's front document, its toolbar fields take the
    // panel's strings, and it draws its marks afresh.
    void windowDidBecomeKey();
    // The find and replace fields of the toolbar (the find bar); their edits reach the panel.
    void attachToolbarFields(QLineEdit* search, QLineEdit* replace);
    // `controlTextDidChange:` of the two fields.
    void searchFieldDidChange();
    void replaceFieldDidChange();
    // `openFindPanelOnToolbar:`: the toolbar shown, its find field focused with its text selected.
    void openFindPanelOnToolbar();
    // The last message flashed while the panel was hidden.
    const QString& flashedMessage() const { return _flashed; }

    // FindServices
    QString findString() const override;
    bool isCaseInsensitive() const override;
    int wordMatchMode() const override;
    bool areAllResultsShown() const override;
    bool isFindPanelShown() const override;
    void setStringToMessage(const QString& message) override;
    void flashMessage(const QString& message) override;
    void redisplayTextViews() override;

    // FindPanelClient
    void setFindStringToToolbar(const QString& string) override;
    void setReplaceStringToToolbar(const QString& string) override;
    void performFindPanelAction(const QString& action) override;
    void findHighlightOptionsChanged() override;

private:
    void useSelectionToFind();
    void redrawMarks();
    // The command with the panel's options after the field it depends on was copied into it.
    void fromToolbar(const QString& action);

    DocumentWindow* _window; // not owned
    QLineEdit* _search = nullptr; // the toolbar's; not owned
    QLineEdit* _replace = nullptr;
    QString _flashed;
    QTimer* _flashTimer = nullptr;
};

} // namespace ziv
