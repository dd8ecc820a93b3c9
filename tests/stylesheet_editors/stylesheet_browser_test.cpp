// The compiled-stylesheet browser: field and format order, what it leaves out, its titles and
// values, and that its rows are only read.
#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "platform/text/Color.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet_editors/QUR_stylesheetBrowser.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

// Passes 0 for both levels, so the rule covers level 0 alone, then puts the value under "value",
// where the browser looks for what it shows in its second column.
Ref<Dictionary> defaultLevelRule(const char* format, const Value& value)
{
    Ref<Dictionary> rule = defaultRuleWithTypeAndLevels(QString::fromLatin1(format), 0, 0);
    rule->setObject(value, QStringLiteral("value"));
    return rule;
}

// Files each rule under its own format name. A format listed twice would therefore leave just the
// later rule, so a field built here has at most one rule for a format.
Ref<Dictionary> fieldWith(std::initializer_list<std::pair<const char*, Value>> rules)
{
    Ref<Dictionary> field = Dictionary::create();
    for (const auto& [format, value] : rules)
        field->setObject(Value(defaultLevelRule(format, value)), QString::fromLatin1(format));
    return field;
}

// Two user columns whose names differ in letter case, and the four outline fields but the label.
Ref<Dictionary> compiledStylesheet()
{
    // The keys go in as column_b, text, column_A, item, which is not the order the tests expect
    // back. A browser that kept the order of insertion would fail.
    Ref<Dictionary> compiled = Dictionary::create();
    compiled->setObject(Value(fieldWith({{"font-size", Value(12.0)}})), QStringLiteral("column_b"));
    compiled->setObject(Value(fieldWith({{"font-size", Value(14.0)}, {"color", Value(Color::blackColor())}})),
        FieldText);
    compiled->setObject(Value(fieldWith({{"font-size", Value(10.0)}})), QStringLiteral("column_A"));
    // With the two entries added below, this field holds three keys but one rule, so a count of 1
    // in the tree proves that the other two were passed over.
    Ref<Dictionary> item = fieldWith({{"font-size", Value(9.0)}});
    // Carried for the item, never shown as rules.
    item->setObject(Value(QStringLiteral("Helvetica")), QStringLiteral("font"));
    item->setObject(Value(Array::create()), QStringLiteral("rules for sort children"));
    compiled->setObject(Value(item), FieldItem);
    return compiled;
}

class StylesheetBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // frontColumns() hands out a reference to a hook that outlives the test. The old one is
        // kept because the replacement captures this fixture and would point at a destroyed object
        // if it stayed installed after the test.
        saved = QUR_stylesheetBrowser::frontColumns();
        // The titles differ from the identifiers, so a row reading "Apples" shows that the column
        // was looked up and its identifier not simply repeated.
        columns.addColumnWithIdentifier(
            QStringLiteral("column_A"), 80, QStringLiteral("text"), true, true, {}, {}, Value(QStringLiteral("Apples")));
        columns.addColumnWithIdentifier(
            QStringLiteral("column_b"), 80, QStringLiteral("text"), true, true, {}, {}, Value(QStringLiteral("bananas")));
        QUR_stylesheetBrowser::frontColumns() = [this] { return &columns; };
    }
    void TearDown() override { QUR_stylesheetBrowser::frontColumns() = saved; }

    // Reads the field identifiers stored in the user role of column 0, not the visible text, which
    // is the column's title when the document knows the field.
    QStringList topTitles() const
    {
        QStringList titles;
        for (int i = 0; i < browser.outlineView()->topLevelItemCount(); ++i)
            titles.append(browser.outlineView()->topLevelItem(i)->data(0, Qt::UserRole).toString());
        return titles;
    }

    std::function<Columns*()> saved;
    Columns columns;
    // Constructed before SetUp runs, so the hook is not yet in place at that moment. The tests
    // load stylesheets afterwards, when the titles can be found.
    QUR_stylesheetBrowser browser;
};

TEST_F(StylesheetBrowserTest, FieldsComeInOutlineOrderThenByNameIgnoringCase)
{
    const Ref<Dictionary> compiled = compiledStylesheet();
    browser.initPanelWithStylesheets(compiled);
    EXPECT_EQ(topTitles(),
        QStringList({FieldItem, FieldText, QStringLiteral("column_A"), QStringLiteral("column_b")}));
    QTreeWidget* tree = browser.outlineView();
    // Every field row is expanded, titled as the front document names the field.
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("Apples"));
    EXPECT_EQ(tree->topLevelItem(3)->text(0), QStringLiteral("bananas"));
    EXPECT_TRUE(tree->topLevelItem(2)->font(0).bold());

    // The item's font and sort rules are not rules to show; the rules go by format name.
    QTreeWidgetItem* item = tree->topLevelItem(0);
    // An assertion that stops the test, because child(0) is dereferenced next and would be null
    // for a field without rows.
    ASSERT_EQ(item->childCount(), 1);
    EXPECT_EQ(item->child(0)->data(0, Qt::UserRole).toString(), QStringLiteral("font-size"));
    EXPECT_EQ(item->child(0)->text(1), QStringLiteral("9 point"));
    QTreeWidgetItem* text = tree->topLevelItem(1);
    // The rules were given as font-size, then color, and come back as color, then font-size.
    ASSERT_EQ(text->childCount(), 2);
    EXPECT_EQ(text->child(0)->data(0, Qt::UserRole).toString(), QStringLiteral("color"));
    EXPECT_EQ(text->child(1)->data(0, Qt::UserRole).toString(), QStringLiteral("font-size"));
    // Rule indexes follow the rows shown: field 1 is the text field, and its rule 1 is font-size,
    // after color at 0.
    EXPECT_EQ(browser.ruleAtIndex(1, browser.stylesheetAtIndex(1))->stringForKey(QStringLiteral("format")),
        QStringLiteral("font-size"));

    // The browser shows a copy: the caller's dictionaries keep their entries, and an edit made
    // after loading shows only at the next load.
    EXPECT_FALSE(compiled->dictionaryForKey(FieldItem)->objectForKey(QStringLiteral("font")).isNil());
    compiled->removeObjectForKey(FieldText);
    EXPECT_EQ(tree->topLevelItemCount(), 4);
    // A second load replaces the rows instead of adding to them: the 4 rows become 3, not 7. The
    // tree widget itself stays the same, so the pointer taken earlier is still good.
    browser.initPanelWithStylesheets(compiled);
    EXPECT_EQ(tree->topLevelItemCount(), 3);
}

TEST_F(StylesheetBrowserTest, RowsAreOnlyReadAndNothingEmptiesIt)
{
    browser.initPanelWithStylesheets(compiledStylesheet());
    QTreeWidget* tree = browser.outlineView();
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::NoSelection);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* field = tree->topLevelItem(i);
        // The mask makes this fail if either flag is set, not just when both are.
        EXPECT_FALSE(field->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable));
        for (int r = 0; r < field->childCount(); ++r)
            EXPECT_FALSE(field->child(r)->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable));
        EXPECT_EQ(tree->visualItemRect(field).height(), 15);
    }
    // Identity, not equality, names a field.
    EXPECT_EQ(browser.fieldNameForStyleSheet(browser.stylesheetAtIndex(2)), QStringLiteral("column_A"));
    // The copy has the same entries but is another object, so the lookup finds no field and
    // returns an empty name.
    EXPECT_EQ(browser.fieldNameForStyleSheet(browser.stylesheetAtIndex(2)->mutableCopy()), QString());

    // A null reference and an empty dictionary must behave alike. The browser is filled before
    // either is loaded, so that zero rows afterwards means the old ones were removed.
    for (const Ref<Dictionary>& nothing : {Ref<Dictionary>(), Dictionary::create()}) {
        browser.initPanelWithStylesheets(compiledStylesheet());
        browser.initPanelWithStylesheets(nothing);
        EXPECT_EQ(tree->topLevelItemCount(), 0);
        // With no fields left, index 0 is past the end and gives null.
        EXPECT_EQ(browser.stylesheetAtIndex(0), nullptr);
    }
}

TEST_F(StylesheetBrowserTest, AFieldTheDocumentDoesNotKnowShowsItsIdentity)
{
    Ref<Dictionary> compiled = Dictionary::create();
    compiled->setObject(Value(fieldWith({{"font-size", Value(12.0)}})), QStringLiteral("column_gone"));
    browser.initPanelWithStylesheets(compiled);
    const QString title = browser.outlineView()->topLevelItem(0)->text(0);
    // The expected title is the low 32 bits of the address of the browser's own dictionary, as
    // eight hex digits padded with zeros. An address of 0x7f12345678 would read "(12345678)". The
    // browser's dictionary has to be asked for, since the caller's is a different object.
    EXPECT_EQ(title, QString::asprintf("(%08x)", unsigned(quintptr(browser.stylesheetAtIndex(0).get()))));
    // Without any open document the same.
    QUR_stylesheetBrowser::frontColumns() = [] { return static_cast<Columns*>(nullptr); };
    // Loaded again so that the titles are made with the hook returning null. The dictionary shown
    // may now have another address, so just the opening bracket is checked.
    browser.initPanelWithStylesheets(compiled);
    EXPECT_TRUE(browser.outlineView()->topLevelItem(0)->text(0).startsWith(QLatin1Char('(')));
}

} // namespace
