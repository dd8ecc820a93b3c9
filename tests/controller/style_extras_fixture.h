// The application around the stylesheet-library, named-style, border and sort commands, held as
// data: the library list, saved line and box styles, the named-style menus and a chosen file.
#pragma once

#include "styling_fixture.h"

#include "controller/StyleExtrasServices.h"

namespace ziv::test {

// Stands in for the application services by plain public data: a test fills the lists and the
// chosen file, the controller reads them through the StyleExtrasServices interface, and saves and
// menu updates are recorded for the test to check. The constructor preloads line and box styles,
// so border commands have entries to pick by index. A fixture reaches the object through
// owner.extras, set either by StyleExtrasFixture or by installStyleExtrasServices. makeRule, line
// and box build the rules and borders that tests pass in or expect.
class FakeStyleExtrasServices : public StyleExtrasServices {
public:
    Ref<Array> library = Array::create();
    Ref<Array> lineStyles = Array::create();
    Ref<Array> savedLineStyles = Array::create();
    Ref<Array> boxStyles = Array::create();
    std::vector<MenuEntry> namedStyleMenu;
    int namedStyleMenuUpdates = 0;
    int libraryUpdates = 0;
    std::vector<std::pair<QString, Ref<Dictionary>>> saved; // "library" or "file", object
    QString chosenFile;
    bool borderPaletteVisible = false;

    FakeStyleExtrasServices()
    {
        // The order fixes the indexes that border tags refer to: 0 is solid, 1 dashed, 2 double.
        for (const char* style : {"solid", "dashed", "double"}) {
            Ref<Dictionary> line = Dictionary::create();
            line->setObject(QString::fromLatin1(style), QStringLiteral("style"));
            line->setObject(1.0, QStringLiteral("thickness"));
            lineStyles->addObject(line);
        }
        Ref<Dictionary> saved = Dictionary::create();
        Ref<Dictionary> dotted = Dictionary::create();
        dotted->setObject(QStringLiteral("dotted"), QStringLiteral("style"));
        // A saved line style holds its line one level deeper than a default one: "style" is a
        // dictionary here, but a plain name in lineStyles.
        saved->setObject(dotted, QStringLiteral("style"));
        savedLineStyles->addObject(saved);
        Ref<Dictionary> box = Dictionary::create();
        Ref<Dictionary> sides = Dictionary::create();
        sides->setObject(dotted, QStringLiteral("top"));
        sides->setObject(dotted, QStringLiteral("bottom"));
        box->setObject(sides, QStringLiteral("style"));
        boxStyles->addObject(box);
    }
    Ref<Array> styleSheetLibraryList() const override { return library; }
    void updateStyleSheetLibraryList() override { ++libraryUpdates; }
    void saveToLibrary(const Ref<Dictionary>& object, const QString&, const QString&, const QString&) override
    {
        // Keeps only the destination and the object; the three text arguments are dropped, so
        // tests can't check them here.
        saved.emplace_back(QStringLiteral("library"), object);
    }
    void saveToFile(const Ref<Dictionary>& object, const QString&, const QString&, const QString&) override
    {
        saved.emplace_back(QStringLiteral("file"), object);
    }
    QString chooseFileWithExtensions(const QStringList&) override { return chosenFile; }
    void setNamedStyleMenuItems(const std::vector<MenuEntry>& entries) override
    {
        namedStyleMenu = entries;
        ++namedStyleMenuUpdates;
    }
    Ref<Array> defaultLineStyles() const override { return lineStyles; }
    Ref<Array> customLineStyles() const override { return savedLineStyles; }
    Ref<Array> customBoxStyles() const override { return boxStyles; }
    bool isBorderPaletteVisible() const override { return borderPaletteVisible; }
};

// Services for a plain fixture (the undo table builds its own): a fresh set per call.
inline FakeStyleExtrasServices& installStyleExtrasServices(ControllerFixture& fixture)
{
    // The static map owns the services, because owner.extras gets only the bare pointer. A second
    // call for the same fixture destroys the earlier set, so references returned before must no
    // longer be used.
    static std::map<const ControllerFixture*, std::unique_ptr<FakeStyleExtrasServices>> held;
    auto& services = held[&fixture];
    services = std::make_unique<FakeStyleExtrasServices>();
    fixture.owner.extras = services.get();
    return *services;
}

// The extras member is destroyed before the base class that holds owner, so the destructor clears
// the pointer first and the base never tears down with a dangling one.
class StyleExtrasFixture : public StylingFixture {
public:
    StyleExtrasFixture() { owner.extras = &extras; }
    ~StyleExtrasFixture() { owner.extras = nullptr; }
    FakeStyleExtrasServices extras;
};

inline Ref<Dictionary> makeRule(const QString& format, int from, int to, const Value& value = Value())
{
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(format, QStringLiteral("format"));
    rule->setObject(from, QStringLiteral("level from"));
    rule->setObject(to, QStringLiteral("level to"));
    // A nil value leaves the key out altogether. The merge reads such a rule as a request to
    // remove the one with the same format and levels.
    if (!value.isNil())
        rule->setObject(value, QStringLiteral("value"));
    return rule;
}

inline Ref<Dictionary> line(const char* style)
{
    Ref<Dictionary> line = Dictionary::create();
    line->setObject(QString::fromLatin1(style), QStringLiteral("style"));
    return line;
}

// A null style gives the side an empty dictionary, which clears that side in a merge, whereas
// "none" is a real style and is kept.
inline Ref<Dictionary> box(std::initializer_list<std::pair<const char*, const char*>> sides)
{
    Ref<Dictionary> box = Dictionary::create();
    for (const auto& [side, style] : sides)
        box->setObject(style ? Value(line(style)) : Value(Dictionary::create()), QString::fromLatin1(side));
    return box;
}

} // namespace ziv::test
