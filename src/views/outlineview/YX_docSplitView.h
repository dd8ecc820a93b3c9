// The split view that holds a document window's editor panes: its dividers take a double click,
// which removes the pane below them.
#pragma once

#include <QSplitter>

#include <functional>

namespace ziv {

class YX_docSplitView : public QSplitter {
public:
    explicit YX_docSplitView(QWidget* parent = nullptr);
    // Told the index of the divider double-clicked (the divider above the pane of that index).
    std::function<void(int)> dividerDoubleClicked;

protected:
    QSplitterHandle* createHandle() override;
};

} // namespace ziv
