// The editor panes' split view ends a live resize (a burst of resizes) by telling whether the
// width changed, so that the window lays its rows out again only then.
#include "views/outlineview/YX_docSplitView.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

TEST(DocSplitView, ALiveResizeEndsOnceWithWhetherTheWidthChanged)
{
    YX_docSplitView split;
    split.addWidget(new QWidget);
    split.resize(400, 300);
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
    std::vector<bool> ended;
    split.liveResizeEnded = [&ended](bool widthChanged) { ended.push_back(widthChanged); };

    // A burst that changes only the height.
    for (int height : {310, 320, 330})
        split.resize(400, height);
    QTRY_COMPARE(ended.size(), size_t(1));
    EXPECT_FALSE(ended[0]);

    // A burst whose width ends where it started counts as unchanged too; one that moves it does.
    split.resize(420, 330);
    split.resize(400, 330);
    QTRY_COMPARE(ended.size(), size_t(2));
    EXPECT_FALSE(ended[1]);
    split.resize(450, 330);
    split.resize(460, 340);
    QTRY_COMPARE(ended.size(), size_t(3));
    EXPECT_TRUE(ended[2]);
    EXPECT_FALSE(split.inLiveResize());
}

} // namespace
} // namespace ziv::test
