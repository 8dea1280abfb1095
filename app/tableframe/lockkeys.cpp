/*
 * Reads the lock-key state from the Linux LED class in sysfs, where an LED belongs to a key when
 * its directory name ends in "::" and the key's name.
 */
#include "tableframe/lockkeys.h"

#include <QDir>
#include <QFile>

namespace lockkeys {

namespace {

// On when any keyboard's LED of that name is lit.
std::optional<bool> ledState(const QString &suffix)
{
    const QDir leds(QStringLiteral("/sys/class/leds"));
    if (!leds.exists())
        return std::nullopt;
    // Stays empty until some brightness file opens, so no readable LED gives nullopt; one lit LED
    // among several gives true.
    std::optional<bool> state;
    const QStringList names = leds.entryList({QStringLiteral("*::") + suffix}, QDir::Dirs | QDir::System);
    for (const QString &name : names) {
        QFile f(leds.filePath(name) + QStringLiteral("/brightness"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Content that is not a number reads as 0, which counts as off.
        const bool on = f.readAll().trimmed().toInt() > 0;
        state = state.value_or(false) || on;
    }
    return state;
}

} // namespace

std::optional<bool> numLock()
{
    return ledState(QStringLiteral("numlock"));
}

std::optional<bool> capsLock()
{
    return ledState(QStringLiteral("capslock"));
}

} // namespace lockkeys
