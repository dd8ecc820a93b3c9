// The package preview drawn from a saved package's view and data files alone: which view files
// count, which items are drawn, the pages of the PDF, what a row shows, and the save that draws it
// when the window drew none.
#include "document/DocumentAttributes.h"
#include "document/DocumentReader.h"
#include "document/PreviewImageComposer.h"
#include "model/Columns.h"
#include "platform/text/Color.h"
#include "platform/values/Image.h"
#include "storage_test_support.h"
#include "support/pdf_pages.h"
#include "toolbox/Images.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QRegularExpression>

#include <map>

using namespace ziv;
using namespace ziv::test;

namespace {

// What the outline view recorded of one row.
struct RowLook {
    // The plain row height on which the expected image heights are built: an untouched row adds 20
    // points below the header.
    double height = 20;
    QString text;
    QString comment;
    QString label;
    QString shape = QStringLiteral("dot");
    QColor handleColor = Qt::red;
    bool checkbox = false;
    // A colour that is not valid, as here by default, means that no background is recorded. A null
    // movie likewise means that there is no picture.
    QColor background;
    // A movie's preview picture as the text's first character.
    QImage movie;
};

// Builds one row's record in the shape the composer reads back from a saved package: frames,
// handle and checkbox under _field_item, and each text as a "description" under its own field. The
// frames are relative to the row, with the handle at x 0 to 16, the text at 40 to 290 and a
// comment at 300 to 400. The pixel tests below look in just these places.
Ref<Dictionary> previewOf(const RowLook& look)
{
    auto item = Dictionary::create();
    item->setObject(Value::rect(QRectF(0, 0, 400, look.height)), QStringLiteral("item frame"));
    item->setObject(Value::rect(QRectF(0, 2, 16, 16)), QStringLiteral("handle frame"));
    item->setObject(Value(look.shape), QStringLiteral("handle shape"));
    item->setObject(Value(Color::colorWithQColor(look.handleColor)), QStringLiteral("handle color"));
    item->setObject(Value::rect(QRectF(40, 0, 250, look.height)), QStringLiteral("text frame"));
    if (look.checkbox) {
        item->setObject(Value::rect(QRectF(20, 2, 16, 16)), QStringLiteral("checkbox frame"));
        item->setObject(Value(1), QStringLiteral("checkbox state"));
    }
    // A comment or label gets a frame only when it has text, which matches describe below: it adds
    // no entry for an empty string.
    if (!look.comment.isEmpty())
        item->setObject(Value::rect(QRectF(300, 0, 100, look.height)), QStringLiteral("comment frame"));
    if (!look.label.isEmpty())
        item->setObject(Value::rect(QRectF(0, 2, 36, 16)), QStringLiteral("label frame"));
    auto preview = Dictionary::create({{"_field_item", Value(item)}});
    const auto describe = [&](const QString& text, const char* field) {
        if (!text.isEmpty())
            preview->setObject(
                Value(Dictionary::create({{"description", Value(AttributedString::create(text))}})), field);
    };
    // This is set after item has gone into preview, so it relies on the Value there holding this
    // same dictionary and not a copy.
    if (look.background.isValid())
        item->setObject(
            Value(Color::colorWithQColor(look.background)), QStringLiteral("field background color"));
    describe(look.text, "_field_text");
    if (!look.movie.isNull()) {
        // The attribute covers just the range {0, 1}, the attachment character put before the
        // text. The entry made here replaces the plain _field_text stored above, so this step has
        // to come after that one.
        auto text = AttributedString::create(QString(QChar(AttachmentCharacter)) + look.text);
        text->addAttribute(QURMoviePreviewImageAttributeName, Value(Image::create(look.movie)), {0, 1});
        preview->setObject(
            Value(Dictionary::create({{"description", Value(text)}})), QStringLiteral("_field_text"));
    }
    describe(look.comment, "_field_comment");
    describe(look.label, "_field_label");
    return preview;
}

// The window as the storage and the attributes see it: the rows on display, top row first, their
// records, the header's height, and no preview of its own unless given one.
class PreviewWindow : public StorageWindow, public DocumentAttributesWindow {
public:
    std::vector<OutlineItem*> displayedItemsArray() override { return displayed; }
    Ref<Dictionary> dictionaryForPreview(OutlineItem* item) override
    {
        // An item without a look gets a null Ref, not an empty record.
        const auto found = looks.find(item);
        return found == looks.end() ? Ref<Dictionary>() : previewOf(found->second);
    }
    // Empty unless a test fills it, and empty stands for a window that drew no preview of its own.
    QByteArray previewPdfOfFocusedView() override { return livePreview; }
    std::vector<EditorPaneState> editorPanes() override
    {
        EditorPaneState pane;
        pane.columnHeaderHeight = headerHeight;
        return {pane};
    }

    std::vector<OutlineItem*> displayed;
    std::map<OutlineItem*, RowLook> looks;
    // The same value the composer uses when the stored height is too small, so most expected image
    // heights start from 18.
    double headerHeight = 18;
    QByteArray livePreview;
};

struct PreviewPackage {
    explicit PreviewPackage(int count = 4)
        : owner(&window, nullptr, {}, &window)
    {
        // Previews are switched on here for every package; the last test switches them off and on
        // again.
        owner.setCopiedDefaults(Dictionary::create({{kPreviewImageKey, true}}));
        items = fillDocument(owner, count);
        owner.document().columns().addColumnWithIdentifier(QStringLiteral("_column_outline"), 400, {}, true,
            true, {}, {}, Value(AttributedString::create(QStringLiteral("Topic"))));
        // The looks are keyed by the item's address, so each item needs an entry before a save can
        // record its row.
        for (int i = 0; i < count; ++i)
            window.looks[items[size_t(i)]].text = QStringLiteral("item %1").arg(i);
        window.displayed = items;
        path = dir.filePath(QStringLiteral("doc.ziv2"));
    }
    // Adds the child to the document and gives it a look, but leaves window.displayed alone: a
    // test that wants the child among the rows lists it there itself. The local Ref ends with the
    // call, so the returned pointer depends on the outline keeping the child.
    OutlineItem* addChild(OutlineItem* parent, const QString& text)
    {
        Document& document = owner.document();
        Ref<OutlineItem> child = document.newItem();
        child->configureWithDictionary(nullptr);
        setText(child.get(), text);
        parent->insertChildItem(child.get());
        document.outline().addItem(child.get(), false, true);
        document.outline().reconstructSerializedItemsIDs();
        window.looks[child.get()].text = text;
        return child.get();
    }
    // The storage's own save, which the composer does not follow.
    void save()
    {
        DocumentError error;
        // A failed assertion leaves only save() itself; the calling test still runs on.
        ASSERT_TRUE(
            owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
    }
    QString previewPath() const { return QDir(path).filePath(QStringLiteral(".Preview.pdf")); }

    // The members stand in the order they depend on each other. The owner is built with the
    // address of window, so window is declared first and is destroyed after the owner.
    QTemporaryDir dir;
    QString path;
    PreviewWindow window;
    OutlinerDocument owner;
    std::vector<OutlineItem*> items;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The preview drawn whole into a picture at one pixel a point, as its pages show it.
QImage render(PreviewImageComposer& composer)
{
    // The size is known only after createPreviewWithPath has run on this composer. At one pixel a
    // point the frames from previewOf serve directly as pixel areas, once the row's top is added
    // to y.
    const QSizeF size = composer.imageSize();
    QImage image(size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    composer.drawPreview(painter, QRectF(QPointF(0, 0), size));
    painter.end();
    // With ZIV_PREVIEW_PNG set to a path, the picture is also written there for a look by eye.
    // Each further render writes to the same path.
    if (const QByteArray out = qgetenv("ZIV_PREVIEW_PNG"); !out.isEmpty())
        image.save(QString::fromLocal8Bit(out));
    return image;
}

int countPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test)
{
    int n = 0;
    // Clipping keeps pixelColor inside the picture. An area wholly outside it counts 0.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool isDark(QColor c)
{
    // Lightness takes no account of alpha, so a pixel left transparent counts as dark. The checks
    // for no dark pixels therefore also need the white ground to have been painted.
    return c.lightness() < 110;
}

bool isRed(QColor c)
{
    // Accepts a strong red only: a pixel half covered by the red handle over white is about 255,
    // 128, 128 and is not counted.
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}

} // namespace

TEST(PackagePreviewImage, WithoutViewFilesInTheClearThereIsNoPreview)
{
    // Only view files the composer cannot read (enciphered, damaged), or none at all.
    for (const QString& kept :
        {QStringLiteral("view.outline.items.enc"), QStringLiteral("view.outline.items.cpe"),
            QStringLiteral("view.outline.items.cmp"), QStringLiteral("damaged"), QString()}) {
        SCOPED_TRACE(kept.toStdString());
        PreviewPackage p;
        p.save();
        // The save may have left a preview. It has to go first, so that a file found at the end
        // could only come from the composer.
        QFile::remove(p.previewPath());
        const QString full = QDir(p.path).filePath(QStringLiteral("view.outline.items"));
        ASSERT_TRUE(QFileInfo::exists(full));
        // An empty name removes the view file and "damaged" overwrites it. The other names only
        // rename it, so its content stays readable and the suffix alone must make the reader pass
        // over it.
        if (kept.isEmpty()) {
            QFile::remove(full);
        } else if (kept == u"damaged") {
            QFile file(full);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not an archive");
        } else
            QFile::rename(full, QDir(p.path).filePath(kept));
        // With nothing readable the answer is an empty dictionary, never null in these cases, so
        // it can be used without a check. A null wrapper, below, is answered the same way but also
        // logged.
        EXPECT_TRUE(readOutlineViewDictWithFileWrapper(packageWrapperAtPath(p.path))->isEmpty());
        PreviewImageComposer composer;
        // A null result alone does not tell success from having nothing to draw: a finished
        // preview goes to the file and also returns null, as later tests show. That is why the
        // file is checked as well.
        EXPECT_TRUE(composer.createPreviewWithPath(p.path, 0, false).isNull());
        EXPECT_FALSE(QFileInfo::exists(p.previewPath()));
    }
    LogLines log;
    EXPECT_TRUE(readOutlineViewDictWithFileWrapper(nullptr)->isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("*** file wrapper is null.")));
}

TEST(PackagePreviewImage, DifferentialViewFileWinsOverTheFullOne)
{
    PreviewPackage p;
    p.save();
    // The height lives only in the window's look, where the document cannot notice a change.
    // Changing the item's text too gives the second save a modified item to write.
    p.window.looks[p.items[0]].height = 50;
    setText(p.items[0], QStringLiteral("changed"));
    p.save();
    const QStringList entries = packageEntries(p.path);
    ASSERT_TRUE(entries.contains(QStringLiteral("view.outline.items")));
    // Makes sure the second save added a differential and did not rewrite the full file, as
    // otherwise the merge would not be tested. The underscore in the pattern keeps the full file
    // out of the count.
    ASSERT_EQ(entries.filter(QRegularExpression(QStringLiteral("^view\\.outline\\.items_"))).size(), 1);

    const Ref<Dictionary> merged = readOutlineViewDictWithFileWrapper(packageWrapperAtPath(p.path));
    // The merged view dictionary is keyed by the item's ID as decimal text.
    const QString first = QString::number(p.items[0]->uniqueIdValue());
    const Ref<Dictionary> item
        = merged->dictionaryForKey(first)->dictionaryForKey(QStringLiteral("_field_item"));
    EXPECT_EQ(item->objectForKey(QStringLiteral("item frame")).toRect().height(), 50);
    EXPECT_EQ(merged->count(), 4); // the others from the full file

    PreviewImageComposer composer;
    EXPECT_TRUE(composer.createPreviewWithPath(p.path, 0, false).isNull());
    // 18 for the header, 50 for the changed row and 60 for the three others make 128. The height
    // from the full file would give 98.
    EXPECT_EQ(composer.imageSize(), QSizeF(400, 18 + 50 + 3 * 20));
}

TEST(PackagePreviewImage, HeaderHeightBelowTwelveIsEighteen)
{
    // A stored height that is absent counts as too small.
    EXPECT_EQ(PreviewImageComposer::columnHeaderHeight(Value()), 18);
    const struct {
        double stored;
        // The limit itself is kept, so 12 stays 12, while 11.5 jumps to 18 and is not raised to
        // 12.
        double drawn;
    } cases[] = {{0, 18}, {11.5, 18}, {12, 12}, {24, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        PreviewPackage p;
        p.window.headerHeight = c.stored;
        p.save();
        PreviewImageComposer composer;
        composer.createPreviewWithPath(p.path, 0, false);
        EXPECT_EQ(composer.imageSize(), QSizeF(400, c.drawn + 4 * 20));
    }
}

TEST(PackagePreviewImage, PagesAreAtMostOnePointTwentyEightTimesAsTallAsWide)
{
    // 18 + 982 = 1,000 points high and 400 wide: pages of 512 at 0 and 512, the second reaching
    // below the image; with the first page only, one page.
    for (bool firstPageOnly : {false, true}) {
        SCOPED_TRACE(firstPageOnly);
        PreviewPackage p(2);
        p.window.looks[p.items[0]].height = 500;
        p.window.looks[p.items[1]].height = 482;
        p.save();
        PreviewImageComposer composer;
        EXPECT_TRUE(composer.createPreviewWithPath(p.path, 0, firstPageOnly).isNull());
        // The size is that of the whole image in both passes; firstPageOnly limits the pages
        // written, not the height worked out.
        EXPECT_EQ(composer.imageSize(), QSizeF(400, 1000));
        const std::vector<QSizeF> pages = pdfPageSizes(p.previewPath());
        EXPECT_EQ(pages.size(), firstPageOnly ? 1u : 2u);
        // The second page has only 1000 - 512 = 488 points of image but is still full size: with
        // more than one page, all have the same height.
        for (const QSizeF& size : pages)
            EXPECT_EQ(size, QSizeF(400, 512));
        // A PDF reader opens it and draws its first page: the header band on a white ground.
        QPdfDocument reader;
        // An assertion, because the checks after it need a loaded document.
        ASSERT_EQ(reader.load(p.previewPath()), QPdfDocument::Error::None);
        EXPECT_EQ(reader.pageCount(), firstPageOnly ? 1 : 2);
        EXPECT_EQ(reader.pagePointSize(0), QSizeF(400, 512));
        // Drawn at the page's own size, so one pixel is one point and y 4 lies within the 18
        // points of the header.
        const QImage page = reader.render(0, QSize(400, 512));
        ASSERT_FALSE(page.isNull());
        EXPECT_LT(qGray(page.pixel(200, 4)), 245) << "the column header";
        EXPECT_GT(qGray(page.pixel(200, 500)), 245) << "the ground below the rows";
    }
    // A short document: one page as tall as the image.
    PreviewPackage p;
    p.save();
    PreviewImageComposer composer;
    composer.createPreviewWithPath(p.path, 0, false);
    const std::vector<QSizeF> pages = pdfPageSizes(p.previewPath());
    ASSERT_EQ(pages.size(), 1u);
    // 18 + 4 * 20 = 98 is below the limit of 400 * 1.28 = 512, so the page shrinks to the image.
    EXPECT_EQ(pages.at(0), QSizeF(400, 98));
}

TEST(PackagePreviewImage, TimeOutAnswersTheDrawnPagesAndLeavesNoFile)
{
    PreviewPackage p(2);
    // The image is 18 + 3000 = 3018 points high, which would take six pages of 512. A single page
    // in the answer thus shows that the drawing was cut short.
    p.window.looks[p.items[0]].height = 1500;
    p.window.looks[p.items[1]].height = 1500;
    p.save();
    QFile::remove(p.previewPath());
    PreviewImageComposer composer;
    // Any drawing takes longer than a nanosecond: the time-out stops after the first page.
    const QByteArray pdf = composer.createPreviewWithPath(p.path, 1e-9, false);
    // The bytes returned on a time-out are a PDF that can be read, with the pages finished so far.
    // Elsewhere a time-out of 0 is passed, and it sets no limit.
    EXPECT_EQ(pdfPageSizesOfData(pdf).size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(p.previewPath()));
}

TEST(PackagePreviewImage, DrawnItemsFollowTheOutlineFromTheTopRow)
{
    // A node carries its children under "descendants" and its attribute items under "attributes".
    // Either key is left out altogether when no list is given.
    const auto node = [](int id, Ref<Array> descendants = {}, Ref<Array> attributes = {}) {
        auto n = Dictionary::create({{"ID", Value(qint64(id))}});
        if (descendants)
            n->setObject(Value(descendants), QStringLiteral("descendants"));
        if (attributes)
            n->setObject(Value(attributes), QStringLiteral("attributes"));
        return Value(n);
    };
    const auto list = [](std::initializer_list<Value> values) {
        auto a = Array::create();
        for (const Value& v : values)
            a->addObject(v);
        return a;
    };
    // This dictionary does two jobs: its keys are the items the view knows, and each record says
    // whether that item is expanded. Leaving an ID out makes the item unknown, which differs from
    // collapsed.
    const auto items = [](std::initializer_list<std::pair<int, bool>> expanded) {
        auto d = Dictionary::create();
        for (const auto& [id, expand] : expanded)
            d->setObject(
                Value(Dictionary::create({{"_field_item", Value(Dictionary::create({{"expand", expand}}))}})),
                QString::number(id));
        return d;
    };
    // 1 (expanded: 2 (collapsed: 3), 4 with attribute item 5), 6, 7
    const Ref<Array> outline
        = list({node(1, list({node(2, list({node(3)})), node(4, {}, list({node(5)}))})), node(6), node(7)});
    // In the first case 1 is open, so 2 and 4 follow, but 2 is closed and hides 3. Item 5 is known
    // and expanded in every case and still never drawn, because it hangs under "attributes" and
    // not under "descendants".
    const struct {
        const char* name;
        Ref<Dictionary> items;
        int top;
        QStringList drawn;
    } cases[] = {
        {"from the first row",
            items({{1, true}, {2, false}, {3, true}, {4, true}, {5, true}, {6, false}, {7, false}}), 1,
            {"1", "2", "4", "6", "7"}},
        {"collapsed parent",
            items({{1, false}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}, {7, true}}), 1,
            {"1", "6", "7"}},
        // A nested top row goes on past the end of its parent's children, as the window shows it.
        {"nested top row",
            items({{1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}, {7, true}}), 3,
            {"3", "4", "6", "7"}},
        // 4 is unknown: it and its following siblings go, the outline goes on after its parent.
        {"unknown item", items({{1, true}, {2, true}, {3, true}, {5, true}, {6, true}, {7, true}}), 1,
            {"1", "2", "3", "6", "7"}},
        {"top row absent",
            items({{1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}, {7, true}}), 99, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList ids;
        // Starts off and is switched on when the walk meets the top row's ID. Rows before it are
        // passed without being listed, as 1 and 2 are for top row 3, and an ID that is never met
        // leaves the list empty.
        bool visible = false;
        PreviewImageComposer::recursiveGetVisibleSerialIdsWithEnumerator(
            outline, c.items, ids, Value(qint64(c.top)), visible);
        EXPECT_EQ(ids, c.drawn);
    }
}

TEST(PackagePreviewImage, CollapsedChildrenAreNotDrawnFromASavedPackage)
{
    PreviewPackage p(3);
    OutlineItem* child = p.addChild(p.items[1], QStringLiteral("child"));
    for (bool expand : {true, false}) {
        SCOPED_TRACE(expand);
        p.items[1]->setObject(Value(expand), QStringLiteral("expand"), FieldItem);
        // The child is listed even when its parent is collapsed, so the window has a record to
        // offer for it. Leaving it out is then up to the composer, which must go by the parent's
        // "expand".
        p.window.displayed = {p.items[0], p.items[1], child, p.items[2]};
        // The second pass saves over the same package, so every item is marked to have its record
        // written again with the new state.
        p.owner.document().outline().markAllItemsAsModified();
        p.save();
        PreviewImageComposer composer;
        composer.createPreviewWithPath(p.path, 0, false);
        // Four rows give 98 and three give 78.
        EXPECT_EQ(composer.imageSize().height(), 18 + (expand ? 4 : 3) * 20);
    }
}

// Every row of an outline nested thousands of levels deep, all of it expanded, is in the preview:
// its tree nests deeper than values are read whole.
TEST(PackagePreviewImage, AllLevelsOfADeepOutlineAreDrawn)
{
    for (const int levels : {3000, 10000}) {
        SCOPED_TRACE(levels);
        // No items of its own, so the chain alone makes up the rows and the expected height.
        PreviewPackage p(0);
        const std::vector<OutlineItem*> chain = appendChain(p.owner, p.owner.document().outline().topItem(), levels);
        // One collapsed level would hide everything below it, so each item of the chain has to be
        // expanded.
        for (OutlineItem* item : chain) {
            item->setObject(Value(true), QStringLiteral("expand"), FieldItem);
            p.window.looks[item].text = textOf(item);
        }
        p.window.displayed = chain;
        // The window's own preview: the save draws none of its own.
        p.window.livePreview = QByteArrayLiteral("%PDF-1.4 live");
        p.save();
        PreviewImageComposer composer;
        // The time-out stops the drawing after the first page; the size is known before.
        composer.createPreviewWithPath(p.path, 1e-9, false);
        // For 3000 levels this is 60018 points, or 118 pages of 512, which is why the drawing is
        // stopped early. A level lost on reading would show as 20 points missing.
        EXPECT_EQ(composer.imageSize().height(), 18 + levels * 20);
    }
}

TEST(PackagePreviewImage, RowsShowWhatTheWindowRecorded)
{
    PreviewPackage p(3);
    RowLook& folded = p.window.looks[p.items[0]];
    folded.height = 60;
    folded.text = QStringLiteral("first line\nsecond line\nthird line");
    folded.comment = QStringLiteral("c1\nc2\nc3");
    // Folding is set on the item itself, as previewOf records nothing of it. The height of 60 in
    // the look is left as it is, so the hidden lines leave an empty space that can be checked.
    p.items[0]->setObject(Value(true), QStringLiteral("fold"), FieldItem);
    p.window.looks[p.items[1]].label = QStringLiteral("1.");
    p.window.looks[p.items[2]].checkbox = true;
    p.save();

    PreviewImageComposer composer;
    composer.createPreviewWithPath(p.path, 0, false);
    ASSERT_EQ(composer.imageSize(), QSizeF(400, 18 + 60 + 20 + 20));
    const QImage image = render(composer);

    // The row tops add up from the header: 18, then 18 + 60 = 78, then 78 + 20 = 98.
    const int top0 = 18, top1 = 78, top2 = 98;
    // The folded row: its text's first line alone, its comment whole.
    EXPECT_GT(countPixels(image, QRect(40, top0, 250, 14), isDark), 0);
    // Covers y 38 to 77 of the text column, where the second and third lines would stand if the
    // fold were ignored.
    EXPECT_EQ(countPixels(image, QRect(40, top0 + 20, 250, 40), isDark), 0);
    EXPECT_GT(countPixels(image, QRect(300, top0 + 14, 100, 40), isDark), 0);
    // The handle is drawn in its colour, except where a list label stands instead.
    EXPECT_GT(countPixels(image, QRect(0, top0 + 2, 16, 16), isRed), 0);
    // The look still has its red dot, and the label's frame lies over the handle's place. No red
    // here means that the handle was left out.
    EXPECT_EQ(countPixels(image, QRect(0, top1, 40, 20), isRed), 0);
    EXPECT_GT(countPixels(image, QRect(0, top1, 36, 20), isDark), 0);
    // The checked checkbox.
    EXPECT_GT(countPixels(image, QRect(20, top2 + 2, 16, 16), isDark), 0);
    // The header's grey band over the white page.
    EXPECT_EQ(image.pixelColor(200, 5).red(), image.pixelColor(200, 5).blue());
    EXPECT_LT(image.pixelColor(200, 5).lightness(), 250);
    // x 395 lies to the right of the text, and this row has no comment, so only the page ground
    // shows.
    EXPECT_EQ(image.pixelColor(395, top2 + 10), QColor(Qt::white));
}

TEST(PackagePreviewImage, BackgroundsBordersAndMoviePicturesAreDrawn)
{
    PreviewPackage p(3);
    p.window.looks[p.items[0]].background = Qt::yellow;
    QImage movie(24, 12, QImage::Format_ARGB32);
    movie.fill(Qt::green);
    p.window.looks[p.items[1]].movie = movie;
    const Ref<Color> blue = Color::colorWithQColor(Qt::blue);
    // The border is a property of the item's text field and not of the look: 2 points thick, in
    // blue, at the bottom only.
    p.items[2]->setObject(Value(Dictionary::create({{"bottom",
                              Value(Dictionary::create({{"thickness", 2.0}, {"color", Value(blue)}}))}})),
        QStringLiteral("border"), FieldText);
    p.save();

    PreviewImageComposer composer;
    composer.createPreviewWithPath(p.path, 0, false);
    const QImage image = render(composer);
    // Compares the exact colour, so softened edge pixels do not count. The limits below are set
    // lower than the full areas for that reason.
    const auto is = [](QColor wanted) { return [wanted](QColor c) { return c == wanted; }; };
    const int top0 = 18, top1 = 38, top2 = 58;
    // The row's background fills the whole row.
    EXPECT_GT(countPixels(image, QRect(0, top0, 400, 20), is(Qt::yellow)), 400 * 20 * 9 / 10);
    EXPECT_EQ(countPixels(image, QRect(0, top1, 400, 20), is(Qt::yellow)), 0);
    // The movie's picture stands where its character is, at its size.
    EXPECT_GT(countPixels(image, QRect(40, top1, 40, 20), is(Qt::green)), 24 * 12 / 2);
    // The text's border runs along the bottom of its frame.
    EXPECT_GT(countPixels(image, QRect(40, top2 + 18, 250, 4), is(Qt::blue)), 200);
    EXPECT_EQ(countPixels(image, QRect(40, top1 + 18, 250, 4), is(Qt::blue)), 0);
}

TEST(PackagePreviewImage, SaveDrawsThePreviewWhenTheWindowDrewNone)
{
    PreviewPackage p;
    // Compression does not keep the preview from being drawn; the test after this one shows that
    // encryption does.
    p.owner.document().setAttribute(Value(true), kUseCompressionKey);
    // The window's own preview is still empty here, so the page counted next has to come from the
    // composer.
    ASSERT_TRUE(p.owner.saveToURL(QUrl::fromLocalFile(p.path), kZivDocumentType, SaveOperation::Save));
    EXPECT_EQ(pdfPageSizes(p.previewPath()).size(), 1u);
    // Writing the preview left the package's dates as the save made them.
    EXPECT_EQ(QFileInfo(p.path).lastModified(), p.owner.documentFileAttributes().modified);

    // A preview of the window's own stays as the window drew it.
    p.window.livePreview = QByteArrayLiteral("%PDF-1.4 live");
    // Gives the second save a change to store.
    setText(p.items[0], QStringLiteral("x"));
    ASSERT_TRUE(p.owner.saveToURL(QUrl::fromLocalFile(p.path), kZivDocumentType, SaveOperation::Save));
    EXPECT_EQ(readAll(p.previewPath()), QByteArrayLiteral("%PDF-1.4 live"));
}

TEST(PackagePreviewImage, NoPreviewForAnEncryptedDocumentOrWithPreviewsOff)
{
    PreviewPackage p;
    p.save();
    QFile::remove(p.previewPath());
    // The preview is asked for directly, with no save in between, so the package on disk stays the
    // same throughout. Only the setting and the attribute change, and they alone decide the
    // outcome.
    p.owner.setCopiedDefaults(Dictionary::create({{kPreviewImageKey, false}}));
    p.owner.createQuickLookPreviewWithPath(p.path);
    EXPECT_FALSE(QFileInfo::exists(p.previewPath()));
    p.owner.setCopiedDefaults(Dictionary::create({{kPreviewImageKey, true}}));
    // Previews are on again, so encryption is now the only reason to draw nothing. The package was
    // saved without it and its files are still readable, which shows that the attribute itself is
    // heeded.
    p.owner.document().setAttribute(Value(true), kUseEncryptionKey);
    p.owner.createQuickLookPreviewWithPath(p.path);
    EXPECT_FALSE(QFileInfo::exists(p.previewPath()));
    p.owner.document().setAttribute(Value(false), kUseEncryptionKey);
    // The counter-check: with both obstacles gone, the same call on the same package does write
    // the file.
    p.owner.createQuickLookPreviewWithPath(p.path);
    EXPECT_TRUE(QFileInfo::exists(p.previewPath()));
}
