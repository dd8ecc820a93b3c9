// The window of a filter file opened by itself: its title field over a filter editor, saved back
// to the file, under another name, or as a copy into the library's filters.
#pragma once

#include "stylesheet/FilterDocument.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace ziv {

class FilterEditor;
class UndoManager;

class FilterDocumentEditorWindow : public QWidget, public FilterDocumentWindow {
public:
    FilterDocumentEditorWindow();
    ~FilterDocumentEditorWindow() override;

    // Reads a "ziv2_filter" file; false (the window unchanged) when it holds no filter.
    bool openFile(const QString& path);
    // Writes to the document's file, asking for one when it has none; false when not written.
    bool save();
    bool saveTo(const QString& path);
    void saveAs();
    // A copy into the library's filters, named as the document.
    void saveToLibrary();

    FilterDocument& document() { return _document; }
    FilterEditor* filterEditor() const { return _filterEditor.get(); }
    QLineEdit* titleField() const { return TEXT_title; }
    UndoManager& undoManager() const { return *_undoManager; }
    bool isDocumentEdited() const;
    // Asked when an edited filter is closed: true saves it first; nothing cancels the close.
    std::function<std::optional<bool>(const QString& displayName)> askToSave;
    // Asked for a path to save to; empty cancels.
    std::function<QString(const QString& proposed)> askSavePath;

    // FilterDocumentWindow
    void commitEditing() override;
    QRectF frame() const override;
    QString titleText() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void initWindow();
    void updateTitle();

    FilterDocument _document;
    std::unique_ptr<UndoManager> _undoManager;
    std::unique_ptr<FilterEditor> _filterEditor;
    QLineEdit* TEXT_title = nullptr;
    QLabel* TEXT_status = nullptr;
    int _savedChangeCount = 0;
    int _changeCount = 0;
};

} // namespace ziv
