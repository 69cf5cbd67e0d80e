/*
 * Keeps one shared skin name and emits SkinChanged only when a different name is set.
 */
#include "SkinManager.h"

TSkinManager &TSkinManager::Instance()
{
    static TSkinManager manager;
    return manager;
}

void TSkinManager::SetCurrentSkin(const QString &name)
{
    if (name == m_skin)
        return;
    m_skin = name;
    Q_EMIT SkinChanged();
}
