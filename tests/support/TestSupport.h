#pragma once
// Shared helpers of the test targets.
#include <QString>

namespace toreval::test {

// Root of the source tree (set by CTest), for fixtures.
QString sourceDir();

} // namespace toreval::test
