// What the save panel is given and what it leaves: the name proposed from the root text, the
// file format switches, and a cancelled panel.
#include "lifecycle_test_support.h"

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

// Each case gets its own Life, so no text or file name is left over from the case before. The root
// text is set directly on the top item, and the proposal is then checked twice: as
// proposedSavePath returns it and as the panel receives it, recorded in lastProposal.
TEST(DocumentSavePanel, ProposesAFileNameFromTheRootText)
{
    struct Case {
        QString rootText;
        QString proposal;
    };
    // The 300 letters are cut to 251 and followed by three dots, which makes 254 characters before
    // the five of the suffix.
    const QString longText(300, u'x');
    const Case cases[] = {
        {QStringLiteral("Travel plans\nsecond line"), QStringLiteral("Travel plans.ziv2")},
        {longText, QString(251, u'x') + QStringLiteral("....ziv2")},
        {QStringLiteral("Root"), QString()},
        {QString(), QString()},
        {QStringLiteral("notes.ziv2"), QStringLiteral("notes.ziv2")},
    };
    for (const Case& c : cases) {
        Life life(Dictionary::create({{QStringLiteral("global.useRootTextAsFilename"), true}}));
        life.doc->document().outline().topItem()->setObject(
            Value(AttributedString::create(c.rootText)), KeyValue, FieldText);
        EXPECT_EQ(life.doc->proposedSavePath(), c.proposal) << qPrintable(c.rootText.left(20));
        life.questions.savePath.clear(); // the user cancels the panel
        EXPECT_FALSE(life.doc->saveDocument());
        EXPECT_EQ(life.questions.lastProposal, c.proposal);
        EXPECT_TRUE(life.doc->isUntitled()) << "a proposal alone gives no file name";
    }
    Life off;
    off.doc->document().outline().topItem()->setObject(
        Value(AttributedString::create(QStringLiteral("Plans"))), KeyValue, FieldText);
    EXPECT_TRUE(off.doc->proposedSavePath().isEmpty()) << "only while the preference is on";
}

TEST(DocumentSavePanel, SwitchingEncryptionOnRewritesEveryItemEnciphered)
{
    Life life;
    for (int i = 0; i < 8; ++i)
        life.add(QStringLiteral("item %1").arg(i));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    // The first save is made without encryption, so the package already exists in the plain format
    // when the switch comes.
    ASSERT_TRUE(life.doc->saveDocument());
    life.doc->setDocumentFileFormat(false, true);
    Outline& outline = life.doc->document().outline();
    // No item was edited after the save, so it is the format switch alone that marks the whole
    // outline as modified.
    EXPECT_EQ(outline.modifiedItems()->count(), outline.count());
    life.prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("pw"), QStringLiteral("pw")};
    ASSERT_TRUE(life.doc->saveDocument());
    for (const QString& name : packageEntries(path))
        if (name.startsWith(QStringLiteral("items")))
            EXPECT_TRUE(name.endsWith(QStringLiteral(".enc"))) << qPrintable(name);
}
