// Movies dropped or pasted into the field being edited: the attachment goes in at once, its
// preview picture follows when the media framework has decoded a frame.
#include "views/editor/YX_textView.h"

#include "views/editor/MovieFrames.h"

#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "platform/values/Image.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Images.h"

namespace ziv {

void YX_textView::requestMoviePreview(const Ref<FileWrapper>& wrapper, const QString& path)
{
    if (!wrapper)
        return;
    ControllerItem* item = _editingItem;
    const QString field = _editingField;
    movieFrameGrabber()(path, this, [this, wrapper, item, field](const QImage& frame, const QString& error) {
        if (frame.isNull()) {
            ADVANCED_LOG("*** TV: movieWithURL: %@", error);
            return;
        }
        // The edit moved on: the movie stays a plain attachment in the stored text.
        if (_editingItem != item || _editingField != field)
            return;
        const Ref<AttributedString> text = textStorage();
        for (qsizetype i = 0; i < text->length(); ++i) {
            const Ref<TextAttachment> attachment = text->attributeAtIndex(AttachmentAttributeName, i).as<TextAttachment>();
            if (!attachment || attachment->fileWrapper().get() != wrapper.get())
                continue;
            const QImage picture = moviePreviewPicture(frame);
            wrapper->setIcon(picture);
            Ref<Dictionary> attributes = text->attributesAtIndex(i)->mutableCopy();
            attributes->setObject(Value(Image::create(picture)), QURMoviePreviewImageAttributeName);
            const std::vector<Range> selection = selectedRanges();
            setSelectedRangeWithoutScroll({i, 1});
            insertAttributedString(AttributedString::create(QString(QChar(AttachmentCharacter)), attributes));
            setSelectedRangesWithoutScroll(selection);
            return;
        }
    });
}

} // namespace ziv
