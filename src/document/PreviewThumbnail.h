// The freedesktop thumbnail of a package (the file managers' shared cache of pictures of files),
// so a package shows the first page of its preview there.
#pragma once

#include <QImage>
#include <QString>

namespace ziv {

// Writes the page, scaled to the cache's "normal" size, as the package's thumbnail, named and
// tagged for the package's present address and modification date. Nothing happens for a null
// page or a package that is not there.
void writePreviewThumbnail(const QImage& page, const QString& package);

} // namespace ziv
