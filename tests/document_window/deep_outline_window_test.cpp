// An outline nested far deeper than people write one (a chain of items, each the only child of
// the one before), as a user can be sent one: opened in a window, labelled, laid out, scrolled
// through and closed with a stack smaller than a desktop gives, on the main thread and on the
// workers: past the archive's bound on values read whole, every level the program walks is a
// step of a loop of its own, never a frame of the thread's stack.
#include "window_test_support.h"

#include "model/OutlineViewItem.h"
#include "model/StyledItem.h"

#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdlib>

namespace ziv::test {
namespace {

constexpr int ChainLevels = 10000;
// Half the 8 MB a desktop session gives a program and its threads, and less than the levels took
// one frame each: the file's values are still read whole as deep as the archive's bound (5,000
// nested values, about 2.6 MB) before the outline's nodes go to their decoder's loop.
constexpr rlim_t SmallStack = 4 * 1024 * 1024;

// A package of the chain under the top item, every level expanded.
QString writeExpandedChain(const QString& folder)
{
    OutlinerDocument owner;
    owner.setCopiedDefaults(Dictionary::create());
    fillDocument(owner, 0);
    OutlineItem* top = owner.document().outline().topItem();
    top->setObject(Value(true), QStringLiteral("expand"), FieldItem);
    for (OutlineItem* item : appendChain(owner, top, ChainLevels))
        if (item->child())
            item->setObject(Value(true), QStringLiteral("expand"), FieldItem);
    const QString path = folder + QStringLiteral("/deep.ziv2");
    DocumentError error;
    return owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error) ? path : QString();
}

// Opens, labels, lays out and scrolls through the chain, then closes it: the exit code tells
// whether every step did its work.
[[noreturn]] void openDeepChain(const QString& path)
{
    bool whole = false;
    {
        OpenWindow open(path);
        if (open.opened) {
            DocumentWindow& window = showActive(open);
            Outline& outline = window.outlinerDocument().document().outline();
            // Labelled by the walk a print or a numbered stylesheet makes, and by the view's.
            auto* top = static_cast<OutlineViewItem*>(outline.topItem());
            top->recursiveUpdateLabelSizeWithNumber(0, QString(), top, false);
            window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
            scrollOutlineToEnd(window);
            QApplication::processEvents();
            ControllerItem* deepest = itemNamed(window, QStringLiteral("level %1").arg(ChainLevels));
            whole = outline.count() == ChainLevels + 1 && deepest && deepest->isShown()
                && window.documentController().displayedItemsArray().size() >= size_t(ChainLevels);
        }
    }
    std::_Exit(whole ? 0 : 1);
}

TEST(DeepOutlineWindow, ATenThousandLevelChainOpensAndIsLaidOutOnASmallStack)
{
    // Run afresh, the test program starts its threads with the stack limit set below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString path = writeExpandedChain(dir.path());
    ASSERT_FALSE(path.isEmpty());
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = saved.rlim_max == RLIM_INFINITY ? SmallStack : std::min(SmallStack, saved.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_STACK, &small), 0);
    EXPECT_EXIT(openDeepChain(path), testing::ExitedWithCode(0), "");
    setrlimit(RLIMIT_STACK, &saved);
}

} // namespace
} // namespace ziv::test
