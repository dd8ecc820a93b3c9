// Values in two words and dictionaries of one entry kept in place: every kind still reads, copies
// and compares as before, and a dictionary moves between its two forms without losing an entry.
#include "platform/values/Archiver.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using namespace ziv;

namespace {

QStringList keysOf(const Dictionary& dictionary)
{
    QStringList keys;
    for (const auto& entry : dictionary)
        keys.append(entry.key);
    return keys;
}

} // namespace

TEST(CompactValues, BoxedLeavesCopyMoveAndCompareAsBefore)
{
    struct Case {
        const char* name;
        std::function<Value()> make;
        std::function<void(const Value&)> check;
    };
    const Case cases[] = {
        {"string", [] { return Value(QStringLiteral("some text")); },
            [](const Value& v) { EXPECT_EQ(v.toString(), QStringLiteral("some text")); }},
        {"decimal", [] { return Value::decimal(QStringLiteral("-12.50")); },
            [](const Value& v) { EXPECT_EQ(v.decimalText(), QStringLiteral("-12.5")); }},
        {"data", [] { return Value::data(QByteArray("\x01\x02\x03", 3)); },
            [](const Value& v) { EXPECT_EQ(v.toData(), QByteArray("\x01\x02\x03", 3)); }},
        {"point", [] { return Value::point(QPointF(1.5, -2)); },
            [](const Value& v) { EXPECT_EQ(v.toPoint(), QPointF(1.5, -2)); }},
        {"size", [] { return Value::size(QSizeF(3, 4)); },
            [](const Value& v) { EXPECT_EQ(v.toSize(), QSizeF(3, 4)); }},
        {"range", [] { return Value::range(Range {Range::NotFound, 7}); },
            [](const Value& v) { EXPECT_EQ(v.toRange(), (Range {Range::NotFound, 7})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value original = c.make();
        Value copy = original;
        EXPECT_TRUE(copy.isIdenticalTo(original));
        Value moved = std::move(copy);
        EXPECT_TRUE(copy.isNil());
        c.check(moved);
        EXPECT_EQ(moved, c.make()); // equal content from another box
        Value assigned;
        assigned = original;
        original = Value(); // the box stays alive while a holder remains
        c.check(assigned);
        const Value reread = unarchiveObjectWithData(archivedDataWithRootObject(assigned));
        EXPECT_EQ(reread, assigned);
    }
}

TEST(CompactValues, ADictionaryOfOneEntryGrowsShrinksAndCopies)
{
    Ref<Dictionary> d = Dictionary::create();
    d->setObject(Value(1), QStringLiteral("a"));
    EXPECT_EQ(d->count(), 1);
    d->setObject(Value(2), QStringLiteral("a")); // replaced in place
    EXPECT_EQ(d->integerForKey(QStringLiteral("a")), 2);
    d->removeObjectForKey(QStringLiteral("a"));
    EXPECT_TRUE(d->isEmpty());
    EXPECT_TRUE(d->objectForKey(QStringLiteral("a")).isNil());
    d->setObject(Value(3), QStringLiteral("b"));
    d->setObject(Value(4), QStringLiteral("c")); // leaves the in-place form
    for (int i = 0; i < 20; ++i) // past the size that gets an index
        d->setObject(Value(i), QStringLiteral("k%1").arg(i));
    EXPECT_EQ(d->count(), 22);
    EXPECT_EQ(keysOf(*d).mid(0, 3), (QStringList {"b", "c", "k0"}));
    EXPECT_EQ(d->integerForKey(QStringLiteral("k19")), 19);
    for (int i = 0; i < 20; ++i)
        d->removeObjectForKey(QStringLiteral("k%1").arg(i));
    EXPECT_EQ(keysOf(*d), (QStringList {"b", "c"}));

    Ref<Dictionary> one = Dictionary::create({{QStringLiteral("x"), Value(QStringLiteral("y"))}});
    Ref<Dictionary> copy = one->mutableCopy();
    Ref<Dictionary> deep = Value(one).deepCopy().toDictionary();
    for (const Ref<Dictionary>& other : {copy, deep}) {
        EXPECT_NE(other.get(), one.get());
        EXPECT_EQ(Value(other), Value(one));
        EXPECT_EQ(keysOf(*other), QStringList {"x"});
    }
    copy->setObject(Value(5), QStringLiteral("z"));
    EXPECT_EQ(one->count(), 1);
    one->removeAllObjects();
    one->addEntriesFromDictionary(*copy);
    EXPECT_EQ(keysOf(*one), (QStringList {"x", "z"}));
}

TEST(CompactValues, RegisteredAndOtherKeysFindTheirEntriesByText)
{
    static const QString registered = QStringLiteral("a registered key");
    registerDictionaryKeys({registered});
    Ref<Dictionary> d = Dictionary::create();
    d->setObject(Value(1), registered);
    d->setObject(Value(2), QStringLiteral("a key of its own"));
    // The same texts built anew, sharing nothing with the keys stored.
    const QString sameRegistered = QString(registered.data(), registered.size());
    const QString sameOwn = QStringLiteral("a key of ") + QStringLiteral("its own");
    EXPECT_EQ(d->integerForKey(sameRegistered), 1);
    EXPECT_EQ(d->integerForKey(sameOwn), 2);
    d->setObject(Value(3), sameRegistered);
    EXPECT_EQ(d->count(), 2);
    EXPECT_EQ(d->integerForKey(registered), 3);
}

// Keys numbered for flat containers give back their texts: registered keys, texts of their own,
// the same texts built anew, the empty text; a null text gets no number.
TEST(CompactValues, NumberedKeysGiveBackTheirTexts)
{
    static const QString registered = QStringLiteral("a registered numbered key");
    registerDictionaryKeys({registered});
    const QString own = QStringLiteral("a numbered key of its own");
    const QString texts[] = {registered, QString(registered.data(), registered.size()), own,
        QStringLiteral("a numbered key ") + QStringLiteral("of its own"), QStringLiteral(""),
        QStringLiteral("column_") + QString::number(12345)};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const std::uint32_t code = Dictionary::keyCode(text);
        ASSERT_NE(code, Dictionary::NoKeyCode);
        EXPECT_EQ(Dictionary::keyTextOfCode(code), text);
        EXPECT_EQ(Dictionary::keyTextOfCode(code).isNull(), text.isNull());
        EXPECT_EQ(Dictionary::keyCode(text), code); // asked again, the same number
    }
    // A text of its own keeps one number, however its characters were made.
    EXPECT_EQ(Dictionary::keyCode(texts[2]), Dictionary::keyCode(texts[3]));
    EXPECT_NE(Dictionary::keyCode(registered), Dictionary::keyCode(own));
    EXPECT_EQ(Dictionary::keyCode(QString()), Dictionary::NoKeyCode);

    // Texts made one after another, most in characters just freed by the one before: a number
    // remembered for those characters must never answer for another text.
    for (int i = 0; i < 2000; ++i) {
        const QString made = QStringLiteral("key %1 made in turn").arg(i);
        ASSERT_EQ(Dictionary::keyTextOfCode(Dictionary::keyCode(made)), made);
    }
    // Numbered on several threads at once, each text gets one number.
    constexpr int kThreads = 4, kTexts = 300;
    std::vector<std::vector<std::uint32_t>> codes(kThreads, std::vector<std::uint32_t>(kTexts));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTexts; ++i)
                codes[size_t(t)][size_t(i)] = Dictionary::keyCode(QStringLiteral("shared key %1").arg(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kTexts; ++i) {
        EXPECT_EQ(Dictionary::keyTextOfCode(codes[0][size_t(i)]), QStringLiteral("shared key %1").arg(i));
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(codes[size_t(t)][size_t(i)], codes[0][size_t(i)]) << i;
    }
}

// Flat items compare keys by number, so equal texts must get one number however their characters
// were made (string constants of two sources share characters only where the linker merges them)
// and whichever was registered or numbered first.
TEST(CompactValues, EqualKeyTextsHaveOneNumber)
{
    static const QString registered = QStringLiteral("a key registered from two sources");
    registerDictionaryKeys({registered});
    const QString registeredAgain = QString(registered.data(), registered.size());
    registerDictionaryKeys({registeredAgain});
    const QString numberedFirst = QStringLiteral("a key numbered before it was registered");
    const std::uint32_t numberedFirstCode = Dictionary::keyCode(numberedFirst);
    registerDictionaryKeys({QString(numberedFirst.data(), numberedFirst.size())});
    const struct {
        QString a, b;
    } pairs[] = {
        {registered, registeredAgain},
        {registered, QStringLiteral("a key registered ") + QStringLiteral("from two sources")},
        {registeredAgain, QString(registered.data(), registered.size())},
        {numberedFirst, QString(numberedFirst.data(), numberedFirst.size())},
    };
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a.toStdString());
        EXPECT_EQ(Dictionary::keyCode(a), Dictionary::keyCode(b));
        EXPECT_EQ(Dictionary::keyTextOfCode(Dictionary::keyCode(b)), b);
    }
    EXPECT_EQ(Dictionary::keyCode(numberedFirst), numberedFirstCode);
    EXPECT_NE(Dictionary::keyCode(registered), Dictionary::keyCode(numberedFirst));
}

TEST(CompactValues, TakeEachHandsEveryEntryOverInOrderAndEmpties)
{
    for (int size : {0, 1, 2, 30}) {
        SCOPED_TRACE(size);
        Ref<Dictionary> d = Dictionary::create();
        Ref<Array> held = Array::create();
        for (int i = 0; i < size; ++i)
            d->setObject(Value(Array::create({Value(i)})), QStringLiteral("e%1").arg(i));
        d->removeObjectForKey(QStringLiteral("e0")); // a hole is passed over
        QStringList keys;
        d->takeEach([&](const QString& key, Value&& value) {
            keys.append(key);
            held->addObject(std::move(value));
        });
        EXPECT_TRUE(d->isEmpty());
        EXPECT_EQ(keysOf(*d), QStringList());
        EXPECT_EQ(keys.size(), std::max(size - 1, 0));
        if (size > 1) {
            EXPECT_EQ(keys.first(), QStringLiteral("e1"));
            EXPECT_EQ(held->objectAtIndex(0).toArray()->objectAtIndex(0).toInt(), 1);
        }
        d->setObject(Value(7), QStringLiteral("again")); // usable afterwards
        EXPECT_EQ(d->integerForKey(QStringLiteral("again")), 7);
    }
}
