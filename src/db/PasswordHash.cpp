/*
 * Wraps libsodium's crypto_pwhash string API. hash yields an encoded string carrying its own salt
 * and cost parameters, and verify checks a typed password against such a string. Both call
 * ensureInit first.
 */
#include "PasswordHash.h"

#include <sodium.h>

#include <QByteArray>
#include <stdexcept>

namespace toreval {

namespace {
void ensureInit()
{
    // The function-local static runs sodium_init once, even across threads; if that fails, the
    // result is kept and every later call throws.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

QString PasswordHash::hash(const QString &password)
{
    ensureInit();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // The encoded form is ASCII, so a Latin-1 conversion keeps it unchanged.
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString &stored, const QString &typed)
{
    ensureInit();
    const QByteArray s = stored.toLatin1();
    // An empty string, or one that would not fit a crypto_pwhash_STRBYTES buffer with its
    // terminator, is rejected before libsodium sees it.
    if (s.isEmpty() || s.size() >= static_cast<int>(crypto_pwhash_STRBYTES))
        return false;
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

} // namespace toreval
