// What the package writer needs from the document window (field editor, editor views, progress
// display), which the storage cannot include. Every call has a harmless default, so documents
// without a window (tests, benchmarks, the multi-file find) save and open alike.
#pragma once

#include "document/PackageFormat.h"
#include "model/ControllerItem.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <vector>

namespace ziv {

class OutlineItem;

class StorageWindow {
public:
    virtual ~StorageWindow() = default;

    // The field editor and the controller's edit state.
    virtual OutlineItem* editingItem() { return nullptr; }
    virtual void forceStoreCurrentEditingTextToItem() { }
    virtual QString cursoredField() { return {}; }
    virtual QRectF fieldEditorVisibleRect() { return {}; }
    virtual void saveEditorStatesToDocumentAttributes() { }
    // Ends (editing false) or resumes editing the item; answers false when that failed.
    virtual bool setEditingWoUndo(bool /*editing*/, OutlineItem* /*item*/, bool /*withSelection*/)
    {
        return true;
    }
    // Ends editing the item for a save, which resumes it after writing: the typing stays one undo
    // step, given when the field is left. The text is stored either way; answers false when the
    // editing did not end.
    virtual bool endEditingForSave(OutlineItem* item)
    {
        if (setEditingWoUndo(false, item, true))
            return true;
        forceStoreCurrentEditingTextToItem();
        return false;
    }
    virtual std::vector<Range> selectedRanges() { return {}; }
    virtual void setSelectedRangesWithoutScroll(const std::vector<Range>& /*ranges*/) { }

    // Preview data: the focused editor view's visible part as PDF, the items on display and
    // each item's preview dictionary.
    virtual QByteArray previewPdfOfFocusedView() { return {}; }
    virtual std::vector<OutlineItem*> displayedItemsArray() { return {}; }
    virtual Ref<Dictionary> dictionaryForPreview(OutlineItem* /*item*/) { return {}; }
    // Moves the item's attachments into the package as files referred to by symbolic links; the
    // item does it itself unless the window has more to do.
    virtual void convertAttachmentsFromRegularOnesToSymbolicOnesWithPath(OutlineItem* item, const QString& path)
    {
        if (auto* controllerItem = dynamic_cast<ControllerItem*>(item))
            controllerItem->convertAttachmentsFromRegularOnesToSymbolicOnesWithPath(path);
    }

    // Progress display.
    virtual void showProgressionRate() { }
    virtual void setProgressionRate(double /*rate*/) { }
    virtual void hideProgressionRate() { }
    virtual void showProgressionMessage() { }
    virtual void setProgressionMessage(const QString& /*message*/) { }
    virtual void hideProgressionMessage() { }
    virtual void beep() { }
    // A document opened without some of its item files: the window tells the user which and then
    // acknowledges them on the document (OutlinerDocument::acknowledgeLostPackageParts).
    virtual void reportLostPackageParts(const std::vector<LostPackagePart>& /*parts*/) { }
};

} // namespace ziv
