// What the palette tests share: user defaults of their own, and a front outline document (an
// editing controller over a small styled outline) registered as the palettes find documents.
#pragma once

#include "controller/styling_fixture.h"

#include "model/ModelDefaults.h"
#include "palettes/PaletteServices.h"
#include "platform/actions/Responder.h"
#include "platform/services/OpenDocuments.h"
#include "platform/services/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

namespace ziv::test {

// Points the model's defaults at a file in a temporary folder for as long as this object lives.
class TemporaryDefaults {
public:
    TemporaryDefaults()
        : defaults(dir.path() + QStringLiteral("/test.defaults"))
    {
        model_defaults::setUserDefaults(&defaults);
    }
    // Puts back null and not an earlier pointer, so only one of these should live at a time.
    ~TemporaryDefaults() { model_defaults::setUserDefaults(nullptr); }

    // Must stay declared before defaults, whose path is built from it. Members go in reverse
    // order, so the defaults also end before the folder is removed.
    QTemporaryDir dir;
    UserDefaults defaults;
};

class FakePaletteDocument : public Responder, public PaletteDocumentHost {
public:
    FakePaletteDocument()
    {
        // The outline is built before the document is registered, so whoever finds it in the list
        // finds it complete.
        fixture.buildFamily();
        OpenDocuments::sharedDocuments().addDocument(this);
    }
    // The destructor's body runs before the members go, so the document leaves the list while its
    // fixture still exists.
    ~FakePaletteDocument() override { OpenDocuments::sharedDocuments().removeDocument(this); }

    QString responderClassName() const override { return QStringLiteral("OutlinerDocument"); }
    ControllerDocument& paletteController() override { return *fixture.controller; }
    bool isDocumentAlive() override { return true; }
    bool isDocumentLocked() const override { return locked; }
    QString displayName() override { return QStringLiteral("Notes"); }
    Value notificationObject() const override { return Value::pointer(this); }
    // The cast is needed because this function is const, which makes the fixture const here, while
    // callers get a manager they can change.
    UndoManager* undoManager() const override { return const_cast<UndoManager*>(&fixture.owner.undo); }

    StylingFixture fixture;
    bool locked = false;
};

// The library arrays the palettes read, held here.
struct FakeLibraries {
    FakeLibraries()
    {
        // The functions read the members when called, so a test can swap an array after
        // construction and the palettes will see the new one.
        PaletteServices& services = PaletteServices::shared();
        services.backgroundColorsArray = [this] { return colors; };
        services.customBoxStyles = [this] { return boxStyles; };
        services.customLineStyles = [this] { return lineStyles; };
        services.reconstructMenusForBorderLibrary = [this] { ++boxMenuRebuilds; };
        services.reconstructMenusForLineStyleLibrary = [this] { ++lineMenuRebuilds; };
    }
    ~FakeLibraries()
    {
        // The services are shared and outlast this object, so functions holding its address must
        // be taken out again.
        PaletteServices& services = PaletteServices::shared();
        services.backgroundColorsArray = nullptr;
        services.customBoxStyles = nullptr;
        services.customLineStyles = nullptr;
        services.reconstructMenusForBorderLibrary = nullptr;
        services.reconstructMenusForLineStyleLibrary = nullptr;
    }
    Ref<Array> colors = Array::create();
    Ref<Array> boxStyles = Array::create();
    Ref<Array> lineStyles = Array::create();
    int boxMenuRebuilds = 0;
    int lineMenuRebuilds = 0;
};

} // namespace ziv::test
