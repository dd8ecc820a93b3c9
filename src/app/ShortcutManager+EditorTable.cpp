// The built-in editor bindings: the editing actions every set may bind, and the few that have
// keys of their own.
#include "app/ShortcutManager.h"

#include "platform/actions/KeyCodes.h"

namespace ziv {

namespace {

constexpr std::uint32_t Ctl = ControlKeyMask;
constexpr std::uint32_t Opt = AlternateKeyMask;
constexpr std::uint32_t Sft = ShiftKeyMask;
constexpr std::uint32_t Cmd = CommandKeyMask;

// A stroke without a character stands for the modifiers alone, the first half of a chord.
Ref<Dictionary> modifierStroke(std::uint32_t modifiers)
{
    return Dictionary::create({{QStringLiteral("modifiers"), Value(modifiers)}});
}

// The modifiers field is left out when there are none, so its presence means that at least one
// modifier is held with the key.
Ref<Dictionary> keyStroke(char16_t unit, std::uint32_t modifiers = 0)
{
    Ref<Dictionary> stroke = Dictionary::create({{QStringLiteral("unichar"), Value(unsigned(unit))}});
    if (modifiers)
        stroke->setObject(Value(modifiers), QStringLiteral("modifiers"));
    return stroke;
}

// A modifier stroke, then the key with the same modifiers: how a chord is recorded.
Ref<Array> chord(std::uint32_t modifiers, char16_t unit)
{
    // chord(Ctl, SpaceCharacter) gives two strokes: one with only the Control mask, then one with
    // the space and the same mask. codesForSequence() later makes one code of each, the modifiers
    // first and the key second.
    return Array::create({modifierStroke(modifiers), keyStroke(unit, modifiers)});
}

// A sequence of one key stroke, with no modifier stroke before it.
Ref<Array> single(char16_t unit)
{
    return Array::create({keyStroke(unit)});
}

// "Move Word Forward" -> "moveWordForward:".
QString actionForName(const QString& name)
{
    // Only the very first letter is lowered, so the capitals of the later words stay as the joints
    // of the action name. A one-word name such as "Transpose" becomes "transpose:".
    QString action = name;
    action.remove(QLatin1Char(' '));
    if (!action.isEmpty())
        action[0] = action[0].toLower();
    return action + QLatin1Char(':');
}

// Each name serves twice: as the key of the binding in the table and, through actionForName(), as
// the source of its action. Changing the spelling therefore changes the action too, and stored
// sets that use the old name no longer match it.
const char* const plainBindings[] = {
    // Movement
    "Move Forward",
    "Move Backward",
    "Move Word Forward",
    "Move Word Backward",
    "Move Up",
    "Move Up And Modify Selection",
    "Move Down",
    "Move Down And Modify Selection",
    "Move To Beginning Of Line",
    "Move To End Of Line",
    "Move To Beginning Of Paragraph",
    "Move To End Of Paragraph",
    "Move To End Of Document",
    "Move To Beginning Of Document",
    "Move Backward And Modify Selection",
    "Move Forward And Modify Selection",
    "Move Word Forward And Modify Selection",
    "Move Word Backward And Modify Selection",
    // Scrolling
    "Center Selection In Visible Area",
    "Scroll Page Up",
    "Scroll Page Down",
    "Scroll Line Up",
    "Scroll Line Down",
    "Scroll To Beginning Of Document",
    "Scroll To End Of Document",
    // Selection and text changes
    "Transpose",
    "Select Paragraph",
    "Select Line",
    "Select Word",
    "Uppercase Word",
    "Lowercase Word",
    "Capitalize Word",
    // Insertion
    "Insert Tab",
    "Insert Backtab",
    "Insert Newline",
    "Insert Paragraph Separator",
    "Insert Newline Ignoring Field Editor",
    "Insert Tab Ignoring Field Editor",
    // Deletion
    "Delete",
    "Delete Forward",
    "Delete Backward",
    "Delete Backward By Decomposing Previous Character",
    "Delete Word Forward",
    "Delete Word Backward",
    "Delete To Beginning Of Line",
    "Delete To End Of Line",
    "Delete To Beginning Of Paragraph",
    "Delete To End Of Paragraph",
    // Mark and yank
    "Yank",
    "Set Mark",
    "Delete To Mark",
    "Select To Mark",
    "Swap With Mark",
    // Field movement
    "Move To Previous Field",
    "Move To First Field",
    "Move To Last Field",
};

} // namespace

// Builds a new table on each call, from binding name to entry. The constructor takes it as the
// editor half of the built-in set, and createLookupDictionaryForEditor() walks its names, so a
// binding that is not here cannot be given keys by a stored set.
Ref<Dictionary> ShortcutManager::editorKeyBindingsDictionary()
{
    const QString item = QStringLiteral("item");
    // For bindings that carry out several actions; the order of the names is the order in which
    // they are stored.
    auto actions = [](std::initializer_list<const char*> names) {
        Ref<Array> list = Array::create();
        for (const char* name : names)
            list->addObject(QString::fromLatin1(name));
        return Value(list);
    };
    auto sequences = [](std::initializer_list<Ref<Array>> list) {
        Ref<Array> all = Array::create();
        for (const Ref<Array>& sequence : list)
            all->addObject(sequence);
        return all;
    };

    Ref<Dictionary> table = Dictionary::create();
    // Null keys make an entry that has an action but no key sequences: it is known to every set,
    // yet has no key until a set gives it one.
    auto add
        = [&](const char* name, const Ref<Array>& keys, const Value& action, const QString& context = {}) {
              table->setObject(
                  keyBindingDictionaryWithModifiersAndkeys(keys, action, context), QString::fromLatin1(name));
          };
    // The Delete key of a PC keyboard sends the delete-forward key, not the delete character its
    // Backspace key sends: both delete the selected items.
    add("Delete Item",
        sequences({single(BackspaceCharacter), single(DeleteCharacter), single(DeleteFunctionKey)}),
        QStringLiteral("deleteItem:"), item);
    add("Issue Single Click Action", sequences({single(SpaceCharacter)}),
        QStringLiteral("doSingleClickActionViaShortcut:"), item);
    // Control-Space is also bound to the Option-click action below. This one has the context
    // "item", and entries with a context are placed before plain ones in the lookup, so it is met
    // first.
    add("Issue Right Click Action", sequences({chord(Ctl, SpaceCharacter)}),
        QStringLiteral("doRightClickActionViaShortcut:"), item);
    add("Move To Parent", sequences({chord(Cmd | Opt, LeftArrowFunctionKey)}),
        QStringLiteral("moveToParent:"));
    add("Move To Upper", sequences({chord(Cmd | Opt, UpArrowFunctionKey)}), QStringLiteral("moveToUpper:"));
    add("Move To Lower", sequences({chord(Cmd | Opt, DownArrowFunctionKey)}), QStringLiteral("moveToLower:"));
    add("Move To Child", sequences({chord(Cmd | Opt, RightArrowFunctionKey)}),
        QStringLiteral("moveToChild:"));
    add("Insert Line Break", sequences({chord(Sft, CarriageReturnCharacter)}),
        QStringLiteral("insertSoftReturn:"));
    add("Add New Item", sequences({single(EnterCharacter)}), QStringLiteral("addNewItem:"));
    add("Move To Next Editor", sequences({chord(Cmd | Opt, u'o')}), QStringLiteral("moveToNextEditor:"));
    add("Select Column", sequences({chord(Opt, HomeFunctionKey)}), QStringLiteral("selectColumn:"));
    add("Issue Option+Click Action", sequences({chord(Ctl, SpaceCharacter)}),
        QStringLiteral("doOptionClickActionViaShortcut:"));
    // Neither this binding nor the others passed with null keys can be triggered under the
    // built-in set.
    add("Insert Newline Ignoring Field Editor And Move Backward", nullptr,
        actions({"insertNewlineIgnoringFieldEditor:", "moveBackward:"}));
    add("Move Backward And Move To Beginning Of Paragraph", nullptr,
        actions({"moveBackward:", "moveToBeginningOfParagraph:"}));
    add("Move Forward And Move To End Of Paragraph", nullptr,
        actions({"moveForward:", "moveToEndOfParagraph:"}));
    add("Delete Line", nullptr, actions({"moveToBeginningOfLine:", "deleteToEndOfLine:"}));
    // The name is spelt so in every stored set.
    add("Move To Next FIeld", nullptr, QStringLiteral("moveToNextField:"));
    // These names need no keys and no context, and their action follows from the name, so a list
    // of names is enough.
    for (const char* name : plainBindings)
        add(name, nullptr, actionForName(QString::fromLatin1(name)));
    return table;
}

// Turns the short strokes made above into full entries. It writes into new dictionaries, and
// leaves out each part that would be empty, so readers can take a missing field as "none".
Ref<Dictionary> ShortcutManager::keyBindingDictionaryWithModifiersAndkeys(
    const Ref<Array>& sequences, const Value& action, const QString& context)
{
    Ref<Dictionary> entry = Dictionary::create();
    Ref<Array> madeSequences = Array::create();
    if (sequences) {
        for (const Value& sequenceValue : *sequences) {
            Ref<Array> sequence = sequenceValue.toArray();
            // A value that is not an array is skipped and does not end the loop.
            if (!sequence)
                continue;
            Ref<Array> strokes = Array::create();
            for (const Value& strokeValue : *sequence) {
                const Ref<Dictionary> given = strokeValue.toDictionary();
                // A stroke with neither a character nor modifiers still adds an empty dictionary,
                // so the number of strokes in the sequence is kept.
                Ref<Dictionary> stroke = Dictionary::create();
                if (given && !given->objectForKey(QStringLiteral("unichar")).isNil()) {
                    const unsigned unit = unsigned(given->objectForKey(QStringLiteral("unichar")).toUInt64());
                    // The character is stored both as text and as a number: for the letter o,
                    // "key" is "o" and "unichar" is 111. codesForSequence() knows a key stroke by
                    // its "key" field and would take one without it for a modifier stroke.
                    stroke->setObject(QString(QChar(char16_t(unit))), QStringLiteral("key"));
                    stroke->setObject(Value(unit), QStringLiteral("unichar"));
                    if (!given->objectForKey(QStringLiteral("modifiers")).isNil())
                        stroke->setObject(
                            given->objectForKey(QStringLiteral("modifiers")), QStringLiteral("modifiers"));
                } else if (given && !given->objectForKey(QStringLiteral("modifiers")).isNil()) {
                    stroke->setObject(
                        given->objectForKey(QStringLiteral("modifiers")), QStringLiteral("modifiers"));
                }
                strokes->addObject(stroke);
            }
            madeSequences->addObject(strokes);
        }
    }
    if (madeSequences->count())
        entry->setObject(madeSequences, QStringLiteral("key sequences"));
    // A single action is wrapped in an array, so readers only ever handle a list. An empty string
    // or an empty array leaves the field out.
    if (action.isString() && !action.toString().isEmpty())
        entry->setObject(Array::create({action}), QStringLiteral("action"));
    else if (action.isArray() && action.toArray()->count())
        entry->setObject(action, QStringLiteral("action"));
    // Without a context the field is missing, which puts the binding in the plain group of the
    // lookup.
    if (!context.isEmpty())
        entry->setObject(context, QStringLiteral("context"));
    return entry;
}

} // namespace ziv
