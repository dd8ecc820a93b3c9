#include "views/outline/OutlineViewItemCell.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/LabelReading.h"
#include "model/LabelingReads.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "model/OutlineLifetime.h"
#include "model/OutlineViewItem.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "toolbox/ThreadScope.h"
#include "views/outline/FamilyFrameRuns.h"
#include "views/outline/FamilyRelayout.h"
#include "views/outline/LabelRefresh.h"
#include "views/outline/OutlineCellHost.h"
#include "views/text/TextGeometryManager.h"

#include <QCoreApplication>
#include <QThread>
#include <QVarLengthArray>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <tuple>
#include <typeinfo>
#include <utility>

namespace ziv {

namespace {
// The change labelling under way on this thread (0: none), the last one that ended and was not
// passed over yet, how many began, and whether the pass after it is under way.
thread_local std::uint16_t t_changeLabelling = 0;
thread_local std::uint16_t t_lastChangeLabelling = 0;
thread_local std::uint16_t t_changeLabellings = 0;
thread_local bool t_passAfterLabelling = false;

const QString KeyVisible = QStringLiteral("visible");

// A length rule of one field's formats (the compiled stylesheet is field -> format ->
// {"value", "origin", ...}), and its origin when the rule exists.
void readMargin(const Dictionary* formats, const QString& format, float fallback, float& length, int* mode,
    int fallbackMode)
{
    length = fallback;
    if (mode)
        *mode = fallbackMode;
    if (Ref<Dictionary> rule = formats ? formats->dictionaryForKey(format) : nullptr) {
        length = std::max(0.0f, rule->floatForKey(KeyValue));
        if (mode)
            *mode = std::clamp<int>(rule->integerForKey(QStringLiteral("origin")), INT16_MIN, INT16_MAX);
    }
}


// The value of the item's list-style rule, read once per compiled stylesheet inside a
// LabelingReadsScope.
Value listRuleValueOf(const StyledItem& item)
{
    if (LabelingReadsScope* const reads = LabelingReadsScope::active())
        return reads->readsOf(item.stylesheetArrayCache()).ruleValue;
    return item.listStyleRuleValue();
}

} // namespace

// --- the host's defaults

QRectF OutlineCellHost::rectForIdentifier(const QString& identifier) const
{
    Columns* columns = columnManager();
    if (!columns || identifier.isEmpty())
        return {};
    Ref<Dictionary> column = columns->columnsDictionary()->dictionaryForKey(identifier);
    if (!column)
        return {};
    return QRectF(column->doubleForKey(QStringLiteral("location")), 0,
        column->doubleForKey(QStringLiteral("width")), 0);
}

Ref<Array> OutlineCellHost::labelArray() const
{
    return model_defaults::labelArray();
}

bool OutlineCellHost::isDocumentLocked() const
{
    Ref<Dictionary> attributes = documentAttributes();
    return attributes && attributes->boolForKey(QStringLiteral("document.is_locked"));
}

Value OutlineCellHost::preference(const QString& key) const
{
    // Registered defaults of the preferences the cell reads, until the application registers them.
    static const Ref<Dictionary> fallback = Dictionary::create({
        {QStringLiteral("global.showHandlesAndStatusIndicatorsWhileMouseInOn"), true},
        {QStringLiteral("global.hoveringHandleMode"), -1},
        {QStringLiteral("global.hoverClickableStatusIndicatorsWhileMouseInOn"), true},
    });
    const Value value = model_defaults::copiedDefaults()->objectForKey(key);
    return value.isNil() ? fallback->objectForKey(key) : value;
}

bool OutlineCellHost::showsControlCharacters() const
{
    Ref<Dictionary> attributes = documentAttributes();
    return attributes && attributes->boolForKey(QStringLiteral("editor.show_control_characters"));
}

// --- construction and lookup

namespace {
std::atomic<int> liveCells {0};
using StandInList = std::vector<std::pair<const OutlineItem*, OutlineViewItemCell*>>;
// The stand-in cells of the pass of the minima running on this thread, by item, innermost last.
class StandInCells : public ThreadScope<StandInCells, StandInList> {
public:
    explicit StandInCells(StandInList* cells)
        : ThreadScope(cells)
    {
    }
};
} // namespace

OutlineViewItemCell::OutlineViewItemCell(OutlineCellHost* document, ControllerItem* item)
    : _theDocument(document)
    , _theItem(item)
{
    ++liveCells;
    // Every pass looks up the cell of every row and of its ancestors: the item keeps a pointer.
    if (_theItem)
        _theItem->setOutlineViewCell(this);
}

OutlineViewItemCell::OutlineViewItemCell(OutlineCellHost* document, ControllerItem* item, Apart)
    : _theDocument(document)
    , _theItem(item)
{
}

void OutlineViewItemCell::countCellsMadeApart(int count)
{
    liveCells += count;
}

OutlineViewItemCell::OutlineViewItemCell(OutlineCellHost* document, ControllerItem* item, TreeMode)
    : _theDocument(document)
    , _theItem(item)
    , _treeMode(true)
{
    ++liveCells;
}

OutlineViewItemCell::OutlineViewItemCell(OutlineCellHost* document, ControllerItem* item, StandIn standIn)
    : _theDocument(document)
    , _theItem(item)
    , _treeMode(standIn.treeMode)
    , _standIn(true)
{
}

namespace {
// Cells may go on any thread (a document's records are freed aside).
std::atomic<std::uint64_t> cellsGone {0};
} // namespace

OutlineViewItemCell::RowLayoutChanges OutlineViewItemCell::rowLayoutChanges()
{
    return {t_rowLayoutChanges, cellsGone.load(std::memory_order_relaxed)};
}

OutlineViewItemCell::~OutlineViewItemCell()
{
    if (!_standIn) {
        --liveCells;
        cellsGone.fetch_add(1, std::memory_order_relaxed);
    }
    if (_theItem && _theItem->outlineViewCell() == this)
        _theItem->setOutlineViewCell(nullptr);
}

OutlineViewItemCell::Measured::Measured() = default;
OutlineViewItemCell::Measured::~Measured() = default;

OutlineViewItemCell::Measured& OutlineViewItemCell::measuredRow()
{
    if (!_measured)
        _measured = std::make_unique<Measured>();
    return *_measured;
}

const OutlineViewItemCell::Measured& OutlineViewItemCell::unmeasured()
{
    static const Measured defaults;
    return defaults;
}

int OutlineViewItemCell::liveCellCount()
{
    return liveCells;
}

std::function<OutlineViewItemCell*(const OutlineItem*)>& OutlineViewItemCell::cellLookup()
{
    static std::function<OutlineViewItemCell*(const OutlineItem*)> lookup = [](const OutlineItem* item) {
        auto* carrier = dynamic_cast<const OutlineCellCarrier*>(item);
        return carrier ? carrier->outlineCell() : nullptr;
    };
    return lookup;
}

std::function<std::size_t(ControllerItem* const*, std::size_t, std::size_t)>& OutlineViewItemCell::rowCellsMaker()
{
    static std::function<std::size_t(ControllerItem* const*, std::size_t, std::size_t)> maker;
    return maker;
}

OutlineViewItemCell* OutlineViewItemCell::lookUpCellOf(const OutlineItem* item)
{
    if (const StandInList* standInCells = StandInCells::current())
        for (auto it = standInCells->rbegin(); it != standInCells->rend(); ++it)
            if (it->first == item)
                return it->second;
    return cellLookup()(item);
}

OutlineViewItemCell* OutlineViewItemCell::existingCellOf(const OutlineItem* item)
{
    if (!item)
        return nullptr;
    if (OutlineViewItemCell* cell = item->outlineViewCell())
        return cell;
    // A document's item points at its cell from the cell's making on: without one it has none.
    if (const_cast<OutlineItem*>(item)->asOutlineViewItem())
        return nullptr;
    return lookUpCellOf(item);
}

namespace {

// A pass that left an item's family out marks its stored minima unknown: they are worked out
// from its row when next needed.
void forgetStoredMinima(OutlineViewItem& item)
{
    item.setStoredMinima(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());
}

bool storedMinimaUnknown(const OutlineViewItem& item)
{
    return std::isnan(item.storedMinOutlineOrigin());
}

} // namespace

std::pair<float, float> OutlineViewItemCell::familyMinimaOf(const OutlineItem* item) const
{
    if (OutlineViewItemCell* cell = existingCellOf(item))
        return {cell->_minOutlineOrigin, cell->_minContentOrigin};
    OutlineViewItem* viewItem = item ? const_cast<OutlineItem*>(item)->asOutlineViewItem() : nullptr;
    if (!viewItem)
        return {0, 0};
    if (storedMinimaUnknown(*viewItem)) {
        // Its family lies no further left than its row: the row alone is laid out, under this
        // cell as the walk would have.
        OutlineViewItemCell standIn(_theDocument, viewItem, StandIn {_treeMode});
        StandInList registry;
        if (const StandInList* outer = StandInCells::current())
            registry = *outer;
        registry.emplace_back(viewItem, &standIn);
        const StandInCells registration(&registry);
        standIn.readMetricsAndChildCheckboxes();
        standIn.updateLayoutOfCellWithoutBias();
        const auto [outline, content] = standIn.ownMinima();
        viewItem->setStoredMinima(outline, content);
    }
    return {viewItem->storedMinOutlineOrigin(), viewItem->storedMinContentOrigin()};
}

std::pair<float, float> OutlineViewItemCell::ownMinima() const
{
    const float outline = float(_statusIndicatorFrameNoBias.x());
    float content = float(_metrics->leftIndentModeForItem == -1 ? _textFrameNoBias.x() : _checkboxFrameNoBias.x());
    if (_metrics->leftIndentModeForComment == -1 && _commentFrameNoBias.x() < content)
        content = float(_commentFrameNoBias.x());
    return {outline, content};
}

OutlineItem* OutlineViewItemCell::owner() const
{
    if (!_theItem)
        return nullptr;
    return _theItem->attributeParentStored() ? _theItem->attributeParentStored() : _theItem->parentStored();
}

OutlineViewItemCell* OutlineViewItemCell::ownerCell() const
{
    return cellOf(owner());
}

BigTextCache& OutlineViewItemCell::bigTextViewDictionary()
{
    Measured& row = measuredRow();
    if (!row.bigText)
        row.bigText = std::make_unique<BigTextCache>();
    return *row.bigText;
}

const FieldMeasurement* OutlineViewItemCell::measurementForField(const QString& field) const
{
    for (const auto& [name, record] : measured().workingDictionary)
        if (name == field)
            return &record;
    return nullptr;
}

Ref<Dictionary> OutlineViewItemCell::attributes() const
{
    return _theDocument ? _theDocument->documentAttributes() : nullptr;
}

// --- indicator squares

QRectF OutlineViewItemCell::bookmarkIndicatorFrame() const
{
    const QPointF s = measured().statusIndicatorFrame.topLeft();
    const double t = _metrics->tabSize;
    return QRectF(s.x(), s.y(), 0.3 * t, 0.3 * t);
}

QRectF OutlineViewItemCell::commentIndicatorFrame() const
{
    const QPointF s = measured().statusIndicatorFrame.topLeft();
    const double t = _metrics->tabSize;
    return QRectF(s.x() + 0.4 * t, s.y(), 0.5 * t, 0.5 * t);
}

QRectF OutlineViewItemCell::namedStyleIndicatorFrame() const
{
    const QPointF s = measured().statusIndicatorFrame.topLeft();
    const double t = _metrics->tabSize;
    return QRectF(s.x(), s.y() + 0.3 * t, 0.15 * t, 0.3 * t);
}

QRectF OutlineViewItemCell::styleSheetIndicatorFrame() const
{
    const QPointF s = measured().statusIndicatorFrame.topLeft();
    const double t = _metrics->tabSize;
    return QRectF(s.x() + 0.15 * t, s.y() + 0.3 * t, 0.15 * t, 0.3 * t);
}

QRectF OutlineViewItemCell::linkIndicatorFrame() const
{
    const QPointF s = measured().statusIndicatorFrame.topLeft();
    const double t = _metrics->tabSize;
    return QRectF(s.x(), s.y() + 0.7 * t, 0.3 * t, 0.3 * t);
}

QRectF OutlineViewItemCell::lockIndicatorFrame() const
{
    const QPointF s = measured().statusIndicatorFrame.topLeft();
    const double t = _metrics->tabSize;
    return QRectF(s.x() + 0.3 * t, s.y() + 0.7 * t, 0.3 * t, 0.3 * t);
}

QRectF OutlineViewItemCell::attributeIndicatorFrame() const
{
    const QPointF s = measured().statusIndicatorFrame.topLeft();
    const double t = _metrics->tabSize;
    return QRectF(s.x() + 0.7 * t, s.y() + 0.7 * t, 0.3 * t, 0.3 * t);
}

QRectF OutlineViewItemCell::speakersNoteIndicatorFrame() const
{
    const QPointF s = measured().statusIndicatorFrame.topLeft();
    const double t = _metrics->tabSize;
    return QRectF(s.x() + t, s.y(), 0.2 * t, 0.3 * t);
}

QRectF OutlineViewItemCell::filterIndicatorFrame() const
{
    const QPointF s = measured().statusIndicatorFrame.topLeft();
    const double t = _metrics->tabSize;
    return QRectF(s.x() + t, s.y() + 0.3 * t, 0.2 * t, 0.3 * t);
}

// --- metrics

namespace {

const QString handleHeightKey = QStringLiteral("handle-height");

float tabSizeOf(const ControllerItem* item)
{
    const Ref<Dictionary>& cache = item ? item->stylesheetArrayCache() : Ref<Dictionary>();
    const Ref<Dictionary> formats = cache ? cache->dictionaryForKey(FieldItem) : nullptr;
    if (Ref<Dictionary> rule = formats ? formats->dictionaryForKey(handleHeightKey) : nullptr)
        return rule->floatForKey(KeyValue);
    return 16;
}

bool showsOwnCheckboxIn(const ControllerItem* item, const OutlineCellHost* host)
{
    if (!item || !item->hasCheckbox())
        return false;
    if (!host)
        return true;
    if (!host->isOutlinerDocument())
        return false;
    // With the checkbox column shown, the box is drawn there instead.
    Columns* columns = host->columnManager();
    Ref<Dictionary> column
        = columns ? columns->columnsDictionary()->dictionaryForKey(ColumnCheckbox) : nullptr;
    return !(column && column->boolForKey(KeyVisible));
}

} // namespace

namespace {

// What a cell reads from one compiled stylesheet: the handle size and the item's and comment's
// margins with their origins.
struct StylesheetMargins {
    float tabSize = 16;
    float leftIndent = 16, rightInset = 0, spaceAfter = 0, spaceBefore = 0;
    int leftIndentMode = 0, rightInsetMode = 0;
    float leftIndentForComment = 0, rightInsetForComment = 0, spaceAfterForComment = 0,
          spaceBeforeForComment = 0;
    int leftIndentModeForComment = 0, rightInsetModeForComment = 0;
    // The point sizes of the text's and the comment's fonts.
    double textFontSize = 12, commentFontSize = 12;

    // The cells' shared set of these metrics, looked up once for the margins read.
    const OutlineViewItemCell::Metrics* shared() const
    {
        if (!kept) {
            OutlineViewItemCell::Metrics m;
            m.tabSize = tabSize;
            m.leftIndent = leftIndent;
            m.leftIndentModeForItem = std::int16_t(leftIndentMode);
            m.rightInset = rightInset;
            m.rightInsetModeForItem = std::int16_t(rightInsetMode);
            m.spaceAfter = spaceAfter;
            m.spaceBefore = spaceBefore;
            m.leftIndentForComment = leftIndentForComment;
            m.leftIndentModeForComment = std::int16_t(leftIndentModeForComment);
            m.rightInsetForComment = rightInsetForComment;
            m.rightInsetModeForComment = std::int16_t(rightInsetModeForComment);
            m.spaceAfterForComment = spaceAfterForComment;
            m.spaceBeforeForComment = spaceBeforeForComment;
            kept = OutlineViewItemCell::sharedMetrics(m);
        }
        return kept;
    }
    mutable const OutlineViewItemCell::Metrics* kept = nullptr;
};

double pointSizeIn(const Ref<Dictionary>& attributes)
{
    Ref<Font> font = attributes ? attributes->objectForKey(FontAttributeName).as<Font>() : nullptr;
    return font ? font->pointSize() : 12.0;
}

StylesheetMargins readStylesheetMargins(const Dictionary* cache)
{
    // Every item of a document comes here when it opens: the keys are made once, and each
    // field's formats are looked up once for all its margins.
    static const QString handleHeight = QStringLiteral("handle-height");
    static const QString marginLeft = QStringLiteral("margin-left");
    static const QString marginRight = QStringLiteral("margin-right");
    static const QString marginBottom = QStringLiteral("margin-bottom");
    static const QString marginTop = QStringLiteral("margin-top");
    const Ref<Dictionary> item = cache ? cache->dictionaryForKey(FieldItem) : nullptr;
    const Ref<Dictionary> comment = cache ? cache->dictionaryForKey(FieldComment) : nullptr;
    StylesheetMargins m;
    if (Ref<Dictionary> rule = item ? item->dictionaryForKey(handleHeight) : nullptr)
        m.tabSize = rule->floatForKey(KeyValue);
    readMargin(item.get(), marginLeft, 16, m.leftIndent, &m.leftIndentMode, 0);
    readMargin(item.get(), marginRight, 0, m.rightInset, &m.rightInsetMode, 0);
    readMargin(item.get(), marginBottom, 0, m.spaceAfter, nullptr, 0);
    readMargin(item.get(), marginTop, 0, m.spaceBefore, nullptr, 0);
    readMargin(comment.get(), marginLeft, 0, m.leftIndentForComment, &m.leftIndentModeForComment, 0);
    readMargin(comment.get(), marginRight, 0, m.rightInsetForComment, &m.rightInsetModeForComment, 0);
    readMargin(comment.get(), marginBottom, 0, m.spaceAfterForComment, nullptr, 0);
    readMargin(comment.get(), marginTop, 0, m.spaceBeforeForComment, nullptr, 0);
    return m;
}

} // namespace

// The margins read in the live memo of this thread, by compiled stylesheet. The stylesheets are
// held, so none read here can be freed and its address reused by another while the memo lives.
struct StylesheetMarginsMemo {
    std::vector<std::pair<Ref<Dictionary>, StylesheetMargins>> read;
    size_t last = 0;

    // An item's fonts come from its compiled stylesheet alone: any item holding it answers.
    const StylesheetMargins& marginsOf(const Ref<Dictionary>& cache, const StyledItem& item)
    {
        if (last < read.size() && read[last].first.get() == cache.get())
            return read[last].second;
        for (size_t i = 0; i < read.size(); ++i)
            if (read[i].first.get() == cache.get()) {
                last = i;
                return read[i].second;
            }
        StylesheetMargins margins = readStylesheetMargins(cache.get());
        margins.textFontSize = pointSizeIn(item.textAttributesForField(FieldText));
        margins.commentFontSize = pointSizeIn(item.textAttributesForField(FieldComment));
        read.emplace_back(cache, margins);
        last = read.size() - 1;
        return read.back().second;
    }
};

namespace {
thread_local StylesheetMarginsMemo* liveMarginsMemo = nullptr;
} // namespace

OutlineViewItemCell::MarginsMemo::MarginsMemo()
    : _memo(liveMarginsMemo ? nullptr : new StylesheetMarginsMemo)
{
    if (_memo)
        liveMarginsMemo = _memo;
}

OutlineViewItemCell::MarginsMemo::~MarginsMemo()
{
    if (!_memo)
        return;
    liveMarginsMemo = nullptr;
    delete _memo;
}

std::pair<double, double> OutlineViewItemCell::textAndCommentFontSizes() const
{
    // One look-up in the memo for both: each of 100,000 cells an undone deletion makes reads them.
    if (liveMarginsMemo && _theItem) {
        const StylesheetMargins& m = liveMarginsMemo->marginsOf(_theItem->stylesheetArrayCache(), *_theItem);
        return {m.textFontSize, m.commentFontSize};
    }
    return {fontSizeOfField(FieldText), fontSizeOfField(FieldComment)};
}

double OutlineViewItemCell::fontSizeOfField(const QString& field) const
{
    if (liveMarginsMemo && _theItem && (field == FieldText || field == FieldComment)) {
        const StylesheetMargins& m = liveMarginsMemo->marginsOf(_theItem->stylesheetArrayCache(), *_theItem);
        return field == FieldText ? m.textFontSize : m.commentFontSize;
    }
    return pointSizeIn(_theItem ? _theItem->textAttributesForField(field) : nullptr);
}

const OutlineViewItemCell::Metrics OutlineViewItemCell::noMetrics;

const OutlineViewItemCell::Metrics* OutlineViewItemCell::sharedMetrics(const Metrics& metrics)
{
    static_assert(sizeof(Metrics) == 4 * sizeof(std::int16_t) + 9 * sizeof(float), "metrics compared bytewise");
    // Compared bit for bit, so that a metric that is not a number still finds its set.
    auto same = [&metrics](const Metrics& kept) { return std::memcmp(&kept, &metrics, sizeof(Metrics)) == 0; };
    if (same(noMetrics))
        return &noMetrics;
    static std::mutex mutex;
    // Never freed: cells of any document, on any thread, may point at a set until the end.
    static auto* kept = new std::vector<std::unique_ptr<const Metrics>>;
    const std::lock_guard lock(mutex);
    for (const std::unique_ptr<const Metrics>& set : *kept)
        if (same(*set))
            return set.get();
    kept->push_back(std::make_unique<const Metrics>(metrics));
    return kept->back().get();
}

void OutlineViewItemCell::updateStylesheetArrayCacheWithColumns(Columns*)
{
    _laidOutAtFamilyChange = 0;
    const Ref<Dictionary>& cache = _theItem ? _theItem->stylesheetArrayCache() : Ref<Dictionary>();
    // The margins last read on this thread, with the compiled stylesheet they were read from
    // (held, so that its address is not reused): the items a style change recompiles one after
    // another mostly share one compiled stylesheet, which is never changed in place once made.
    thread_local Ref<Dictionary> lastRead;
    thread_local StylesheetMargins lastMargins;
    if (!liveMarginsMemo || !_theItem) {
        if (!cache || cache != lastRead) {
            lastMargins = readStylesheetMargins(cache.get());
            lastRead = cache;
        }
    }
    const StylesheetMargins& m
        = liveMarginsMemo && _theItem ? liveMarginsMemo->marginsOf(cache, *_theItem) : lastMargins;
    const Metrics* const metrics = m.shared();
    if (metrics != _metrics)
        ++t_rowLayoutChanges;
    _metrics = metrics;
}

void OutlineViewItemCell::setHasCheckbox(bool value)
{
    _laidOutAtFamilyChange = 0;
    _checkboxFrame.setWidth(value ? _metrics->tabSize : 0);
    _checkboxFrame.setHeight(value ? _metrics->tabSize : 0);
}

bool OutlineViewItemCell::showsOwnCheckbox() const
{
    return showsOwnCheckboxIn(_theItem, _theDocument);
}

float OutlineViewItemCell::ownCheckboxWidthOf(const OutlineItem* item) const
{
    if (OutlineViewItemCell* cell = existingCellOf(item))
        return cell->showsOwnCheckbox() ? cell->_metrics->tabSize : 0;
    // The items of a tree are the controller's.
    const auto* controller = static_cast<const ControllerItem*>(item);
    return showsOwnCheckboxIn(controller, _theDocument) ? tabSizeOf(controller) : 0;
}

void OutlineViewItemCell::readMetricsAndChildCheckboxes()
{
    updateStylesheetArrayCacheWithColumns();
    setHasCheckbox(_theItem->hasCheckbox());
    setFamilyWidth(_maxCheckboxWidth, 0);
    setFamilyWidth(_maxCheckboxWidthForAttributes, 0);
    for (OutlineItem* child = _theItem->child(); child; child = child->lower())
        updateMaxCheckboxWidth(ownCheckboxWidthOf(child));
    for (OutlineItem* attribute = _theItem->attribute(); attribute; attribute = attribute->lower())
        updateMaxCheckboxWidthForAttributes(ownCheckboxWidthOf(attribute));
}

void OutlineViewItemCell::updateCheckboxSize()
{
    const std::uint16_t laidOutAt = std::exchange(_laidOutAtFamilyChange, 0);
    const QSizeF before = _checkboxFrame.size();
    const float w = showsOwnCheckbox() ? _metrics->tabSize : 0;
    _checkboxFrame.setWidth(w);
    _checkboxFrame.setHeight(w);
    if (!_theItem)
        return;
    if (OutlineViewItemCell* parent = cellOf(_theItem->parentStored())) {
        parent->updateMaxCheckboxWidth(w);
        _checkboxFrame.setWidth(parent->maxCheckboxWidth());
    } else if (OutlineViewItemCell* ownerCell = cellOf(_theItem->attributeParentStored())) {
        ownerCell->updateMaxCheckboxWidthForAttributes(w);
        _checkboxFrame.setWidth(ownerCell->maxCheckboxWidthForAttributes());
    }
    // A cell made in the labelling under way took this checkbox as it was made: one of the same
    // size (its own checkbox shown or not as then) leaves its layout as it was, and a family
    // widened by it counts a change of its own.
    if (_laidOutInLabelling != 0 && _laidOutInLabelling == t_changeLabelling && _checkboxFrame.size() == before)
        _laidOutAtFamilyChange = laidOutAt;
}

void OutlineViewItemCell::recursiveUpdateCheckboxSizeWithItem(OutlineItem* stopItem)
{
    _theItem->walkFamilies(stopItem, true, [this](OutlineItem* item, bool) {
        if (OutlineViewItemCell* cell = existingCellOf(item)) {
            cell->setFamilyWidth(cell->_maxCheckboxWidth, 0);
            cell->setFamilyWidth(cell->_maxCheckboxWidthForAttributes, 0);
            cell->updateCheckboxSize();
        } else if (OutlineViewItemCell* parent = existingCellOf(item->parentStored())) {
            // A parent without a cell gathers its children's widths when its cell is made: the
            // width is read only for one that has a cell (most items of an opened document lie
            // in families without cells).
            if (const float width = ownCheckboxWidthOf(item); width > 0)
                parent->updateMaxCheckboxWidth(width);
        } else if (OutlineViewItemCell* owner = existingCellOf(item->attributeParentStored())) {
            if (const float width = ownCheckboxWidthOf(item); width > 0)
                owner->updateMaxCheckboxWidthForAttributes(width);
        }
        return OutlineItem::WalkStep::Continue;
    });
}

void OutlineViewItemCell::updateLabelSizeWithNumber(int number, const QString& prefix)
{
    label_refresh::MadeLabelKept::forget();
    // The widest label of the children starts again, and a new label string is a new prefix
    // for them: their labels are stale until they are labelled again.
    _ownLabelPending = false;
    const std::uint16_t laidOutAt = std::exchange(_laidOutAtFamilyChange, 0);
    setFamilyWidth(_maxLabelWidth, 0);
    _childLabelsGeneration = 0;
    auto labelValue = [&]() -> Value {
        Value value = _theItem->objectForKeyDirectly(KeyValue, FieldLabel);
        if (Ref<AttributedString> text = value.as<AttributedString>(); text && text->length() > 0)
            return value;
        if (value.isString() && !value.toString().isEmpty())
            return value;
        return {};
    };
    const Value old = labelValue();
    const QSizeF laidOutLabel = _labelFrame.size();
    _theItem->updateLabelingWithNumber(number, prefix);
    const bool handle = _theItem->labelType() == HandleLabelType || _theItem->isAttributeItem();
    // The labelling marks an item whose label it set; one it left still holds the label read
    // above, and a handle's label is not looked at. Reading it again cost a search of the
    // item's fields for every row of a relabelled family.
    Value now;
    if (!label_refresh::quickRoute())
        now = labelValue();
    else if (!handle)
        now = _theItem->needToLayout() ? labelValue() : old;

    if (handle) {
        _labelFrame.setSize(QSizeF(_metrics->tabSize, _metrics->tabSize));
        _headingBaseline = 0;
    } else if (now.isNil()) {
        _labelFrame.setSize(QSizeF(0, 0));
        _headingBaseline = 0;
    } else {
        OutlineViewItemCell* parent = cellOf(_theItem->parentStored());
        const float parentWidth = parent ? parent->maxLabelWidth() : 0;
        const bool unchanged = now.isIdenticalTo(old) && _labelFrame.width() <= parentWidth;
        if (!unchanged) {
            if (_theItem->numberingSystem() == HandleLabelType) {
                _labelFrame.setSize(QSizeF(_metrics->tabSize, _metrics->tabSize));
            } else {
                Ref<AttributedString> label = now.as<AttributedString>();
                if (!label)
                    label = AttributedString::create(now.toString(), _theItem->textAttributesForLabeling());
                LineFragments fragments;
                const Ref<Dictionary> font = label->attributesAtIndex(0);
                const QRectF r = TextGeometryManagerCluster::sharedTextGeometryManagerCluster().requiredRect(
                    label.get(), QSizeF(10000000, 10000000), &fragments, true, false, font.get());
                // The outline mode leaves a gap between a label and its text; the tree mode
                // sets them edge to edge.
                _labelFrame.setWidth(std::ceil(r.x() + r.width()) + (_treeMode ? 0 : 4));
                _labelFrame.setHeight(std::ceil(r.y() + r.height()));
                _headingBaseline = fragments.empty() ? 0 : float(fragments.front().baseline);
            }
        }
    }
    if (handle)
        keepLaidOutIfLabelKept(laidOutAt, laidOutLabel);
    noteLabelFrameMade(laidOutLabel);
    if (OutlineViewItemCell* parent = cellOf(_theItem->parentStored()))
        parent->updateMaxLabelWidth(float(_labelFrame.width()));
}

void OutlineViewItemCell::keepLaidOutIfLabelKept(std::uint16_t laidOutAt, QSizeF laidOutLabel)
{
    // A row lays itself out from its label's size (a frame of no size is no label): its
    // handle's frame taken again as it was, its frames without bias are those it has. Counted as
    // changed, every row of a family of handles labelled again (the top item's 100,000 after any
    // change that makes labels stale) was laid out again. A label made from its text is left to
    // count as changed: its number and prefix place the rows below it.
    if (_labelFrame.size() == laidOutLabel)
        _laidOutAtFamilyChange = laidOutAt;
}

void OutlineViewItemCell::noteLabelFrameMade(QSizeF laidOut)
{
    // Left as laid out, a row on screen kept the label frame of its own size, narrower than its
    // family's widest, until a full pass laid every row out again.
    if (_laidOut && _labelFrame.size() != laidOut)
        _labelFrameMadeSinceLaidOut = true;
}

void label_refresh::MadeLabelKept::noteMadeLabel(const OutlineViewItemCell* cell, int number, const QString& prefix)
{
    MadeLabelKept* const madeLabelKept = current();
    if (!madeLabelKept)
        return;
    madeLabelKept->_cell = cell;
    madeLabelKept->_number = number;
    madeLabelKept->_prefix = prefix;
}

void label_refresh::MadeLabelKept::forget()
{
    // Every scope: a label made in an inner one changes what an outer one noted.
    for (MadeLabelKept* scope = current(); scope; scope = scope->outer())
        scope->_cell = nullptr;
}

bool label_refresh::MadeLabelKept::holds(const OutlineViewItemCell* cell, int number, const QString& prefix)
{
    const MadeLabelKept* const madeLabelKept = current();
    return madeLabelKept && cell && madeLabelKept->_cell == cell && madeLabelKept->_number == number
        && madeLabelKept->_prefix == prefix;
}

namespace {
// 0 is no generation: a new cell's children are stale.
unsigned labelGeneration = 1;
} // namespace

void OutlineViewItemCell::invalidateAllLabels()
{
    // Any reader of a label (copy, palettes, exports) gets it current, on the main thread:
    // workers read copies, whose labels came with them.
    static const bool readersPrepared = [] {
        static bool labelling = false;
        // The row of a read made on the main thread, outside another's labelling; else null.
        static const auto readRow = [](const Item* item) -> const OutlineItem* {
            const QCoreApplication* application = QCoreApplication::instance();
            if (labelling || !application || QThread::currentThread() != application->thread())
                return nullptr;
            // Nearly every reader asks of a document's row: its type is told at once, where
            // a cast down from the base walks the whole chain of classes for each row.
            return typeid(*item) == typeid(OutlineViewItem) ? static_cast<const OutlineViewItem*>(item)
                                                             : dynamic_cast<const OutlineItem*>(item);
        };
        setLabelPreparer([](const Item* item) {
            const OutlineItem* outlineItem = readRow(item);
            if (!outlineItem)
                return;
            labelling = true;
            ensureLabelsOf(outlineItem);
            labelling = false;
        });
        // A copy of 100,000 rows never shown made and stored every row's handle, and restored
        // its saved font, only to write its characters into the copied texts.
        setPendingLabelReader([](const Item* item, Value& label) {
            const OutlineItem* outlineItem = readRow(item);
            if (!outlineItem)
                return false;
            labelling = true;
            // The labels above it, and its family's, are made as for any read.
            ensureLabelsOf(outlineItem, false);
            labelling = false;
            const OutlineViewItemCell* cell = existingCellOf(outlineItem);
            const StyledItem* styled = const_cast<OutlineItem*>(outlineItem)->asStyledItem();
            if (!cell || !cell->_ownLabelPending || !styled
                || styled->labelOutcomeWithRuleValue(listRuleValueOf(*styled)) != StyledItem::LabelOutcome::Handle)
                return false;
            label = Value(styled->handleLabelAsRead());
            return true;
        });
        return true;
    }();
    (void)readersPrepared;
    if (++labelGeneration == 0)
        labelGeneration = 1;
}

namespace {
thread_local bool minimaWalkFollows = false;
} // namespace

OutlineViewItemCell::ChangeLabelling::ChangeLabelling()
    : _outer(t_changeLabelling)
{
    if (++t_changeLabellings == 0)
        t_changeLabellings = 1;
    t_changeLabelling = t_changeLabellings;
    t_lastChangeLabelling = 0;
}

OutlineViewItemCell::ChangeLabelling::~ChangeLabelling()
{
    t_lastChangeLabelling = t_changeLabelling;
    t_changeLabelling = _outer;
}

OutlineViewItemCell::PassAfterLabelling::PassAfterLabelling()
    : _outer(std::exchange(t_passAfterLabelling, true))
{
}

OutlineViewItemCell::PassAfterLabelling::~PassAfterLabelling()
{
    t_passAfterLabelling = _outer;
    // The cells of that labelling are taken as they are once: a later pass lays them out as any
    // other (a document attribute changed in between places every row anew).
    if (!_outer)
        t_lastChangeLabelling = 0;
}

bool OutlineViewItemCell::keepsFramesOfItsMaking() const
{
    return _laidOutInLabelling != 0 && t_passAfterLabelling && _laidOutInLabelling == t_lastChangeLabelling
        && family_relayout::quickRoute() && laidOutWithItsFamily();
}

OutlineViewItemCell::WalkFollows::WalkFollows()
    : _outer(std::exchange(minimaWalkFollows, true))
{
}

OutlineViewItemCell::WalkFollows::~WalkFollows()
{
    minimaWalkFollows = _outer;
}

void OutlineViewItemCell::prepareMadeOnDemand()
{
    if (!_theItem)
        return;
    const bool walkFollows = minimaWalkFollows;
    // The minima first: each later step may reach this cell again through the item's relatives.
    // An item the opening walk left out has none yet: they come from its row once it is laid
    // out. Its descendants' come from its children, once it is laid out too: a child the opening
    // walk left out is laid out under it then.
    OutlineViewItem* const viewItem = _theItem->asOutlineViewItem();
    const bool minimaUnknown = viewItem && storedMinimaUnknown(*viewItem);
    if (viewItem && !walkFollows && !minimaUnknown) {
        _minOutlineOrigin = viewItem->storedMinOutlineOrigin();
        _minContentOrigin = viewItem->storedMinContentOrigin();
    } else if (minimaUnknown && !walkFollows) {
        // Until then they lower nothing that gathers them.
        _minOutlineOrigin = 10000000;
        _minContentOrigin = 10000000;
    }
    readMetricsAndChildCheckboxes();
    const float own = showsOwnCheckbox() ? _metrics->tabSize : 0;
    _laidOutAtFamilyChange = 0;
    _checkboxFrame.setSize(QSizeF(own, own));
    if (OutlineViewItemCell* parent = cellOf(_theItem->parentStored()))
        _checkboxFrame.setWidth(std::max(own, parent->maxCheckboxWidth()));
    else if (OutlineViewItemCell* owner = cellOf(_theItem->attributeParentStored()))
        _checkboxFrame.setWidth(std::max(own, owner->maxCheckboxWidthForAttributes()));
    // A new item among siblings already labelled takes its label at once, numbered on from the
    // sibling above it; among stale siblings it is labelled with them.
    if (OutlineViewItemCell* parent = existingCellOf(_theItem->parentStored());
        parent && parent->_childLabelsGeneration == labelGeneration) {
        const ModificationRecordingPause measuringOnly;
        // Told by the item's own answer: a cast down from the base walked the chain of classes
        // for each of the rows an undone deletion brings back.
        OutlineItem* const above = _theItem->upper();
        const StyledItem* upper = above ? above->asStyledItem() : nullptr;
        const int number = upper ? upper->headingNumber() : 0;
        const QString prefix = static_cast<StyledItem*>(parent->_theItem)->labelString();
        // A row without children brought back among many (an undone deletion) whose label will
        // be a handle takes the handle's frame and passes its number on, as its family's
        // labelling does: the handle itself is made when the row is laid out or its label read.
        // Making it for each of 100,000 rows restored, most never shown, was a tenth of the undo.
        auto* styled = _theItem->asStyledItem();
        // Not a row whose children are shown: its own label made later would leave the labels
        // its family was given ahead of its rows' layout stale again.
        const bool handleMayBeDue = !_theItem->attribute()
            && ((label_refresh::HandlesLeftDue::current() && !_theItem->entersChildren(true))
                || (label_refresh::MadeLabelKept::current() && !_theItem->child()));
        if (label_refresh::dueHandlesRoute() && handleMayBeDue && styled
            && styled->labelOutcomeWithRuleValue(listRuleValueOf(*styled)) == StyledItem::LabelOutcome::Handle) {
            takeLabelFrameAhead(true);
            styled->passOnHeadingNumber(number);
            parent->updateMaxLabelWidth(float(_labelFrame.width()));
        } else {
            updateLabelSizeWithNumber(number, prefix);
        }
        label_refresh::MadeLabelKept::noteMadeLabel(this, number, prefix);
    }
    if (walkFollows)
        return;
    updateLayoutOfCellWithoutBias();
    _laidOutInLabelling = t_changeLabelling;
    // The minima of the row's descendants are read only through the getters, which gather them
    // when they are pending: they are left so, as the walk leaves a family it left out. Only a
    // row without minima of its own takes them in now, unless its families lie right of it.
    // Laying out a stand-in for each member of the families of 367,106 rows spliced in, most
    // never to be expanded, was a sixth of expanding their family.
    const bool familiesRight = label_refresh::leftOutMinimaRoute() && (!minimaUnknown || familiesLieRightOf(ownMinima()));
    if (familiesRight)
        _minimaBelowPending = true;
    else
        gatherMinimaOfChildren();
    if (minimaUnknown) {
        std::tie(_minOutlineOrigin, _minContentOrigin) = ownMinima();
        if (!familiesRight) {
            _minOutlineOrigin = std::min(_minOutlineOrigin, _minOutlineOriginForDescendants);
            _minContentOrigin = std::min(_minContentOrigin, _minContentOriginForDescendants);
        }
        // An owner made on the way (to lay this row out) gathered this cell before it had its
        // minima: it gathers its family again when next asked. Its own minima stand, as no row
        // of a family left out lies left of its owner's.
        if (OutlineViewItemCell* owner = existingCellOf(this->owner()))
            owner->_minimaBelowPending = true;
    }
}

void OutlineViewItemCell::takeLabelFrameAhead(bool handle)
{
    label_refresh::MadeLabelKept::forget();
    // As updateLabelSizeWithNumber leaves the cell for a handle or no label.
    const std::uint16_t laidOutAt = std::exchange(_laidOutAtFamilyChange, 0);
    setFamilyWidth(_maxLabelWidth, 0);
    _childLabelsGeneration = 0;
    const QSizeF laidOutLabel = _labelFrame.size();
    _labelFrame.setSize(handle ? QSizeF(_metrics->tabSize, _metrics->tabSize) : QSizeF(0, 0));
    keepLaidOutIfLabelKept(laidOutAt, laidOutLabel);
    noteLabelFrameMade(laidOutLabel);
    _headingBaseline = 0;
    _ownLabelPending = true;
}

void OutlineViewItemCell::makePendingLabel()
{
    const ModificationRecordingPause measuringOnly;
    OutlineItem* const above = _theItem->upper();
    const StyledItem* upper = above ? above->asStyledItem() : nullptr;
    const auto* parent = static_cast<const StyledItem*>(_theItem->parentStored());
    updateLabelSizeWithNumber(upper ? upper->headingNumber() : 0, parent ? parent->labelString() : QString());
}

void OutlineViewItemCell::updateLabelsOfChildren()
{
    label_refresh::MadeLabelKept::forget();
    // Making a label that was already due changes no item that a save would write.
    const ModificationRecordingPause measuringOnly;
    const FamilyWidthsKept widthsKept(*this);
    if (!_theItem->parentStored() && !_theItem->attributeParentStored())
        updateLabelSizeWithNumber(0, QString());
    setFamilyWidth(_maxLabelWidth, 0);
    const QString prefix = static_cast<StyledItem*>(_theItem)->labelString();
    int number = 0;
    // Runs of siblings share a compiled stylesheet: its list rule and handle size are read once.
    const Dictionary* readCache = nullptr;
    Value ruleValue;
    float handleSize = 0;
    bool handleSizeRead = false;
    for (OutlineItem* child = _theItem->child(); child; child = child->lower()) {
        StyledItem* styled = child->asStyledItem();
        if (!styled)
            continue;
        if (styled->stylesheetArrayCache().get() != readCache || !readCache) {
            readCache = styled->stylesheetArrayCache().get();
            ruleValue = styled->listStyleRuleValue();
            handleSizeRead = false;
        }
        const StyledItem::LabelOutcome outcome = styled->labelOutcomeWithRuleValue(ruleValue);
        OutlineViewItemCell* cell = existingCellOf(child);
        if (outcome == StyledItem::LabelOutcome::Text) {
            // A label text is measured to give the widest label of the family.
            if (!cell)
                cell = cellOf(child);
            if (!cell)
                continue;
            cell->updateLabelSizeWithNumber(number, prefix);
            number = styled->headingNumber();
            continue;
        }
        // A handle takes a tab square, no label no room; both pass the number on. A child
        // without a cell is one of the document's items, whose cell labels it when it is made.
        const bool handle = outcome == StyledItem::LabelOutcome::Handle;
        float width = 0;
        if (cell) {
            cell->takeLabelFrameAhead(handle);
            width = float(cell->_labelFrame.width());
        } else if (child->asOutlineViewItem()) {
            if (handle && !handleSizeRead) {
                handleSize = tabSizeOf(static_cast<const ControllerItem*>(child));
                handleSizeRead = true;
            }
            width = handle ? handleSize : 0;
        } else {
            continue;
        }
        styled->passOnHeadingNumber(number);
        updateMaxLabelWidth(width);
    }
    _childLabelsGeneration = labelGeneration;
}

void OutlineViewItemCell::labelChildrenAheadOfLayout()
{
    if (!_theItem || _childLabelsGeneration == labelGeneration)
        return;
    // A family without rows stays labelled as its rows are first laid out: labelling a
    // collapsed family left each of its rows to label itself as it was spliced in. A shown
    // family is labelled ahead, numbered ones too: left to label themselves, its rows were laid
    // out, and its family's and the top item's minima worked out, before their labels existed.
    if (OutlineItem* first = _theItem->child(); !first || !static_cast<ControllerItem*>(first)->isShown())
        return;
    updateLabelsOfChildren();
}

void OutlineViewItemCell::ensureLabelsOf(const OutlineItem* item, bool ownLabel)
{
    if (!item || item->attributeParentStored())
        return;
    // From the top down: labelling a parent's children makes their own children stale, so a
    // stale level is redone before the levels below it are looked at, and an item's own label,
    // the prefix of its children's, is made before them.
    // On the stack for the usual depths: a relabelled family asks this for each of its rows.
    QVarLengthArray<const OutlineItem*, 32> chain;
    for (const OutlineItem* up = item; up; up = up->parentStored())
        chain.push_back(up);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        OutlineViewItemCell* cell = cellOf(*it);
        if (!cell)
            return;
        if (cell->_ownLabelPending && (ownLabel || *it != item))
            cell->makePendingLabel();
        // The item's own children are labelled when they are needed, a top item's with it.
        if (*it == item && it != chain.rbegin())
            break;
        if (cell->_childLabelsGeneration != labelGeneration)
            cell->updateLabelsOfChildren();
    }
}

void OutlineViewItemCell::recursiveUpdateLabelSizeWithNumber(
    int number, const QString& prefix, OutlineItem* stopItem)
{
    // Iterative: a chain of thousands of siblings or levels must not exhaust the stack.
    struct Step {
        OutlineItem* item;
        int number;
        QString prefix;
        bool onStartChain;
    };
    // A row without children labelled alone (each changed row of a family is) needs no walk.
    if (label_refresh::quickRoute() && stopItem == _theItem && !_theItem->child()) {
        // Told by the item's own answer, not a cast down the chain of classes: each changed row
        // of a family comes here.
        StyledItem* styled = _theItem->asStyledItem();
        OutlineViewItemCell* cell = cellOf(_theItem);
        if (styled && cell) {
            if (!label_refresh::MadeLabelKept::holds(cell, number, prefix))
                cell->updateLabelSizeWithNumber(number, prefix);
            cell->_childLabelsGeneration = labelGeneration;
        }
        return;
    }
    OutlineItem* const stopNext = stopItem ? stopItem->lower() : nullptr;
    std::vector<Step> pending {{_theItem, number, prefix, true}};
    while (!pending.empty()) {
        Step step = std::move(pending.back());
        pending.pop_back();
        StyledItem* styled = step.item ? step.item->asStyledItem() : nullptr;
        OutlineViewItemCell* cell = cellOf(step.item);
        if (!styled || !cell)
            continue;
        cell->updateLabelSizeWithNumber(step.number, step.prefix);
        // Its children are labelled further on in this walk.
        cell->_childLabelsGeneration = labelGeneration;
        OutlineItem* next = step.item->lower();
        if (step.onStartChain && next == stopNext)
            next = nullptr;
        if (next)
            pending.push_back({next, styled->headingNumber(), step.prefix, step.onStartChain});
        if (step.item->child())
            pending.push_back({step.item->child(), 0, styled->labelString(), false});
    }
}

// --- minimum offsets

void OutlineViewItemCell::recursiveUpdateMinOffsetsToCalculateLayout(OutlineItem* stopItem)
{
    walkMinOffsets(stopItem, nullptr);
}

bool OutlineViewItemCell::updateMinOffsetsOfShownFamilies(bool showInvisible)
{
    if (!_theItem || _theItem->parentStored() || _theItem->attributeParentStored())
        return false;
    return walkMinOffsets(_theItem, &showInvisible);
}

bool OutlineViewItemCell::familyMayBeLeftOut(OutlineItem* first, bool attributes) const
{
    const auto marginsOf = [](OutlineItem* item) -> const StylesheetMargins* {
        const StyledItem* styled = item->asStyledItem();
        if (!styled || !liveMarginsMemo)
            return nullptr;
        return &liveMarginsMemo->marginsOf(styled->stylesheetArrayCache(), *styled);
    };
    struct Family {
        OutlineItem* first;
        bool attributes;
        float labelWidth; // the owner's widest label its children are placed with
        float checkboxWidth; // the owner's widest checkbox of the family, as it stands
    };
    std::vector<Family> pending {{first, attributes, attributes ? 0 : _maxLabelWidth,
        attributes ? _maxCheckboxWidthForAttributes : _maxCheckboxWidth}};
    while (!pending.empty()) {
        const Family family = pending.back();
        pending.pop_back();
        // No checkbox of the family is wider than the widest tab of its members.
        float widest = family.checkboxWidth;
        for (OutlineItem* item = family.first; item; item = item->lower()) {
            const StylesheetMargins* m = marginsOf(item);
            if (!m)
                return false;
            widest = std::max(widest, m->tabSize);
        }
        for (OutlineItem* item = family.first; item; item = item->lower()) {
            OutlineViewItem* viewItem = item->asOutlineViewItem();
            if (!viewItem || existingCellOf(item))
                return false;
            const StylesheetMargins& m = *marginsOf(item);
            const float label = family.attributes ? m.tabSize : family.labelWidth;
            if (m.leftIndentMode == -1 || m.leftIndentModeForComment == -1 || m.leftIndent < label + widest)
                return false;
            forgetStoredMinima(*viewItem);
            // A stand-in of the walk, unlabelled, would place the families below.
            if (OutlineItem* below = item->attribute())
                pending.push_back({below, true, 0, 0});
            if (OutlineItem* below = item->child())
                pending.push_back({below, false, 0, 0});
        }
    }
    return true;
}

bool OutlineViewItemCell::walkMinOffsets(OutlineItem* stopItem, const bool* shownFamiliesOnly)
{
    // Over the item, its families and following siblings up to the stop item: each row laid out
    // without bias on the way down, its family's minima gathered on the way up. An item without
    // a cell is laid out by a stand-in cell that lives while its family is walked (its children
    // place themselves from it) and keeps the minima in the item.
    const MarginsMemo margins;
    struct Step {
        OutlineItem* item;
        OutlineViewItemCell* cell;
        bool standIn;
        float minOutline, minContent, minOutlineBelow, minContentBelow;
        OutlineItem* next; // the next member of the family to walk
        bool inChildren;
        bool leftOut; // a family of the item was left out (see updateMinOffsetsOfShownFamilies)
    };
    std::vector<Step> path;
    std::vector<std::unique_ptr<OutlineViewItemCell>> standIns; // by depth
    StandInList registry;
    const StandInCells registration(&registry);

    auto enter = [&](OutlineItem* item) {
        OutlineViewItemCell* cell = existingCellOf(item);
        const bool standIn = !cell;
        if (standIn) {
            const size_t depth = path.size();
            if (standIns.size() <= depth)
                standIns.resize(depth + 1);
            // The one before at this depth has finished its family.
            standIns[depth].reset(
                new OutlineViewItemCell(_theDocument, static_cast<ControllerItem*>(item), StandIn {_treeMode}));
            cell = standIns[depth].get();
            cell->readMetricsAndChildCheckboxes();
            registry.emplace_back(item, cell);
        }
        // The top item's own label, which its children are placed from, is made with theirs.
        if (!item->parentStored() && !item->attributeParentStored())
            cell->labelChildrenAheadOfLayout();
        if (standIn || !cell->keepsFramesOfItsMaking())
            cell->updateLayoutOfCellWithoutBias();
        cell->_laidOutInLabelling = 0;
        const float minOutline = float(cell->_statusIndicatorFrameNoBias.x());
        float minContent = float(
            cell->_metrics->leftIndentModeForItem == -1 ? cell->_textFrameNoBias.x() : cell->_checkboxFrameNoBias.x());
        if (cell->_metrics->leftIndentModeForComment == -1 && cell->_commentFrameNoBias.x() < minContent)
            minContent = float(cell->_commentFrameNoBias.x());
        path.push_back(
            {item, cell, standIn, minOutline, minContent, 10000000, 10000000, item->attribute(), false, false});
    };
    // Whether the family of the item (attributes or children) is left out of the walk; false
    // with `failed` set when it shows no row but may not be left out.
    bool failed = false;
    auto leavesOut = [&](const Step& step, bool attributes) {
        auto* item = static_cast<ControllerItem*>(step.item);
        OutlineItem* first = attributes ? item->attribute() : item->child();
        // The top item's children are the rows below the hidden root whatever its state.
        if (!shownFamiliesOnly || !first || (!attributes && !item->parentStored() && !item->attributeParentStored()))
            return false;
        if (attributes ? item->entersAttributes(*shownFamiliesOnly) : item->entersChildren(*shownFamiliesOnly))
            return false;
        if (step.cell->familyMayBeLeftOut(first, attributes))
            return true;
        failed = true;
        return false;
    };

    OutlineItem* const stopNext = stopItem ? stopItem->lower() : nullptr;
    if (OutlineViewItemCell* parent = existingCellOf(_theItem->parentStored()))
        parent->labelChildrenAheadOfLayout();
    for (OutlineItem* start = _theItem; start;) {
        enter(start);
        if (leavesOut(path.back(), true)) {
            path.back().next = nullptr;
            path.back().leftOut = true;
        }
        while (!path.empty()) {
            if (failed)
                return false;
            Step& step = path.back();
            if (OutlineItem* next = step.next) {
                step.next = next->lower();
                enter(next);
                if (leavesOut(path.back(), true)) {
                    path.back().next = nullptr;
                    path.back().leftOut = true;
                }
                continue;
            }
            if (!step.inChildren) {
                step.inChildren = true;
                step.next = step.item->child();
                if (leavesOut(step, false)) {
                    step.next = nullptr;
                    step.leftOut = true;
                }
                // A stand-in's too: a family shown before its rows' cells were made is laid
                // out as it is once they are.
                if (step.next)
                    step.cell->labelChildrenAheadOfLayout();
                continue;
            }
            const Step done = step;
            path.pop_back();
            const float minOutline = std::min(done.minOutline, done.minOutlineBelow);
            const float minContent = std::min(done.minContent, done.minContentBelow);
            if (done.standIn) {
                registry.pop_back();
                if (OutlineViewItem* viewItem = done.item->asOutlineViewItem())
                    viewItem->setStoredMinima(minOutline, minContent);
            } else {
                done.cell->_minOutlineOrigin = minOutline;
                done.cell->_minContentOrigin = minContent;
                done.cell->_minOutlineOriginForDescendants = done.minOutlineBelow;
                done.cell->_minContentOriginForDescendants = done.minContentBelow;
                done.cell->_minimaBelowPending = done.leftOut;
            }
            if (!path.empty()) {
                Step& up = path.back();
                up.minOutlineBelow = std::min(up.minOutlineBelow, minOutline);
                up.minContentBelow = std::min(up.minContentBelow, minContent);
            } else if (OutlineViewItemCell* up = done.cell->ownerCell()) {
                // An owner outside the walk hears of its lowered minima.
                if (minOutline < up->minOutlineOriginForDescendants())
                    up->setMinOutlineOriginForDescendants(minOutline);
                if (minContent < up->minContentOriginForDescendants())
                    up->setMinContentOriginForDescendants(minContent);
            }
        }
        OutlineItem* next = start->lower();
        if (next == stopNext)
            break;
        start = next;
    }
    return !failed;
}

void OutlineViewItemCell::gatherMinimaOfChildren()
{
    _minimaBelowPending = false;
    _minOutlineOriginForDescendants = 10000000;
    _minContentOriginForDescendants = 10000000;
    // Each child enters with its full minimum (its own origin lowered by its descendants'), the
    // same value the full pass feeds its owner, so a partial pass agrees with a full one.
    for (OutlineItem* first : {_theItem->child(), _theItem->attribute()})
        for (OutlineItem* item = first; item; item = item->lower()) {
            const auto [outline, content] = familyMinimaOf(item);
            _minOutlineOriginForDescendants = std::min(_minOutlineOriginForDescendants, outline);
            _minContentOriginForDescendants = std::min(_minContentOriginForDescendants, content);
        }
}

bool OutlineViewItemCell::familiesLieRightOf(std::pair<float, float> own) const
{
    // A member without minima would be laid out under this cell: its status indicators where
    // this row's are, its content at this row's text plus its indent less its label and
    // checkbox, which lie right of this row's content wherever that indent covers both (the
    // same test the opening walk leaves a family out by). Any other member is laid out as it is.
    if (!liveMarginsMemo || !_theItem || _theItem->outlineViewCell() != this)
        return false;
    const auto leftOf = [&own](float outline, float content) {
        return !(outline >= own.first && content >= own.second);
    };
    for (const bool attributes : {false, true}) {
        const float checkbox = attributes ? _maxCheckboxWidthForAttributes : _maxCheckboxWidth;
        for (OutlineItem* item = attributes ? _theItem->attribute() : _theItem->child(); item; item = item->lower()) {
            if (const OutlineViewItemCell* cell = existingCellOf(item)) {
                if (leftOf(cell->_minOutlineOrigin, cell->_minContentOrigin))
                    return false;
                continue;
            }
            const OutlineViewItem* viewItem = item->asOutlineViewItem();
            const StyledItem* styled = item->asStyledItem();
            // A member with no parent to place it from is one of the top rows, placed apart.
            if (!viewItem || !styled || (!item->parent() && !item->attributeParent()))
                return false;
            if (!storedMinimaUnknown(*viewItem)) {
                if (leftOf(viewItem->storedMinOutlineOrigin(), viewItem->storedMinContentOrigin()))
                    return false;
                continue;
            }
            // The family's widest checkbox counts every member's own.
            const StylesheetMargins& m = liveMarginsMemo->marginsOf(styled->stylesheetArrayCache(), *styled);
            const float label = attributes ? m.tabSize : _maxLabelWidth;
            if (m.leftIndentMode == -1 || m.leftIndentModeForComment == -1 || !(m.leftIndent >= label + checkbox))
                return false;
        }
    }
    return true;
}

bool OutlineViewItemCell::leafLaidOutWithItsFamily(bool dueHandle) const
{
    // A family's widest label grows as its labels are made, after its rows were laid out; a
    // handle's frame is taken ahead of its label, and the family widened with it then.
    if (!_theItem || _theItem->child() || _theItem->attribute() || _theItem->isAttributeItem()
        || (_ownLabelPending && !dueHandle))
        return false;
    const OutlineViewItemCell* parent = cellOf(_theItem->parentStored());
    if (!parent || _labelFrameNoBias.width() != parent->maxLabelWidth())
        return false;
    const double checkbox = showsOwnCheckbox() ? _metrics->tabSize : parent->maxCheckboxWidth();
    return _checkboxFrameNoBias.width() == checkbox;
}

void OutlineViewItemCell::noteFamilyChanged()
{
    // Past the last count it starts again at 1 (0 is no count): a row holding a count from
    // before lays itself out again, as it would after any change.
    if (++_familyChanges != 0 && _familyChanges != 0x8000)
        return;
    _familyChanges = 1;
    if (!_theItem)
        return;
    for (OutlineItem* first : {_theItem->child(), _theItem->attribute()})
        for (OutlineItem* member = first; member; member = member->lower())
            if (OutlineViewItemCell* cell = existingCellOf(member))
                cell->_laidOutAtFamilyChange = 0;
}

OutlineViewItemCell::FamilyWidthsKept::FamilyWidthsKept(OutlineViewItemCell& cell)
    : _cell(cell), _label(cell._maxLabelWidth), _checkbox(cell._maxCheckboxWidth),
      _attributeCheckbox(cell._maxCheckboxWidthForAttributes), _countsTaken(t_familyCountsTaken),
      _changes(cell._familyChanges)
{
}

OutlineViewItemCell::FamilyWidthsKept::~FamilyWidthsKept()
{
    // A count passed by a row laid out in between could be given again to other widths.
    if (t_familyCountsTaken == _countsTaken && _cell._maxLabelWidth == _label && _cell._maxCheckboxWidth == _checkbox
        && _cell._maxCheckboxWidthForAttributes == _attributeCheckbox)
        _cell._familyChanges = _changes;
}

bool OutlineViewItemCell::laidOutWithItsFamily() const
{
    const OutlineViewItemCell* owner = _laidOutAtFamilyChange != 0 && _theItem ? ownerCell() : nullptr;
    // Whether the row has children decides its handle's width where it has no label.
    return owner && _laidOutAtFamilyChange == (owner->_familyChanges | (_theItem->child() ? 0x8000 : 0));
}

void OutlineViewItemCell::updateMinOffsetsToCalculateLayoutOfChildren()
{
    if (!_theItem)
        return;
    // A row whose last child went has no minima below it, as the walk leaves a row without children.
    gatherMinimaOfChildren();
    // From the row's own parts, as the walk over the family takes them: lowering the minima
    // held kept a family's columns where they were after its labels narrowed.
    const float outline = float(_statusIndicatorFrameNoBias.x());
    float content = float(leftIndentModeForItem() == -1 ? _textFrameNoBias.x() : _checkboxFrameNoBias.x());
    if (leftIndentModeForComment() == -1 && _commentFrameNoBias.x() < content)
        content = float(_commentFrameNoBias.x());
    _minOutlineOrigin = std::min(outline, _minOutlineOriginForDescendants);
    _minContentOrigin = std::min(content, _minContentOriginForDescendants);
}

// --- rows

void OutlineViewItemCell::setItemFrame(const QRectF& r)
{
    takeItemFrame(r);
    if (OutlineViewItemCell* parent = cellOf(_theItem ? _theItem->parentStored() : nullptr))
        parent->setDescendantsFrame(rowExtent(r.y(), r.height()));
}

std::uint64_t family_frame_runs::rowsStackedInRuns()
{
    return OutlineViewItemCell::StackedRows::rowsStacked();
}

void OutlineViewItemCell::StackedRows::startRun(const OutlineItem* parentItem, const QRectF& extent)
{
    finish();
    _parent = cellOf(parentItem);
    _parentItem = parentItem;
    _grown = extent;
}

void OutlineViewItemCell::StackedRows::finish()
{
    if (_parent)
        _parent->setDescendantsFrame(_grown);
    _parent = nullptr;
    _parentItem = nullptr;
}

void OutlineViewItemCell::StackedRowsBelow::finish()
{
    const OutlineItem* item = _parentItem;
    QRectF grow = _grown;
    _parentItem = nullptr;
    // As setDescendantsFrame grows them: each ancestor of a listed row is shown (the walk
    // entered it), so none is passed over as one the filter hides.
    while (item) {
        if (item == _familyItem) {
            _reaching = _reached ? unitedDescendantsFrame(_reaching, grow) : grow;
            _reached = true;
            return;
        }
        OutlineViewItemCell* cell = item->outlineViewCell();
        if (!cell)
            return;
        cell->_descendantsFrame = unitedDescendantsFrame(cell->_descendantsFrame, grow);
        grow = cell->_descendantsFrame;
        item = item->parentStored();
    }
}

QRectF OutlineViewItemCell::laggingFrame(const FrameF& stored) const
{
    const double lag = _theItem ? _theItem->rowFrameLag() : 0;
    if (lag == 0)
        return stored;
    return QRectF(stored.x(), double(float(stored.y() + lag)), stored.width(), stored.height());
}

QRectF OutlineViewItemCell::descendantsExtent() const
{
    return rowExtent(itemFrame().y(), _itemFrame.height());
}

void OutlineViewItemCell::setDescendantsFrame(const QRectF& r)
{
    ++t_rowLayoutChanges;
    OutlineViewItemCell* cell = this;
    QRectF grow = r;
    while (cell) {
        // An item the filter hides has no row that would reset its frame: what it gathered
        // would reach its ancestors from rows long gone. The rows of its shown descendants
        // pass through it to them.
        ControllerItem* item = cell->_theItem;
        if (!item || item->isShown() || !item->parentStored() || !item->shouldBeHiddenByFilter()) {
            cell->_descendantsFrame = unitedDescendantsFrame(cell->_descendantsFrame, grow);
            grow = cell->_descendantsFrame;
        }
        cell = cellOf(item ? item->parentStored() : nullptr);
    }
}

bool OutlineViewItemCell::gatherDescendantsFrameFromChildren()
{
    if (!_theItem)
        return false;
    // Stacking resets the frame at the row and grows it by every row below that descends from
    // it: by each child's row and, through the child, by the child's own descendants frame.
    QRectF frame(1000000, itemFrame().bottom(), -1000000, 0);
    for (OutlineItem* child = _theItem->child(); child; child = child->lower()) {
        auto* shown = static_cast<ControllerItem*>(child);
        if (!shown->isShown())
            return false;
        OutlineViewItemCell* cell = cellOf(child);
        if (!cell)
            return false;
        frame = unitedDescendantsFrame(frame, cell->descendantsExtent());
        frame = unitedDescendantsFrame(frame, cell->descendantsFrame());
    }
    ++t_rowLayoutChanges;
    _descendantsFrame = frame;
    return true;
}

int OutlineViewItemCell::setLineNumberWith(int number)
{
    _startLineNumber = number;
    return number + int(measured().lineFragments.size());
}

} // namespace ziv
