/*
 * Returns the process-wide driver of an engine, each built on first use; any engine outside the
 * switch gets SQLite's.
 */
#include "EngineDriver.h"

#include "PgDriver.h"
#include "SqliteDriver.h"

namespace toreval {

const EngineDriver &EngineDriver::of(Engine engine)
{
    static const SqliteDriver sqlite;
    static const PgDriver postgres;
    switch (engine) {
    case Engine::SQLite:
        return sqlite;
    case Engine::PostgreSQL:
        return postgres;
    }
    return sqlite;
}

} // namespace toreval
