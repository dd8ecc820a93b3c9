// The spelling checker, on the desktop's Hunspell dictionaries: finds misspelled words, offers
// guesses, and keeps the words the user taught it in a dictionary of their own under the
// library folder (one word a line), and the words to ignore for the life of the process.
#pragma once

#include "platform/values/Value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ziv {

class SpellChecker {
public:
    // The one checker of the process, on the dictionary of the user's language (or English).
    static SpellChecker& shared();

    SpellChecker();
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // Loads the dictionary "language" ("en_US") from the folders Hunspell's dictionaries are
    // installed in; false (and no checking) when none is found.
    bool loadLanguage(const QString& language);
    bool isAvailable() const;
    QString language() const { return _language; }

    // The user's own dictionary: the words learnt, one a line; read when it is set.
    static QString defaultUserDictionaryPath(const QString& language);
    void setUserDictionaryPath(const QString& path);
    QString userDictionaryPath() const { return _userDictionaryPath; }

    bool isWordCorrect(const QString& word) const;
    // The first misspelled word at or after start; an empty range at NotFound when there is none.
    Range checkSpellingOfString(const QString& string, qsizetype start) const;
    // Every misspelled word of the text, in order.
    std::vector<Range> misspelledRanges(const QString& string) const;
    QStringList guessesForWord(const QString& word) const;

    // Learnt words are written to the user's dictionary at once; ignored words are forgotten
    // when the program ends.
    bool learnWord(const QString& word);
    void ignoreWord(const QString& word);
    bool hasLearnedWord(const QString& word) const { return _learned.contains(word); }

private:
    struct Engine;
    std::string encode(const QString& word) const;
    QString decode(const std::string& word) const;

    std::unique_ptr<Engine> _engine;
    QString _language;
    QString _userDictionaryPath;
    QStringList _learned;
    QStringList _ignored;
};

} // namespace ziv
