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

    QString documentType() const override;
    QString olderDocumentType() const override;
    QByteArray dataOfType(const QString& type, QString* error = nullptr) override;
    bool readFromData(const QByteArray& data, const QString& type, QString* reason = nullptr) override;

protected:
    void reloadWindow() override;
    QString libraryFolderName() const override { return QStringLiteral("Named Styles"); }

private:
    QWidget* VIEW_editorBase = nullptr;
    QLineEdit* TEXT_name = nullptr;
    std::unique_ptr<NamedStylesEditor> _tagEditor;
    Ref<Dictionary> _docDict;
    Ref<Array> _tags;
    QString _savedName;
};

} // namespace ziv
