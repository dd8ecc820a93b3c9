// Fixtures of the life-cycle tests: scripted answers to the document's questions, a window side
// that names the open documents, and a document driven through the calls a window makes, with
// edits registered for undo as the editing controller registers them.
#pragma once

#include "storage_test_support.h"

#include "document/LifecycleWindow.h"
#include "support/scoped_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <deque>
#include <functional>

namespace ziv::test {

// Plain or attributed text of an item.
inline QString anyTextOf(OutlineItem* item)
{
    const Value value = item->objectForKeyDirectly(KeyValue, FieldText);
    if (auto text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

class ScriptedQuestions : public DocumentQuestions {
public:
    std::deque<CloseAnswer> closeAnswers;
    QString savePath;
    bool overwrite = false;
    bool revert = true;
    bool saveElsewhere = false;
    int closeAsked = 0;
    int saveAsked = 0;
    int overwriteAsked = 0;
    int revertAsked = 0;
    QStringList problems;
    QString lastProposal;

    CloseAnswer askToSaveChanges(const QString&) override
    {
        ++closeAsked;
        if (closeAnswers.empty())
            return CloseAnswer::Cancel;
        const CloseAnswer answer = closeAnswers.front();
        closeAnswers.pop_front();
        return answer;
    }
    QString askSavePath(const QString&, const QString& proposed) override
    {
        ++saveAsked;
        lastProposal = proposed;
        return savePath;
    }
    bool askToOverwriteChangedFile(const QString&) override
    {
        ++overwriteAsked;
        return overwrite;
    }
    bool askToSaveReadOnlyFileElsewhere(const QString&) override { return saveElsewhere; }
    bool askToRevert(const QString&) override
    {
        ++revertAsked;
        return revert;
    }
    void reportProblem(const QString& message) override { problems.append(message); }
};

class FakeLifecycleWindow : public LifecycleWindow {
public:
    QStringList open;
    bool markedText = false;
    int updated = 0;
    QStringList openDocumentPaths() override { return open; }
    bool hasMarkedText() override { return markedText; }
    void updateDocumentLibraryList() override { ++updated; }
};

// A document with its own library folder and trash (XDG_DATA_HOME) and preferences snapshot.
class Life {
public:
    explicit Life(const Ref<Dictionary>& preferences = Dictionary::create())
        : defaults(preferences)
    {
        doc = make();
        doc->makeNewDocument();
    }
    std::unique_ptr<OutlinerDocument> make()
    {
        auto document = std::make_unique<OutlinerDocument>(nullptr, &window);
        document->setCopiedDefaults(defaults);
        document->setQuestions(&questions);
        document->setPasswordPrompt(&prompt);
        return document;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // A new last child of the top item, as the controller adds one: registered, marked
    // modified, and its removal registered for undo.
    OutlineItem* add(const QString& text)
    {
        Outline& outline = doc->document().outline();
        Ref<OutlineItem> item = doc->document().newItem();
        setText(item.get(), text);
        OutlineItem* top = outline.topItem();
        if (OutlineItem* last = top->bottomChild())
            last->insertLowerItem(item.get());
        else
            top->insertChildItem(item.get());
        outline.addItem(item.get(), true, true);
        outline.reconstructSerializedItemsIDs();
        doc->undoManager().registerUndo(item.get(), [] {});
        endEvent();
        return item.get();
    }
    // A text edit with its inverse registered, so that undo and redo alternate.
    void edit(OutlineItem* item, const QString& text)
    {
        const QString old = textOf(item);
        setText(item, text);
        doc->undoManager().registerUndo(item, [this, item, old] { edit(item, old); });
        if (!doc->undoManager().isUndoing() && !doc->undoManager().isRedoing())
            endEvent();
    }
    void endEvent() { QCoreApplication::processEvents(); }

    // Texts of the items below the top item, in order.
    static QStringList textsBelowTop(OutlinerDocument& document)
    {
        QStringList texts;
        OutlineItem* top = document.document().outline().topItem();
        for (OutlineItem* item : document.document().outline().items())
            if (item != top && item->parentStored() == top)
                texts.append(anyTextOf(item));
        return texts;
    }
    QStringList texts() { return textsBelowTop(*doc); }
    std::unique_ptr<OutlinerDocument> reopen(const QString& at)
    {
        auto document = make();
        DocumentError error;
        if (!document->readFromURL(QUrl::fromLocalFile(at), kZivDocumentType, &error))
            return nullptr;
        return document;
    }

    QTemporaryDir dir;
    ScopedEnvironment dataHome {"XDG_DATA_HOME", dir.filePath(QStringLiteral("data"))};
    Ref<Dictionary> defaults;
    ScriptedQuestions questions;
    ScriptedPrompt prompt;
    FakeLifecycleWindow window;
    std::unique_ptr<OutlinerDocument> doc;
};

inline int countEntriesStartingWith(const QString& package, const QString& prefix)
{
    int n = 0;
    for (const QString& name : packageEntries(package))
        n += name.startsWith(prefix) ? 1 : 0;
    return n;
}

inline QString trashFolder(const Life& life)
{
    return life.dir.filePath(QStringLiteral("data/Trash/files"));
}

} // namespace ziv::test
