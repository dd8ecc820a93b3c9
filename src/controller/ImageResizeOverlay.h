// The window's one overlay for resizing a picture in an item's text, as the editing controller
// sees it: the controller places and shows it, and the overlay hands sizes back to the controller.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QRectF>
#include <QString>

namespace ziv {

class ImageResizeOverlay {
public:
    virtual ~ImageResizeOverlay() = default;

    // Shows the overlay over the rectangle (in the coordinates of the view it was placed in: an
    // editor pane's view coordinates, or the comment view's) for the picture character at the
    // range of the item's field; ignored while shown.
    virtual void activateIn(const QRectF& rect, Range range, const Ref<Dictionary>& item, const QString& field) = 0;
    // Hides it; nothing while hidden.
    virtual void hide() = 0;
    virtual bool isActivated() const = 0;
    // The picture under the overlay onto the clipboard.
    virtual void copyImage() = 0;
};

} // namespace ziv
