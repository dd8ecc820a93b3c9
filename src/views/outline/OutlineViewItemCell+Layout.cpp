// The layout of one row: where the status indicators, handle, checkbox, label, text and comment
// go for a column width, with the displayed frames (laid out from the first displayed item and
// shifted so nothing lies left of 0) and the no-bias frames (the whole outline, unshifted).
#include "views/outline/OutlineViewItemCell.h"

#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/Font.h"
#include "views/outline/FamilyRelayout.h"
#include "views/outline/OutlineCellHost.h"

#include <cmath>

namespace ziv {

namespace {

// NSUnionRect: an empty rectangle (no width or no height) does not count.
QRectF unionRect(const QRectF& a, const QRectF& b)
{
    const bool aEmpty = a.width() <= 0 || a.height() <= 0;
    const bool bEmpty = b.width() <= 0 || b.height() <= 0;
    if (aEmpty)
        return bEmpty ? QRectF() : b;
    if (bEmpty)
        return a;
    return a.united(b);
}

bool textIsEmpty(const Value& value)
{
    if (auto text = value.as<AttributedString>())
        return text->length() == 0;
    return value.isNil() || (value.isString() && value.toString().isEmpty());
}

// The two document switches every row's layout reads, kept with the attributes they were read
// from until those change: the rows of an undone deletion of 100,000 items each looked them up in
// the document's attributes, a part of the undo. Held, so that no other dictionary made at the
// same address passes for them.
struct LayoutSwitches {
    Ref<Dictionary> attributes;
    std::uint64_t changeCount = 0;
    bool showConnection = false;
    bool showIndicators = false;
};

const LayoutSwitches& layoutSwitchesOf(const Ref<Dictionary>& attributes)
{
    thread_local LayoutSwitches kept;
    if (kept.attributes.get() != attributes.get() || (attributes && kept.changeCount != attributes->changeCount())) {
        kept.attributes = attributes;
        kept.changeCount = attributes ? attributes->changeCount() : 0;
        kept.showConnection = attributes && attributes->boolForKey(QStringLiteral("window.show_connection"));
        kept.showIndicators = attributes && attributes->boolForKey(QStringLiteral("document.show_status_indicators"));
    }
    return kept;
}

} // namespace

bool OutlineViewItemCell::isLabelled() const
{
    if (!_theItem)
        return false;
    // A handle whose label is left to be made took its tab square ahead: the row is laid out as
    // the handle it will be, or its handle moved once the label was made. The stored label is
    // read last: most rows are handles, and finding it among the item's fields costs the most.
    return _theItem->labelType() == HandleLabelType || _theItem->isAttributeItem()
        || (_ownLabelPending && _labelFrame.width() > 0)
        || !textIsEmpty(_theItem->objectForKeyDirectly(KeyValue, FieldLabel));
}

void OutlineViewItemCell::layoutOutlineCellWithBias(
    bool bias, OutlineItem* topItem, OutlineItem* rootItem, PartFrames& f)
{
    ControllerItem* item = _theItem;
    if (!item)
        return;
    const float t = _metrics->tabSize;
    const bool labelled = isLabelled();
    const bool hasChild = item->child() != nullptr;
    const LayoutSwitches& switches = layoutSwitchesOf(this->attributes());
    const bool indicators = switches.showIndicators;
    const double lane = switches.showConnection && _theDocument && _theDocument->hasConnections() ? 70 : 0;
    OutlineItem* O = owner();
    OutlineViewItemCell* ownerCell = cellOf(O);
    OutlineItem* F = item->attributeParent() ? item->attributeParent() : item->parent();

    // Label, checkbox, status indicators and handle sizes.
    if (item->isAttributeItem())
        f.label.setSize(QSizeF(t, t));
    else if (!ownerCell)
        f.label.setWidth(_labelFrame.width());
    else
        f.label.setWidth(ownerCell->maxLabelWidth());

    if (showsOwnCheckbox()) {
        f.checkbox.setSize(QSizeF(t, t));
    } else if (!O) {
        f.checkbox.setSize(QSizeF(0, 0));
    } else if (OutlineViewItemCell* parent = cellOf(item->parentStored())) {
        f.checkbox.setSize(QSizeF(parent->maxCheckboxWidth(), 0));
    } else if (ownerCell) {
        f.checkbox.setSize(QSizeF(ownerCell->maxCheckboxWidthForAttributes(), 0));
    } else {
        f.checkbox.setSize(QSizeF(0, 0));
    }

    // The tree mode keeps the column for its indicators whether they show or not.
    f.statusIndicator.setSize(QSizeF(indicators || _treeMode ? std::ceil(1.5 * t) : 0, t));
    f.handle.setSize(QSizeF(labelled ? t : (hasChild ? 2 * t : t), t));

    for (QRectF* r : {&f.statusIndicator, &f.handle, &f.checkbox, &f.label, &f.text})
        r->moveTop(_metrics->spaceBefore);

    auto shift = [&](float value) { return value < 0 ? -value : 0.0f; };
    const double emptySlot = labelled || hasChild ? 0 : t;
    if (_metrics->leftIndentModeForItem == -1) {
        double o = 0;
        if (bias) {
            OutlineViewItemCell* rootCell = cellOf(rootItem);
            o = shift(
                !F && !item->upper() ? _minOutlineOrigin : (rootCell ? rootCell->minOutlineOrigin() : 0));
        }
        f.text.moveLeft(o + lane + _metrics->leftIndent);
        f.label.moveLeft(f.text.x() - f.label.width());
        f.checkbox.moveLeft(f.label.x() - f.checkbox.width());
        f.handle.moveLeft(f.checkbox.x() - f.handle.width());
        f.statusIndicator.moveLeft(f.handle.x() - f.statusIndicator.width() - emptySlot);
    } else {
        const bool top = topItem ? (item == topItem || topItem->parentStored() == O) : (!F && !item->upper());
        if (top) {
            double o = 0;
            if (bias)
                o = shift(!F && !item->upper()
                        ? _minOutlineOrigin
                        : (ownerCell ? ownerCell->minOutlineOriginForDescendants() : 0));
            f.statusIndicator.moveLeft(0);
            f.handle.moveLeft(o + lane + f.statusIndicator.width() + emptySlot);
            f.checkbox.moveLeft(f.handle.x() + f.handle.width());
            f.label.moveLeft(f.checkbox.x() + f.checkbox.width());
            f.text.moveLeft(f.label.x() + f.label.width());
        } else if (ownerCell) {
            f.text.moveLeft((bias ? ownerCell->textFrame() : ownerCell->textFrameNoBias()).x() + _metrics->leftIndent);
            f.label.moveLeft(f.text.x() - f.label.width());
            f.checkbox.moveLeft(f.label.x() - f.checkbox.width());
            f.handle.moveLeft(f.checkbox.x() - f.handle.width());
            f.statusIndicator.moveLeft(
                (bias ? ownerCell->statusIndicatorFrame() : ownerCell->statusIndicatorFrameNoBias()).x());
        }
    }
    f.comment.moveLeft(
        _metrics->leftIndentModeForComment == -1 ? _metrics->leftIndentForComment : f.text.x() + _metrics->leftIndentForComment);
}

void OutlineViewItemCell::updateLayoutOfCellWithoutBias()
{
    PartFrames f {_statusIndicatorFrameNoBias, _handleFrameNoBias, _checkboxFrameNoBias, _labelFrameNoBias,
        _textFrameNoBias, _commentFrameNoBias};
    layoutOutlineCellWithBias(false, nullptr, nullptr, f);
    // The rows of the family are placed from these two.
    if (f.text.x() != _textFrameNoBias.x() || f.statusIndicator.x() != _statusIndicatorFrameNoBias.x())
        noteFamilyChanged();
    const OutlineViewItemCell* owner = ownerCell();
    ++t_familyCountsTaken;
    _laidOutAtFamilyChange = owner && !owner->_standIn
        ? std::uint16_t(owner->_familyChanges | (_theItem && _theItem->child() ? 0x8000 : 0))
        : 0;
    _statusIndicatorFrameNoBias = f.statusIndicator;
    _handleFrameNoBias = f.handle;
    _checkboxFrameNoBias = f.checkbox;
    _labelFrameNoBias = f.label;
    _textFrameNoBias = f.text;
    _commentFrameNoBias = f.comment;
    const auto [textSize, commentSize] = textAndCommentFontSizes();
    const float minWidth
        = float(std::max(_textFrameNoBias.x() + 1.5 * textSize, _commentFrameNoBias.x() + 1.5 * commentSize));
    if (minWidth != _minWidthOfOutline)
        ++t_rowLayoutChanges;
    _minWidthOfOutline = minWidth;
}

QSizeF OutlineViewItemCell::layoutOutlineCellWithWidth(float width, std::vector<QRectF>* rowSegments,
    bool inPrinting, OutlineItem* topItem, OutlineItem* rootItem)
{
    ControllerItem* item = _theItem;
    if (!item)
        return {};
    // The label of a row is made when the row is first laid out. Its family's widest label may
    // have been made with it, after the row was laid out without bias (a cell made after the
    // walk over its family): it is laid out again, as the walk lays it out now, where its
    // family or its own label changed since.
    ensureLabelsOf(item);
    if (!inPrinting && (!family_relayout::quickRoute() || !laidOutWithItsFamily()))
        updateLayoutOfCellWithoutBias();
    // A row below the top rows is placed from its owner's frames. An owner never laid out (a
    // family reached from below, its parent's row not yet in view) is laid out first: the row
    // took the frames a new cell starts with, and was drawn left of its place and too narrow.
    // The owners never laid out are listed up the outline and laid out outermost first, each
    // before the rows it places: laid out by recursion, a chain of thousands of levels reached
    // from below took a frame of the main thread's stack for each level.
    if (!inPrinting && topItem && item != topItem && topItem->parentStored() != owner()) {
        std::vector<OutlineViewItemCell*> owners;
        for (const OutlineViewItemCell* cell = this;;) {
            OutlineViewItemCell* up = cell->ownerCell();
            if (!up || up->_laidOut || up->_standIn || !up->_theItem)
                break;
            owners.push_back(up);
            if (up->_theItem == topItem || topItem->parentStored() == up->owner())
                break;
            cell = up;
        }
        for (auto up = owners.rbegin(); up != owners.rend(); ++up)
            (*up)->layoutOutlineCellWithWidth(width, nullptr, false, topItem, rootItem);
    }
    const double W = width;
    const auto [textSize, commentSize] = textAndCommentFontSizes();
    const double Tf = 1.5 * textSize;
    const double Cf = 1.5 * commentSize;

    Measured& row = measuredRow();
    PartFrames f {row.statusIndicatorFrame, row.handleFrame, _checkboxFrame, _labelFrame, row.textFrame,
        row.commentFrame};
    layoutOutlineCellWithBias(true, topItem, rootItem, f);
    QRectF &S = f.statusIndicator, &H = f.handle, &B = f.checkbox, &L = f.label, &X = f.text, &M = f.comment;

    OutlineItem* O = owner();
    OutlineViewItemCell* ownerCell = cellOf(O);
    const bool topRow = topItem && (item == topItem || topItem->parentStored() == O);
    if (topRow || _metrics->rightInsetModeForItem == -1 || !ownerCell)
        X.setWidth(W - X.x() - _metrics->rightInset);
    else
        X.setWidth((ownerCell->textFrame().x() + ownerCell->textFrame().width()) - _metrics->rightInset - X.x());
    X.setWidth(std::max(X.width(), Tf));

    // What a printout shows of the row.
    Ref<Dictionary> options;
    if (inPrinting && _theDocument && _theDocument->isOutlinerDocument())
        options = _theDocument->printOptions();
    auto option = [&](const char* key) {
        return options ? options->objectForKey(QString::fromLatin1(key)) : Value();
    };
    const int printLevel = item->indentLevel() - option("base level").toInt();
    const bool handlesOff = inPrinting && !option("handles").toBool();

    auto collect = [&](const QString& field, double measuringWidth, double top) {
        std::vector<QRectF> segments;
        const QSizeF size = sizeOfField(field, float(measuringWidth), rowSegments ? &segments : nullptr);
        if (rowSegments)
            for (const QRectF& r : segments)
                rowSegments->push_back(r.translated(0, top));
        return size.height();
    };

    const bool printsItem = !inPrinting
        || (option("items").toBool() && option("level from").toInt() <= printLevel
            && printLevel <= option("level to").toInt());
    if (!printsItem) {
        X.setHeight(0);
        H.setHeight(0);
        B.setHeight(0);
        L.setHeight(0);
    } else {
        double measuringWidth = X.width();
        if (inPrinting && item->numberingSystem() == HandleLabelType && _metrics->leftIndentModeForItem != -1 && handlesOff)
            measuringWidth += L.width();
        X.setHeight(collect(FieldText, measuringWidth, X.y()));
        // Label and first text line share one baseline.
        if (item->numberingSystem() != HandleLabelType && !row.lineFragments.empty() && L.height() > 0) {
            const double a = L.height() - _headingBaseline;
            const double b = row.lineFragments.front().rect.height() - row.lineFragments.front().baseline;
            if (a > b)
                X.moveTop(X.y() + (a - b));
            else if (b > a)
                L.moveTop(L.y() + (b - a));
        }
    }

    if (_metrics->rightInsetModeForComment == -1)
        M.setWidth(W - M.x() - _metrics->rightInsetForComment);
    else
        M.setWidth(X.x() + X.width() - M.x() - _metrics->rightInsetForComment);
    M.setWidth(std::max(M.width(), Cf));
    M.moveTop(X.y() + X.height() + _metrics->spaceBeforeForComment);

    const Ref<Dictionary> attributes = this->attributes();
    const int displayMode
        = attributes ? attributes->integerForKey(QStringLiteral("comment.display_mode")) : 0;
    bool commentShown;
    if (inPrinting) {
        commentShown = option("comments").toBool() && !textIsEmpty(item->objectForKey(KeyValue, FieldComment))
            && option("comments level from").toInt() <= printLevel
            && printLevel <= option("comments level to").toInt()
            && (option("show all comments").toBool() || displayMode == 0
                || item->boolForKey(QStringLiteral("show"), FieldComment));
    } else if (!_theDocument || _theDocument->isOutlinerDocument()) {
        commentShown = displayMode != 0 && item->boolForKey(QStringLiteral("show"), FieldComment);
    } else {
        OutlineItem* F = item->attributeParent() ? item->attributeParent() : item->parent();
        commentShown = F || item->indentLevel() == 0;
    }
    if (commentShown) {
        double measuringWidth = M.width();
        if (inPrinting && item->numberingSystem() == HandleLabelType && _metrics->leftIndentModeForComment != -1 && handlesOff)
            measuringWidth += L.width();
        M.setHeight(collect(FieldComment, measuringWidth, M.y()));
        // The tree mode's comment frame takes in the space below the comment.
        if (_treeMode)
            M.setHeight(M.height() + _metrics->spaceAfterForComment);
    } else {
        M.setHeight(0);
    }

    if (rowSegments) {
        rowSegments->push_back(H);
        if (B.width() > 0)
            rowSegments->push_back(B);
        if (L.width() > 0)
            rowSegments->push_back(L);
    }

    QRectF cell = unionRect(unionRect(unionRect(H, B), L), X);
    if (M.height() > 0)
        cell = unionRect(
            cell, QRectF(M.x(), M.y(), M.width(), M.height() + (_treeMode ? 0 : _metrics->spaceAfterForComment)));
    cell.setHeight(cell.y() + cell.height() - _metrics->spaceBefore);
    cell.moveTop(0);
    if (inPrinting) {
        if (S.x() < cell.x())
            cell.setLeft(S.x());
        if (M.x() < cell.x())
            cell.setLeft(M.x());
    }

    // Stacking reads the left of the checkbox and the right of the cell.
    if (!_laidOut || FrameF(B).x() != _checkboxFrame.x() || FrameF(cell).right() != _cellFrame.right())
        ++t_rowLayoutChanges;
    row.statusIndicatorFrame = S;
    row.handleFrame = H;
    _checkboxFrame = B;
    _labelFrame = L;
    _labelFrameMadeSinceLaidOut = false;
    row.textFrame = X;
    row.commentFrame = M;
    _cellFrame = cell;
    _laidOut = true;

    // The no-bias frames keep their own origins and take the displayed sizes.
    _cellFrameNoBias.setSize(cell.size());
    _textFrameNoBias.setSize(X.size());
    _commentFrameNoBias.setSize(M.size());
    _statusIndicatorFrameNoBias.setSize(S.size());
    _checkboxFrameNoBias.setSize(B.size());
    _labelFrameNoBias.setSize(item->numberingSystem() != HandleLabelType ? L.size() : QSizeF(0, 0));
    _handleFrameNoBias.setSize(item->numberingSystem() == HandleLabelType ? H.size() : QSizeF(0, 0));
    _commentFrameNoBias.moveTop(_textFrameNoBias.y() + _textFrameNoBias.height());
    return cell.size();
}

} // namespace ziv
