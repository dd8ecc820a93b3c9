/*
 * Runs the application's launch and quit in one process, with a Launch object standing for each
 * run and a preferences file that outlasts it carrying state from one run to the next. A quit
 * stores the open documents, a run that just goes out of scope plays a crash, and a session ended
 * without questions leaves backups; the following Launch is then checked for what it reopens.
 * Other tests cover untitled documents made from a template, Quit during background jobs, delivery
 * of SIGTERM, and what the user is told when a file named at launch cannot be opened. Scripted
 * questions, a failure reporter and a polling timer take the user's place, so no dialog waits for
 * an answer.
 */
#include "../document_window/window_test_support.h"

#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/TerminationSignal.h"
#include "support/scoped_environment.h"
#include "app/ZivDocumentController.h"
#include "document/PackageFormat.h"
#include "document/PasswordPanelController.h"
#include "model/Outline.h"
#include "platform/services/BackgroundJobs.h"
#include "platform/services/UserDefaults.h"
#include "platform/values/Archiver.h"
#include "toolbox/Files.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>

namespace ziv::test {
namespace {

// One launch of the shell on private preferences: the controller, the delegate, and a count of
// the times it asked the event loop to end.
class Launch {
public:
    // The delegate is built from the other two members, so it has to stay declared after them; it
    // is then also the first to be destroyed.
    explicit Launch(UserDefaults& defaults)
        : applicationDefaults(defaults)
        , controller(defaults)
        , delegate(applicationDefaults, controller)
    {
        // Counting takes the place of ending the event loop, so a test can go on after a quit and
        // look at what it left behind.
        delegate.setTerminateHandler([this] { ++terminated; });
    }
    // The body runs before the members are destroyed, so the controller still has its windows
    // here. Clearing the change count makes them count as unedited.
    ~Launch()
    {
        // Windows still open at the end of a test go without questions.
        for (DocumentWindow* window : controller.documents())
            window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
    }
    // Gives the paths in the controller's own order of documents, which the tests on reopening
    // rely on. An untitled document would add an empty string.
    QStringList openPaths() const
    {
        QStringList paths;
        for (DocumentWindow* window : controller.documents())
            paths.append(window->outlinerDocument().fileName());
        return paths;
    }

    ApplicationDefaults applicationDefaults;
    ZivDocumentController controller;
    ApplicationDelegate delegate;
    int terminated = 0;
};

// The preferences belong to the fixture and not to a Launch, so what one run stores is there for
// the next run of the same test.
class DocumentLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        defaults = std::make_unique<UserDefaults>(home.filePath(QStringLiteral("test.defaults")));
    }
    // A package of `count` items in a folder of its own.
    QString package(const QString& name, int count = 3)
    {
        QDir(home.path()).mkpath(name);
        const QString path = writePackage(home.filePath(name), count);
        EXPECT_FALSE(path.isEmpty());
        // Cleaned so that the path can be compared as a plain string with the stored and reopened
        // ones.
        return QDir::cleanPath(path);
    }
    // A missing key and an empty array both give an empty list, so tests that need a key to be
    // gone ask objectForKey() for nil instead.
    QStringList stringList(const QString& key) const
    {
        QStringList list;
        if (const Ref<Array> array = defaults->arrayForKey(key))
            for (const Value& entry : *array)
                list.append(entry.toString());
        return list;
    }

    QTemporaryDir home;
    std::unique_ptr<UserDefaults> defaults;
};

TEST_F(DocumentLaunchTest, QuitStoresTheOpenDocumentsAndTheNextLaunchReopensThemInThatOrder)
{
    const QString a = package(QStringLiteral("a")), b = package(QStringLiteral("b")), c = package(QStringLiteral("c"));
    QStringList stored;
    {
        // The block ends the first run completely before the second one starts on the same
        // preferences.
        Launch first(*defaults);
        for (const QString& path : {a, b, c})
            ASSERT_NE(first.controller.openDocumentWithContentsOfFile(path, true), nullptr);
        // An untitled document has no file to reopen.
        ASSERT_NE(first.controller.openUntitledDocumentAndDisplay(true), nullptr);
        EXPECT_TRUE(first.delegate.quitApplication());
        EXPECT_EQ(first.terminated, 1);
        EXPECT_TRUE(first.controller.documents().empty());
        stored = stringList(kSavedFilesKey);
        // Front to back: the last opened is the front one.
        EXPECT_EQ(stored, (QStringList {c, b, a}));
    }
    Launch second(*defaults);
    // True means that no untitled document is wanted, here because a saved list exists. It is
    // asked before the reopening, which uses that list up.
    EXPECT_TRUE(second.delegate.applicationOpenUntitledFile());
    second.delegate.openLastOpenedDocuments();
    // Reopened in the stored order, so the first stored is now the back one.
    EXPECT_EQ(second.openPaths(), (QStringList {a, b, c}));
    // The list is good for one launch; left in place, it would bring the same documents back again
    // later.
    EXPECT_TRUE(defaults->objectForKey(kSavedFilesKey).isNil());
}

TEST_F(DocumentLaunchTest, AfterACrashTheDocumentsStillListedAsOpenReopenOnceAndRegisterAgain)
{
    const QString a = package(QStringLiteral("a")), b = package(QStringLiteral("b"));
    const QString gone = home.filePath(QStringLiteral("gone/doc.ziv2"));
    {
        // The crashed run: the list as the windows left it, with a duplicate and a file since removed.
        ApplicationDefaults registry(*defaults);
        for (const QString& path : {a, b, a, gone})
            registry.registerOpenDocument(path);
        // The second entry for a is added to the stored array directly, so the duplicate is there
        // whatever registering a path twice does.
        Ref<Array> withDuplicate = defaults->arrayForKey(kLastOpenedDocumentsKey)->mutableCopy();
        withDuplicate->addObject(Value(a));
        defaults->setObject(Value(withDuplicate), kLastOpenedDocumentsKey);
    }
    Launch launch(*defaults);
    launch.delegate.openLastOpenedDocuments();
    // The repeated entries for a give one window, and the removed file gives none and does not
    // stop the others.
    EXPECT_EQ(launch.openPaths(), (QStringList {b, a}));
    // Emptied first, then filled again by the documents that did open.
    QStringList listed = stringList(kLastOpenedDocumentsKey);
    // Sorted because only the contents of the refilled list matter here, not its order.
    listed.sort();
    EXPECT_EQ(listed, (QStringList {a, b}));
}

TEST_F(DocumentLaunchTest, QuitWithAnEditedDocumentAsksAndCancelKeepsRunning)
{
    const QString a = package(QStringLiteral("a"));
    Launch launch(*defaults);
    DocumentWindow* window = launch.controller.openDocumentWithContentsOfFile(a, true);
    ASSERT_NE(window, nullptr);
    ScriptedQuestions questions;
    window->outlinerDocument().setQuestions(&questions);
    // Marks the document as edited without touching its contents, which is enough to make the quit
    // ask.
    window->outlinerDocument().updateChangeCount(DocumentChange::Done);

    questions.closeAnswers = {DocumentQuestions::CloseAnswer::Cancel};
    EXPECT_FALSE(launch.delegate.quitApplication());
    EXPECT_EQ(questions.closeAsked, 1);
    EXPECT_EQ(launch.terminated, 0);
    // The quitting state has to be taken back on Cancel, or the application would go on running as
    // if it were about to end.
    EXPECT_FALSE(launch.delegate.isApplicationQuitting());
    EXPECT_EQ(launch.openPaths(), QStringList {a});
    EXPECT_TRUE(window->isVisible());
    // A cancelled quit leaves no list behind: a crash now recovers from the open documents.
    EXPECT_TRUE(defaults->objectForKey(kSavedFilesKey).isNil());
    EXPECT_EQ(stringList(kLastOpenedDocumentsKey), QStringList {a});

    questions.closeAnswers = {DocumentQuestions::CloseAnswer::DontSave};
    EXPECT_TRUE(launch.delegate.quitApplication());
    // The count runs on from the first attempt: 1 after Cancel and 2 now, so each attempt asked
    // once.
    EXPECT_EQ(questions.closeAsked, 2);
    EXPECT_EQ(launch.terminated, 1);
    // Choosing not to save drops the edit but not the document: its path is still stored for the
    // next launch.
    EXPECT_EQ(stringList(kSavedFilesKey), QStringList {a});
}

TEST_F(DocumentLaunchTest, QuitWithReopeningOffWritesNoListAndKeepsTheOpenDocumentList)
{
    const QString a = package(QStringLiteral("a"));
    defaults->setBool(false, kOpenSavedDocKey);
    Launch launch(*defaults);
    ASSERT_NE(launch.controller.openDocumentWithContentsOfFile(a, true), nullptr);
    // Registered explicitly, so that the list is known to hold a before the quit that must leave
    // it alone.
    launch.applicationDefaults.registerOpenDocument(a);
    EXPECT_TRUE(launch.delegate.quitApplication());
    EXPECT_TRUE(defaults->objectForKey(kSavedFilesKey).isNil());
    EXPECT_EQ(stringList(kLastOpenedDocumentsKey), QStringList {a});
}

TEST_F(DocumentLaunchTest, QuitIsOfferedOnlyWhileNoBackgroundJobRuns)
{
    Launch launch(*defaults);
    QAction quit(QStringLiteral("Quit"));
    setMenuItemAction(&quit, QStringLiteral("quitApplication:"));
    // Two jobs start, so the count goes 2, 1, 0 over the first two ends, and Quit is offered again
    // only after the second.
    launch.delegate.handleBackgroundJob(true);
    launch.delegate.handleBackgroundJob(true);
    EXPECT_EQ(launch.delegate.validateMenuItem(&quit), false);
    launch.delegate.handleBackgroundJob(false);
    EXPECT_EQ(launch.delegate.validateMenuItem(&quit), false);
    launch.delegate.handleBackgroundJob(false);
    // An unmatched end never makes the count negative.
    launch.delegate.handleBackgroundJob(false);
    // If the extra end had taken the count to -1, the next job to start would bring it to 0 and
    // Quit would be offered while that job ran.
    EXPECT_EQ(BackgroundJobs::shared().count(), 0);
    EXPECT_EQ(launch.delegate.validateMenuItem(&quit), true);
}

TEST_F(DocumentLaunchTest, ADefaultDocumentListedTwiceOpensOnceAndTheDuplicateIsDropped)
{
    const QString a = package(QStringLiteral("a"));
    Ref<Array> list = Array::create();
    // The same file twice and then one that does not exist. The list is stored as archived data,
    // not as a plain array, and is unarchived again below.
    list->addObject(Value(resourceLocationDictionaryWithPathAndBasePath(a, QString())));
    list->addObject(Value(resourceLocationDictionaryWithPathAndBasePath(a, QString())));
    list->addObject(Value(resourceLocationDictionaryWithPathAndBasePath(home.filePath(QStringLiteral("none.ziv2")), QString())));
    defaults->setObject(Value::data(archivedDataWithRootObject(Value(list))), kDefaultFilesKey);
    Launch launch(*defaults);
    launch.delegate.openLastOpenedDocuments();
    EXPECT_EQ(launch.openPaths(), QStringList {a});
    const Ref<Array> kept = unarchiveObjectWithData(defaults->objectForKey(kDefaultFilesKey).toData()).toArray();
    ASSERT_TRUE(kept);
    // Of the three entries one is left: the duplicate and the missing file are both gone from the
    // stored list.
    EXPECT_EQ(kept->count(), 1);
}

TEST_F(DocumentLaunchTest, WhetherLaunchWantsAnUntitledDocument)
{
    // The four flags say which preferences are set; dealtWith is the expected answer, true when
    // the launch should not make an untitled document.
    struct Case {
        const char* name;
        bool createNewDoc;
        bool savedFiles;
        bool lastOpened;
        bool defaultFiles;
        bool dealtWith;
    };
    // The first row is the one case that wants an untitled document. Each later row changes a
    // single flag from it, so a failure points at the condition that was not respected.
    const Case cases[] = {
        {"nothing to reopen", true, false, false, false, false},
        {"new documents off", false, false, false, false, true},
        {"quit with documents", true, true, false, false, true},
        {"crash with documents", true, false, true, false, true},
        {"default documents", true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A preferences file per case, named after it, keeps the keys of one row out of the next.
        UserDefaults local(home.filePath(QString::fromLatin1(c.name)));
        Launch launch(local);
        local.setBool(c.createNewDoc, kCreateNewDocKey);
        // The path need not exist: the question is only whether there is a list, and nothing is
        // opened here.
        if (c.savedFiles)
            local.setObject(Value(Array::create({Value(QStringLiteral("/x.ziv2"))})), kSavedFilesKey);
        if (c.lastOpened)
            local.setObject(Value(Array::create({Value(QStringLiteral("/x.ziv2"))})), kLastOpenedDocumentsKey);
        // Even an empty archived list of default documents counts as something to reopen.
        if (c.defaultFiles)
            local.setObject(Value::data(archivedDataWithRootObject(Value(Array::create()))), kDefaultFilesKey);
        EXPECT_EQ(launch.delegate.applicationOpenUntitledFile(), c.dealtWith);
    }
}

TEST_F(DocumentLaunchTest, NewFromATemplateIsAnUnsavedCopyAndABrokenTemplateIsForgotten)
{
    const QString templatePath = package(QStringLiteral("template"), 5);
    defaults->setObject(Value(templatePath), kDefaultDocumentPathKey);
    Launch launch(*defaults);
    DocumentWindow* copy = launch.controller.openUntitledDocumentAndDisplay(true);
    ASSERT_NE(copy, nullptr);
    // With no file name, a save cannot go back into the template, and the edited mark keeps the
    // copy from being closed without a question.
    EXPECT_TRUE(copy->outlinerDocument().fileName().isEmpty());
    EXPECT_TRUE(copy->outlinerDocument().isDocumentEdited());
    // The template of five items gives a count of 6, while the empty document further down gives
    // 2, so the two outcomes cannot be confused.
    EXPECT_EQ(copy->outlinerDocument().document().outline().count(), 6);
    EXPECT_TRUE(launch.controller.recentDocumentPaths().isEmpty());

    // A template that cannot be read: an empty document, and the next New does not try it.
    QFile::remove(templatePath + QStringLiteral("/data.plist"));
    // Emptying the files that remain leaves a folder that still exists at the template's path but
    // can no longer be read, which is a different case from a missing template.
    for (const QString& entry : QDir(templatePath).entryList(QDir::Files))
        QFile(templatePath + QLatin1Char('/') + entry).open(QIODevice::WriteOnly | QIODevice::Truncate);
    DocumentWindow* empty = launch.controller.openUntitledDocumentAndDisplay(true);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->outlinerDocument().document().outline().count(), 2);
    // The stored path is dropped after the failure, so the next new document starts without it.
    EXPECT_TRUE(defaults->objectForKey(kDefaultDocumentPathKey).isNil());
}

// The template is only read: its path is never listed among the open documents, so that after a
// crash it does not come back as a document of its own, and it gets no "busy" marker.
TEST_F(DocumentLaunchTest, AfterACrashTheTemplateDoesNotReopenAsAUserDocument)
{
    const QString templatePath = package(QStringLiteral("template"), 5);
    const QString other = package(QStringLiteral("other"));
    defaults->setObject(Value(templatePath), kDefaultDocumentPathKey);
    {
        Launch crashed(*defaults);
        ASSERT_NE(crashed.controller.openDocumentWithContentsOfFile(other, true), nullptr);
        DocumentWindow* copy = crashed.controller.openUntitledDocumentAndDisplay(true);
        ASSERT_NE(copy, nullptr);
        // Lets work that was queued while opening run first, so that a late registration of the
        // template would show up in the list.
        QApplication::processEvents();
        EXPECT_EQ(stringList(kLastOpenedDocumentsKey), QStringList {other});
        EXPECT_FALSE(QFileInfo::exists(templatePath + QStringLiteral("/busy")));
        // The run ends without Quit: the list stays as the windows left it.
    }
    Launch launch(*defaults);
    launch.delegate.openLastOpenedDocuments();
    // The template and the untitled copy made from it are both absent; the document opened by the
    // user is the one that returns.
    EXPECT_EQ(launch.openPaths(), QStringList {other});
}

// SIGTERM reaches the main thread through the event loop, never inside the signal handler.
TEST_F(DocumentLaunchTest, SigtermCallsItsHandlerOnTheMainThread)
{
    int called = 0;
    bool onMainThread = false;
    {
        TerminationSignal termination([&] {
            ++called;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        ASSERT_TRUE(termination.isInstalled());
        // raise() comes back once the signal handler has run on this thread. No event loop has
        // turned since, so the count must still be 0 on the next line.
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_EQ(called, 0) << "nothing runs inside the signal handler";
        // Turns the event loop until the call arrives. The 60000 milliseconds are just an upper
        // limit for a slow machine; the wait ends as soon as the condition holds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return called > 0; }, 60000));
    }
    // One signal gives one call, not a repeated one for as long as the loop turns.
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(onMainThread);
}

// A session that ends without Quit (SIGTERM, a logout) asks nothing and loses nothing: the edited
// documents come back at the next launch, edited, under their own names.
TEST_F(DocumentLaunchTest, TheSessionEndingWithoutQuitKeepsEveryEditForTheNextLaunch)
{
    // Keeps the user data folder inside the temporary directory for both runs, so that the second
    // one looks in the same place as the first.
    ScopedEnvironment dataHome("XDG_DATA_HOME", home.filePath(QStringLiteral("data")));
    const QString a = package(QStringLiteral("a")), b = package(QStringLiteral("b"));
    // Reads the last entry of items(), the same one that the edit helper below writes, so the text
    // can be followed from one run to the next.
    const auto topText = [](DocumentWindow* window) {
        Outline& outline = window->outlinerDocument().document().outline();
        return textOf(outline.items().back());
    };
    const auto edit = [](DocumentWindow* window, const QString& text) {
        // Written behind the field editor, which a new document opens on its first item.
        window->documentController().changeActiveTextTo(nullptr);
        setText(window->outlinerDocument().document().outline().items().back(), text);
        window->outlinerDocument().updateChangeCount(DocumentChange::Done);
    };
    {
        Launch ending(*defaults);
        DocumentWindow* edited = ending.controller.openDocumentWithContentsOfFile(a, true);
        ASSERT_NE(ending.controller.openDocumentWithContentsOfFile(b, true), nullptr);
        DocumentWindow* untitled = ending.controller.openUntitledDocumentAndDisplay(true);
        ASSERT_TRUE(edited && untitled);
        edit(edited, QStringLiteral("edited, not saved"));
        edit(untitled, QStringLiteral("never saved"));
        // One object serves all three documents, so a single count shows whether any of them
        // asked.
        ScriptedQuestions questions;
        for (DocumentWindow* window : ending.controller.documents())
            window->outlinerDocument().setQuestions(&questions);
        ending.delegate.endSessionWithoutQuestions();
        EXPECT_EQ(ending.terminated, 1);
        EXPECT_EQ(questions.closeAsked, 0);
        // Three documents are open but b was not edited, so there are two backups: one for a and
        // one for the untitled document.
        ASSERT_EQ(defaults->arrayForKey(kSessionBackupsKey)->count(), 2);
    }
    Launch next(*defaults);
    next.delegate.openLastOpenedDocuments();
    DocumentWindow* recovered = next.controller.documentForPath(a);
    ASSERT_NE(recovered, nullptr);
    EXPECT_TRUE(recovered->outlinerDocument().isDocumentEdited());
    EXPECT_EQ(topText(recovered), QStringLiteral("edited, not saved"));
    DocumentWindow* reopened = next.controller.documentForPath(b);
    ASSERT_NE(reopened, nullptr);
    // b has no backup and comes back from its own file, without an edited mark.
    EXPECT_FALSE(reopened->outlinerDocument().isDocumentEdited());
    DocumentWindow* untitled = nullptr;
    // An untitled document cannot be looked up by path, so it is recognised by its empty file
    // name.
    for (DocumentWindow* window : next.controller.documents())
        if (window->outlinerDocument().fileName().isEmpty())
            untitled = window;
    ASSERT_NE(untitled, nullptr);
    EXPECT_TRUE(untitled->outlinerDocument().isDocumentEdited());
    EXPECT_EQ(topText(untitled), QStringLiteral("never saved"));
    // The backups are used up by the launch that recovers them; otherwise old text would turn up
    // again at a later one.
    EXPECT_TRUE(defaults->objectForKey(kSessionBackupsKey).isNil());

    // Saved, the recovered document writes its own file.
    ScriptedQuestions questions;
    recovered->outlinerDocument().setQuestions(&questions);
    // Coming back from a backup must not make the file look as if someone else had changed it,
    // since the save that follows is meant to write to it directly.
    EXPECT_FALSE(recovered->outlinerDocument().fileChangedOnDisk());
    ASSERT_TRUE(recovered->outlinerDocument().saveDocument(true));
    // Opens the package afresh, so that the text compared is what reached the disk and not what
    // the recovered window holds in memory.
    OpenWindow check(a);
    ASSERT_TRUE(check.opened);
    EXPECT_EQ(topText(check.window.get()), QStringLiteral("edited, not saved"));
}

TEST_F(DocumentLaunchTest, OpeningAnOpenDocumentAgainGivesItsWindowAndRecordsItOnceAmongRecents)
{
    const QString a = package(QStringLiteral("a")), b = package(QStringLiteral("b"));
    Launch launch(*defaults);
    DocumentWindow* first = launch.controller.openDocumentWithContentsOfFile(a, true);
    ASSERT_NE(first, nullptr);
    // The same pointer comes back, so a second open brings no second window that could overwrite
    // the first one's edits.
    EXPECT_EQ(launch.controller.openDocumentWithContentsOfFile(a, true), first);
    EXPECT_EQ(launch.controller.documents().size(), 1u);
    // While recording is held back b opens normally but does not reach the recent documents, so
    // the list checked below has a alone, and once.
    launch.controller.setInhibitRecordingDocumentToRecents(true);
    ASSERT_NE(launch.controller.openDocumentWithContentsOfFile(b, true), nullptr);
    launch.controller.setInhibitRecordingDocumentToRecents(false);
    EXPECT_EQ(launch.controller.recentDocumentPaths(), QStringList {a});
    QString error;
    // A failed open answers null and gives the reason through the last argument, which the caller
    // can show.
    EXPECT_EQ(launch.controller.openDocumentWithContentsOfFile(home.filePath(QStringLiteral("x.txt")), true, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

// A file that is no package used to leave only a log line: the user saw nothing.
TEST_F(DocumentLaunchTest, AFileNamedAtLaunchThatIsNoDocumentIsNamedToTheUserWithTheReason)
{
    const QString opml = home.filePath(QStringLiteral("outline.opml"));
    QFile file(opml);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<opml version=\"2.0\"><body/></opml>");
    file.close();
    Launch launch(*defaults);
    QStringList told;
    // The reporter takes the place of the alert, so the launch does not stop on a dialog and the
    // message can be checked.
    launch.delegate.setOpenFailureReporter(
        [&told](const QString& path, const QString& reason) { told.append(path + QStringLiteral(": ") + reason); });
    launch.delegate.applicationDidFinishLaunching({opml});
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().startsWith(opml));
    EXPECT_TRUE(told.front().contains(QStringLiteral("Not a ZiV document"))) << told.front().toStdString();
    // A window is there to carry the message.
    EXPECT_EQ(launch.controller.documents().size(), 1u);
}

// An encrypted document named at launch and opened with a wrong password is told once, by the
// document's own alert, and a cancelled password panel is told nothing: the launch told both again
// as "The document could not be read", a second alert over the first.
TEST_F(DocumentLaunchTest, AWrongOrCancelledPasswordAtLaunchIsToldOnceOrNotAtAll)
{
    QDir(home.path()).mkpath(QStringLiteral("secret"));
    // The package is marked as encrypted with the digest for the password "pw", so opening it has
    // to ask.
    const QString path = writePackage(home.filePath(QStringLiteral("secret")), 3,
        Dictionary::create({{kUseEncryptionKey, true}, {kPasswordDigestKey, keyTextForPassword(QStringLiteral("pw"))}}));
    ASSERT_FALSE(path.isEmpty());
    // Lists the files of the folder by name with their contents in hex, so that two results are
    // equal only if no file was added, removed or changed. A file that cannot be opened is listed
    // with its name alone.
    const auto packageBytes = [](const QString& folder) {
        QStringList files;
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            QFile file(folder + u'/' + name);
            files.append(name + u':' + QString::fromLatin1((file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()).toHex()));
        }
        return files;
    };
    const QStringList before = packageBytes(path);
    // With no prompt installed the real password panel is used, which is the dialog the timer
    // below looks for.
    setPasswordPrompt(nullptr);
    // Each case says how the panel is answered and which alerts must follow: one for a wrong
    // password, none after Cancel.
    const struct {
        const char* name;
        bool cancel;
        QStringList alerts;
    } cases[] = {
        {"wrong password", false, {QStringLiteral("The password is wrong.")}},
        {"cancelled", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch(*defaults);
        QStringList reported;
        launch.delegate.setOpenFailureReporter(
            [&reported](const QString& file, const QString& reason) { reported.append(file + QStringLiteral(": ") + reason); });
        // Answers the password panel, then notes and closes every alert until the launch is over.
        QStringList alerts;
        // The launch call does not return while a dialog is open, so the answers have to come from
        // a timer that fires inside the dialog's own event loop. It is connected and started
        // before the call.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // The list of top level widgets also has hidden ones, such as a dialog that was
                // already dismissed.
                if (!widget->isVisible())
                    continue;
                // A message box is a QDialog as well, so it is tried first. Its two texts are
                // noted together, since the wording looked for may be in either.
                if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                    alerts.append(box->text() + u'\n' + box->informativeText());
                    box->done(QMessageBox::Ok);
                } else if (auto* panel = qobject_cast<QDialog*>(widget); panel && panel->objectName() == u"PasswordPanel") {
                    if (c.cancel) {
                        panel->findChild<QPushButton*>(QStringLiteral("BTN_cancel"))->click();
                    } else {
                        // Any text other than "pw" would do; this one leads to the alert expected
                        // in the first case.
                        panel->findChild<QLineEdit*>(QStringLiteral("TEXT_password"))->setText(QStringLiteral("wrong"));
                        panel->findChild<QPushButton*>(QStringLiteral("BTN_ok"))->click();
                    }
                }
            }
        });
        poll.start(5);
        launch.delegate.applicationDidFinishLaunching({path});
        poll.stop();
        // The document has already told the user about the password, or the user cancelled, so the
        // launch must add no report of its own.
        EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
        // This has to be an ASSERT: the loop after it uses the same index for both lists and would
        // run past the end if their lengths differed.
        ASSERT_EQ(alerts.size(), c.alerts.size()) << alerts.join(u'\n').toStdString();
        for (qsizetype i = 0; i < alerts.size(); ++i)
            EXPECT_TRUE(alerts[i].contains(c.alerts[i])) << alerts[i].toStdString();
        // The launch still ends with a window to work in, and the package is as it was.
        EXPECT_EQ(launch.controller.documents().size(), 1u);
        // The one window belongs to a new untitled document, not to a half-opened encrypted one.
        EXPECT_TRUE(launch.controller.documents().front()->outlinerDocument().fileName().isEmpty());
    }
    // Compared once after both cases, so neither the failed nor the cancelled opening may have
    // written to the package or left a file in it.
    EXPECT_EQ(packageBytes(path), before) << "the package is left as it was";
}

} // namespace
} // namespace ziv::test
