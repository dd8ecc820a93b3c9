/*
 * Turns the bytes of a document into attributed text and hands it to importResultFromText of the
 * base class, which makes the items. Two readers are tried in turn, and a failure or partial
 * reading is kept as the last error or the damage description.
 */
#include "Plugins_non_bundled/FileImport/Word/DocumentImportWord.h"

#include "platform/text/AttributedString.h"
#include "platform/textformats/DocumentTextReader.h"
#include "platform/textformats/WordDocumentReader.h"
#include "toolbox/AdvancedLog.h"

namespace ziv {

DocumentImportWord::DocumentImportWord()
    : DocumentImportRichText(QStringLiteral("DocumentImportWord"))
{
}

QString DocumentImportWord::displayName() const
{
    return localizedDisplayName(QStringLiteral("DocumentImportWord"), QStringLiteral("Word Document"));
}

Ref<Dictionary> DocumentImportWord::importFrom(const QString& path)
{
    setLastError({});
    const std::optional<QByteArray> data = readFileToImport(path);
    return data ? importFromData(*data) : nullptr;
}

Ref<Dictionary> DocumentImportWord::importFromData(const QByteArray& data)
{
    setLastError({});
    setDamage({});
    Ref<Dictionary> documentAttributes;
    QString damage;
    // A null text leads to the second reader, which fills in the error on failure and may report
    // damage along with a text it could read.
    Ref<AttributedString> text = attributedStringWithWordDocument(data, &documentAttributes);
    if (!text) {
        TextReadingError error;
        text = attributedStringWithDocumentData(data, &documentAttributes, &error);
        if (!text) {
            ADVANCED_LOG("*** failed to import Word document: [%d] %@", error.code, error.description);
            setLastError(QStringLiteral("The file cannot be read as a Word document: %1.").arg(error.description));
            return nullptr;
        }
        damage = error.damage;
    }
    // The damage is recorded only with a result, so a failed import leaves the description empty.
    Ref<Dictionary> result = importResultFromText(*text, paperWidthOfDocumentAttributes(documentAttributes));
    if (result)
        setDamage(damage);
    return result;
}

} // namespace ziv
