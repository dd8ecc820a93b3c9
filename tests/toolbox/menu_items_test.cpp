// Menu identifiers, validation through an item's target, and the open documents of a class.
#include "platform/actions/MenuItem.h"
#include "platform/services/OpenDocuments.h"
#include "platform/actions/Responder.h"
#include "support/qt_printers.h"
#include "toolbox/MenuItems.h"

#include <QAction>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

// A responder whose class name and validation answer are fixed by the test. An answer of nullopt
// means it doesn't validate at all, which is different from answering false. The menu item passed
// in is ignored.
class NamedResponder : public Responder {
public:
    explicit NamedResponder(QString name, std::optional<bool> answer = std::nullopt)
        : _name(std::move(name))
        , _answer(answer)
    {
    }
    QString responderClassName() const override { return _name; }
    std::optional<bool> validateMenuItem(QAction*) override { return _answer; }

private:
    QString _name;
    std::optional<bool> _answer;
};

// Reports the class name "OutlinerDocument". TemplateDocumentStandIn derives from it and inherits
// that name, so it must be found as this class too.
class OutlineDocumentStandIn : public NamedResponder {
public:
    OutlineDocumentStandIn()
        : NamedResponder("OutlinerDocument")
    {
    }
};
// Shares only NamedResponder with the outline type, so a search for one must not return the other.
class FilterDocumentStandIn : public NamedResponder {
public:
    FilterDocumentStandIn()
        : NamedResponder("FilterDocument")
    {
    }
};
class TemplateDocumentStandIn : public OutlineDocumentStandIn { };

} // namespace

TEST(MenuItems, IdentifiersNameActionTargetClassAndTag)
{
    // Declared before the items so that it outlives the one that has it as target.
    NamedResponder delegate("ApplicationDelegate");
    QAction addChild;
    setMenuItemAction(&addChild, "addChild:");
    EXPECT_EQ(identifierForMenuItem(&addChild), "[addChild:] [] [0]");

    QAction front;
    setMenuItemAction(&front, "bringQURtoFront:");
    setMenuItemTarget(&front, &delegate);
    setMenuItemTag(&front, -3);
    EXPECT_EQ(identifierForMenuItem(&front), "[bringQURtoFront:] [ApplicationDelegate] [-3]");

    // An action name that looks like a placeholder stays as it is.
    QAction odd;
    // Filling a pattern with chained QString::arg calls would take this name for a marker and put
    // the tag in it, giving "[12:] [] [12]".
    setMenuItemAction(&odd, "%3:");
    setMenuItemTag(&odd, 12);
    EXPECT_EQ(identifierForMenuItem(&odd), "[%3:] [] [12]");

    QAction separator;
    separator.setSeparator(true);
    // The result is null, not just empty, so an item without an identifier can be told apart.
    EXPECT_TRUE(identifierForMenuItem(&separator).isNull());
    EXPECT_TRUE(identifierForMenuItem(nullptr).isNull());
}

TEST(MenuItems, ValidationAsksTheTargetOrTheFallback)
{
    // These cover the three possible outcomes: yes, no and no answer.
    NamedResponder yes("Yes", true), no("No", false), silent("Silent");
    QAction item;
    setMenuItemAction(&item, "bold:");
    EXPECT_TRUE(validateMenuItemWithTarget(&item, &yes));
    EXPECT_FALSE(validateMenuItemWithTarget(&item, &no));
    EXPECT_FALSE(validateMenuItemWithTarget(&item, &silent)); // does not answer: NO
    EXPECT_FALSE(validateMenuItemWithTarget(&item, nullptr));

    // The fallback passed below would refuse, so a true result proves that it was not consulted.
    setMenuItemTarget(&item, &yes); // the item's own target goes first
    EXPECT_TRUE(validateMenuItemWithTarget(&item, &no));
    EXPECT_FALSE(validateMenuItemWithTarget(nullptr, &yes));
}

TEST(MenuItems, OpenDocumentsOfAClassFrontMostFirst)
{
    OutlineDocumentStandIn first, second;
    TemplateDocumentStandIn derived;
    FilterDocumentStandIn filter;
    // The list is shared by the whole process and holds pointers to these local objects, so every
    // one added must be removed before the test ends.
    auto& documents = OpenDocuments::sharedDocuments();
    documents.addDocument(&first);
    documents.addDocument(&filter);
    documents.addDocument(&second);
    documents.addDocument(&derived); // front-most

    // Each added document goes to the front, so the order is the reverse of adding, with the
    // filter document left out.
    EXPECT_EQ(currentDocumentsForClass<OutlineDocumentStandIn>(),
        (std::vector<OutlineDocumentStandIn*> {&derived, &second, &first}));
    EXPECT_EQ(currentDocumentForClass<FilterDocumentStandIn>(), &filter);

    // Moving the oldest document forward puts it ahead of the derived one.
    documents.moveToFront(&first);
    EXPECT_EQ(currentDocumentForClass<OutlineDocumentStandIn>(), &first);
    documents.removeDocument(&filter);
    EXPECT_EQ(currentDocumentForClass<FilterDocumentStandIn>(), nullptr);

    // The explicit element type is needed because the pointers have different types. The filter
    // document was already removed above.
    for (Responder* d : std::vector<Responder*> {&first, &second, &derived})
        documents.removeDocument(d);
    EXPECT_TRUE(currentDocumentsForClass<OutlineDocumentStandIn>().empty());
}
