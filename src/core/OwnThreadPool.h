#pragma once
// Thread pools of their own, kept for the life of the application, for work that must neither
// wait behind nor hold up what others hand to the global pool (painting hands parts of its work
// to that pool and waits for them).
#include <QThreadPool>

namespace toreval {

// A new pool of at most maxThreads threads. Work still running in it when the application ends
// is waited for, up to five seconds. Callers keep it: static QThreadPool *const p = ownThreadPool(...).
QThreadPool *ownThreadPool(const QString &name, int maxThreads);

} // namespace toreval
