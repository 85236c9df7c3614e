/*
 * Subscribes to the portal's change signal and asks once for the current value; both answers go
 * through `setting_changed`, which stores the preference and emits `changed`.
 */
#include "gui/kit/system_appearance.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tarvelin::kit {
namespace {

constexpr QLatin1String kService("org.freedesktop.portal.Desktop");
constexpr QLatin1String kPath("/org/freedesktop/portal/desktop");
constexpr QLatin1String kInterface("org.freedesktop.portal.Settings");
constexpr QLatin1String kGroup("org.freedesktop.appearance");
constexpr QLatin1String kKey("color-scheme");
constexpr unsigned kPreferDark = 1;

} // namespace

SystemAppearance::SystemAppearance(QObject* parent) : QObject(parent) {
    qRegisterMetaType<QDBusVariant>(); // the slot below is matched by the names of its types
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Subscribes before reading, so that a change made while the read is under way is not missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(setting_changed(QString, QString, QDBusVariant)));

    // Asked in the background: a portal that has to be started first may take seconds.
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << QString(kGroup) << QString(kKey);
    // Owned by this object, so a call still pending when it is destroyed goes with it.
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call] {
        // After an error the preference stays as it was and `changed` is not emitted.
        if (const QDBusPendingReply<QDBusVariant> reply = *call; reply.isValid())
            setting_changed(kGroup, kKey, reply.value());
        call->deleteLater();
    });
}

void SystemAppearance::setting_changed(const QString& group, const QString& key, const QDBusVariant& value) {
    // The signal reports every setting of the portal, not just this one.
    if (group != kGroup || key != kKey)
        return;
    QVariant scheme = value.variant();
    if (scheme.metaType() == QMetaType::fromType<QDBusVariant>()) // `Read` wraps its answer twice
        scheme = scheme.value<QDBusVariant>().variant();
    // Any value but 1 counts as not dark, including one that is no number, which converts to 0.
    prefers_dark_ = scheme.toUInt() == kPreferDark;
    Q_EMIT changed();
}

} // namespace tarvelin::kit
