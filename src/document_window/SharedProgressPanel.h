// Where a document window's long layout work reports its progress: the application's one
// floating progress panel, which lives above this layer and installs itself here.
#pragma once

#include <QString>

namespace ziv {

class SharedProgressPanel {
public:
    virtual ~SharedProgressPanel() = default;
    virtual void setMessage(const QString& message) = 0;
    virtual void setRate(double rate) = 0;
    virtual void hidePanel() = 0;

    // Not owned; null for none (the reports then go nowhere).
    static void install(SharedProgressPanel* panel);
    static SharedProgressPanel* installed();
};

} // namespace ziv
