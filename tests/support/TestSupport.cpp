#include "TestSupport.h"

#include <QDir>

namespace toreval::test {

QString sourceDir()
{
    const QByteArray env = qgetenv("TOREVAL_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(env);
}

} // namespace toreval::test
