/*
 * One QTemporaryDir, made on the first call and kept in a function-local static, backs every
 * redirected folder. Later calls change nothing, and settingsDir returns an empty string until the
 * first call.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir>& tempDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

namespace TestEnvironment {

void redirectSettings()
{
    if (!tempDir()) {
        tempDir() = std::make_unique<QTemporaryDir>();
        const QByteArray path = QFile::encodeName(tempDir()->path());
        setenv("XDG_CONFIG_HOME", path.constData(), 1);
        setenv("XDG_DATA_HOME", path.constData(), 1);
        setenv("XDG_CACHE_HOME", path.constData(), 1);
        // Apart from the settings' folder, as in a user's home.
        setenv("XDG_STATE_HOME", QByteArray(path + "/state").constData(), 1);
        // Test mode is off so that QStandardPaths follows the XDG variables set above, not folders
        // of its own.
        QStandardPaths::setTestModeEnabled(false);
    }
}

QString settingsDir()
{
    return tempDir() ? tempDir()->path() : QString();
}

} // namespace TestEnvironment
