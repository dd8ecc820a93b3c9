/*
 * Edits the value of a filter rule: a title, a mode and the conditions in an embedded filter
 * editor. initPanelWithRule fills the controls and rule() builds a new dictionary from them; the
 * filter editor is given no target or action, so the owner has to ask for the result. The import
 * menu gathers filters from three sources, and choosing one replaces the title and conditions but
 * leaves the mode as it is. Undo steps for the conditions go to an undo manager that belongs to
 * this view.
 */
#include "stylesheet_editors/StyleSheetFilterRuleView.h"

#include "controller/ControllerDocument.h"
#include "filters/FilterDocumentHost.h"
#include "filters/FilterEditor.h"
#include "filters/FilterPalette.h"
#include "model/ModelDefaults.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"
#include "stylesheet/FilterManager.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace ziv {

namespace {

QString untitled()
{
    return localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled"));
}

// The front outline document's filters; null when no outline document is open.
Ref<Array> documentFilters()
{
    // frontDocument() returns a function, hence the second pair of brackets. A host that is no
    // longer alive counts as no document, so its controller is not touched.
    FilterDocumentHost* host = FilterPalette::frontDocument()();
    if (!host || !host->isDocumentAlive())
        return nullptr;
    const Ref<Dictionary> attributes = host->filterController().documentAttributes();
    return attributes ? attributes->arrayForKey(QStringLiteral("document.filters")) : nullptr;
}

} // namespace

StyleSheetFilterRuleView::StyleSheetFilterRuleView(const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    TEXT_filter = new QLineEdit(this);
    TEXT_filter->setObjectName(QStringLiteral("TEXT_filter"));
    PUB_filter = new QComboBox(this);
    PUB_filter->setObjectName(QStringLiteral("PUB_filter"));
    PUB_filter->addItem(localizedString(Strings, QStringLiteral("Items matching the conditions")), 0);
    PUB_filter->addItem(localizedString(Strings, QStringLiteral("Items not matching the conditions")), 1);
    // An entry's data, not its position, is the rule's mode: -1 sits at index 2. Loading and
    // saving therefore go through findData and currentData.
    PUB_filter->addItem(localizedString(Strings, QStringLiteral("Every item (no conditions)")), -1);
    PUB_filter_import = new QToolButton(this);
    PUB_filter_import->setObjectName(QStringLiteral("PUB_filter_import"));
    PUB_filter_import->setPopupMode(QToolButton::InstantPopup);
    PUB_filter_import->setText(localizedString(Strings, QStringLiteral("Import Filter")));
    PUB_filter_import->setMenu(new QMenu(PUB_filter_import));
    form->addRow(localizedString(Strings, QStringLiteral("Title:")), TEXT_filter);
    form->addRow(localizedString(Strings, QStringLiteral("Applies to:")), PUB_filter);
    form->addRow(QString(), PUB_filter_import);
    column->addLayout(form);
    BOX_filter = new QGroupBox(this);
    BOX_filter->setObjectName(QStringLiteral("BOX_filter"));
    BOX_filter->setMinimumSize(420, 220);
    column->addWidget(BOX_filter, 1);
    doInitialization();
}

// Defined here because the unique_ptr members need the full types of FilterEditor and UndoManager,
// which the header only forward-declares.
StyleSheetFilterRuleView::~StyleSheetFilterRuleView() = default;

void StyleSheetFilterRuleView::doInitialization()
{
    _undoManager = std::make_unique<UndoManager>();
    // The limit is read once, so a later change of the setting does not reach a view already
    // built.
    _undoManager->setLevelsOfUndo(int(model_defaults::userDefaults().integerForKey(QStringLiteral("global.maxUndoLevels"))));
    _filterEditor = std::make_unique<FilterEditor>();
    QWidget* panel = _filterEditor->panelView();
    auto* layout = new QVBoxLayout(BOX_filter);
    layout->setContentsMargins(0, 0, 0, 0);
    panel->setParent(BOX_filter);
    panel->setGeometry(0, 0, BOX_filter->width(), BOX_filter->height());
    layout->addWidget(panel);
    _filterEditor->setAutosaveName(QStringLiteral("ZiV 2 Filter Editor in Style Sheet Rule Editor"));
}

void StyleSheetFilterRuleView::initPanelWithRule(const Ref<Dictionary>& rule)
{
    reconstructImportFilterList();
    const int mode = rule ? rule->integerForKey(QStringLiteral("mode")) : 0;
    // A null rule gives mode 0 and so index 0; mode -1 gives index 2. A mode that no entry carries
    // gives index -1, which leaves the menu without a selection.
    PUB_filter->setCurrentIndex(PUB_filter->findData(mode));
    // Steps recorded for the previous rule are dropped before the new conditions go in; otherwise
    // undo could bring back parts of another rule.
    _undoManager->removeAllActions();
    _filterEditor->initPanelWithRules(rule ? rule->arrayForKey(QStringLiteral("rules")) : nullptr, _undoManager.get());
    const Value title = rule ? rule->objectForKey(QStringLiteral("title")) : Value();
    // A missing or non-string title becomes the untitled text, but an empty string is kept, unlike
    // in selectFilter.
    TEXT_filter->setText(title.isString() ? title.toString() : untitled());
    _filterEditor->setTarget(nullptr);
    _filterEditor->setAction(nullptr);
    _filterEditor->setEnabled(true);
}

// Title and rules are nested one level deeper here than initPanelWithRule expects them, so the
// result cannot be passed straight back to it.
Ref<Dictionary> StyleSheetFilterRuleView::rule() const
{
    Ref<Dictionary> value = Dictionary::create();
    value->setDouble(2.0, QStringLiteral("version"));
    value->setObject(Value(TEXT_filter->text()), QStringLiteral("title"));
    value->setObject(Value(_filterEditor->rules()), QStringLiteral("rules"));
    Ref<Dictionary> result = Dictionary::create();
    result->setObject(Value(value), QStringLiteral("value"));
    const QVariant mode = PUB_filter->currentData();
    // With no entry selected currentData is invalid, and the mode is written as 0.
    result->setInteger(mode.isValid() ? mode.toInt() : 0, QStringLiteral("mode"));
    return result;
}

void StyleSheetFilterRuleView::reconstructImportFilterList()
{
    QMenu* menu = PUB_filter_import->menu();
    // Clearing deletes the actions the menu owns, and their connections go with them, so repeated
    // rebuilding does not pile up entries.
    menu->clear();
    auto addEntries = [&](const Ref<Array>& filters, void (StyleSheetFilterRuleView::*select)(int)) {
        for (qsizetype i = 0; i < filters->count(); ++i) {
            const Ref<Dictionary> filter = filters->objectAtIndex(i).toDictionary();
            const QString title = filter ? filter->stringForKey(QStringLiteral("title")) : QString();
            // An element that is not a dictionary still gets an entry, which keeps each tag equal
            // to the index in its list; selectFilter ignores such an element.
            QAction* entry = menu->addAction(title.isEmpty() ? untitled() : title);
            const int tag = int(i);
            // The entry remembers a position, not the filter. The list is fetched again on the
            // click and may have become shorter by then, which is why selectFilter checks the
            // range.
            connect(entry, &QAction::triggered, this, [this, select, tag] { (this->*select)(tag); });
        }
    };
    const Ref<Array> document = documentFilters();
    if (document)
        addEntries(document, &StyleSheetFilterRuleView::selectDocumentFilter);
    FilterManager* manager = FilterManager::sharedInstance();
    const Ref<Array> global = manager ? manager->globalFilters() : nullptr;
    if (global && !global->isEmpty()) {
        // The separator depends on the group before it, so the menu does not begin with one when
        // the document has no filters.
        if (document && !document->isEmpty())
            menu->addSeparator();
        addEntries(global, &StyleSheetFilterRuleView::selectGlobalFilter);
    }
    const Ref<Array> library = manager ? manager->filtersInCollections() : nullptr;
    if (library && !library->isEmpty()) {
        if (global && !global->isEmpty())
            menu->addSeparator();
        addEntries(library, &StyleSheetFilterRuleView::selectFilterInCollection);
    }
}

void StyleSheetFilterRuleView::selectDocumentFilter(int tag)
{
    selectFilter(documentFilters(), tag);
}

void StyleSheetFilterRuleView::selectGlobalFilter(int tag)
{
    FilterManager* manager = FilterManager::sharedInstance();
    selectFilter(manager ? manager->globalFilters() : nullptr, tag);
}

void StyleSheetFilterRuleView::selectFilterInCollection(int tag)
{
    FilterManager* manager = FilterManager::sharedInstance();
    selectFilter(manager ? manager->filtersInCollections() : nullptr, tag);
}

// Common end of the three import paths. A null list, an index out of range or an element that is
// not a dictionary leaves the panel unchanged.
void StyleSheetFilterRuleView::selectFilter(const Ref<Array>& filters, int index)
{
    if (!filters || index < 0 || index >= filters->count())
        return;
    const Ref<Dictionary> filter = filters->objectAtIndex(index).toDictionary();
    if (!filter)
        return;
    _filterEditor->initPanelWithRules(filter->arrayForKey(QStringLiteral("rules")), _undoManager.get());
    const Value title = filter->objectForKey(QStringLiteral("title"));
    TEXT_filter->setText(title.isString() && !title.toString().isEmpty() ? title.toString() : untitled());
}

} // namespace ziv
