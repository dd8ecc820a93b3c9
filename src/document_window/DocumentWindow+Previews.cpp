// The preview PDFs of a document, drawn by the print pagination: what the outline looks like on
// paper is what a file manager or a PDF reader shows of it.
#include "document_window/DocumentWindow.h"

#include "document/OutlinerDocument.h"
#include "document/PreviewThumbnail.h"
#include "document_window/WindowPrinting.h"
#include "model/Outline.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "platform/files/ApplicationFolders.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace ziv {

// The preview is drawn through a pagination of the whole outline (about 40 ms a thousand items):
// beyond this size every save, autosaves included, would stall for seconds, so a large document
// is saved without one.
constexpr qsizetype kLargestPreviewedOutline = 10000;

QByteArray DocumentWindow::previewPdfOfFocusedView()
{
    _previewFirstPage = QImage();
    const qsizetype items = _outlinerDocument->document().outline().registeredCount();
    if (items > kLargestPreviewedOutline) {
        ADVANCED_LOG("no preview saved for %d items", int(items));
        return {};
    }
    const Ref<Dictionary> defaults = _outlinerDocument->copiedDefaults();
    const bool firstPageOnly = defaults && defaults->boolForKey(QStringLiteral("global.previewImageFirstPageOnly"));
    return _printing->pdfOfPages(firstPageOnly, &_previewFirstPage);
}

std::vector<OutlineItem*> DocumentWindow::displayedItemsArray()
{
    std::vector<OutlineItem*> rows;
    if (DrawingView* view = focusedBaseView())
        for (ControllerItem* item : view->onScreenItems())
            rows.push_back(item);
    return rows;
}

Ref<Dictionary> DocumentWindow::dictionaryForPreview(OutlineItem* item)
{
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
    return cell ? cell->dictionaryForPreview() : Ref<Dictionary>();
}

void DocumentWindow::writePreviewThumbnail()
{
    ziv::writePreviewThumbnail(std::exchange(_previewFirstPage, QImage()), _outlinerDocument->fileName());
}

bool DocumentWindow::createPreviewForWholeDocument()
{
    const QString documentPath = _outlinerDocument->fileName();
    const QString path = pathForQuickLookFullPreviewCache(documentPath);
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isWritable()) {
        ADVANCED_LOG("*** can't save a QuickLook preview to %@", path);
        return false;
    }
    const auto removeStale = [&path] {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            ADVANCED_LOG("*** Failed to remove a QuickLook preview: %@", path);
    };
    removeStale();
    const QByteArray pdf = _printing->pdfOfPages(false);
    QSaveFile file(path);
    if (pdf.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        removeStale();
        return false;
    }
    // The cache file names its document, so it can later be put into that document's package.
    if (!setPropertyListInExtraAttributeWithPath(path, kFinderCommentAttributeName, Value(documentPath)))
        ADVANCED_LOG("*** Failed to append a path to a full preview image for QuickLook: %@", path);
    return true;
}

} // namespace ziv
