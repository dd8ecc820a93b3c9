// Makes the bars and the status bar of a document window when the window shows them.
#pragma once

#include "document_window/DocumentWindow.h"

namespace ziv {

class BarPalette;
class StatusBar;

class WindowBars : public WindowBarFactory {
public:
    static WindowBars& shared();

    QWidget* makeBar(WindowBar bar, QWidget* parent) override;
    QWidget* makeStatusBar(QWidget* parent) override;
    bool popUpBarList(QWidget* barView, const QString& list) override;
    std::unique_ptr<WindowSidePanes> makeSidePanes(DocumentWindow& window) override;

    // The bar object behind a bar view or status bar view the window holds; null for another view.
    static BarPalette* barOf(QWidget* view);
    static StatusBar* statusBarOf(QWidget* view);
};

} // namespace ziv
