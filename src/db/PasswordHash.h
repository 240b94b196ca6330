#pragma once
// Operator passwords are kept as salted one-way hashes (argon2id); the stored
// text can be verified against a typed password but never turned back.
#include <QString>

namespace toreval {

class PasswordHash
{
public:
    // The stored form of a password (at most 255 characters).
    static QString hash(const QString &password);
    // True when the typed password matches the stored form.
    static bool verify(const QString &stored, const QString &typed);
};

} // namespace toreval
