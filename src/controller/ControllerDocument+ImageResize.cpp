// Pictures in fields that are not being edited: the window's overlay placed over a picture, the
// size panel, and the resize itself, which stores the field's text with a picture made from the
// original image file at the new size. One resize is one undo step; undo sizes the picture back
// the same way, so no size is ever made from an earlier resized copy.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/Images.h"

#include <cmath>

namespace ziv {

QSizeF ControllerDocument::getImageSizeWithPanel(QSizeF proposal)
{
    return _outliner_document ? _outliner_document->runImageSizePanel(proposal) : QSizeF();
}

void ControllerDocument::activateImageResizeViewIn(
    const QRectF& rect, Range range, const Ref<Dictionary>& pointer, const QString& field)
{
    ImageResizeOverlay* overlay = _outliner_document ? _outliner_document->imageResizeView() : nullptr;
    if (!overlay || rect.isEmpty())
        return;
    // The overlay takes the keys from the field editor, which lets go of its item: the resize
    // changes the stored text, which a later end of the edit would otherwise write over.
    if (FieldEditor* editor = textview(); editor && editor->editingItem())
        setEditing(false, pointerDictionaryWithItem(editor->editingItem()));
    const bool inNoteView = field == FieldComment && documentAttributes()->integerForKey(kCommentDisplayMode) == 0;
    overlay->hide();
    _outliner_document->placeImageResizeView(inNoteView);
    overlay->activateIn(rect, range, pointer, field);
}

void ControllerDocument::activateImageResizeViewForImageIn(
    Range range, const Ref<Dictionary>& pointer, const QString& field)
{
    ControllerItem* item = pointer ? itemWithPointer(pointer) : nullptr;
    const Ref<AttributedString> text = item ? item->attributedStringForIdentifier(field) : nullptr;
    const Ref<TextAttachment> attachment = text ? attachmentAt(*text, range.location) : nullptr;
    if (!attachment)
        return;
    const QSizeF size = pictureSizeOfFileWrapper(attachment->fileWrapper());
    if (size.isEmpty())
        return;
    activateImageResizeViewIn(imageResizeRectIn(range, item, field, size), range, pointer, field);
}

QRectF ControllerDocument::imageResizeRectIn(Range range, ControllerItem* item, const QString& field, QSizeF size) const
{
    OutlineLayout* layout = outlineLayout();
    const Ref<AttributedString> text = item ? item->attributedStringForIdentifier(field) : nullptr;
    if (!layout || !text || range.location < 0 || range.location >= text->length())
        return {};
    const bool inNoteView = field == FieldComment && documentAttributes()->integerForKey(kCommentDisplayMode) == 0;
    QRectF container;
    double columnX = 0;
    double itemY = 0;
    if (inNoteView) {
        CommentServices* pane = commentServices();
        if (!pane)
            return {};
        container = pane->noteViewFrame();
    } else {
        const Ref<Dictionary> column = columnManager().columnsDictionaryForField(field);
        if (!column)
            return {};
        container = layout->cellRectForIdentifier(column->stringForKey(kIdentifier), field, item);
        columnX = column->doubleForKey(kLocation);
        itemY = layout->itemFrame(item).y();
    }
    if (container.isEmpty())
        return {};
    const bool hyphenation = item->boolForKey(KeyHyphenation, field);
    const QRectF b = layout->boundingRectForString(text, container.size(), {range.location, 1}, hyphenation);
    const double o = layout->baselineOffsetForString(text, container.size(), range.location, hyphenation);
    // The picture stands on the baseline of its line: its top lies below the line's top by what
    // the line is taller than the picture and the part under the baseline.
    // Rounded, not raised: a picture's size in points is rarely whole (its resolution is kept in
    // whole dots per metre), and raising would put the overlay a point below the picture.
    const double d = std::round(b.height() - size.height() - o);
    return QRectF(container.x() + columnX + b.x(), itemY + container.y() + d + b.y(), size.width(), size.height());
}

void ControllerDocument::resizeImageInRangeItemField(
    QSizeF size, Range range, const Ref<Dictionary>& pointer, const QString& field)
{
    if (range.length <= 0)
        return;
    if (resizeImageInRangePointerField(size, range, pointer, field))
        setUndoActionName(QStringLiteral("Resize Image"));
}

bool ControllerDocument::resizeImageInRangePointerField(
    QSizeF size, Range range, const Ref<Dictionary>& pointer, const QString& field)
{
    ControllerItem* item = pointer ? itemWithPointer(pointer) : nullptr;
    const Ref<AttributedString> text = item ? item->attributedStringForIdentifier(field) : nullptr;
    const Ref<Dictionary> attributes = text ? resizedPictureAttributesAt(*text, range.location, size) : nullptr;
    if (!attributes)
        return false;
    const QSizeF previous = pictureSizeOfFileWrapper(attachmentAt(*text, range.location)->fileWrapper());
    registerUndo([this, previous, range, pointer, field] {
        resizeImageInRangePointerField(previous, range, pointer, field);
    });

    const Range run {range.location, 1};
    Ref<AttributedString> changed = text->mutableCopy();
    changed->setAttributes(attributes, run);
    if (const Ref<Array> entries = item->setString(changed, field); entries && !entries->isEmpty())
        registerUndo([this, entries] { setFieldValueWithPointers(entries); });

    const bool inNoteView = field == FieldComment && documentAttributes()->integerForKey(kCommentDisplayMode) == 0;
    if (inNoteView) {
        setNoteEditorTextWithItem(item);
    } else if (_outliner_document) {
        std::vector<ControllerItem*> members {item};
        for (CloneItem* clone : item->cloneItems())
            if (auto* member = static_cast<ControllerItem*>(clone); member != item && member->isShown())
                members.push_back(member);
        _outliner_document->recalculateOutlineLayoutWithItems(members);
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }

    if (ImageResizeOverlay* overlay = _outliner_document ? _outliner_document->imageResizeView() : nullptr) {
        overlay->hide();
        activateImageResizeViewIn(imageResizeRectIn(range, item, field, size), range, pointer, field);
    }
    return true;
}

} // namespace ziv
