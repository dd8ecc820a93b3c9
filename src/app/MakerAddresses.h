// Where the program reaches its maker: the update server, the download and product pages and the
// mail addresses of the Help menu. They are settings, so that a build made elsewhere points them
// at its own; the defaults name no real host, and a check or message to them fails visibly.
#pragma once

#include <QString>

namespace ziv {

class UserDefaults;

inline const QString kUpdateServerAddressKey = QStringLiteral("global.updateServerAddress");
inline const QString kDownloadPageAddressKey = QStringLiteral("global.downloadPageAddress");
inline const QString kProductPageAddressKey = QStringLiteral("global.productPageAddress");
inline const QString kBugReportAddressKey = QStringLiteral("global.bugReportAddress");
inline const QString kSupportAddressKey = QStringLiteral("global.supportAddress");
inline const QString kFeedbackAddressKey = QStringLiteral("global.feedbackAddress");

// Registers the defaults of the addresses above (a value the user set stays).
void registerMakerAddresses(UserDefaults& defaults);

} // namespace ziv
