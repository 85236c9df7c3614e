#pragma once

#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace tarvelin::kit {

/// The desktop's light or dark preference, read and watched through its settings portal.
class SystemAppearance : public QObject {
    Q_OBJECT

public:
    explicit SystemAppearance(QObject* parent);

    /// Empty until the portal has answered, and on a desktop without one.
    std::optional<bool> prefers_dark() const { return prefers_dark_; }

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void setting_changed(const QString& group, const QString& key, const QDBusVariant& value);

private:
    std::optional<bool> prefers_dark_;
};

} // namespace tarvelin::kit
