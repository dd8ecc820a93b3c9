// The folder pane's list: a tree model over the folder tree of the document attributes, and the
// editable outline view that shows it and passes the Edit menu's commands to the pane.
#pragma once

#include "palettes/DecolatedViews.h"
#include "platform/actions/Responder.h"
#include "platform/values/Value.h"

#include <QAbstractItemModel>

#include <unordered_map>

namespace ziv {

class FolderPane;
class Object;

class FolderTreeModel : public QAbstractItemModel {
public:
    FolderTreeModel(FolderPane* pane, QObject* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;

    // The entry an index stands for; null for the root.
    Value entryOf(const QModelIndex& index) const;
    QModelIndex indexOfEntry(const Value& entry) const;
    // The tree changed: every index is made anew.
    void reload();
    // Set by the view for the drop under way.
    void setDropContext(bool option, bool fromOwnDocument)
    {
        _dropOption = option;
        _dropFromOwnDocument = fromOwnDocument;
    }

private:
    Ref<Array> listOf(const QModelIndex& parent) const;
    void mapParents(const Ref<Array>& list, Object* parent) const;
    Object* parentOf(Object* entry) const;

    FolderPane* _pane;
    mutable std::unordered_map<Object*, Object*> _parents; // entry -> its folder (null: the root)
    bool _dropOption = false;
    bool _dropFromOwnDocument = false;
};

class FolderListView : public EditableOutlineView, public Responder, public EditCommandDelegate {
public:
    FolderListView(FolderPane* pane, QWidget* parent);

    QString responderClassName() const override { return QStringLiteral("QUR_editableOutlineView"); }
    Responder* nextResponder() const override;
    std::optional<bool> validateMenuItem(QAction* item) override;
    std::optional<bool> validateEditCommand(const QString& action) override;
    bool performEditCommand(const QString& action) override;
    // A title being edited is taken and its editor closed.
    void endEditing();

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void noteDropContext(QDropEvent* event);

    FolderPane* _pane;
};

} // namespace ziv
