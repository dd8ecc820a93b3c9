/*
 * Shows the favorite fonts as a table of names beside an attribute editor, and edits the loaded
 * entries directly. Loading fills `_favoriteFontArray`, `synchronizeToDefaults` lists it, and
 * selecting a row points `_selectedFontDict` at that entry's attributes, which `setFont` then
 * refills. Table rows and array indices must stay in step, because both renaming and selecting go
 * from row to entry. The view has to exist before the table is filled, and edits reach the
 * defaults only through `writeValues`, apart from the one-time conversion during loading.
 */
#include "Plugins_non_bundled/PreferencePanes/Fonts/PreferencePaneFonts.h"

#include "Plugins_non_bundled/PreferencePanes/FontAttributesView.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencePanesShared.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/UserDefaults.h"
#include "platform/values/Archiver.h"
#include "toolbox/TextAttributes.h"
#include "toolbox/Utilities.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

namespace ziv {

namespace {

const QString kFavoritesKey = QStringLiteral("global.favorite_text_attributes");
const QString kOldFavoritesKey = QStringLiteral("global.favorite_font");
const QString kConvertedKey = QStringLiteral("global.favorite_font_converted");
const QString kTextAttributes = QStringLiteral("text attributes");

// Archived data is unpacked and any other value passes through, so a list stored as a plain array
// loads as well as an archived one.
Value unarchived(const Value& stored)
{
    return stored.type() == Value::Type::Data ? unarchiveObjectWithData(stored.toData()) : stored;
}

} // namespace

PreferencePane::MenuRecord PreferencePaneFonts::nameAndOrderForMenu() const
{
    return makeRecord(QStringLiteral("PreferencePaneFontsLocalizable"), QStringLiteral("Favorite Fonts"),
        QStringLiteral("5"), className());
}

QWidget* PreferencePaneFonts::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VIEW_ffont"));
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(24, 16, 24, 12);
    TBLV_ffont = new QTableWidget(0, 1, view);
    TBLV_ffont->setObjectName(QStringLiteral("TBLV_ffont"));
    TBLV_ffont->setHorizontalHeaderLabels({QObject::tr("Name")});
    TBLV_ffont->horizontalHeader()->setStretchLastSection(true);
    TBLV_ffont->verticalHeader()->hide();
    TBLV_ffont->setSelectionMode(QAbstractItemView::SingleSelection);
    TBLV_ffont->setSelectionBehavior(QAbstractItemView::SelectRows);
    TBLV_ffont->setMinimumSize(200, 300);
    row->addWidget(TBLV_ffont);
    VIEW_fontConfigurator = new FontAttributesView(view);
    row->addWidget(VIEW_fontConfigurator, 1);
    QObject::connect(TBLV_ffont, &QTableWidget::itemSelectionChanged, TBLV_ffont,
        [this] { tableViewSelectionDidChange(); });
    QObject::connect(TBLV_ffont, &QTableWidget::itemChanged, TBLV_ffont, [this](QTableWidgetItem* cell) {
        // Filling the table changes its items too; `_reloading` keeps that from counting as a
        // rename and enabling the OK button.
        if (_reloading || !cell || cell->row() >= _favoriteFontArray->count())
            return;
        if (const Ref<Dictionary> entry = _favoriteFontArray->objectAtIndex(cell->row()).toDictionary()) {
            entry->setObject(cell->text(), kName);
            enableOkButton();
        }
    });
    return view;
}

void PreferencePaneFonts::didLoadView()
{
    VIEW_fontConfigurator->setAction([this](const Ref<Dictionary>& attributes) { setFont(attributes); });
}

void PreferencePaneFonts::loadPreferencesWithDictionary(const PreferenceSource& source)
{
    // Renames and font changes are made inside the entries, so the loaded list has to be mutable
    // all the way down. A missing or unsuitable value becomes an empty array, which spares the
    // other methods a null check.
    _favoriteFontArray = MakePlistMutable(unarchived(source.objectForKey(kFavoritesKey))).toArray();
    if (!_favoriteFontArray)
        _favoriteFontArray = Array::create();
    // It pointed into the list just replaced. Kept, it would let `setFont` change an entry that is
    // no longer saved.
    _selectedFontDict = nullptr;
    // The older list of ten is taken over once, and only from the user defaults.
    if (source.isGroupDictionary() || source.boolForKey(kConvertedKey))
        return;
    // Without an old dictionary the converted flag stays unset, so the next load looks again.
    const Ref<Dictionary> old = unarchived(source.objectForKey(kOldFavoritesKey)).toDictionary();
    if (!old)
        return;
    // The old keys count from "1" and the array from 0: index 0 takes "1" and index 9 takes "10".
    // With three favorites only "1" to "3" are used.
    for (int i = 0; i < 10 && i < _favoriteFontArray->count(); ++i) {
        const Value attributes = old->objectForKey(QString::number(i + 1));
        const Ref<Dictionary> entry = _favoriteFontArray->objectAtIndex(i).toDictionary();
        if (attributes.isNil() || !entry)
            continue;
        entry->setObject(MakePlistMutable(attributes), kTextAttributes);
        platformLog(QStringLiteral("Convert old favorite font: %1").arg(i));
    }
    // Stored at once, without waiting for `writeValues`. The flag and the list belong together:
    // with the flag alone, later loads would skip the old fonts.
    defaults().setBool(true, kConvertedKey);
    defaults().setObject(Value::data(archivedDataWithRootObject(Value(_favoriteFontArray))), kFavoritesKey);
}

void PreferencePaneFonts::reloadTable()
{
    _reloading = true;
    TBLV_ffont->setRowCount(int(_favoriteFontArray->count()));
    for (int row = 0; row < _favoriteFontArray->count(); ++row) {
        const Ref<Dictionary> entry = _favoriteFontArray->objectAtIndex(row).toDictionary();
        // An entry that is no dictionary still gets an empty cell, so the rows below keep their
        // indices.
        auto* cell = new QTableWidgetItem(entry ? entry->stringForKey(kName) : QString());
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        TBLV_ffont->setItem(row, 0, cell);
    }
    _reloading = false;
}

void PreferencePaneFonts::synchronizeToDefaults()
{
    reloadTable();
    if (_favoriteFontArray->count()) {
        TBLV_ffont->selectRow(0);
        // Selecting a row that is already selected sends no signal, so after a reload the direct
        // call is what sets `_selectedFontDict` again.
        tableViewSelectionDidChange();
    }
}

void PreferencePaneFonts::tableViewSelectionDidChange()
{
    const QList<QTableWidgetItem*> selected = TBLV_ffont->selectedItems();
    const int row = selected.isEmpty() ? -1 : selected.first()->row();
    // With no usable row the method leaves early, and the editor and `_selectedFontDict` stay with
    // the previous entry.
    if (row < 0 || row >= _favoriteFontArray->count())
        return;
    const Ref<Dictionary> entry = _favoriteFontArray->objectAtIndex(row).toDictionary();
    if (!entry)
        return;
    _selectedFontDict = entry->dictionaryForKey(kTextAttributes);
    // An entry without attributes gets an empty dictionary of its own, so that `setFont` has
    // something to fill which is saved with the entry.
    if (!_selectedFontDict) {
        _selectedFontDict = Dictionary::create();
        entry->setObject(_selectedFontDict, kTextAttributes);
    }
    VIEW_fontConfigurator->setTextAttributes(_selectedFontDict);
}

void PreferencePaneFonts::setFont(const Ref<Dictionary>& attributes)
{
    if (!_selectedFontDict || !attributes)
        return;
    const Ref<Dictionary> withTypography = textAttributesIncludingTypography(attributes);
    // In place: the entry keeps its dictionary.
    _selectedFontDict->removeAllObjects();
    // Clearing first drops attributes the new set lacks. The source must be another dictionary
    // than the selected one, or nothing would be left to copy.
    _selectedFontDict->addEntriesFromDictionary(*(withTypography ? withTypography : attributes));
    enableOkButton();
}

void PreferencePaneFonts::writeValues(UserDefaults& defaults)
{
    // The parameter hides the `defaults()` function used while loading, so the list goes to the
    // defaults the caller passes, archived in the form `unarchived` reads back.
    defaults.setObject(Value::data(archivedDataWithRootObject(Value(_favoriteFontArray))), kFavoritesKey);
}

} // namespace ziv
