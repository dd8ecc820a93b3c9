/*
 * Draws a saved outline document as a paged PDF inside its package, or as a raster image of the
 * first page. createPreviewWithPath reads the document, merges the view files that hold frames,
 * colours and drawn text, and walks the outline for the rows to show. It stores the results in
 * members and measures the image from them; drawPreview then reads those members to paint one
 * horizontal band per page. firstPageImage uses the same members and the same drawing code, so
 * they must be filled before it is called. Rows and columns are placed by running sums, which
 * measuring and drawing must compute alike.
 */
#include "document/PreviewImageComposer.h"

#include "document/DocumentReader.h"
#include "document/PackageFormat.h"
#include "model/AttributedItem.h"
#include "model/ModelKeys.h"
#include "model/StoredOutlineNodes.h"
#include "platform/text/Color.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/PointLayoutDevice.h"
#include "platform/text/TextDocumentBridge.h"
#include "platform/values/Archiver.h"
#include "platform/values/Image.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Drawing.h"
#include "toolbox/Gzip.h"
#include "toolbox/Images.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <map>

namespace ziv {

namespace {

const QString kItemField = QStringLiteral("_field_item");
const QString kTextField = QStringLiteral("_field_text");
const QString kCommentField = QStringLiteral("_field_comment");
const QString kLabelField = QStringLiteral("_field_label");
const QString kOutlineColumn = QStringLiteral("_column_outline");
const QString kCheckboxColumn = QStringLiteral("_column_checkbox");
const QString kDescription = QStringLiteral("description");
const QString kBackground = QStringLiteral("field background color");

// Pages are at most this many times as tall as wide (512 / 400).
constexpr double kPageHeightPerWidth = 512.0 / 400.0;

// Pages are at most 1.28 times as tall as wide, and no taller than the image.
double pageHeightOf(QSizeF image)
{
    // An image 400 wide and 2000 tall gives min(2000, 512) = 512; one 400 wide and 300 tall keeps
    // its 300.
    return std::min(image.height(), image.width() * kPageHeightPerWidth);
}

// A missing dictionary gives an empty rectangle, so an item without preview entries counts as a
// row of height 0 in both the measuring and the drawing sums.
QRectF rectOf(const Ref<Dictionary>& entries, const QString& key)
{
    return entries ? entries->objectForKey(key).toRect() : QRectF();
}

bool hasSize(const QRectF& rect)
{
    return rect.width() > 0 && rect.height() > 0;
}

Ref<Color> colorOf(const Ref<Dictionary>& entries, const QString& key)
{
    return entries ? entries->objectForKey(key).as<Color>() : Ref<Color>();
}

// The drawn text may be stored with attributes or as a plain string, which is wrapped without
// attributes here. Any other value gives null, which callers test before they ask for a length.
Ref<AttributedString> descriptionOf(const Ref<Dictionary>& entries)
{
    if (!entries)
        return {};
    const Value value = entries->objectForKey(kDescription);
    if (Ref<AttributedString> text = value.as<AttributedString>())
        return text;
    if (value.isString())
        return AttributedString::create(value.toString());
    return {};
}

void fillRect(QPainter& painter, const QRectF& rect, const Ref<Color>& color)
{
    if (color)
        painter.fillRect(rect, color->toQColor());
}

// The pen is thin but not 0 wide, because Qt treats a width of 0 as a cosmetic pen that ignores
// the painter's scale.
void drawGreyLine(QPainter& painter, QPointF from, QPointF to)
{
    painter.setPen(QPen(QColor(Qt::lightGray), 0.01));
    painter.drawLine(from, to);
}

// A lone attachment character carrying a movie's preview picture shows that picture at its size.
void placeMoviePreviewPictures(QTextDocument& document, const AttributedString& text)
{
    // Run locations in the attributed string are used directly as cursor positions below, so the
    // document must already hold the same text, character for character.
    QTextCursor cursor(&document);
    int serial = 0;
    text.enumerateAttribute(
        QURMoviePreviewImageAttributeName, {0, text.length()}, [&](const Value& value, Range run, bool*) {
            const Ref<Image> picture = value.as<Image>();
            // A run longer than one character is left alone, since the picture stands in for a
            // single attachment character.
            if (!picture || run.length != 1 || picture->image().isNull())
                return;
            // The serial number gives each picture in this document its own resource name, so a
            // second picture does not replace the first under a shared name.
            const QUrl name(QStringLiteral("ziv-preview-movie:%1").arg(++serial));
            document.addResource(QTextDocument::ImageResource, name, QVariant(picture->image()));
            QTextImageFormat format;
            format.setName(name.toString());
            // The picture's size is in points while the format's width and height are in the
            // layout's units, hence the factor.
            const double units = qtUnitsPerPoint();
            format.setWidth(picture->size().width() * units);
            format.setHeight(picture->size().height() * units);
            // Setting the position and then moving on by one with KeepAnchor selects exactly the
            // attachment character. Merging changes the image properties and keeps the other
            // properties the character already has.
            cursor.setPosition(int(run.location));
            cursor.setPosition(int(run.location) + 1, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(format);
        });
}

// A list of sibling nodes walked one node at a time, so that a walk can leave it for a node's
// children and come back: node dictionaries, blocks of stored nodes among them, or a span of a
// block (see OutlineNodeList).
class NodeListCursor {
public:
    // Starting with a block span from the list lets one cursor serve both forms: a span inside a
    // block has no array, so the walk ends when the span does.
    explicit NodeListCursor(const OutlineNodeList& list)
        : _list(list)
        , _block(list.stored)
        , _at(list.begin)
        , _end(list.end)
    {
    }

    // The next node's id (nil for an element that is no node) and its children; false at the end.
    bool next(Value& id, OutlineNodeList& descendants)
    {
        for (;;) {
            // An open block is used up before the next array element is looked at, so blocks and
            // dictionaries can be mixed in one sibling list and still come out in order.
            if (_block && _at < _end) {
                const StoredOutlineNodes::Node& node = _block->nodes()[_at];
                // Nodes lie flat in the block: a node, then its attribute entries, then its whole
                // subtree. A node at 4 with 2 attributes and 5 descendants has children from 4 + 1
                // + 2 = 7 and its next sibling at 7 + 5 = 12. Setting _at to 12 steps over the
                // subtree, which is handed out as the span 7 to 12.
                const std::uint32_t children = _at + 1 + node.attributes, after = children + node.descendants;
                id = Value::unsignedInteger(node.id);
                descendants = {nullptr, _block, children, after};
                _at = after;
                return true;
            }
            if (!_list.array || _index >= _list.array->count())
                return false;
            const Value value = _list.array->objectAtIndex(_index++);
            if (const Ref<StoredOutlineNodes> block = value.as<StoredOutlineNodes>()) {
                // The raw pointer does not keep the block alive; the outline being walked has to
                // outlive the cursor and the spans taken from it.
                _block = block.get();
                _at = 0;
                _end = std::uint32_t(block->nodes().size());
                // Going round again reads the block's first node. An empty block has _at equal to
                // _end, so the loop simply moves on to the next array element.
                continue;
            }
            const Ref<Dictionary> node = value.toDictionary();
            id = node ? node->objectForKey(PointerID) : Value();
            descendants = OutlineNodeList::of(node ? node->arrayForKey(QStringLiteral("descendants")) : Ref<Array>());
            return true;
        }
    }

private:
    // _index counts through the array, while _at and _end bound the part of the current block
    // still to be read. The end is exclusive.
    OutlineNodeList _list;
    qsizetype _index = 0;
    const StoredOutlineNodes* _block = nullptr;
    std::uint32_t _at = 0, _end = 0;
};

// As recursiveGetVisibleSerialIdsWithEnumerator, for nodes in either form. An explicit stack of
// levels instead of recursion, so a deep outline cannot exhaust the stack; the collecting flag is
// the caller's, shared by every level as it was by the recursion.
void collectVisibleIds(const OutlineNodeList& nodes, const Ref<Dictionary>& items, QStringList& ids,
    const Value& topId, bool& visible)
{
    if (!items)
        return;
    // The back of the vector is the level being walked, and its cursor remembers where to resume.
    // Adding a level may move the cursors in memory, so no reference to one is kept across
    // emplace_back.
    std::vector<NodeListCursor> levels {NodeListCursor(nodes)};
    const QString topText = idTextForValue(topId);
    while (!levels.empty()) {
        Value id;
        OutlineNodeList descendants;
        if (!levels.back().next(id, descendants)) {
            levels.pop_back();
            continue;
        }
        const QString idText = idTextForValue(id);
        // The node and its following siblings end here.
        if (idText.isEmpty() || !items->containsKey(idText)) {
            // Dropping the level gives up the remaining siblings too, and the walk goes on with
            // the parent's next sibling. Ids already collected stay in the list.
            levels.pop_back();
            continue;
        }
        // The flag is switched on here and never off, so the top item and what follows it in
        // outline order are collected. With an empty top id nothing switches it on, and the result
        // then depends on the value the caller passed in.
        if (!topText.isEmpty() && idText == topText)
            visible = true;
        if (visible)
            ids.append(idText);
        const Ref<Dictionary> fields = items->dictionaryForKey(idText);
        const Ref<Dictionary> itemField = fields ? fields->dictionaryForKey(kItemField) : Ref<Dictionary>();
        // Children are pushed after their parent's id is appended, which yields the top-to-bottom
        // order of the rows. Below a collapsed item nothing is visited, so a top id hidden there
        // is not found and does not start the collecting.
        if (itemField && itemField->boolForKey(QStringLiteral("expand")))
            levels.emplace_back(descendants);
    }
}

} // namespace

// Merges the package's view item files into one dictionary keyed by item id. Each failure returns
// an empty dictionary instead of null, so the caller can test isEmpty directly. A file that cannot
// be used is skipped without giving up the others.
Ref<Dictionary> readOutlineViewDictWithFileWrapper(const Ref<FileWrapper>& wrapper)
{
    if (!wrapper) {
        ADVANCED_LOG("*** file wrapper is null.");
        return Dictionary::create();
    }
    if (!wrapper->isDirectory()) {
        ADVANCED_LOG("*** file is not package.");
        return Dictionary::create();
    }
    const FileWrapper::Children& children = wrapper->fileWrappers();
    // At least four entries are required; a package with three or fewer is turned down before any
    // name is looked at.
    if (children.size() <= 3) {
        ADVANCED_LOG("*** necessary file is missing.\t(%d)", int(children.size()));
        return Dictionary::create();
    }
    std::vector<std::pair<QString, Ref<Dictionary>>> kept;
    for (const auto& [key, child] : children) {
        if (!child)
            continue;
        // The wrapper's own preferred name decides, and the key in the parent is used when that
        // name is empty.
        const QString name = child->preferredFilename().isEmpty() ? key : child->preferredFilename();
        if (name.size() <= 17 || !name.startsWith(kViewItemsFileName))
            continue;
        // A directory is given empty data, so the check below skips it in the same way as an empty
        // file.
        QByteArray data = child->isRegularFile() ? child->regularFileContents() : QByteArray();
        if (data.isEmpty()) {
            ADVANCED_LOG("*** item data is null.\t%@", name);
            continue;
        }
        const QString extension = dataFileExtension(name);
        // Files with either of these extensions are passed over without a log entry. Of the rest,
        // "cmp" is inflated first and any other extension is unarchived as it stands.
        if (extension == u"enc" || extension == u"cpe")
            continue;
        if (extension == u"cmp") {
            std::optional<QByteArray> inflated = uncompressedDataWithData(data);
            if (!inflated) {
                ADVANCED_LOG("*** failed to uncompress item list.\t%@", name);
                continue;
            }
            data = std::move(*inflated);
        }
        // Data that does not unarchive to a dictionary, or gives an empty one, is left out without
        // a log entry.
        if (Ref<Dictionary> dictionary = unarchiveObjectWithData(data).toDictionary();
            dictionary && !dictionary->isEmpty())
            kept.emplace_back(name, dictionary);
    }
    if (kept.empty()) {
        ADVANCED_LOG("*** item list data is null.");
        return Dictionary::create();
    }
    // Sorting by name keeps the merge from depending on the order of the wrapper's children. The
    // comparison is by text, not by number, so a name ending in 10 comes before one ending in 2.
    // Names that differ only in case keep their relative order, since the sort is stable.
    std::stable_sort(kept.begin(), kept.end(),
        [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    Ref<Dictionary> merged = Dictionary::create();
    for (const auto& file : kept)
        merged->addEntriesFromDictionary(*file.second);
    return merged;
}

double PreviewImageComposer::columnHeaderHeight(const Value& stored)
{
    const double height = stored.toDouble();
    // A stored height below 12 is replaced by 18, not raised to 12: 11.5 gives 18, while 12 stays
    // 12.
    return height >= 12 ? height : 18;
}

// The flag is both input and output: passing true collects from the first node on, and the value
// left behind shows whether collecting had begun.
void PreviewImageComposer::recursiveGetVisibleSerialIdsWithEnumerator(const Ref<Array>& nodes,
    const Ref<Dictionary>& items, QStringList& ids, const Value& topId, bool& visible)
{
    if (nodes)
        collectVisibleIds(OutlineNodeList::of(nodes), items, ids, topId, visible);
}

// Looks up the drawing side of an item, such as frames, colours and the text to draw, in the
// merged view files. A gap at any step gives null. The settings of the same item and field come
// from itemFields instead.
Ref<Dictionary> PreviewImageComposer::previewEntries(const QString& idText, const QString& field) const
{
    const Ref<Dictionary> preview = _stylesDict ? _stylesDict->dictionaryForKey(idText) : Ref<Dictionary>();
    return preview ? preview->dictionaryForKey(field) : Ref<Dictionary>();
}

// Looks up the document's own settings for an item, such as folding, hyphenation and borders, with
// null for a gap at any step.
Ref<Dictionary> PreviewImageComposer::itemFields(const QString& idText, const QString& field) const
{
    const Ref<Dictionary> fields = _itemsDict ? _itemsDict->dictionaryForKey(idText) : Ref<Dictionary>();
    return fields ? fields->dictionaryForKey(field) : Ref<Dictionary>();
}

Ref<Array> PreviewImageComposer::visibleColumns() const
{
    Ref<Array> visible = _attributesDict
        ? _attributesDict->arrayForKey(QStringLiteral("document.visible_columns"))
        : Ref<Array>();
    // An empty array instead of null lets callers dereference the result in a range loop without a
    // test.
    return visible ? visible : Array::create();
}

QImage PreviewImageComposer::firstPageImage(int longestSide)
{
    const double pageHeight = pageHeightOf(_imageSize);
    // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones.
    if (!(pageHeight > 0) || !(_imageSize.width() > 0) || longestSide <= 0)
        return {};
    // The longer side of the page gets the requested length. For an image 400 by 2000 the page is
    // 400 by 512; a longest side of 256 gives a scale of 0.5 and a bitmap of 200 by 256. The max
    // with 1 below keeps a very narrow page from rounding down to no pixels.
    const double scale = longestSide / std::max(_imageSize.width(), pageHeight);
    QImage page(QSize(std::max(1, int(_imageSize.width() * scale)), std::max(1, int(pageHeight * scale))),
        QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.scale(scale, scale);
    const QRectF band(0, 0, _imageSize.width(), pageHeight);
    painter.setClipRect(band);
    drawPreview(painter, band);
    return page;
}

// A finished run leaves the PDF in the package and returns an empty array. Bytes come back only
// when the time runs out between pages: the pages drawn so far are then returned and the file is
// removed. Refused input and a file that cannot be opened also return an empty array.
QByteArray PreviewImageComposer::createPreviewWithPath(
    const QString& path, double timeout, bool firstPageOnly)
{
    const Ref<Dictionary> document = readDocumentWithFilename(path);
    if (!document || document->isEmpty())
        return {};
    const Ref<Dictionary> attributes = document->dictionaryForKey(QStringLiteral("attributes"));
    const Ref<Array> outline = document->arrayForKey(QStringLiteral("outline"));
    const Ref<Dictionary> items = document->dictionaryForKey(QStringLiteral("items"));
    ADVANCED_LOG("%@", path);
    if (!attributes || !items)
        return {};

    const Ref<Dictionary> styles = readOutlineViewDictWithFileWrapper(packageWrapperAtPath(path));
    if (styles->isEmpty())
        return {};

    // The window shows the root item's children whatever the root's own expand flag says. The
    // outline's nodes come as dictionaries or, read straight from the file, as stored blocks.
    OutlineNodeList shown = OutlineNodeList::of(outline);
    NodeListCursor top(shown);
    Value rootId, another;
    OutlineNodeList rootChildren, ignored;
    // The second call to next checks that there is no other top node. The root is unwrapped only
    // when it stands alone and its id matches the document's root id; otherwise the top nodes
    // themselves are shown.
    if (top.next(rootId, rootChildren) && !top.next(another, ignored)) {
        const QString rootText = idTextForValue(rootId);
        if (!rootText.isEmpty()
            && rootText == idTextForValue(attributes->objectForKey(QStringLiteral("document.root_item_id"))))
            shown = rootChildren;
    }
    QStringList ids;
    // Starting at false leaves out the rows above the item stored as the visible top, so the
    // preview begins where the window was scrolled to.
    bool visible = false;
    collectVisibleIds(
        shown, items, ids, attributes->objectForKey(QStringLiteral("document.visible_top_item_id")), visible);

    // These members are what drawPreview and the lookup helpers read, so they are set before the
    // measuring below, which already calls visibleColumns and previewEntries. The returns above
    // this point leave the values of an earlier call in place.
    _visibleItemsIds = ids;
    _itemsDict = items;
    _attributesDict = attributes;
    _stylesDict = styles;
    _headerHeight
        = columnHeaderHeight(attributes->objectForKey(QStringLiteral("document.column_header_height")));

    double width = 0;
    const Ref<Dictionary> columns = attributes->dictionaryForKey(kColumnsKey);
    const Ref<Array> shownColumns = visibleColumns();
    // A column without a dictionary adds no width here and is skipped in drawPreview as well; the
    // two loops must agree or the columns would not fill the page width.
    for (const Value& identifier : *shownColumns)
        if (const Ref<Dictionary> column
            = columns ? columns->dictionaryForKey(identifier.toString()) : nullptr)
            width += column->doubleForKey(QStringLiteral("width"));
    double height = _headerHeight;
    for (const QString& id : _visibleItemsIds)
        height += rectOf(previewEntries(id, kItemField), QStringLiteral("item frame")).height();
    _imageSize = QSizeF(width, height);

    const double pageHeight = pageHeightOf(_imageSize);
    // Nothing to draw: no page, and no empty file standing for a preview.
    if (!(pageHeight > 0) || !(width > 0))
        return {};

    QElapsedTimer clock;
    clock.start();
    const QString file = QDir(path).filePath(kPreviewFileName);
    QPdfWriter writer(file);
    // At 72 dots per inch one painter unit is one point, the unit in which the page size below is
    // given. ExactMatch keeps Qt from replacing that size with a similar standard one, and zero
    // margins put the origin at the page's corner.
    writer.setResolution(72);
    writer.setPageSize(
        QPageSize(QSizeF(width, pageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("ZiV"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        ADVANCED_LOG("*** can't make a preview file: %@", file);
        return {};
    }
    // A height of 1200 with pages of 512 starts pages at 0, 512 and 1024. The last page keeps the
    // full page height, although the image ends at 1200.
    for (double y = 0; y < height; y += pageHeight) {
        if (y > 0) {
            // The time is checked only before a further page, so the first page is drawn however
            // long it takes. A timeout of 0 or less sets no limit.
            if (timeout > 0 && double(clock.nsecsElapsed()) / 1e9 > timeout) {
                // Ending the painter finishes the PDF on disk; reading the file before that would
                // give an incomplete document.
                painter.end();
                QFile written(file);
                if (!written.exists())
                    return {};
                QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
                written.close();
                if (!written.remove())
                    ADVANCED_LOG("*** Failed to remove preview file: %@", written.errorString());
                return bytes;
            }
            writer.newPage();
        }
        const QRectF band(0, y, width, pageHeight);
        painter.save();
        // The clip is set after the translation, so the band can be given in image coordinates,
        // the ones drawPreview works in.
        painter.translate(0, -y);
        painter.setClipRect(band);
        drawPreview(painter, band);
        painter.restore();
        if (firstPageOnly)
            break;
    }
    painter.end();
    return {};
}

// Paints the part of the image that meets the band, in image coordinates; the caller sets the clip
// and any shift. Later steps cover earlier ones: page background, header, cell backgrounds, column
// separators, contents, and last the borders, so that no fill hides them.
void PreviewImageComposer::drawPreview(QPainter& painter, const QRectF& band)
{
    const double width = _imageSize.width(), height = _imageSize.height(), h = _headerHeight;
    const double y0 = band.top(), b = band.height();
    const bool antialiasing = painter.testRenderHint(QPainter::Antialiasing);
    // Straight lines are drawn without antialiasing to stay crisp, while text and shapes are drawn
    // with it. Both helpers put back the setting found on entry, so the caller's painter is not
    // left changed.
    const auto lines = [&](const auto& draw) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        draw();
        painter.setRenderHint(QPainter::Antialiasing, antialiasing);
    };
    const auto shading = [&](const auto& draw) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        draw();
        painter.setRenderHint(QPainter::Antialiasing, antialiasing);
    };

    const Ref<Color> background = _attributesDict
        ? _attributesDict->objectForKey(QStringLiteral("document.background_color")).as<Color>()
        : Ref<Color>();
    painter.fillRect(QRectF(0, 0, width, height), background ? background->toQColor() : QColor(Qt::white));

    const Ref<Dictionary> columns
        = _attributesDict ? _attributesDict->dictionaryForKey(kColumnsKey) : Ref<Dictionary>();
    struct Column {
        QString identifier;
        double x = 0, width = 0;
        Ref<Dictionary> dictionary;
    };
    std::vector<Column> shown;
    // Each column starts where the one before it ends: widths of 200 and 80 give x values of 0 and
    // 200.
    double x = 0;
    const Ref<Array> visible = visibleColumns();
    for (const Value& identifier : *visible) {
        const Ref<Dictionary> column = columns ? columns->dictionaryForKey(identifier.toString()) : nullptr;
        if (!column)
            continue;
        const double w = column->doubleForKey(QStringLiteral("width"));
        shown.push_back({identifier.toString(), x, w, column});
        x += w;
    }

    // The test is on the header's bottom edge. With a height of 18 it holds for the band 0 to 512
    // and fails for 512 to 1024, so later pages do not repeat the header.
    if (y0 <= h && h <= y0 + b) {
        for (const Column& column : shown) {
            shading([&] {
                painter.fillRect(
                    QRectF(column.x, 0, column.width, h / 2), QColor::fromRgbF(0.83f, 0.83f, 0.83f, 0.75f));
                painter.fillRect(QRectF(column.x, h / 2, column.width, h / 2),
                    QColor::fromRgbF(0.73f, 0.73f, 0.73f, 0.75f));
            });
            if (column.x != 0)
                lines([&] { drawGreyLine(painter, {column.x, 0}, {column.x, h}); });
            const Value title = column.dictionary->objectForKey(QStringLiteral("title"));
            Ref<AttributedString> text = title.as<AttributedString>();
            if (!text && title.isString())
                text = AttributedString::create(title.toString());
            if (text)
                shading([&] {
                    drawText(
                        painter, text, {0, text->length()}, {column.width, h}, {column.x, 2}, false, false);
                });
        }
        lines([&] {
            drawGreyLine(painter, {0, 0.01}, {width, 0.01});
            drawGreyLine(painter, {0, h - 0.1}, {width, h - 0.1});
        });
    }

    // The rows that meet the band, with their tops.
    struct Row {
        // Points into _visibleItemsIds, which must not change while the rows are in use.
        const QString* id;
        double y, height;
    };
    std::vector<Row> rows;
    double y = h;
    for (const QString& id : _visibleItemsIds) {
        const double r = rectOf(previewEntries(id, kItemField), QStringLiteral("item frame")).height();
        // A row that crosses a page edge is kept for both pages and the clip divides it: a row
        // from 500 to 520 is drawn on the band 0 to 512 and again on 512 to 1024.
        if (!(y + r < y0 || y > y0 + b))
            rows.push_back({&id, y, r});
        // Skipped rows still advance y, so a row has the same position whichever band is being
        // drawn.
        y += r;
    }

    for (const Column& column : shown) {
        const QString& c = column.identifier;
        const double cx = column.x, w = column.width;
        // The item's colour goes under the cell's own colour, and in the outline column the text,
        // comment and label frames are painted over both.
        for (const Row& row : rows)
            fillRect(painter, QRectF(cx, row.y, w, row.height),
                colorOf(previewEntries(*row.id, kItemField), kBackground));
        for (const Row& row : rows) {
            fillRect(
                painter, QRectF(cx, row.y, w, row.height), colorOf(previewEntries(*row.id, c), kBackground));
            if (c != kOutlineColumn)
                continue;
            const Ref<Dictionary> item = previewEntries(*row.id, kItemField);
            const QPointF offset(cx, row.y);
            const std::pair<QString, QString> frames[] = {{QStringLiteral("text frame"), kTextField},
                {QStringLiteral("comment frame"), kCommentField},
                {QStringLiteral("label frame"), kLabelField}};
            for (const auto& [frameKey, field] : frames)
                if (const QRectF frame = rectOf(item, frameKey); hasSize(frame))
                    fillRect(painter, frame.translated(offset),
                        colorOf(previewEntries(*row.id, field), kBackground));
        }
        // The separator marks a column's left edge, so the first column, at x = 0, has none.
        if (cx != 0)
            lines([&] { drawGreyLine(painter, {cx, 0}, {cx, height}); });
        for (const Row& row : rows) {
            const QString& id = *row.id;
            const QPointF offset(cx, row.y);
            const Ref<Dictionary> item = previewEntries(id, kItemField);
            if (c == kOutlineColumn) {
                // Field frames are stored relative to the row's corner in this column, so the
                // offset is added to place them in the image. Fields without text are skipped.
                const auto drawField
                    = [&](const QString& field, const QRectF& frame, bool firstLine, bool hyphenate) {
                          const Ref<AttributedString> text = descriptionOf(previewEntries(id, field));
                          if (text && text->length() > 0)
                              shading([&] {
                                  drawText(painter, text, {0, text->length()}, frame.size(),
                                      frame.topLeft() + offset, firstLine, hyphenate);
                              });
                      };
                const Ref<Dictionary> itemField = itemFields(id, kItemField);
                const Ref<Dictionary> textField = itemFields(id, kTextField);
                // A folded item shows only the first line of its text; the comment and label are
                // drawn in full.
                drawField(kTextField, rectOf(item, QStringLiteral("text frame")),
                    itemField && itemField->boolForKey(QStringLiteral("fold")),
                    textField && textField->boolForKey(KeyHyphenation));
                drawField(kCommentField, rectOf(item, QStringLiteral("comment frame")), false, false);
                // The label and the handle are alternatives: a label frame with an area suppresses
                // the handle.
                if (const QRectF label = rectOf(item, QStringLiteral("label frame")); hasSize(label))
                    drawField(kLabelField, label, false, false);
                else if (hasSize(rectOf(item, QStringLiteral("handle frame"))))
                    shading([&] { drawHandle(painter, item, offset); });
                if (const QRectF box = rectOf(item, QStringLiteral("checkbox frame")); hasSize(box)) {
                    const QPointF at = box.topLeft() + offset;
                    drawCheckbox(painter, at.x(), at.y(), box.width(),
                        item->integerForKey(QStringLiteral("checkbox state")));
                }
            } else if (c == kCheckboxColumn) {
                // The box is 16 wide and centred in the column: a column at 100 with a width of 40
                // puts it at 100 + 12 = 112. An item without preview entries is drawn with state
                // 0.
                drawCheckbox(painter, cx + (w - 16) / 2, row.y, 16,
                    item ? item->integerForKey(QStringLiteral("checkbox state")) : 0);
            } else {
                const Ref<AttributedString> text = descriptionOf(previewEntries(id, c));
                const Ref<Dictionary> field = itemFields(id, c);
                if (text && text->length() > 0)
                    shading([&] {
                        // In the other columns, folding is read from the cell's own field, not
                        // from the item as in the outline column.
                        drawText(painter, text, {0, text->length()}, {w, row.height}, offset,
                            field && field->boolForKey(QStringLiteral("fold")),
                            field && field->boolForKey(KeyHyphenation));
                    });
            }
        }
    }

    lines([&] {
        for (const Column& column : shown) {
            const QString& c = column.identifier;
            for (const Row& row : rows) {
                const QString& id = *row.id;
                const QRectF rowRect(column.x, row.y, column.width, row.height);
                const auto border = [&](const QString& field, const QString& key) {
                    const Ref<Dictionary> fields = itemFields(id, field);
                    return fields ? fields->dictionaryForKey(key) : Ref<Dictionary>();
                };
                drawLinesAroundRect(painter, rowRect, border(c, QStringLiteral("border")), false);
                if (c != kOutlineColumn)
                    continue;
                const Ref<Dictionary> item = previewEntries(id, kItemField);
                const QPointF offset(column.x, row.y);
                // The row border spans the full image width, so it is drawn while visiting the
                // outline column instead of once for each column.
                drawLinesAroundRect(painter, QRectF(0, row.y, width, row.height),
                    border(kItemField, QStringLiteral("border-row")), false);
                if (const QRectF frame = rectOf(item, QStringLiteral("text frame")); hasSize(frame))
                    drawLinesAroundRect(painter, frame.translated(offset),
                        border(kTextField, QStringLiteral("border")), false);
                if (const QRectF frame = rectOf(item, QStringLiteral("comment frame")); hasSize(frame))
                    drawLinesAroundRect(painter, frame.translated(offset),
                        border(kCommentField, QStringLiteral("border")), false);
            }
        }
    });
}

// Needs non-null entries with a handle frame that has an area, which the caller has checked. The
// frame's width alone sets the size of the figure, so its height has no effect on the shape.
void PreviewImageComposer::drawHandle(QPainter& painter, const Ref<Dictionary>& entries, QPointF offset) const
{
    const QRectF frame = rectOf(entries, QStringLiteral("handle frame"));
    const double hx = frame.x() + offset.x(), hy = frame.y() + offset.y(), s = frame.width();
    const Ref<Color> stored = colorOf(entries, QStringLiteral("handle color"));
    const QColor color = stored ? stored->toQColor() : QColor(Qt::black);
    const QString shape = entries->stringForKey(QStringLiteral("handle shape"));
    const QPointF centre(hx + s / 2, hy + s / 2);
    painter.save();
    if (shape == u"square") {
        painter.setPen(QPen(color, 1));
        painter.setBrush(Qt::NoBrush);
        // The square is an outline with sides of 0.3 times the frame: a 16-wide handle gets one of
        // 4.8 around its centre.
        painter.drawRect(QRectF(centre.x() - 0.15 * s, centre.y() - 0.15 * s, 0.3 * s, 0.3 * s));
        painter.restore();
        return;
    }
    QPainterPath figure;
    // For a 16-wide handle at the origin, "collapse" joins (4,4), (4,12) and (12,8), a triangle
    // pointing right, and "expand" joins (4,4), (12,4) and (8,12), pointing down. Any other shape,
    // including none, becomes a dot of radius 2.4.
    if (shape == u"collapse") {
        figure.moveTo(hx + s / 4, hy + s / 4);
        figure.lineTo(hx + s / 4, hy + 3 * s / 4);
        figure.lineTo(hx + 3 * s / 4, hy + s / 2);
        figure.closeSubpath();
    } else if (shape == u"expand") {
        figure.moveTo(hx + s / 4, hy + s / 4);
        figure.lineTo(hx + 3 * s / 4, hy + s / 4);
        figure.lineTo(hx + s / 2, hy + 3 * s / 4);
        figure.closeSubpath();
    } else {
        figure.addEllipse(centre, 0.15 * s, 0.15 * s);
    }
    // From the colour to its three-quarter brightness, rising at 45 degrees across the figure.
    float hue = 0, saturation = 0, brightness = 0, alpha = 0;
    // Greys and black have no hue and give -1 here, which fromHsvF accepts back, so they need no
    // case of their own.
    color.getHsvF(&hue, &saturation, &brightness, &alpha);
    const QRectF bounds = figure.boundingRect();
    QLinearGradient gradient(bounds.bottomLeft(), bounds.topRight());
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, QColor::fromHsvF(hue, saturation, brightness * 0.75f, alpha));
    painter.setPen(Qt::NoPen);
    painter.fillPath(figure, gradient);
    painter.restore();
}

// Lays the text out in a temporary QTextDocument as wide as the box and draws it with its top left
// corner at the point.
void PreviewImageComposer::drawText(QPainter& painter, const Ref<AttributedString>& text, Range range,
    QSizeF box, QPointF point, bool firstLineOnly, bool hyphenate)
{
    if (!text || text->length() == 0)
        return;
    const Range whole {0, text->length()};
    // The location is clamped first because the length limit depends on it: with a text of length
    // 10, a range of 8 and 5 becomes 8 and 2.
    range.location = std::clamp<qsizetype>(range.location, 0, whole.length);
    range.length = std::clamp<qsizetype>(range.length, 0, whole.length - range.location);
    if (range.length == 0)
        return;
    const Ref<AttributedString> shown = range.location == 0 && range.length == whole.length
        ? text
        : text->attributedSubstringFromRange(range);
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setDocumentMargin(0);
    // The device is set before the text goes in, so the layout measures fonts with the point
    // device's metrics and not the screen's.
    document.documentLayout()->setPaintDevice(pointLayoutDevice());
    setTextDocumentFromAttributedString(document, *shown);
    placeMoviePreviewPictures(document, *shown);
    // Qt's text layout does not hyphenate: a hyphenated field breaks its lines at words.
    Q_UNUSED(hyphenate);
    document.setTextWidth(box.width());
    // Called for its effect, not its result: Qt lays long documents out lazily, and asking for the
    // size makes it finish, so the line data read below exists.
    document.documentLayout()->documentSize();

    // The box's height does not clip: a text taller than its frame runs over, as in the window.
    QRectF clip(0, 0, box.width(), 10000000.0);
    if (firstLineOnly) {
        const QTextBlock first = document.begin();
        const QTextLayout* layout = first.isValid() ? first.layout() : nullptr;
        if (layout && layout->lineCount() > 0) {
            const QTextLine line = layout->lineAt(0);
            // The line's position is relative to its block, so the block's own position is added
            // to get the bottom edge in the document. The remaining text stays in the layout and
            // is cut off by the clip alone; without a laid out line the tall clip is kept.
            clip.setHeight(layout->position().y() + line.y() + line.height());
        }
    }
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    // The palette colour applies to characters that carry no colour of their own.
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.save();
    painter.translate(point);
    // Intersecting keeps the page band set by the caller in force; replacing the clip would let
    // text run outside it. The save and restore around it undo both the clip and the translation.
    painter.setClipRect(clip, Qt::IntersectClip);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace ziv
