// Helpers shared by the application-shell tests: a responder that records what it performed.
#pragma once

#include "platform/actions/KeyCodes.h"
#include "platform/actions/MenuItem.h"
#include "platform/actions/Responder.h"

#include <QAction>
#include <QStringList>

#include <cstdint>

namespace ziv::test {

// Modifier masks written short in key tables.
inline constexpr std::uint32_t Ctl = ControlKeyMask;
inline constexpr std::uint32_t Cmd = CommandKeyMask;

class RecordingResponder : public Responder {
public:
    explicit RecordingResponder(QString name = QStringLiteral("RecordingResponder"))
        : _name(std::move(name))
    {
    }
    QString responderClassName() const override { return _name; }
    void implement(const QString& action)
    {
        setActionHandler(action, [this, action](QAction*) { performed.append(action); });
    }
    std::optional<bool> validateMenuItem(QAction* item) override
    {
        return !refused.contains(menuItemAction(item));
    }

    QStringList performed;
    QStringList refused;

private:
    QString _name;
};

} // namespace ziv::test
