// The program's own About panel: the product line, the version with its build number and word
// size, and the acknowledgements in a sheet. Each About command makes a panel of its own.
#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace ziv {

class AboutPanelController : public QObject {
public:
    // Despite the name, a new controller every time (it deletes itself with its panel).
    static AboutPanelController* sharedInstance();
    ~AboutPanelController() override;

    void showPanel();
    void showAcknowledgements();
    void closeAcknowledgementsSheet();

    QDialog* panel() const { return _panel; }
    QLabel* titleText() const { return _textTitle; }
    QLabel* versionText() const { return _textVersion; }
    QPushButton* acknowledgementButton() const { return _acknowledgementButton; }
    QDialog* acknowledgementWindow() const { return _acknowledgementWindow; }
    QTextBrowser* acknowledgementView() const { return _acknowledgementView; }

    // "Ver. <version> [build <build>], <n>-bit".
    static QString versionLine();

private:
    AboutPanelController();
    void doInitialization();

    QPointer<QDialog> _panel;
    QLabel* _textTitle = nullptr;
    QLabel* _textVersion = nullptr;
    QPushButton* _acknowledgementButton = nullptr;
    QPointer<QDialog> _acknowledgementWindow;
    QTextBrowser* _acknowledgementView = nullptr;
    QPushButton* _acknowledgementCloseButton = nullptr;
};

} // namespace ziv
