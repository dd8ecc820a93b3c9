// What the window tells the user about the document's file: the parts of a damaged package that
// were lost, every save that failed and why, and the password panel and sheet of encrypted
// documents.
#include "window_test_support.h"

#include "document/PasswordPanelController.h"
#include "model/ModelKeys.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace ziv::test {
namespace {

using LostPartsAnswer = DocumentQuestions::LostPartsAnswer;

// A file that cannot be opened gives an empty array, the same as an empty file. Callers therefore
// check the size or compare with bytes read earlier.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. The ASSERT leaves only this helper, so after a failure the calling
// test runs on with the file unchanged.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A compressed package of 300 items whose differential item file has a damaged gzip trailer: it
// opens with what the full item file holds. `damaged` receives the damaged file's path.
QString damagedPackage(const QString& folder, QString* damaged)
{
    const QString path = writePackage(folder, 300, Dictionary::create({{kUseCompressionKey, true}}));
    {
        // The inner block ends the document's life before its file is altered, so the damage is
        // done to a finished package that no open document still holds.
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        if (!owner.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, nullptr))
            return {};
        // Changing one item out of 300 and saving again is what leaves an "items_*" file beside
        // the full one; the loop below looks for that name.
        OutlineItem* item = owner.document().outline().items().back();
        setText(item, QStringLiteral("the latest edit"));
        if (!owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr))
            return {};
    }
    // With several matches the last one is kept. With none the path stays empty, reading it yields
    // no bytes, and the size check below returns an empty path to signal failure.
    for (const QString& name : QDir(path).entryList({QStringLiteral("items_*")}, QDir::Files))
        *damaged = path + u'/' + name;
    QByteArray bytes = bytesOf(*damaged);
    if (bytes.size() < 6)
        return {};
    // A gzip file ends with a four-byte CRC followed by a four-byte length, so the sixth byte from
    // the end is the third of the CRC. Flipping one bit leaves the compressed data readable but
    // makes its checksum wrong. The size check above keeps the index from going negative.
    bytes[bytes.size() - 6] = char(bytes[bytes.size() - 6] ^ 0x01);
    writeBytes(*damaged, bytes);
    return path;
}

// The text is set directly in the model, and the change count is raised separately so that the
// document counts as edited and saving has something to do.
void editSomething(DocumentWindow& window)
{
    OutlineItem* item = window.outlinerDocument().document().outline().items().back();
    setText(item, QStringLiteral("edited after opening"));
    window.outlinerDocument().updateChangeCount(DocumentChange::Done);
}

// Answers the window-modal dialog of that name once it is up.
void whenDialogShows(const QString& name, std::function<void(QDialog&)> answer)
{
    // A repeating timer is used because the dialog may come up at an unknown moment during a
    // blocking call. The timer has no parent and lives until it finds its dialog, when it deletes
    // itself.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog && dialog->isVisible() && dialog->objectName() == name) {
                // Polling stops before the answer is given: answering can close the dialog or
                // process events, and a timer still running could then answer a second time. The
                // early return also leaves the widget list alone once the dialog may be gone.
                poll->stop();
                poll->deleteLater();
                answer(*dialog);
                return;
            }
        }
    });
    poll->start(5);
}

// The field and the button are found by object name, so renaming either in the panel breaks the
// tests that go through here.
void enterPasswordAndConfirm(QDialog& panel, const QString& password)
{
    panel.findChild<QLineEdit*>(QStringLiteral("TEXT_password"))->setText(password);
    panel.findChild<QPushButton*>(QStringLiteral("BTN_ok"))->click();
}

} // namespace

TEST(DocumentWindowStorage, APackageThatCannotOpenIsNamedWithTheFileThatFailed)
{
    QTemporaryDir dir;
    const QString path = writePackage(dir.path(), 5);
    // Emptying the file, instead of deleting it, leads to the message that it is empty, which is
    // expected below together with the package's own name.
    writeBytes(QDir(path).filePath(QStringLiteral("outline")), QByteArray());
    OpenWindow open(path);
    EXPECT_FALSE(open.opened);
    ASSERT_EQ(open.questions.problems.size(), 1);
    const QString told = open.questions.problems.front();
    EXPECT_TRUE(told.contains(QFileInfo(path).fileName())) << qPrintable(told);
    EXPECT_TRUE(told.contains(QStringLiteral("Its file \u201coutline\u201d is empty."))) << qPrintable(told);
}

// Goes through three answers to the same damage: none given, a copy saved elsewhere, and the loss
// acknowledged. The damaged file must keep its bytes through the first two, because the last part
// reopens the same package.
TEST(DocumentWindowStorage, ADamagedPackageShowsWhatWasLostAndIsReplacedOnlyWhenTheUserSaysSo)
{
    QTemporaryDir dir;
    QString damagedFile;
    const QString path = damagedPackage(dir.path(), &damagedFile);
    ASSERT_FALSE(path.isEmpty());
    // Kept as the reference for the byte comparisons below, which would notice even a rewrite that
    // left the file damaged.
    const QByteArray damaged = bytesOf(damagedFile);

    // Told at opening; not answered, a save asks again and leaves the package as it was.
    {
        OpenWindow open(path);
        ASSERT_TRUE(open.opened);
        open.show();
        ASSERT_EQ(open.questions.lostAsked.size(), 1);
        EXPECT_TRUE(open.questions.lostAsked.front().startsWith(QFileInfo(damagedFile).fileName() + QStringLiteral(": ")))
            << qPrintable(open.questions.lostAsked.front());
        editSomething(*open.window);
        ASSERT_TRUE(open.window->performAction(QStringLiteral("saveDocument:")));
        // One question came at opening and one from this save. The action reports that it was
        // performed although nothing was written, so the unchanged bytes and the edited flag are
        // what show the refusal.
        EXPECT_EQ(open.questions.lostAsked.size(), 2);
        EXPECT_EQ(bytesOf(damagedFile), damaged);
        EXPECT_TRUE(open.window->outlinerDocument().isDocumentEdited());

        // Saved elsewhere: a whole copy, and the damaged package untouched.
        const QString copy = dir.filePath(QStringLiteral("rescued.ziv2"));
        // The answer and the path must be in place before the save, which asks for them while it
        // runs.
        open.questions.lostAnswers = {LostPartsAnswer::SaveElsewhere};
        open.questions.savePath = copy;
        ASSERT_TRUE(open.window->performAction(QStringLiteral("saveDocument:")));
        // After saving elsewhere the document belongs to the copy, so later saves go there and not
        // to the damaged package.
        EXPECT_EQ(open.window->outlinerDocument().fileName(), copy);
        EXPECT_FALSE(open.window->outlinerDocument().isDocumentEdited());
        EXPECT_EQ(bytesOf(damagedFile), damaged);
        OpenWindow rescued(copy);
        ASSERT_TRUE(rescued.opened);
        // The question about lost parts could still be waiting in the event queue after opening,
        // so the events are processed before its absence is checked.
        QApplication::processEvents();
        EXPECT_TRUE(rescued.questions.lostAsked.isEmpty());
    }

    // Acknowledged at opening: the next save replaces the damaged file with a whole one.
    OpenWindow open(path);
    ASSERT_TRUE(open.opened);
    // Scripted before show(), because the question is asked once the window is shown and would
    // otherwise go unanswered as in the first part.
    open.questions.lostAnswers = {LostPartsAnswer::Acknowledge};
    open.show();
    ASSERT_EQ(open.questions.lostAsked.size(), 1);
    editSomething(*open.window);
    ASSERT_TRUE(open.window->performAction(QStringLiteral("saveDocument:")));
    // Still one: the acknowledgement given at opening covers the following save, which must not
    // ask again.
    EXPECT_EQ(open.questions.lostAsked.size(), 1);
    EXPECT_TRUE(open.questions.problems.isEmpty()) << qPrintable(open.questions.problems.join(u'\n'));
    EXPECT_FALSE(open.window->outlinerDocument().isDocumentEdited());
    // Opening the package once more without a question shows that the save wrote whole files and
    // did not merely silence the warning.
    OpenWindow again(path);
    ASSERT_TRUE(again.opened);
    QApplication::processEvents();
    EXPECT_TRUE(again.questions.lostAsked.isEmpty());
}

// The window's alert about a damaged package opens with what the damage cost: a damaged outline
// file was told as lost items, though it loses only their places.
TEST(DocumentWindowStorage, TheAlertAboutADamagedPackageIsWordedForWhatWasDamaged)
{
    // Each case pairs a kind of damage with the sentence the alert must open with.
    const struct {
        const char* name;
        bool outline; // the outline file damaged, else an item file
        QString opening;
    } cases[] = {
        {"an item file", false, QStringLiteral("The items kept in these files are missing or show an older state:")},
        {"the outline file", true,
            QStringLiteral("The outline that places the items is damaged, so some items may stand in another place:")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QString damagedFile;
        QString path;
        if (c.outline) {
            path = writePackage(dir.path(), 30);
            damagedFile = QDir(path).filePath(kOutlineFileName);
            const QByteArray whole = bytesOf(damagedFile);
            // Keeps the first two thirds of the outline file, so 300 bytes become 200. Enough is
            // left for the package to open, unlike the emptied outline file in the test above.
            writeBytes(damagedFile, whole.left(whole.size() * 2 / 3));
        } else {
            path = damagedPackage(dir.path(), &damagedFile);
        }
        ASSERT_FALSE(path.isEmpty());
        // The window's own alert, not a scripted answer.
        DocumentWindow window;
        // The window is built by hand, without the scripted questions of OpenWindow, and gets
        // empty preferences and defaults so that stored settings do not reach the test.
        window.setPreferences(Dictionary::create());
        window.outlinerDocument().setCopiedDefaults(Dictionary::create());
        ASSERT_TRUE(window.openDocument(path, kZivDocumentType));
        // The answer has to exist before the window is shown, since showing it brings up the
        // alert. QTRY_VERIFY then keeps the event loop turning until a title has been recorded.
        AlertAnswer alert(QStringLiteral("Continue"));
        window.show();
        QTRY_VERIFY(!alert.shownTitle.isEmpty());
        EXPECT_TRUE(alert.shownText.startsWith(c.opening + QStringLiteral("\n\n") + QFileInfo(damagedFile).fileName()
                        + QStringLiteral(": ")))
            << qPrintable(alert.shownText);
        // The wording for items must be absent when the outline is damaged, so an alert that
        // contained both sentences would fail here.
        EXPECT_EQ(alert.shownText.contains(QStringLiteral("missing or show an older state")), !c.outline);
        window.close();
    }
}

// A save that fails says why in an alert, and the document stays edited.
TEST(DocumentWindowStorage, AFailedSaveIsReportedWithItsReason)
{
    QTemporaryDir dir;
    // "plain" is a regular file, yet the save path below uses it as a folder. The save must fail
    // because nothing can be created beneath it.
    writeBytes(dir.filePath(QStringLiteral("plain")), "a plain file");
    OpenWindow open({});
    open.show();
    editSomething(*open.window);
    open.questions.savePath = dir.filePath(QStringLiteral("plain/doc.ziv2"));
    ASSERT_TRUE(open.window->performAction(QStringLiteral("saveDocument:")));
    ASSERT_EQ(open.questions.problems.size(), 1);
    EXPECT_TRUE(open.questions.problems.front().contains(QStringLiteral("could not be saved")))
        << qPrintable(open.questions.problems.front());
    EXPECT_TRUE(open.window->outlinerDocument().isDocumentEdited());
    // The document's edited state must also reach the window's modified mark, so the user still
    // sees that the work is unsaved after the alert.
    EXPECT_TRUE(open.window->isWindowModified());
}

// Encrypted documents ask for their password in the window's own panel; a wrong password is told
// apart from a damaged file.
TEST(DocumentWindowStorage, ThePasswordPanelOpensEncryptedDocumentsAndTellsAWrongPasswordFromDamage)
{
    QTemporaryDir dir;
    const QString path = writePackage(dir.path(), 20,
        Dictionary::create({{kUseEncryptionKey, true}, {kPasswordDigestKey, keyTextForPassword(QStringLiteral("pw"))}}));
    ASSERT_FALSE(path.isEmpty());
    // Clears the installed password prompt, so that the request goes to the window's own panel,
    // which the timer below answers.
    setPasswordPrompt(nullptr);

    // The damaged case has to come last: it cuts the file in the shared package for good, and the
    // first two cases need the package whole.
    const struct {
        const char* entered;
        bool damage;
        bool opens;
        const char* told;
    } cases[] = {
        {"wrong", false, false, "The password is wrong."},
        {"pw", false, true, nullptr},
        {"pw", true, false, "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        if (c.damage) {
            const QString attributes = path + QStringLiteral("/attributes.enc");
            QByteArray bytes = bytesOf(attributes);
            // Five bytes are cut from the end while the right password is entered, so damage is
            // the one thing that can make this case fail.
            bytes.truncate(bytes.size() - 5);
            writeBytes(attributes, bytes);
        }
        QString shownName;
        // Set up before OpenWindow is constructed, because the constructor opens the package and
        // waits for the panel. The captured name and case both outlive that call.
        whenDialogShows(QStringLiteral("PasswordPanel"), [&](QDialog& panel) {
            shownName = panel.findChild<QLabel*>(QStringLiteral("TEXT_open_filename"))->text();
            EXPECT_EQ(panel.windowModality(), Qt::WindowModal);
            enterPasswordAndConfirm(panel, QString::fromLatin1(c.entered));
        });
        OpenWindow open(path);
        EXPECT_EQ(shownName, QStringLiteral("doc.ziv2"));
        EXPECT_EQ(open.opened, c.opens);
        if (c.told) {
            ASSERT_EQ(open.questions.problems.size(), 1);
            EXPECT_TRUE(open.questions.problems.front().contains(QString::fromLatin1(c.told)))
                << qPrintable(open.questions.problems.front());
        } else {
            EXPECT_TRUE(open.questions.problems.isEmpty());
            // The count is one more than the 20 items requested from writePackage, which shows
            // that the content was really decrypted and read.
            EXPECT_EQ(open.window->outlinerDocument().document().outline().count(), 21);
        }
    }
}

// The first encrypted save asks for the password in a sheet whose OK waits for two equal entries.
TEST(DocumentWindowStorage, TheSavePasswordSheetGivesAnEncryptedDocumentItsPassword)
{
    QTemporaryDir dir;
    setPasswordPrompt(nullptr);
    OpenWindow open({});
    open.show();
    editSomething(*open.window);
    // The second argument switches encryption on; the items.enc file checked after the save is the
    // evidence. No password has been set, so the save has to ask for one.
    open.window->outlinerDocument().setDocumentFileFormat(false, true);
    const QString path = dir.filePath(QStringLiteral("secret.ziv2"));
    open.questions.savePath = path;
    // Starts as true so that the check after the save also fails if the sheet never appeared and
    // nothing was written to this variable.
    bool okWhileDifferent = true;
    whenDialogShows(QStringLiteral("PNL_save_password"), [&](QDialog& sheet) {
        EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
        auto* ok = sheet.findChild<QPushButton*>(QStringLiteral("BTN_save_password_ok"));
        sheet.findChild<QLineEdit*>(QStringLiteral("TEXT_password"))->setText(QStringLiteral("secret"));
        // The two entries differ only in the case of the last letter, so the comparison behind the
        // OK button has to be case-sensitive.
        sheet.findChild<QLineEdit*>(QStringLiteral("TEXT_verify"))->setText(QStringLiteral("secreT"));
        okWhileDifferent = ok->isEnabled();
        sheet.findChild<QLineEdit*>(QStringLiteral("TEXT_verify"))->setText(QStringLiteral("secret"));
        ok->click();
    });
    ASSERT_TRUE(open.window->performAction(QStringLiteral("saveDocument:")));
    EXPECT_FALSE(okWhileDifferent);
    EXPECT_TRUE(open.questions.problems.isEmpty()) << qPrintable(open.questions.problems.join(u'\n'));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/items.enc")));

    // Reading the package back with the same password proves that the one entered in the sheet is
    // the one the file was encrypted with.
    whenDialogShows(QStringLiteral("PasswordPanel"),
        [](QDialog& panel) { enterPasswordAndConfirm(panel, QStringLiteral("secret")); });
    OpenWindow reopened(path);
    EXPECT_TRUE(reopened.opened);
}

} // namespace ziv::test
