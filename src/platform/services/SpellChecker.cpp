/*
 * Checks words against a Hunspell dictionary together with two lists, the learned and the ignored
 * words. Loading a language builds a new engine and then reads the user dictionary into it, so the
 * engine has to be in place first. Text is cut into words by Qt's boundary finder, and each
 * candidate goes through isWordCorrect. While no dictionary is loaded, words count as correct and
 * no guesses are given.
 */
#include "platform/services/SpellChecker.h"

#include "platform/files/ApplicationFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTextBoundaryFinder>

#include <algorithm>

#include <hunspell/hunspell.hxx>

namespace ziv {

namespace {

// Where Debian's dictionary packages put their files.
const QStringList& dictionaryFolders()
{
    static const QStringList folders {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
        QStringLiteral("/usr/share/myspell/dicts")};
    return folders;
}

// A run of letters (with apostrophes inside) worth checking: no digits, not a single letter.
bool isCheckableWord(const QString& word)
{
    if (word.size() < 2)
        return false;
    // "don't" passes, while "mp3" is turned away for its digit.
    bool letters = false;
    for (const QChar c : word) {
        if (c.isDigit() || c == QLatin1Char('_'))
            return false;
        letters = letters || c.isLetter();
    }
    return letters;
}

// Calls visit with each checkable word that begins at or after start, until visit returns false.
template<class F> void forEachWord(const QString& string, qsizetype start, F&& visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, string);
    finder.setPosition(int(std::clamp<qsizetype>(start, 0, string.size())));
    // A start inside a word steps back to its beginning, and the test against start below then
    // skips that word. With "helo wrld" and start 2, the walk begins at 0, passes over "helo" and
    // visits "wrld" at 5.
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    qsizetype from = finder.position();
    while (from >= 0 && from < string.size()) {
        const qsizetype to = finder.toNextBoundary();
        if (to < 0)
            break;
        const QString word = string.mid(from, to - from);
        // The pieces between boundaries include spaces and punctuation; the test of the first
        // character drops them.
        if (word.front().isLetter() && isCheckableWord(word) && from >= start)
            if (!visit(Range {from, to - from}, word))
                return;
        from = to;
    }
}

} // namespace

struct SpellChecker::Engine {
    std::unique_ptr<Hunspell> hunspell;
    bool utf8 = true;
};

SpellChecker& SpellChecker::shared()
{
    static SpellChecker checker;
    return checker;
}

SpellChecker::SpellChecker()
{
    const QString system = QLocale::system().name();
    if (!loadLanguage(system))
        loadLanguage(QStringLiteral("en_US"));
}

// Defined here because unique_ptr can delete an Engine only where the type is complete.
SpellChecker::~SpellChecker() = default;

bool SpellChecker::loadLanguage(const QString& language)
{
    for (const QString& folder : dictionaryFolders()) {
        const QString aff = folder + QLatin1Char('/') + language + QStringLiteral(".aff");
        const QString dic = folder + QLatin1Char('/') + language + QStringLiteral(".dic");
        // Hunspell needs both files, so a folder with only one is passed over; the first folder
        // with the pair wins.
        if (!QFileInfo::exists(aff) || !QFileInfo::exists(dic))
            continue;
        auto engine = std::make_unique<Engine>();
        engine->hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        engine->utf8 = QString::fromStdString(engine->hunspell->get_dict_encoding()).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
        // Reached only when a dictionary was found; otherwise the engine and language stay as they
        // were.
        _engine = std::move(engine);
        _language = language;
        // This must follow the new engine, since the learned words are added to whichever engine
        // is current. It also replaces a path set earlier, so a custom path has to be set after
        // loading.
        setUserDictionaryPath(defaultUserDictionaryPath(language));
        return true;
    }
    return false;
}

bool SpellChecker::isAvailable() const
{
    return _engine && _engine->hunspell;
}

QString SpellChecker::defaultUserDictionaryPath(const QString& language)
{
    return libraryDirectory() + QStringLiteral("/Spelling/") + language + QStringLiteral(".dic");
}

void SpellChecker::setUserDictionaryPath(const QString& path)
{
    _userDictionaryPath = path;
    // Cleared before the file is opened, so a missing file means an empty list.
    _learned.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // A user dictionary is a short list; a huge or binary file is not one of ours.
    constexpr qint64 kLargestUserDictionary = 4 * 1024 * 1024;
    if (file.size() > kLargestUserDictionary)
        return;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty() && !_learned.contains(word)) {
            _learned.append(word);
            if (isAvailable())
                _engine->hunspell->add(encode(word));
        }
    }
}

std::string SpellChecker::encode(const QString& word) const
{
    // Hunspell knows the typographic apostrophe only where the dictionary lists it.
    QString plain = word;
    plain.replace(QChar(0x2019), QLatin1Char('\''));
    const QByteArray bytes = !_engine || _engine->utf8 ? plain.toUtf8() : plain.toLatin1();
    return bytes.toStdString();
}

QString SpellChecker::decode(const std::string& word) const
{
    return !_engine || _engine->utf8 ? QString::fromStdString(word) : QString::fromLatin1(word.data(), qsizetype(word.size()));
}

bool SpellChecker::isWordCorrect(const QString& word) const
{
    // Anything that cannot be judged counts as correct. Ignored and learned words are compared
    // exactly, including case.
    if (!isAvailable() || !isCheckableWord(word) || _ignored.contains(word) || _learned.contains(word))
        return true;
    return _engine->hunspell->spell(encode(word));
}

Range SpellChecker::checkSpellingOfString(const QString& string, qsizetype start) const
{
    Range found {Range::NotFound, 0};
    if (!isAvailable())
        return found;
    forEachWord(string, start, [&](Range range, const QString& word) {
        // True moves on to the next word; false ends the walk with the first misspelling in found.
        if (isWordCorrect(word))
            return true;
        found = range;
        return false;
    });
    return found;
}

std::vector<Range> SpellChecker::misspelledRanges(const QString& string) const
{
    std::vector<Range> ranges;
    if (!isAvailable())
        return ranges;
    forEachWord(string, 0, [&](Range range, const QString& word) {
        if (!isWordCorrect(word))
            ranges.push_back(range);
        return true;
    });
    return ranges;
}

QStringList SpellChecker::guessesForWord(const QString& word) const
{
    QStringList guesses;
    if (!isAvailable() || word.isEmpty())
        return guesses;
    for (const std::string& guess : _engine->hunspell->suggest(encode(word)))
        guesses.append(decode(guess));
    return guesses;
}

bool SpellChecker::learnWord(const QString& word)
{
    const QString trimmed = word.trimmed();
    // The file holds one word a line, so a word with a line break inside would be read back as
    // two.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('\n')))
        return false;
    // The word counts as learned from here on, even if saving fails; false then means only that it
    // was not written.
    if (!_learned.contains(trimmed))
        _learned.append(trimmed);
    if (isAvailable())
        _engine->hunspell->add(encode(trimmed));
    if (_userDictionaryPath.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(_userDictionaryPath).absolutePath());
    // The whole list is rewritten. QSaveFile replaces the old file only on commit, so a failed
    // write leaves the earlier list intact.
    QSaveFile file(_userDictionaryPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(_learned.join(QLatin1Char('\n')).toUtf8());
    file.write("\n");
    return file.commit();
}

void SpellChecker::ignoreWord(const QString& word)
{
    if (!word.isEmpty() && !_ignored.contains(word))
        _ignored.append(word);
}

} // namespace ziv
