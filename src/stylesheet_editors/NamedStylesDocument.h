// A named-style file opened as a document of its own: the set's name over a named styles editor,
// every change one undoable step "Edit Named Style".
#pragma once

#include "stylesheet_editors/StyleFileDocument.h"

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <memory>

class QLineEdit;

namespace ziv {

class NamedStylesEditor;

class NamedStylesDocument : public StyleFileDocument {
public:
    NamedStylesDocument();
    ~NamedStylesDocument() override;

    const Ref<Array>& namedStyles() const { return _tags; }
    NamedStylesEditor* editor() const { return _tagEditor.get(); }
    QLineEdit* nameField() const { return TEXT_name; }
    // The editor's action: its whole list.
    void changeTag(const Ref<Array>& tags);
    // The set's name, as one undoable step.
    void changeName(const QString& name);

protected:
    Ref<Dictionary> fileContent() override;
    bool takeFileContent(const QByteArray& data, QString* reason) override;
    void reloadWindow() override;

private:
    QWidget* VIEW_editorBase = nullptr;
    QLineEdit* TEXT_name = nullptr;
    std::unique_ptr<NamedStylesEditor> _tagEditor;
    Ref<Dictionary> _docDict;
    Ref<Array> _tags;
    QString _savedName;
};

} // namespace ziv
