// The set editor's preview: a fixed sample outline in a fixed set of columns, the set installed
// on its root and applied down the outline, laid out and drawn with the item and column cells of
// the outline view.
#include "stylesheet_editors/QUR_stylesheetSetEditorSurrogate.h"

#include "controller/ControllerDocument.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "stylesheet/ItemStylesheets.h"
#include "toolbox/TextAttributes.h"
#include "views/outline/OutlineCellItem.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/QUR_column_cell.h"
#include "views/text/TextDrawingManager.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>

#include <algorithm>

namespace ziv {

namespace {

constexpr double kHeaderHeight = 16.0;
// The least width left to the outline column, however narrow the pane is.
constexpr double kOutlineRoom = 320.0;

// Sets a font only; updatePreviewImage later replaces these attributes with the ones the rules
// give.
Ref<Dictionary> sampleTextAttributes()
{
    return Dictionary::create({{FontAttributeName, Value(Font::userFontOfSize(Font::systemFontSize()))}});
}

// "name a-b (1)", "(2)" and "(3)" on three lines.
Ref<AttributedString> previewStringAtLevel3(const QString& name, int a, int b)
{
    // For "text", 2 and 3 the lines are "text 2-3 (1)", "text 2-3 (2)" and "text 2-3 (3)", so that
    // a row shows how a rule treats several lines.
    QStringList lines;
    for (int line = 1; line <= 3; ++line)
        lines.append(QStringLiteral("%1 %2-%3 (%4)").arg(name).arg(a).arg(b).arg(line));
    return AttributedString::create(lines.join(u'\n'), sampleTextAttributes());
}

// "name a" on three lines: one named style per line of the tag column.
Ref<AttributedString> previewStringAtLevel2(const QString& name, int a)
{
    const QString line = QStringLiteral("%1 %2").arg(name).arg(a);
    return AttributedString::create(line + u'\n' + line + u'\n' + line, sampleTextAttributes());
}

// Grid lines are hairlines (one device pixel whatever the scale) drawn without antialiasing.
void drawGridLine(QPainter& painter, QPointF from, QPointF to)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen {QColor(Qt::lightGray)};
    pen.setWidthF(0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawLine(from, to);
    painter.restore();
}

} // namespace

Ref<Dictionary> QUR_stylesheetSetEditor::PreviewSurrogate::documentAttributes() const
{
    // _document is null while buildPreviewModel constructs the new Document, so a question asked
    // by then gets an empty dictionary.
    return _editor->_document ? _editor->_document->attributes() : Dictionary::create();
}

// Builds a new document, controller and view for the sample. Raw pointers taken from the earlier
// model, _columnManager among them, are invalid afterwards and must be fetched again.
void QUR_stylesheetSetEditor::buildPreviewModel()
{
    // A stylesheet document may be the first document of the session: the sample items compile
    // their rules through the engine whether or not an outline was opened before.
    installItemStylesheetService();
    // The old sample items go with their model: an outline keeps the items removed from it for
    // undo, so a model reused for every new sample would grow with each one.
    _previewItems.clear();
    // Taken down in reverse order of construction: the view was given the controller's pointer and
    // the controller the document's, so neither outlives what it points to.
    _outlinerView.reset();
    _document_controller.reset();
    _document.reset();
    if (!_surrogate)
        _surrogate = std::make_unique<PreviewSurrogate>(this);
    // The surrogate refers only to this editor, so one instance serves each rebuilt model. It must
    // outlive the document, whose item factory captures the bare pointer.
    PreviewSurrogate* surrogate = _surrogate.get();
    _document = std::make_unique<Document>(
        nullptr, [](Document& d) { return std::make_unique<OutlineViewColumns>(&d); },
        [surrogate](Document& d) -> Ref<OutlineItem> { return OutlineCellItem::initWithDocument(&d, surrogate); });
    _document->setAttribute(1.0, QStringLiteral("editor.scaling_factor"));
    // The cast holds because the factory passed to the Document above creates an
    // OutlineViewColumns. The document owns the object; this is a borrowed pointer.
    _columnManager = static_cast<OutlineViewColumns*>(&_document->columns());
    _document_controller = std::make_unique<ControllerDocument>(_document.get(), surrogate);
    // The view controller is what the column cells measure and draw through.
    _outlinerView = std::make_unique<ControllerOutlinerView>(_document_controller.get(), surrogate, surrogate);
}

// Text that is not a number gives 0, but a negative number is returned as it is: " 3 " gives 3,
// "abc" gives 0 and "-2" gives -2. changePreviewConfigration turns the negative case into 0.
int QUR_stylesheetSetEditor::previewLevel() const
{
    bool ok = false;
    const int level = CMBB_show_level_to->currentText().trimmed().toInt(&ok);
    return ok ? level : 0;
}

// Makes a root and then three siblings per level, so a level of 3 gives 1 + 3 * 3 = 10 items. A
// level of 0 or less leaves the root alone.
void QUR_stylesheetSetEditor::setupPreviewItems()
{
    buildPreviewModel();
    setupPreviewColumns();
    Outline& outline = _document->outline();

    auto make = [this](int level, int index) {
        Ref<OutlineCellItem> item = OutlineCellItem::initWithDocument(_document.get(), _surrogate.get());
        item->setObject(Value(true), QStringLiteral("expand"), FieldItem);
        // Stored as they are, mutable, so each layout can give them the attributes of the rules.
        item->setObjectDirectly(
            previewStringAtLevel3(editorString(QStringLiteral("text")), level, index), KeyValue, FieldText);
        item->setObjectDirectly(
            previewStringAtLevel3(editorString(QStringLiteral("comment")), level, index), KeyValue, FieldComment);
        item->setObjectDirectly(
            previewStringAtLevel2(editorString(QStringLiteral("Style")), level), KeyValue, ColumnTag);
        // This list owns the samples, which keeps the bare pointer returned below valid until the
        // next rebuild.
        _previewItems.push_back(item);
        return item.get();
    };
    OutlineCellItem* root = make(0, 0);
    root->setObject(QStringLiteral("0"), KeyValue, ColumnLevel);
    outline.setTopItem(root);
    outline.addItem(root, false, true);
    OutlineItem* parent = root;
    for (int level = 1; level <= previewLevel(); ++level) {
        OutlineCellItem* first = make(level, 1);
        parent->insertChildItem(first);
        outline.addItem(first, false, true);
        OutlineItem* last = first;
        // The second and third items are chained as siblings below the first.
        for (int index = 2; index <= 3; ++index) {
            OutlineCellItem* next = make(level, index);
            last->insertLowerItem(next);
            outline.addItem(next, false, true);
            last = next;
        }
        // The next level hangs under the last sibling only. Creation order is therefore also
        // top-to-bottom outline order, which updatePreviewImage relies on when it compiles parents
        // first and stacks the rows.
        parent = last;
    }
    // The controller's list is filled by hand with bare pointers to all the samples, in the same
    // order as _previewItems.
    std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
    displayed.clear();
    for (const Ref<OutlineCellItem>& item : _previewItems)
        displayed.push_back(item.get());
    outline.reconstructSerializedItemsIDs();
}

void QUR_stylesheetSetEditor::setupPreviewColumns()
{
    // Column titles use the small system font, unlike the sample text, which uses the regular
    // size.
    auto title = [](const QString& text) {
        return Value(AttributedString::create(text,
            Dictionary::create({{FontAttributeName, Value(Font::userFontOfSize(Font::smallSystemFontSize()))}})));
    };
    auto gui = [&title](const char* key) {
        return title(localizedString(QStringLiteral("GUIStrings"), QString::fromLatin1(key)));
    };
    // A null string marks a side on which the row names no neighbour; the outline row names none
    // at all, and the others are placed relative to another column.
    const QString none;
    const struct {
        QString identifier;
        float width;
        const char* cell;
        bool editable;
        QString before, after;
        Value title;
    } columns[] = {
        {ColumnOutline, 1000, "outline", true, none, none, gui("Outline")},
        {QStringLiteral("_column_character_count"), 40, "text", false, QStringLiteral("_column_line_number"), none,
            gui("Char.")},
        {QStringLiteral("_column_word_count"), 40, "text", false, QStringLiteral("_column_character_count"), none,
            gui("Word")},
        {QStringLiteral("_column_line_number"), 50, "text", false, ColumnOutline, none, gui("L/N")},
        {QStringLiteral("_column_serial_number"), 60, "text", false, QStringLiteral("_column_line_number"), none,
            gui("Serial")},
        {ColumnLevel, 50, "text", false, QStringLiteral("_column_line_number"), none, gui("Level")},
        {QStringLiteral("_column_creation_date"), 160, "text", false, none, ColumnOutline, gui("Created")},
        {QStringLiteral("_column_modification_date"), 160, "text", false, none,
            QStringLiteral("_column_creation_date"), gui("Modified")},
        {ColumnCheckbox, 32, "checkbox", true, ColumnOutline, none, title(QString(QChar(0x2713)))},
        {ColumnTag, 80, "text", true, ColumnCheckbox, none, gui("Style")},
        {QStringLiteral("_column_value"), 80, "text", true, none, ColumnOutline, gui("Value")},
    };
    for (const auto& c : columns)
        _columnManager->addColumnWithIdentifier(c.identifier, c.width, QString::fromLatin1(c.cell), c.editable, true,
            c.before, c.after, c.title);
}

// Applies the current set to the samples, refreshes their text, then measures and stacks the rows.
// The order is binding: heights depend on the compiled rules and the text attributes, and
// drawPreview reads the frames stored here.
void QUR_stylesheetSetEditor::updatePreviewImage()
{
    if (_previewItems.empty())
        return;
    // The columns right and left of the outline keep their widths; the outline column takes the
    // rest of the canvas, at least room for the sample text, so the canvas grows sideways when
    // the pane is narrow.
    double others = 0;
    // With all ten side columns listed, their widths add up to 752, so the canvas is at least 752
    // + 320 = 1072 wide. A viewport of 900 then scrolls sideways, while one of 1200 sets the width
    // to 1200.
    const Ref<Array>& visible = _columnManager->columns();
    for (qsizetype i = 0; i < visible->count(); ++i)
        if (Ref<Dictionary> column = visible->objectAtIndex(i).toDictionary();
            column && column->stringForKey(ColumnKeyIdentifier) != ColumnOutline)
            others += column->doubleForKey(ColumnKeyWidth);
    const double W = std::max<double>(SCRLV_preview->viewport()->width(), others + kOutlineRoom);
    OutlineCellItem* root = _previewItems.front().get();
    const Ref<Dictionary>& columnsDictionary = _columnManager->columnsDictionary();

    // The previous rules come off first, so a set that has become empty leaves none of them
    // behind.
    removeAllStylesheetsFromItem(root, columnsDictionary);
    const Ref<Dictionary> set = _stylesheetDocument->dictionaryForKey(kStylesheet);
    if (set && !set->isEmpty())
        setStylesheets(set, root);
    // The items are in outline order, so each is compiled after its parent.
    root->flushStylesheetArrayCache();
    // The item's rules are applied before its cell refreshes its cache, and one item is finished
    // before the next begins.
    for (const Ref<OutlineCellItem>& item : _previewItems) {
        item->applyStylesheetArrayWithColumns(_columnManager);
        item->outlineCell()->updateStylesheetArrayCacheWithColumns();
    }
    // The sample text was made before the rules: it takes the attributes they give now.
    for (const Ref<OutlineCellItem>& item : _previewItems)
        for (const QString& field : item->namesOfAllFields()) {
            if (fieldTypeForItem(item.get(), field) != QLatin1String("text"))
                continue;
            // The string is changed in place over its full length and not stored again. Empty
            // values are skipped, having no characters to carry attributes.
            Ref<AttributedString> value = item->objectForKey(KeyValue, field).as<AttributedString>();
            if (value && value->length() > 0)
                replaceTextAttributes(item->textAttributesForField(field), *value, {0, value->length()});
        }

    // Column widths are settled before the row loop below, which asks rectForIdentifier for them
    // to measure the cells.
    _columnManager->updateColumnHeaderSizeWithWidth(float(W));
    // These passes start at the root with number 0 and no prefix, and come before the row loop,
    // which measures the cells and reads their spacing.
    OutlineViewItemCell* rootCell = root->outlineCell();
    rootCell->recursiveUpdateCheckboxSizeWithItem(root);
    rootCell->recursiveUpdateLabelSizeWithNumber(0, QString(), root);
    rootCell->recursiveUpdateMinOffsetsToCalculateLayout(root);

    PRGB_progress->setVisible(true);
    _progressSteps.clear();
    // The first row starts just under the header band.
    double y = kHeaderHeight;
    const int count = int(_previewItems.size());
    for (int i = 0; i < count; ++i) {
        OutlineCellItem* item = _previewItems[size_t(i)].get();
        // The bar moves on items 0, 20, 40 and so on. With 31 items it is set to 32 at the first
        // and 677 at the twenty-first. repaint() draws at once, since this loop does not return to
        // the event loop.
        if (i % 20 == 0) {
            _progressSteps.push_back(i);
            PRGB_progress->setValue(int(1000.0 * (i + 1) / count));
            PRGB_progress->repaint();
        }
        // The tallest cell decides the row, and columns without a cell count for nothing. With 4
        // before, 2 after and cells of 45 and 15, the row is 4 + 2 + 45 = 51 high.
        double rowHeight = 0;
        for (qsizetype c = 0; c < visible->count(); ++c) {
            Ref<Dictionary> column = visible->objectAtIndex(c).toDictionary();
            const QString identifier = column ? column->stringForKey(ColumnKeyIdentifier) : QString();
            if (QUR_column_cell* cell = _columnManager->columnCellForIdentifier(identifier))
                rowHeight = std::max(rowHeight,
                    cell->sizeOfCellWithItem(item, float(_columnManager->rectForIdentifier(identifier).width()),
                            column, nullptr, false)
                        .height());
        }
        OutlineViewItemCell* cell = item->outlineCell();
        const double height = cell->spaceBefore() + cell->spaceAfter() + rowHeight;
        // The frame spans the whole canvas and touches the next row; drawPreview narrows it to one
        // column at a time.
        cell->setItemFrame(QRectF(0, y, W, height));
        y += height;
    }
    // Each call returns the running line number, which is handed to the next item, so the items
    // must be visited in outline order.
    int line = 0;
    for (const Ref<OutlineCellItem>& item : _previewItems)
        line = item->outlineCell()->setLineNumberWith(line);
    // Rounded up so that a fractional last row or column is not cut off. The fixed size is also
    // what drawPreview takes as the canvas.
    VIEW_preview->setFixedSize(int(std::ceil(W)), int(std::ceil(y)));
    VIEW_preview->update();
    PRGB_progress->setVisible(false);
}

// Draws from the frames that updatePreviewImage stored and does no layout itself.
void QUR_stylesheetSetEditor::drawPreview(QPainter& painter, const QRectF& R)
{
    painter.fillRect(R, Qt::white);
    const Ref<Dictionary> set = _stylesheetDocument->dictionaryForKey(kStylesheet);
    // With an empty set, or before the sample model exists, the area stays plain white.
    if (!set || set->isEmpty() || !_columnManager)
        return;
    const Ref<Array>& columns = _columnManager->columns();
    const double canvasWidth = VIEW_preview->width();
    const double canvasHeight = VIEW_preview->height();
    TextDrawingManager& drawer = TextDrawingManager::sharedInstance();

    // Header.
    double x = 0;
    for (qsizetype c = 0; c < columns->count(); ++c) {
        Ref<Dictionary> column = columns->objectAtIndex(c).toDictionary();
        const double w = column->doubleForKey(ColumnKeyWidth);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(x, 0, w, kHeaderHeight), Qt::white);
        painter.restore();
        // The line marks a column's left edge, so the first column gets none.
        if (x != 0)
            drawGridLine(painter, QPointF(x, 0), QPointF(x, kHeaderHeight));
        if (Ref<AttributedString> title = column->objectForKey(ColumnKeyTitle).as<AttributedString>())
            drawer.drawText(painter, title.get(), QSizeF(w, kHeaderHeight), QPointF(x, 2.0), false, false);
        x += w;
    }
    // The two lines lie just inside the header band: 15.9 is slightly above the first row, which
    // starts at 16.
    drawGridLine(painter, QPointF(0, 0.01), QPointF(canvasWidth, 0.01));
    drawGridLine(painter, QPointF(0, 15.9), QPointF(canvasWidth, 15.9));

    // Body, column by column.
    auto meets = [&R](const QRectF& frame) {
        // Compares vertical extents only and counts touching edges as meeting. The intersects test
        // that follows is strict, so a row from 16 to 66 is not drawn for an area that begins at
        // 66.
        return R.y() + R.height() >= frame.y() && frame.y() + frame.height() >= R.y();
    };
    x = 0;
    // Within a column, later passes paint over earlier ones: white, outline background, cell
    // backgrounds, grid line, cell contents, then outline borders. Reordering them would let a
    // background cover the text or the grid.
    for (qsizetype c = 0; c < columns->count(); ++c) {
        Ref<Dictionary> column = columns->objectAtIndex(c).toDictionary();
        const QString identifier = column->stringForKey(ColumnKeyIdentifier);
        QUR_column_cell* cell = _columnManager->columnCellForIdentifier(identifier);
        const double w = column->doubleForKey(ColumnKeyWidth);
        const bool outline = identifier == ColumnOutline;
        auto cellRect = [x, w](OutlineCellItem* item) {
            const QRectF frame = item->outlineCell()->itemFrame();
            return QRectF(x, frame.y(), w, frame.height());
        };
        auto eachMeeting = [&](auto&& draw) {
            for (const Ref<OutlineCellItem>& item : _previewItems)
                if (meets(item->outlineCell()->itemFrame()) && cellRect(item.get()).intersects(R))
                    draw(item.get(), cellRect(item.get()));
        };
        eachMeeting([&](OutlineCellItem*, const QRectF& rect) { painter.fillRect(rect, Qt::white); });
        // Unlike the cell passes, this one visits all the samples, including those whose own row
        // does not meet R.
        if (outline)
            for (const Ref<OutlineCellItem>& item : _previewItems)
                item->outlineCell()->drawOutlineBGforFamilyAt(
                    painter, QPointF(x, item->outlineCell()->itemFrame().y()), false);
        if (cell)
            eachMeeting([&](OutlineCellItem* item, const QRectF& rect) {
                cell->drawCellBgWithItem(painter, item, rect, column, false);
            });
        if (x != 0)
            drawGridLine(painter, QPointF(x, 0), QPointF(x, canvasHeight));
        if (cell)
            eachMeeting([&](OutlineCellItem* item, const QRectF& rect) {
                cell->drawCellWithItem(painter, item, rect, column, false);
            });
        // Comes last so that the borders lie on top of the cell contents; like the outline
        // background, it is not limited to the rows that meet R.
        if (outline)
            for (const Ref<OutlineCellItem>& item : _previewItems)
                item->outlineCell()->drawOutlineBorderlineAt(
                    painter, QPointF(x, item->outlineCell()->itemFrame().y()), false);
        x += w;
    }
}

// With no set or an empty one, changes of either control are ignored.
void QUR_stylesheetSetEditor::changePreviewConfigration(QObject* sender)
{
    const Ref<Dictionary> set = _stylesheetDocument->dictionaryForKey(kStylesheet);
    if (!set || set->isEmpty())
        return;
    if (sender == SWTCH_update_preview) {
        if (SWTCH_update_preview->isChecked())
            updatePreviewImage();
    } else if (sender == CMBB_show_level_to) {
        // The corrected text is what previewLevel reads next, so a negative entry produces the
        // root alone.
        if (previewLevel() < 0)
            CMBB_show_level_to->setCurrentText(QStringLiteral("0"));
        // A level change rebuilds the samples whether or not the switch is on; only the layout
        // pass depends on the switch.
        setupPreviewItems();
        if (SWTCH_update_preview->isChecked())
            updatePreviewImage();
    }
}

// Limits the first divider of SPLTV_panel so that 222 stays below it, whatever position was
// proposed: a height of 700 with a handle of 6 gives 700 - 6 - 222 = 472. Other splitters and
// dividers keep the proposed position.
double QUR_stylesheetSetEditor::splitViewConstrainMaxCoordinate(
    QSplitter* splitView, double proposed, int dividerIndex) const
{
    if (splitView != SPLTV_panel || dividerIndex != 0)
        return proposed;
    return splitView->height() - splitView->handleWidth() - 222.0;
}

} // namespace ziv
