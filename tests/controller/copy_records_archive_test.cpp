// Copying archives the copy records item by item: the bytes must be those of the record array
// archived whole, for outlines with children, attribute items, clones inside and outside the
// copy, shared stylesheets, coloured texts and dates, and the copy must fail alike where the
// archive cannot hold the outline's depth.
#include "pasteboard_support.h"
#include "styling_fixture.h"

#include "model/CloneItem.h"
#include "model/StyledItem.h"
#include "platform/text/Color.h"
#include "platform/values/Archiver.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

struct BothRoutes {
    QByteArray whole;
    QByteArray streamed;
    QString streamedError;
};

// Both routes stamp the copy's instant in milliseconds: made within one millisecond, they must
// agree byte for byte. A few tries find such a millisecond.
BothRoutes archiveBothWays(const std::vector<ControllerItem*>& tops)
{
    BothRoutes both;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        both.whole = archivedDataWithRootObject(ControllerDocument::copyRecordsForItems(tops));
        both.streamed = archivedCopyRecordsOfItems(tops, &both.streamedError);
        if (QDateTime::currentMSecsSinceEpoch() == before)
            break;
    }
    return both;
}

// root: a (a1 (a11) [attribute items a1x, a1y], a2 (a21)), b, b's clone, c.
void buildTrickyOutline(PasteboardFixture& f)
{
    f.buildSmallOutline();
    f.child("a1", "a11");
    f.child("a2", "a21");
    for (const char* name : {"a1x", "a1y"}) {
        ControllerItem* attribute = f.make(name);
        if (OutlineItem* last = f["a1"]->attribute()) {
            while (last->lower())
                last = last->lower();
            last->insertLowerItem(attribute);
        } else {
            f["a1"]->insertAttributeItem(attribute);
        }
        f.document->outline().addItem(attribute, false, true);
    }
    f.relayout();
    f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false);
    f.controller->cloneSelectedItems();
    f.relayout();
    f.controller->hideObjectCursor();

    // One colour object shared by the texts of several items, comments, notes and dates.
    const Ref<Color> red = Color::colorWithDeviceRed(1.0, 0.0, 0.0, 1.0);
    int n = 0;
    for (OutlineItem* item : f.document->outline().items()) {
        auto* styled = static_cast<ControllerItem*>(item);
        Ref<AttributedString> text = AttributedString::create(QStringLiteral("item %1 text").arg(n));
        text->addAttribute(ForegroundColorAttributeName, Value(red), {0, 4});
        styled->setObjectDirectly(text, KeyValue, FieldText);
        if (n % 2 == 0)
            setText(styled, FieldComment, QStringLiteral("note %1").arg(n));
        if (n % 3 == 0)
            setText(styled, QStringLiteral("_column_note"), QStringLiteral("n%1").arg(n));
        styled->setModifiedDate(QDateTime(QDate(2024, 3, 1), QTime(10, n % 60)));
        ++n;
    }
    // Compiled stylesheets, each shared by the items that compile alike.
    installItemStylesheetService();
    settle(f);
}

TEST(CopyRecordsArchive, ItemByItemGivesTheBytesOfTheWholeRecordArray)
{
    PasteboardFixture f;
    buildTrickyOutline(f);
    ControllerItem* clone = static_cast<ControllerItem*>(f["b"]->lower());
    ASSERT_TRUE(clone && f["b"]->isCloned());
    ASSERT_TRUE(f["a1"]->stylesheetArrayCache());
    ASSERT_EQ(f["a1"]->stylesheetArrayCache(), f["a2"]->stylesheetArrayCache());

    const std::vector<std::vector<ControllerItem*>> selections {
        {f["a"]},
        {f["a1"]},
        {f["a"], f["b"], clone, f["c"]},
        {f["b"], clone},
        {f["a2"], f["c"]},
        {f["a1"], f["a1"]->attribute() ? static_cast<ControllerItem*>(f["a1"]->attribute()) : f["a2"]},
    };
    for (size_t i = 0; i < selections.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "selection " << i);
        const BothRoutes both = archiveBothWays(selections[i]);
        ASSERT_FALSE(both.whole.isEmpty());
        EXPECT_TRUE(both.streamedError.isEmpty()) << both.streamedError.toStdString();
        EXPECT_EQ(both.streamed, both.whole);
        // And it reads back as the records the paste takes.
        QString why;
        EXPECT_TRUE(decodeDocumentFormatPasteboardData(both.streamed, &why)) << why.toStdString();
    }

    // Nothing selected: an empty array, as archiving an empty one gives.
    const BothRoutes none = archiveBothWays({});
    EXPECT_EQ(none.streamed, none.whole);
}

TEST(CopyRecordsArchive, ACopyPutsTheStreamedRecordsOnThePasteboard)
{
    PasteboardFixture f;
    buildTrickyOutline(f);
    selectFields(f, {{"a", FieldItem}, {"c", FieldItem}});
    for (int attempt = 0; attempt < 50; ++attempt) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        f.controller->doCopy();
        const QByteArray whole = archivedDataWithRootObject(ControllerDocument::copyRecordsForItems({f["a"], f["c"]}));
        if (QDateTime::currentMSecsSinceEpoch() != before)
            continue;
        EXPECT_EQ(f.board().dataForType(DocumentFormatPboardType), whole);
        return;
    }
    FAIL() << "no millisecond held both copies";
}

// Deeper than the archive holds: both routes give no data, the item by item one says why.
TEST(CopyRecordsArchive, AnOutlineDeeperThanTheArchiveHoldsFailsAlike)
{
    PasteboardFixture f;
    f.child("root", "d0");
    for (int i = 1; i < 2600; ++i)
        f.child("d" + std::to_string(i - 1), "d" + std::to_string(i));
    const BothRoutes both = archiveBothWays({f["d0"]});
    EXPECT_TRUE(both.whole.isEmpty());
    EXPECT_TRUE(both.streamed.isEmpty());
    EXPECT_FALSE(both.streamedError.isEmpty());

    // Just within the depth the archive holds, both write the same bytes.
    const BothRoutes within = archiveBothWays({f["d1200"]});
    EXPECT_FALSE(within.whole.isEmpty());
    EXPECT_EQ(within.streamed, within.whole);
}

} // namespace
} // namespace ziv::test
