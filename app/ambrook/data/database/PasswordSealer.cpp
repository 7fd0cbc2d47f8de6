/*
 * Encrypts text under a 32-byte secret key, packs the result as printable text, and reverses this.
 * seal() and open() get the key through loadKey(), which reads it from the file or makes one, then
 * keeps it in key_ for the object's life. A new key is used only once writeKeyFile() has stored
 * it, so nothing is sealed under a key that would vanish at exit. Key and decoding failures come
 * back as an unset optional.
 */
#include "app/ambrook/data/database/PasswordSealer.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <system_error>
#include <vector>

namespace tovira {

namespace {

bool sodiumReady()
{
    // sodium_init() gives 0 the first time, 1 when already initialised and -1 on failure. The
    // static keeps the first outcome, a failure included.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool writeKeyFile(const std::filesystem::path& file, const std::array<std::uint8_t, 32>& key)
{
    // Errors here are ignored on purpose of the open() below, which fails if the folder is not
    // there.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Created 0600 from the start, then renamed into place, so the key is never
    // readable by others, not even for a moment.
    std::filesystem::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid());
    // O_EXCL refuses an existing file, so a leftover with the same process id must go first.
    std::filesystem::remove(temp, ec);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);  // whatever the umask
    // A short write counts as a failure. The sync comes before the rename, so the final name does
    // not get to point at bytes that are not yet stored.
    const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !synced || ::rename(temp.c_str(), file.c_str()) != 0) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

PasswordSealer::PasswordSealer(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

bool PasswordSealer::loadKey()
{
    if (key_)
        return true;
    if (!sodiumReady())
        return false;
    std::array<std::uint8_t, 32> key{};
    static_assert(sizeof key == crypto_secretbox_KEYBYTES);
    std::ifstream in(keyFile_, std::ios::binary);
    if (in) {
        in.read(reinterpret_cast<char*>(key.data()), key.size());
        // The file must hold exactly 32 bytes: the read has to fill the key and the peek has to
        // find the end. A file of 31 or 33 bytes counts as damaged.
        if (in.gcount() == static_cast<std::streamsize>(key.size()) && in.peek() == EOF) {
            key_ = key;
            return true;
        }
    }
    // Missing or damaged: a new key. What an old one sealed cannot be opened
    // any more, which costs a sign-in, never the clear text.
    randombytes_buf(key.data(), key.size());
    if (!writeKeyFile(keyFile_, key))
        return false;
    key_ = key;
    return true;
}

std::optional<std::string> PasswordSealer::seal(std::string_view clear)
{
    if (clear.empty())
        return std::string();
    if (!loadKey())
        return std::nullopt;
    // Layout: 24 bytes of nonce, 16 of authentication tag, then the ciphertext. Six clear
    // characters make 46 bytes, which is 64 characters of base64, or 67 with the prefix.
    std::vector<unsigned char> packed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
    unsigned char* nonce = packed.data();
    // The nonce is stored in the open at the front; it need not be secret, but must not repeat
    // under one key.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(packed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.data()), clear.size(), nonce, key_->data());
    std::string text(sodium_base64_ENCODED_LEN(packed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), packed.data(), packed.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return std::string(kPrefix) + text;
}

std::optional<std::string> PasswordSealer::open(std::string_view stored)
{
    if (stored.empty())
        return std::string();
    // The prefix is tested first, so a value in another format does not cause a key to be read or
    // made.
    if (stored.substr(0, kPrefix.size()) != kPrefix || !loadKey())
        return std::nullopt;
    const std::string_view b64 = stored.substr(kPrefix.size());
    // Base64 decodes to fewer bytes than it has characters, so the text's own length is room
    // enough.
    std::vector<unsigned char> packed(b64.size());
    std::size_t length = 0;
    if (sodium_base642bin(packed.data(), packed.size(), b64.data(), b64.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL)
            != 0
        || length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    // The length test above keeps both subtractions from wrapping below zero. For 46 bytes the box
    // is 22 and the clear text 6.
    const std::size_t boxLength = length - crypto_secretbox_NONCEBYTES;
    std::string clear(boxLength - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified before decryption, so a wrong key or an altered byte gives an unset
    // result, not garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                   packed.data() + crypto_secretbox_NONCEBYTES, boxLength, packed.data(),
                                   key_->data())
        != 0)
        return std::nullopt;
    return clear;
}

}  // namespace tovira
