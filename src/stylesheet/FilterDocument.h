// A filter file opened by itself: the record being edited, how it is read and written (both
// filter file types), the backup of an untitled document and the path of a copy saved into the
// library. The window that shows it implements FilterDocumentWindow and calls in.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

namespace ziv {

// What the document asks of its window when it writes.
class FilterDocumentWindow {
public:
    virtual ~FilterDocumentWindow() = default;
    // Ends editing in the rule editor and the title field, so their last changes are stored.
    virtual void commitEditing() = 0;
    virtual QRectF frame() const = 0;
    virtual QString titleText() const = 0;
};

class FilterDocument {
public:
    // autosavePath: the folder for the backup of an untitled document.
    explicit FilterDocument(const QString& autosavePath = QString());
    FilterDocument(const FilterDocument&) = delete;
    FilterDocument& operator=(const FilterDocument&) = delete;

    const Ref<Dictionary>& record() const { return _docDict; }
    void setWindow(FilterDocumentWindow* window) { _window = window; }

    // What the window shows when it is filled: the record's rules (the default filter's when
    // absent or empty; none for an empty record) and its title (the default title when absent).
    Ref<Array> rulesForEditor() const;
    QString titleForEditor() const;
    // The rule editor's action: its current rule list.
    void changeFilter(const Ref<Array>& rules);
    // The title field changed: the document counts as edited.
    void controlTextDidChange(const QString& title);
    bool isDocumentEdited() const { return _changeCount != 0; }
    void updateChangeCount(int delta) { _changeCount += delta; }

    // The file's bytes for "ZiV Filter Version 2" or "QUR Filter Version 1"; empty with the error
    // "*** Can't create a data for Filter." for any other type.
    QByteArray dataOfType(const QString& type, QString* error = nullptr);
    // Reads "ZiV Filter Version 2" only; false (and the record unchanged) for anything else.
    bool readFromData(const QByteArray& data, const QString& type);

    QString documentFileName() const { return _fileName; }
    void setDocumentFileName(const QString& path) { _fileName = path; }
    // "<autosave folder>/<16 hex digits>.ziv2_filter", unique to the document in this process.
    QString backupPath() const;
    // Writes the backup of an untitled document; a titled one writes none.
    void saveBackupForUnsavedDocument();
    // The window is closing: pop-up panels close and the backup goes.
    void windowWillClose();
    // Where a copy saved into the library goes: the library folder of filters and the name (its
    // last component only).
    static QString templatePath(const QString& displayName);

private:
    FilterDocumentWindow* _window = nullptr;
    Ref<Dictionary> _docDict;
    QString _autosavePath;
    QString _fileName;
    int _changeCount = 0;
};

} // namespace ziv
