// The register's id table made by an opening: marked free on the cores for a large outline, it
// must be the table the calling thread alone makes, slot for slot, and find every item read and
// nothing else. Packages with ids taken twice or unreadable open as they do on the plain route.
#include "model/CloneItem.h"
#include "model/IdTable.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace ziv;
using namespace ziv::test;

namespace {

// Every table of the test marked in pieces, however small, or none at all.
class IdTableRouteForTest {
public:
    explicit IdTableRouteForTest(bool quick) { IdTable::quickRoute.set(quick, 1); }
    ~IdTableRouteForTest() { IdTable::quickRoute.set(true); }
};

struct IdTablePackage {
    IdTablePackage()
    {
        owner.setPasswordPrompt(&prompt);
        owner.setCopiedDefaults(Dictionary::create());
        items = fillDocument(owner, 400);
        path = dir.filePath(QStringLiteral("ids.ziv2"));
    }
    bool save()
    {
        DocumentError error;
        return owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error);
    }
    std::unique_ptr<OutlinerDocument> reopen(bool quick)
    {
        IdTableRouteForTest route(quick);
        // Items whose ids are taken get random ones: the same on both routes.
        std::srand(41);
        auto document = std::make_unique<OutlinerDocument>();
        document->setPasswordPrompt(&reader);
        DocumentError error;
        if (!document->readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error))
            return nullptr;
        return document;
    }

    QTemporaryDir dir;
    QString path;
    ScriptedPrompt prompt;
    ScriptedPrompt reader;
    OutlinerDocument owner;
    std::vector<OutlineItem*> items;
};

CloneItem* idTableCloneOf(OutlineItem* item)
{
    return dynamic_cast<CloneItem*>(item);
}

// Each registered item's text, whether it is found under its own id, and the id when it is one
// the package named (a taken id is replaced by a random one).
std::multiset<std::tuple<QString, bool, std::uint64_t>> idTableSummaryOf(
    OutlinerDocument& document, const std::set<std::uint64_t>& named)
{
    std::multiset<std::tuple<QString, bool, std::uint64_t>> summary;
    const Outline& outline = document.document().outline();
    for (OutlineItem* item : outline.registeredItems()) {
        const std::uint64_t id = item->uniqueIdValue();
        summary.emplace(textOf(item), outline.itemWithUniqueID(id) == item, named.contains(id) ? id : 1);
    }
    return summary;
}

} // namespace

TEST(PackageIdTable, TheTableMarkedOnTheCoresIsThePlainOneAndFindsEveryItemReadAndNoOther)
{
    IdTablePackage package;
    Document& document = package.owner.document();
    Outline& outline = document.outline();
    // Clone groups, nested children and attribute chains, saved whole and then differentially,
    // so that the items are read from several parts.
    for (std::size_t i = 0; i + 3 < package.items.size(); i += 37) {
        idTableCloneOf(package.items[i])->registerNewCloneToClones(idTableCloneOf(package.items[i + 1]));
        idTableCloneOf(package.items[i])->registerNewCloneToClones(idTableCloneOf(package.items[i + 3]));
    }
    for (std::size_t i = 5; i < package.items.size(); i += 29) {
        Ref<OutlineItem> child = document.newItem();
        child->configureWithDictionary(nullptr);
        setText(child.get(), QStringLiteral("child %1").arg(i));
        package.items[i]->insertChildItem(child.get());
        outline.addItem(child.get(), false, true);
        Ref<OutlineItem> attribute = document.newItem();
        attribute->configureWithDictionary(nullptr);
        setText(attribute.get(), QStringLiteral("attribute %1").arg(i));
        package.items[i + 1]->insertAttributeItem(attribute.get());
        outline.addItem(attribute.get(), false, true);
    }
    outline.reconstructSerializedItemsIDs();
    ASSERT_TRUE(package.save());
    idTableCloneOf(package.items[100])->registerNewCloneToClones(idTableCloneOf(package.items[200]));
    setText(package.items[300], QStringLiteral("changed"));
    outline.addModifiedItem(package.items[300]);
    ASSERT_TRUE(package.save());

    std::set<std::uint64_t> saved;
    std::uint64_t highest = 0;
    for (OutlineItem* item : outline.registeredItems()) {
        saved.insert(item->uniqueIdValue());
        highest = std::max(highest, item->uniqueIdValue());
    }
    auto plain = package.reopen(false);
    auto quick = package.reopen(true);
    ASSERT_TRUE(plain && quick);
    const Outline& read = quick->document().outline();
    EXPECT_EQ(read.registeredIdTable(), plain->document().outline().registeredIdTable());
    EXPECT_EQ(std::size_t(read.registeredCount()), saved.size());
    for (OutlineItem* item : read.registeredItems()) {
        EXPECT_EQ(read.itemWithUniqueID(item->uniqueIdValue()), item);
        EXPECT_TRUE(saved.contains(item->uniqueIdValue())) << item->uniqueIdValue();
    }
    for (const std::uint64_t absent : {std::uint64_t(0), highest + 1, ~std::uint64_t(0), std::uint64_t(123456789)})
        if (!saved.contains(absent)) {
            EXPECT_EQ(read.itemWithUniqueID(absent), nullptr) << absent;
        }
    EXPECT_EQ(textsOf(*quick), textsOf(*plain));
}

TEST(PackageIdTable, IdsTakenTwiceOrUnreadableOpenAsOnThePlainRoute)
{
    IdTablePackage package;
    Outline& outline = package.owner.document().outline();
    std::set<std::uint64_t> named;
    for (OutlineItem* item : outline.registeredItems())
        named.insert(item->uniqueIdValue());
    // Stored under their own keys, the items carry another's id, no number, or none at all.
    for (std::size_t i = 10; i < 200; i += 10)
        package.items[i]->setObjectNoValueChange(
            Value::unsignedInteger(package.items[i + 1]->uniqueIdValue()), KeyUniqueId, FieldItem);
    package.items[201]->setObjectNoValueChange(Value(QStringLiteral("not a number")), KeyUniqueId, FieldItem);
    package.items[202]->setObjectNoValueChange(Value::unsignedInteger(0), KeyUniqueId, FieldItem);
    ASSERT_TRUE(package.save());

    auto plain = package.reopen(false);
    auto quick = package.reopen(true);
    ASSERT_TRUE(plain && quick);
    const auto summary = idTableSummaryOf(*plain, named);
    // The items read first keep the ids taken twice; the plain route's outcome is the measure.
    EXPECT_GT(summary.size(), 370u);
    EXPECT_EQ(idTableSummaryOf(*quick, named), summary);
    EXPECT_EQ(quick->document().outline().registeredCount(), plain->document().outline().registeredCount());
}
