#pragma once

#include <QObject>
#include <QString>

// Which named look the program shows, for the controls that paint themselves differently under
// the plain "Default" look and under a skin. The forms apply a skin and name it here; the
// controls read it and repaint when it changes.
class TSkinManager : public QObject
{
    Q_OBJECT
public:
    static TSkinManager &Instance();

    QString CurrentSkin() const { return m_skin; }
    // The plain look: controls draw their own colours rather than the skin's.
    bool IsDefault() const { return m_skin == DefaultName(); }
    void SetCurrentSkin(const QString &name);

    static QString DefaultName() { return QStringLiteral("Default"); }

Q_SIGNALS:
    void SkinChanged();

private:
    TSkinManager() = default;
    QString m_skin = DefaultName();
};
