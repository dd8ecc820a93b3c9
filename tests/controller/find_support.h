// A find panel and window stand-in for the find and highlight tests, and the options dictionary
// the window hands to the find commands.
#pragma once

#include "../support/qt_printers.h"
#include "controller/FindServices.h"
#include "platform/values/Dictionary.h"

#include <ostream>

#include <QStringList>

namespace ziv {
inline void PrintTo(const Range& range, std::ostream* os)
{
    *os << "{" << range.location << ", " << range.length << "}";
}
} // namespace ziv

namespace ziv::test {

class FakeFindServices : public FindServices {
public:
    QString find {};
    bool caseInsensitive = true;
    int word = 0;
    bool allResults = true;
    bool panelShown = false;
    bool toolbarField = false;
    bool filterPane = false;
    QStringList panelMessages; // every message line set, empty clears included
    QStringList flashed;
    int redisplays = 0;

    QString findString() const override { return find; }
    bool isCaseInsensitive() const override { return caseInsensitive; }
    int wordMatchMode() const override { return word; }
    bool areAllResultsShown() const override { return allResults; }
    bool isFindPanelShown() const override { return panelShown; }
    void setStringToMessage(const QString& message) override { panelMessages.append(message); }
    bool isToolbarFindFieldShown() const override { return toolbarField; }
    bool isStringFindActiveOnFilterPane() const override { return filterPane; }
    void flashMessage(const QString& message) override { flashed.append(message); }
    void redisplayTextViews() override { ++redisplays; }
};

struct FindOptionValues {
    QString find {};
    QString replace {};
    bool caseInsensitive = true;
    int word = 0;
    bool displayedOnly = false;
    bool hoistedOnly = false;
};

// As the find panel builds it: the strings only when not empty.
inline Ref<Dictionary> findOptions(const FindOptionValues& values)
{
    Ref<Dictionary> options = Dictionary::create();
    options->setObject(values.caseInsensitive, QStringLiteral("case insensitive"));
    options->setObject(values.word, QStringLiteral("word"));
    options->setObject(values.displayedOnly, QStringLiteral("only displayed item"));
    options->setObject(values.hoistedOnly, QStringLiteral("only hoisted family"));
    if (!values.find.isEmpty())
        options->setObject(values.find, QStringLiteral("find string"));
    if (!values.replace.isEmpty())
        options->setObject(values.replace, QStringLiteral("replace string"));
    return options;
}

} // namespace ziv::test
