/*
 * Creates named thread pools and records each one in a locked global list, so that a single post
 * routine waits for all of them when the application shuts down.
 */
#include "OwnThreadPool.h"

#include <QCoreApplication>
#include <QList>

#include <mutex>

namespace toreval {

namespace {

std::mutex g_poolsLock;
QList<QThreadPool *> g_pools;

void waitForThePools()
{
    std::lock_guard guard(g_poolsLock);
    for (QThreadPool *pool : std::as_const(g_pools))
        pool->waitForDone(5000);
}

} // namespace

QThreadPool *ownThreadPool(const QString &name, int maxThreads)
{
    auto *pool = new QThreadPool;
    pool->setObjectName(name);
    pool->setMaxThreadCount(maxThreads);
    std::lock_guard guard(g_poolsLock);
    // The post routine is registered only with the first pool, so it runs once for all the pools.
    if (g_pools.isEmpty())
        qAddPostRoutine(waitForThePools);
    g_pools << pool;
    return pool;
}

} // namespace toreval
