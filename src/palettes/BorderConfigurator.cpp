/*
 * Builds and runs a panel for editing borders: an edge picker with its line controls on the left
 * and, when the window is wide enough, the libraries of saved styles on the right. The picker view
 * holds the values being edited; this object loads them, passes changes to the target and manages
 * the libraries. Saving wraps a box or line style in a record with a description, either the date
 * or a name typed into a sheet, and ends in appendRecord. Library menu items carry the position of
 * their record, so the menus have to be rebuilt whenever a library changes.
 */
#include "palettes/BorderConfigurator.h"

#include "palettes/BorderConfiguratorView.h"
#include "palettes/PaletteServices.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/Drawing.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/ColorWell.h"
#include "palettes/PaletteKeys.h"

#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ziv {

namespace {

// A full-width blank as the text of the box items, which are told apart by their picture and
// tooltip.
const QString ideographicSpace = QString(QChar(0x3000));

// Draws the menu picture of a saved box: a checker, then the style's background, then its lines on
// top. The checker shows through where the background is transparent. The box is inset by 4 on
// each side, 64 - 8 = 56 by 32 - 8 = 24, so that lines around its edge have room within the image.
// The style is null for a record that has none.
QImage boxLibraryImage(const Ref<Dictionary>& style)
{
    QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawCheckerInRect(painter, QRectF(0, 0, 64, 32), 5.0, Color::colorWithCalibratedWhite(0.85, 1.0),
        Color::colorWithCalibratedWhite(0.8, 1.0));
    const QRectF rect(4, 4, 56, 24);
    drawBackgroundImageForLinesAroundRect(painter, rect, style, false);
    drawLinesAroundRect(painter, rect, style, false);
    return image;
}

// A resize leaves the top left corner where it is, so the window grows and shrinks at its right
// side.
void setWidthKeepingOrigin(QWidget* widget, int width)
{
    if (widget)
        widget->resize(width, widget->height());
}

} // namespace

// The panel is made without a parent, so this object owns it until a host places it in a window of
// its own. The controls are children of the panel and go with it. The picker view must exist
// before the layout is built, since it creates most of the controls arranged here.
BorderConfigurator::BorderConfigurator()
{
    VIEW_panel = new QWidget;
    VIEW_panel->setObjectName(QStringLiteral("VIEW_panel"));
    VIEW_selector = new BorderConfiguratorView(VIEW_panel, VIEW_panel);
    VIEW_selector->setController(this);
    VIEW_selector->setFixedSize(96, 96);
    BorderConfiguratorView* v = VIEW_selector;

    BTN_custom = new QToolButton(VIEW_panel);
    BTN_custom->setObjectName(QStringLiteral("BTN_custom"));
    BTN_custom->setCheckable(true);
    BTN_custom->setText(QStringLiteral("\u00BB"));
    BTN_custom->setToolTip(tr("Saved Styles"));
    PUB_library = new QComboBox(VIEW_panel);
    PUB_library->setObjectName(QStringLiteral("PUB_library"));
    PUB_library->setIconSize(QSize(64, 32));
    PUB_library->addItem(tr("Saved Boxes"));

    // The narrow part: the edge picker over the line controls. The wide part: the libraries.
    auto* outer = new QHBoxLayout(VIEW_panel);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(8);
    // The layout must not force its own minimum size on the panel, or the window could not shrink
    // to the narrow width.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    auto* narrow = new QWidget(VIEW_panel);
    // The 12 are the outer margins, 6 on the left and 6 on the right, so this part exactly fills a
    // panel of NarrowWidth.
    narrow->setFixedWidth(NarrowWidth - 12);
    auto* column = new QVBoxLayout(narrow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addWidget(v, 0, Qt::AlignLeft);
    auto* side = new QVBoxLayout;
    side->addWidget(v->PUB_mode);
    side->addWidget(v->BTN_remove);
    side->addStretch(1);
    side->addWidget(BTN_custom, 0, Qt::AlignRight);
    top->addLayout(side);
    column->addLayout(top);
    column->addWidget(v->PUB_line_mode);
    auto* color = new QHBoxLayout;
    color->addWidget(v->CW_line_color);
    color->addWidget(v->BTN_color_menu);
    color->addWidget(v->CMBB_line_thickness, 1);
    color->addWidget(v->STPR_line_thickness);
    v->STPR_line_thickness->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    v->STPR_line_thickness->setFixedWidth(20);
    column->addLayout(color);
    auto* dashes = new QGridLayout;
    dashes->setSpacing(2);
    // Three rows of two buttons: k = 0 and 1 fill the first row, and k = 5 lands in row 2, column
    // 1.
    for (int k = 0; k < 6; ++k)
        dashes->addWidget(v->MTRX_dash_pattern[size_t(k)], k / 2, k % 2);
    column->addLayout(dashes);
    column->addWidget(v->PUB_style);
    column->addStretch(1);
    outer->addWidget(narrow);

    VIEW_library = new QWidget(VIEW_panel);
    VIEW_library->setObjectName(QStringLiteral("VIEW_library"));
    // Margins, spacing and both parts add up to 6 + (NarrowWidth - 12) + 8 + (WideWidth -
    // NarrowWidth - 14) + 6 = WideWidth - 6, so the library fits into the wide panel.
    VIEW_library->setFixedWidth(WideWidth - NarrowWidth - 14);
    auto* library = new QVBoxLayout(VIEW_library);
    library->setContentsMargins(0, 0, 0, 0);
    library->addWidget(PUB_library);
    library->addWidget(v->BTN_library);
    library->addWidget(v->BTN_line_library);
    library->addStretch(1);
    outer->addWidget(VIEW_library);
    outer->addStretch(1);

    connect(BTN_custom, &QToolButton::clicked, this, [this] { toggleCustomizeDrawer(); });
    // The menu works as a list of commands: it jumps back to its title at once, so the same box
    // can be chosen twice in a row. The signal comes only from a choice by the user, so setting
    // the index here does not call this again. Item 0 is the title and has no tag.
    connect(PUB_library, &QComboBox::activated, this, [this](int index) {
        const QVariant tag = PUB_library->itemData(index);
        PUB_library->setCurrentIndex(0);
        if (index > 0 && tag.isValid())
            pasteBorderStylesFromLibrary(tag.toInt());
    });
    // Option held on the save buttons asks for a name: the click's own modifiers tell.
    v->BTN_library->installEventFilter(this);
    v->BTN_line_library->installEventFilter(this);
    connect(v->BTN_library, &QPushButton::clicked, this,
        [this] { saveBorderStyleToLibrary(_clickModifiers & Qt::AltModifier); });
    connect(v->BTN_line_library, &QPushButton::clicked, this,
        [this] { saveLineStyleToLibrary(_clickModifiers & Qt::AltModifier); });

    // `doInitialization`.
    UserDefaults& defaults = PaletteServices::defaults();
    // Registered before the value is read, so that a first run, with nothing stored yet, opens
    // with the library switched on.
    defaults.registerDefaults(Dictionary {{ShowCustomBorderStylesKey, Value(true)}});
    BTN_custom->setChecked(defaults.boolForKey(ShowCustomBorderStylesKey));
    VIEW_library->setVisible(BTN_custom->isChecked());
    auto* center = &NotificationCenter::defaultCenter();
    center->addObserver(this, [this](const Notification&) { resetPanel(); }, ZiVValidatePanelResetNotification, Value());
    center->addObserver(
        this, [this](const Notification&) { reconstructMenuForBoxLibrary(); }, ZiVCustomBorderListChangeNotification, Value());
    center->addObserver(this, [this](const Notification&) { reconstructMenuForLineStyleLibrary(); },
        ZiVCustomLineStyleListChangeNotification, Value());
    // Both menus are filled once here, because the notifications only report later changes.
    reconstructMenuForBoxLibrary();
    reconstructMenuForLineStyleLibrary();
}

BorderConfigurator::~BorderConfigurator()
{
    // The observers capture this and must not outlive it.
    NotificationCenter::defaultCenter().removeObserver(this);
    delete WIN_library;
    // A host that took the panel into its window deletes it with the window.
    if (VIEW_panel && !VIEW_panel->parent())
        delete VIEW_panel;
}

// Remembers the modifier keys of the latest press or release on the two save buttons. Qt emits
// clicked while it handles the release, which passes through here first, so the click handlers
// find the right keys. The event itself goes on, or the buttons would not work.
bool BorderConfigurator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)
        _clickModifiers = static_cast<QMouseEvent*>(event)->modifiers();
    return QObject::eventFilter(watched, event);
}

QDialog* BorderConfigurator::namingSheet() const
{
    return WIN_library;
}

QComboBox* BorderConfigurator::stylePopUp() const
{
    return VIEW_selector->PUB_style;
}

QPushButton* BorderConfigurator::libraryButton() const
{
    return VIEW_selector->BTN_library;
}

bool BorderConfigurator::validateSelectedFields() const
{
    // Without a callback installed the answer is false, so nothing counts as selected. The check
    // for removing works the same way.
    return _actionForValidationOfSelectedFields && _actionForValidationOfSelectedFields();
}

bool BorderConfigurator::validateRemovingSelectedFields() const
{
    return _actionForValidationOfRemovingSelectedFields && _actionForValidationOfRemovingSelectedFields();
}

Ref<Dictionary> BorderConfigurator::borderDictionary() const
{
    return VIEW_selector->borderDictionary();
}

// Loads borders into the picker, where null clears it. The target is not called from here: a
// caller that wants the loaded borders applied calls changeBorderStyle afterwards, as
// pasteBorderStylesFromLibrary does.
void BorderConfigurator::setBorderDictionary(const Ref<Dictionary>& dictionary)
{
    VIEW_selector->setBorderDictionary(dictionary);
    // The hover marks follow the pointer as it is now.
    VIEW_selector->mouseMoved(VIEW_selector->mapFromGlobal(QCursor::pos()));
}

// Puts the panel into its idle state, with no borders loaded and the box library closed to use.
// activatePanel opens the library again, provided it holds something.
void BorderConfigurator::resetPanel()
{
    setBorderDictionary(nullptr);
    PUB_library->setEnabled(false);
}

void BorderConfigurator::activatePanel()
{
    PUB_library->setEnabled(!PaletteServices::arrayOf(PaletteServices::shared().customBoxStyles)->isEmpty());
}

void BorderConfigurator::changeBorderStyle()
{
    // The target receives this object rather than the values and can read them through
    // borderDictionary.
    if (_target)
        _target->changeBoxStyle(*this);
}

void BorderConfigurator::changeAttribute(const QString& key, const Value& value)
{
    if (_target)
        _target->changeAttribute(key, value);
}

// Runs after the click has already switched the button, so isChecked is the state wanted now. The
// window is resized only when it is on the wrong side of NarrowWidth; one that is already wider
// keeps its width when the library is switched on.
void BorderConfigurator::toggleCustomizeDrawer()
{
    QWidget* window = VIEW_panel->window();
    const int width = window ? window->width() : 0;
    if (BTN_custom->isChecked() && width <= NarrowWidth)
        setWidthKeepingOrigin(window, WideWidth);
    else if (!BTN_custom->isChecked() && width > NarrowWidth)
        setWidthKeepingOrigin(window, NarrowWidth);
    // Follows the width the window really has, not the button, since a window may be held to other
    // limits and not take the size asked for.
    VIEW_library->setVisible(window && window->width() > NarrowWidth);
    PaletteServices::defaults().setBool(BTN_custom->isChecked(), ShowCustomBorderStylesKey);
}

// Hides the switch for the library part and the button that saves a box when flag is true, and
// shows both again when it is false. The widths of the two menus are fixed either way.
void BorderConfigurator::setupPanelForModal(bool flag)
{
    BTN_custom->setHidden(flag);
    VIEW_selector->BTN_library->setHidden(flag);
    VIEW_selector->PUB_style->setFixedWidth(110);
    PUB_library->setFixedWidth(134);
}

// --- Saving into the libraries ---

void BorderConfigurator::saveBorderStyleToLibrary(bool askForName)
{
    // Nothing is stored yet in this case: the sheet only opens, and sheetDidEnd saves when the
    // user confirms.
    if (askForName) {
        openNamingSheet(SheetKind::BoxStyle);
        return;
    }
    Ref<Dictionary> record = Dictionary::create();
    // With no borders set an empty dictionary is stored, so a box record always has a style.
    record->setObject(borderDictionary() ? Value(borderDictionary()) : Value(Dictionary::create()), kStyle);
    record->setObject(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat), kDescription);
    appendRecord(SheetKind::BoxStyle, record);
}

void BorderConfigurator::saveLineStyleToLibrary(bool askForName)
{
    if (askForName) {
        openNamingSheet(SheetKind::LineStyle);
        return;
    }
    // Unlike a box, a line style has no empty form to save: without one there is no record and the
    // library stays as it is.
    const Ref<Dictionary> line = VIEW_selector->lineStyle();
    if (!line)
        return;
    Ref<Dictionary> record = Dictionary::create();
    record->setObject(line, kStyle);
    record->setObject(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat), kDescription);
    appendRecord(SheetKind::LineStyle, record);
}

// Both save buttons and the naming sheet end here. The hooks in PaletteServices are optional:
// without an array to add to, the record is dropped, but the menu is still rebuilt. The services'
// own hook runs after the record has been added, so menus rebuilt by it can already show the new
// entry.
void BorderConfigurator::appendRecord(SheetKind kind, const Ref<Dictionary>& record)
{
    // The view goes on editing its dictionaries in place: the library keeps a copy, or the next
    // edit would change the saved style too.
    record->setObject(record->objectForKey(kStyle).deepCopy(), kStyle);
    PaletteServices& services = PaletteServices::shared();
    if (kind == SheetKind::BoxStyle) {
        if (Ref<Array> library = services.customBoxStyles ? services.customBoxStyles() : nullptr)
            library->addObject(record);
        if (services.reconstructMenusForBorderLibrary)
            services.reconstructMenusForBorderLibrary();
        reconstructMenuForBoxLibrary();
    } else {
        if (Ref<Array> library = services.customLineStyles ? services.customLineStyles() : nullptr)
            library->addObject(record);
        if (services.reconstructMenusForLineStyleLibrary)
            services.reconstructMenusForLineStyleLibrary();
        reconstructMenuForLineStyleLibrary();
    }
}

// Opens at most one sheet at a time; a second request is ignored while one is up. open returns at
// once, so the outcome arrives later through the button and rejected handlers.
void BorderConfigurator::openNamingSheet(SheetKind kind)
{
    if (WIN_library)
        return;
    auto* sheet = new QDialog(VIEW_panel->window());
    sheet->setObjectName(QStringLiteral("WIN_library"));
    sheet->setWindowModality(Qt::WindowModal);
    // Closing also deletes the sheet and the controls in it, which is why sheetDidEnd clears the
    // pointers to them.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(tr("Name:"), sheet));
    TEXT_library = new QLineEdit(sheet);
    TEXT_library->setObjectName(QStringLiteral("TEXT_library"));
    TEXT_library->setText(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled")));
    TEXT_library->selectAll();
    layout->addWidget(TEXT_library);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), sheet);
    cancel->setObjectName(QStringLiteral("BTN_library_cancel"));
    BTN_library_ok = new QPushButton(tr("OK"), sheet);
    BTN_library_ok->setObjectName(QStringLiteral("BTN_library_ok"));
    BTN_library_ok->setDefault(true);
    BTN_library_ok->setEnabled(true);
    buttons->addWidget(cancel);
    buttons->addWidget(BTN_library_ok);
    layout->addLayout(buttons);
    // Keeps an empty name from being confirmed. The button has to exist before this is connected,
    // as the handler uses it.
    connect(TEXT_library, &QLineEdit::textChanged, this,
        [this](const QString& text) { BTN_library_ok->setEnabled(!text.isEmpty()); });
    connect(BTN_library_ok, &QPushButton::clicked, this, [this] { closeBorderStyleConfigSheet(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeBorderStyleConfigSheet(0); });
    connect(sheet, &QDialog::rejected, this, [this, kind] {
        // Escape or the window's close box: a cancel.
        if (WIN_library)
            sheetDidEnd(kind, 0);
    });
    // The button handlers pass on only a result code, so the kind of style travels with the sheet
    // itself.
    sheet->setProperty("sheetKind", int(kind));
    WIN_library = sheet;
    sheet->open();
}

void BorderConfigurator::closeBorderStyleConfigSheet(int tag)
{
    if (!WIN_library)
        return;
    sheetDidEnd(SheetKind(WIN_library->property("sheetKind").toInt()), tag);
}

// The single end of the naming sheet, whether confirmed (1) or cancelled (0). The style is read
// from the picker now, not when the sheet was opened.
void BorderConfigurator::sheetDidEnd(SheetKind kind, int returnCode)
{
    QPointer<QDialog> sheet = WIN_library;
    // Read first, since the text field is deleted along with the sheet.
    const QString name = TEXT_library ? TEXT_library->text() : QString();
    // Cleared before the sheet is closed: closing a visible dialog rejects it, and the rejected
    // handler would otherwise end the same sheet a second time. Cutting the connections below
    // guards against the same thing.
    WIN_library = nullptr;
    TEXT_library = nullptr;
    BTN_library_ok = nullptr;
    if (sheet) {
        sheet->disconnect(this);
        sheet->close();
    }
    if (returnCode != 1)
        return;
    Ref<Dictionary> record = Dictionary::create();
    if (kind == SheetKind::BoxStyle) {
        record->setObject(borderDictionary() ? Value(borderDictionary()) : Value(Dictionary::create()), kStyle);
    } else {
        const Ref<Dictionary> line = VIEW_selector->lineStyle();
        if (!line)
            return;
        record->setObject(line, kStyle);
    }
    // A record without a name gets no description, and its menu item then has no tooltip.
    if (!name.isEmpty())
        record->setObject(name, kDescription);
    appendRecord(kind, record);
}

// --- The library menus ---

void BorderConfigurator::pasteBorderStylesFromLibrary(int index)
{
    const Ref<Array> library = PaletteServices::arrayOf(PaletteServices::shared().customBoxStyles);
    // The index comes from a menu tag and is checked against the library as it is now: with three
    // records, 0 to 2 are accepted.
    if (index < 0 || index >= library->count())
        return;
    const Ref<Dictionary> record = library->objectAtIndex(index).toDictionary();
    const Ref<Dictionary> style = record ? record->dictionaryForKey(kStyle) : nullptr;
    // The edges the saved style does not name become removed borders.
    Ref<Dictionary> box = Dictionary::create();
    // Every edge starts as an empty dictionary and the saved lines then replace some of them. A
    // style that names a single edge therefore leaves that edge with its line and the others
    // empty, and a record without a style leaves them all empty.
    for (const QString& edge : BorderConfiguratorView::orderedEdges())
        box->setObject(Dictionary::create(), edge);
    // Copied, because the picker edits its dictionaries in place and would otherwise alter the
    // library's record.
    if (style)
        style->forEach([&box](const QString& edge, const Value& line) { box->setObject(line.deepCopy(), edge); });
    // Loaded first and then announced, so the target reads the new borders.
    setBorderDictionary(box);
    changeBorderStyle();
}

// Rebuilds the menu from the whole library, so calling it more often than needed does no harm;
// appendRecord and the change notification may both do so for one new record.
void BorderConfigurator::reconstructMenuForBoxLibrary()
{
    // Only the title at index 0 stays. Removing from the end keeps the remaining positions
    // unchanged.
    while (PUB_library->count() > 1)
        PUB_library->removeItem(PUB_library->count() - 1);
    const Ref<Array> library = PaletteServices::arrayOf(PaletteServices::shared().customBoxStyles);
    PUB_library->setEnabled(!library->isEmpty());
    for (qsizetype i = 0; i < library->count(); ++i) {
        const Ref<Dictionary> record = library->objectAtIndex(i).toDictionary();
        const Ref<Dictionary> style = record ? record->dictionaryForKey(kStyle) : nullptr;
        // The tag is the position in the library, one less than the position in the menu: record 0
        // is item 1. An entry that is not a dictionary still gets an item, so the tags keep
        // matching the library.
        PUB_library->addItem(QIcon(QPixmap::fromImage(boxLibraryImage(style))), ideographicSpace, int(i));
        if (record && record->containsKey(kDescription))
            PUB_library->setItemData(PUB_library->count() - 1, record->stringForKey(kDescription), Qt::ToolTipRole);
    }
}

// Does the same for the line styles, whose items follow the fixed entries of the picker's own
// style menu. This menu is not disabled when the library is empty, because the fixed entries
// remain of use.
void BorderConfigurator::reconstructMenuForLineStyleLibrary()
{
    QComboBox* styles = VIEW_selector->PUB_style;
    while (styles->count() > BorderConfiguratorView::FixedStyleItems)
        styles->removeItem(styles->count() - 1);
    const Ref<Array> library = PaletteServices::arrayOf(PaletteServices::shared().customLineStyles);
    for (qsizetype i = 0; i < library->count(); ++i) {
        const Ref<Dictionary> record = library->objectAtIndex(i).toDictionary();
        const Ref<Dictionary> line = record ? record->dictionaryForKey(kStyle) : nullptr;
        // The text is empty, so the picture alone shows the line; the tag is again the position in
        // the library, counted without the fixed entries.
        styles->addItem(QIcon(QPixmap::fromImage(lineStyleImage(line))), QString(), int(i));
        if (record && record->containsKey(kDescription))
            styles->setItemData(styles->count() - 1, record->stringForKey(kDescription), Qt::ToolTipRole);
    }
}

} // namespace ziv
