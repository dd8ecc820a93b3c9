// The application's single find-and-replace panel: it holds the find and replace strings and the
// find options, keeps them across launches in the user defaults and hands them out as one options
// dictionary. It searches nothing itself: its buttons send the find commands to the front document
// window, and the windows read its strings and options and write into its message line.
#pragma once

#include "platform/values/Dictionary.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ziv {

class UserDefaults;

// A document window as the panel sees it.
class FindPanelClient {
public:
    virtual ~FindPanelClient() = default;
    // The window's own find and replace fields follow the panel's.
    virtual void setFindStringToToolbar(const QString& string) = 0;
    virtual void setReplaceStringToToolbar(const QString& string) = 0;
    // A find command of the panel's buttons ("findNextFromPanel:", "replaceAllFromPanel:", ...).
    virtual void performFindPanelAction(const QString& action) = 0;
    // The options that decide what is highlighted changed: draw again.
    virtual void findHighlightOptionsChanged() = 0;
};

class FindPanel : public QWidget {
public:
    // The single panel, made on first use; allocInit makes it, or, when it exists already, logs
    // "Attempt to allocate more than one FindPanel object!" and answers null.
    static FindPanel* sharedInstance();
    static FindPanel* allocInit();
    static bool exists();
    ~FindPanel() override;
    void respawn() { }

    // {"case insensitive", "word", "only displayed item", "only hoisted family", "find string" and
    // "replace string" only when not empty}, a new dictionary on every call.
    Ref<Dictionary> getFindOptions() const;
    bool isCaseInsensitive() const { return _isCaseSensitive; }
    int wordMatchMode() const { return _wordMatchMode; }
    bool areAllResultsShown() const { return _showAllResults; }
    bool isVisibleItemOnly() const { return _isVisibleItemOnly; }
    bool isHoistedFamilyOnly() const { return _isHoistedFamilyOnly; }
    QString findString() const;
    QString replaceString() const;
    // Nil does nothing; the three replace buttons are enabled exactly when the string is not empty.
    void setFindStringToPanel(const QString& string);
    void setReplaceStringToPanel(const QString& string);
    void setStringToMessage(const QString& message);
    QString message() const;
    bool isFindPanelShown() const { return isVisible(); }

    // Actions of the menu and of the panel's controls.
    void openFindPanel();
    void toggleCaseSensitive();
    void toggleShowAllResults();
    // The word match mode the chosen entry stands for.
    void toggleLiteralSearch(int tag);
    void toggleFindForDisplayedItems();
    void toggleFindForHoistedFamily();

    // The open document windows, front-most first; a window moves itself to the front when it
    // becomes key.
    void addClient(FindPanelClient* client);
    void removeClient(FindPanelClient* client);
    void moveClientToFront(FindPanelClient* client);
    FindPanelClient* frontClient() const { return _clients.empty() ? nullptr : _clients.front(); }

    // The application quits: the panel's strings, options and visibility into the user defaults
    // (the model's when none is given).
    void doTermination(UserDefaults* defaults = nullptr);

    // The controls, for the window's tests.
    QLineEdit* findField() const { return TEXT_find; }
    QLineEdit* replaceField() const { return TEXT_find_replace; }
    QPushButton* button(const QString& action) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the panel, as it closes a dialog: its fields leave the key to it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    FindPanel();
    void doInitialization();
    void controlTextDidChange();
    void updateOptionControls();
    void postRedraw();
    void sendToFrontDocument(const QString& action);

    QLineEdit* TEXT_find = nullptr;
    QLineEdit* TEXT_find_replace = nullptr;
    QPushButton* BTN_find_next = nullptr;
    QPushButton* BTN_find_previous = nullptr;
    QPushButton* BTN_find_replace = nullptr;
    QPushButton* BTN_find_replaceAll = nullptr;
    QPushButton* BTN_find_replaceAndFind = nullptr;
    QLabel* TEXT_find_message = nullptr;
    QCheckBox* _caseControl = nullptr;
    QComboBox* _wordControl = nullptr;
    QCheckBox* _displayedControl = nullptr;
    QCheckBox* _allResultsControl = nullptr;
    QCheckBox* _hoistedControl = nullptr;
    // True means case is ignored (the name is kept from the panel's settings).
    bool _isCaseSensitive = true;
    int _wordMatchMode = 0;
    bool _isVisibleItemOnly = false;
    bool _showAllResults = true;
    bool _isHoistedFamilyOnly = false;
    bool _updatingControls = false;
    std::vector<FindPanelClient*> _clients; // not owned
};

} // namespace ziv
