// What the print manager needs of the document it prints: the editing controller and its columns,
// the page set-up, the outline's minimum width, the options in force, names and preferences. The
// document window implements it; tests implement it over a bare outline view.
#pragma once

#include "platform/values/Dictionary.h"
#include "printing/PrintInfo.h"

#include <QString>

namespace ziv {

class ControllerDocument;

class PrintDocument {
public:
    virtual ~PrintDocument() = default;

    virtual ControllerDocument* documentController() const = 0;
    virtual PrintInfo& printInfo() = 0;
    // The outline column's minimum width of the screen layout.
    virtual double outlineMinWidth() const = 0;
    // The options the outline cells read while they lay out and draw for print: the manager's
    // own while its sheet is up or when the document stores none, else the stored ones.
    virtual Ref<Dictionary> printOptions() const = 0;
    // The document's file path (empty when it has none) and its display name.
    virtual QString documentFileName() const { return {}; }
    virtual QString displayName() const { return {}; }
    // The preference snapshot ("global.measurementUnits", ...); null when none.
    virtual Ref<Dictionary> preferences() const { return nullptr; }
    // Lays the outline out again for the screen (a change of the printed handles moves text).
    virtual void relayOutOutline() { }
};

} // namespace ziv
