// What the application-wide palettes need of the layers above them: the front outline document
// (a document window implements PaletteDocumentHost), the user's colours and style libraries kept
// by the preferences object, the application delegate's menus built from those libraries, and the
// program's images. The application fills these in at start-up; tests put in their own.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Value.h"

#include <QImage>
#include <QString>

#include <functional>

namespace ziv {

class ControllerDocument;
class UndoManager;
class UserDefaults;

class PaletteDocumentHost {
public:
    virtual ~PaletteDocumentHost() = default;
    virtual ControllerDocument& paletteController() = 0;
    // From the making of the window until the document closes.
    virtual bool isDocumentAlive() = 0;
    virtual bool isDocumentLocked() const = 0;
    virtual QString displayName() = 0;
    // The object of the document's own notifications.
    virtual Value notificationObject() const = 0;
    virtual UndoManager* undoManager() const = 0;
};

struct PaletteServices {
    static PaletteServices& shared();

    // The front live outline document, or null.
    std::function<PaletteDocumentHost*()> frontDocument;
    // The application's background colours (the colour menus' own colours).
    std::function<Ref<Array>()> backgroundColorsArray;
    // The saved box styles and line styles, changed in place by the border configurator.
    std::function<Ref<Array>()> customBoxStyles;
    std::function<Ref<Array>()> customLineStyles;
    // The application's menus built from the two libraries.
    std::function<void()> reconstructMenusForBorderLibrary;
    std::function<void()> reconstructMenusForLineStyleLibrary;
    // A named picture of the program ("target_box_self", ...); a null image when unknown.
    std::function<QImage(const QString& name)> imageNamed;

    // The front document found as the palettes find it.
    static PaletteDocumentHost* currentDocument();
    // The open document whose notifications carry the object; null for none.
    static PaletteDocumentHost* documentForNotificationObject(const Value& object);
    static Ref<Array> arrayOf(const std::function<Ref<Array>()>& provider);
    static UserDefaults& defaults();
};

} // namespace ziv
