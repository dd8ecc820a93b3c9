// A stylesheet file opened as a document of its own: one stylesheet set with its title and
// comment, edited in a stylesheet set editor, every change one undoable step "Edit Style Sheet".
// After each save the open outline documents reload the named styles bound to stylesheet files.
#pragma once

#include "stylesheet_editors/StyleFileDocument.h"

#include "platform/values/Dictionary.h"

#include <functional>

namespace ziv {

class QUR_stylesheetSetEditor;

class StyleSheetDocument : public StyleFileDocument {
public:
    StyleSheetDocument();
    ~StyleSheetDocument() override;

    // Told after every save: the application makes the outline documents reload the named styles
    // whose rules come from stylesheet files.
    static std::function<void()>& stylesheetFileSaved();

    // The file's content as the document holds it.
    const Ref<Dictionary>& documentDictionary() const { return _docDict; }
    QUR_stylesheetSetEditor* setEditor() const { return _stylesheetSetEditor; }
    // The set editor's action: the whole edited dictionary.
    void changeStylesheet(const Ref<Dictionary>& document);

protected:
    Ref<Dictionary> fileContent() override;
    bool takeFileContent(const QByteArray& data, QString* reason) override;
    void reloadWindow() override;
    void didSave() override;
    void commitEditing() override;

private:
    QUR_stylesheetSetEditor* _stylesheetSetEditor = nullptr;
    Ref<Dictionary> _docDict;
};

} // namespace ziv
