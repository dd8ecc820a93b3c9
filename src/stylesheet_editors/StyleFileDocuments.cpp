/*
 * Keeps the application's list of open style documents and creates, opens or brings forward their
 * windows. New documents and opened files both pass through adopt, which records them and has the
 * window delete itself on close. The list holds guarded pointers, so a deleted document reads as
 * null there.
 */
#include "stylesheet_editors/StyleFileDocuments.h"

#include "controller/StyleFileDecoders.h"
#include "stylesheet_editors/NamedStylesDocument.h"
#include "stylesheet_editors/StyleSheetDocument.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <vector>

namespace ziv {

namespace {

std::vector<QPointer<StyleFileDocument>>& openDocuments()
{
    static std::vector<QPointer<StyleFileDocument>> documents;
    return documents;
}

StyleFileDocument* adopt(StyleFileDocument* document, bool display)
{
    document->setAttribute(Qt::WA_DeleteOnClose);
    auto& documents = openDocuments();
    // Entries of deleted documents are swept only here, so other readers of the list must expect
    // null pointers.
    std::erase_if(documents, [](const QPointer<StyleFileDocument>& p) { return p.isNull(); });
    documents.emplace_back(document);
    if (display) {
        document->show();
        document->raise();
        document->activateWindow();
    }
    return document;
}

bool isNamedStylePath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix == NamedStyleExtension || suffix == NamedStyleExtensionVersion1;
}

} // namespace

QStringList styleFileExtensions()
{
    return {StylesheetExtension, StylesheetExtensionVersion1, NamedStyleExtension, NamedStyleExtensionVersion1};
}

bool isStyleFilePath(const QString& path)
{
    return styleFileExtensions().contains(QFileInfo(path).suffix());
}

StyleFileDocument* openNewStylesheetDocument(bool display)
{
    return adopt(new StyleSheetDocument, display);
}

StyleFileDocument* openNewNamedStyleDocument(bool display)
{
    return adopt(new NamedStylesDocument, display);
}

StyleFileDocument* openStyleFileDocument(const QString& path, bool display, QString* reason)
{
    if (!isStyleFilePath(path)) {
        if (reason)
            *reason = QCoreApplication::translate("StyleFileDocuments", "Not a stylesheet or named-style file");
        return nullptr;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Compares path strings, in the absolute form that openFile stores. A file reached through a
    // symbolic link has another path and gets a second window.
    for (const QPointer<StyleFileDocument>& open : openDocuments())
        if (open && open->fileName() == absolute) {
            if (display) {
                open->show();
                open->raise();
                open->activateWindow();
            }
            return open;
        }
    StyleFileDocument* document = isNamedStylePath(path) ? static_cast<StyleFileDocument*>(new NamedStylesDocument)
                                                         : static_cast<StyleFileDocument*>(new StyleSheetDocument);
    // The document is not yet adopted, so on failure it is deleted directly, without having been
    // listed or shown.
    if (!document->openFile(absolute, reason)) {
        delete document;
        return nullptr;
    }
    return adopt(document, display);
}

} // namespace ziv
