/*
 * Reads minisign public keys and signatures, each given as Base64 of the whole text file, and
 * checks data against them with libsodium's Ed25519 verification. Both parsers decode the outer
 * layer, split it into lines and decode the payload lines into fixed fields. verify checks an
 * in-memory buffer, while verify_file streams from disk. Both first need sodium started and
 * matching key ids, then check the data signature, taken over a BLAKE2b digest when pre-hashed,
 * and the global signature over the trusted comment.
 */
#include "core/update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

namespace zelvo::core::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// sodium_init answers 0 on first success and 1 when already initialised, so both count as started;
// only a negative answer fails.
bool init_sodium() { return sodium_init() >= 0; }

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text, const char* ignore) {
    // Three bytes per four characters, plus slack for a trailing partial group; skipped characters
    // only make the output shorter.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // end must reach the text's end, so trailing characters after valid Base64 fail instead of
    // being dropped.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), ignore, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

/// Splits a text file into lines, dropping a trailing '\r' from each and the empty
/// remainder after a final newline.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto pos = text.find('\n');
        auto line = text.substr(0, pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (pos == std::string_view::npos) break;
        text.remove_prefix(pos + 1);
    }
    return lines;
}

/// Decodes the outer Base64 layer into the file's text.
std::optional<std::string> decode_file(std::string_view base64_file) {
    // Spaces, tabs and line breaks are skipped in the outer layer, so a wrapped Base64 file still
    // decodes.
    auto bytes = base64_decode(base64_file, " \t\r\n");
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& dst, const std::vector<std::uint8_t>& src, std::size_t from) {
    std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(from), N, dst.begin());
}

}  // namespace

Result<MinisignPublicKey> parse_public_key(std::string_view base64_file) {
    Error bad{"the update public key is not a valid minisign public key"};
    auto file = decode_file(base64_file);
    if (!file) return bad;
    auto lines = lines_of(*file);
    // A key file has exactly two lines: the untrusted comment and the Base64 key. A final newline
    // adds no third line.
    if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) return bad;
    auto raw = base64_decode(lines[1], nullptr);
    // The 42 decoded bytes are the algorithm letters "Ed", then the key id copied from offset 2
    // and the key copied from offset 10.
    if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') return bad;
    MinisignPublicKey key;
    copy_into(key.key_id, *raw, 2);
    copy_into(key.key, *raw, 10);
    return key;
}

Result<MinisignSignature> parse_signature(std::string_view base64_file) {
    Error bad{"the update signature could not be decoded"};
    auto file = decode_file(base64_file);
    if (!file) return bad;
    auto lines = lines_of(*file);
    // A signature file has exactly four lines: untrusted comment, signature, trusted comment and
    // global signature.
    if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
        return bad;
    auto raw = base64_decode(lines[1], nullptr);
    auto global = base64_decode(lines[3], nullptr);
    if (!raw || raw->size() != 74 || !global || global->size() != 64) return bad;
    MinisignSignature sig;
    if ((*raw)[0] != 'E') return bad;
    // "ED" marks a pre-hashed signature and "Ed" one over the raw file; any other second letter is
    // rejected.
    if ((*raw)[1] == 'D')
        sig.prehashed = true;
    else if ((*raw)[1] != 'd')
        return bad;
    copy_into(sig.key_id, *raw, 2);
    copy_into(sig.signature, *raw, 10);
    sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    copy_into(sig.global_signature, *global, 0);
    return sig;
}

namespace {

/// Checks the file's signature over `message` (the file, or its digest when pre-hashed)
/// and the trusted comment's global signature.
Status verify_message(const MinisignPublicKey& key, const MinisignSignature& sig,
                      std::span<const std::uint8_t> message) {
    if (crypto_sign_verify_detached(sig.signature.data(), message.data(), message.size(), key.key.data()) !=
        0)
        return Error{"the update's signature does not match the downloaded file"};

    // The trusted comment is bound to the signature by a second signature over both.
    std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
    // The global check's message is the signature bytes followed directly by the comment text,
    // with no separator.
    global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                    key.key.data()) != 0)
        return Error{"the update's trusted comment does not match its signature"};
    return ok_status();
}

Status check_start(const MinisignPublicKey& key, const MinisignSignature& sig) {
    if (!init_sodium()) return Error{"the signature library could not start"};
    if (sig.key_id != key.key_id) return Error{"the update was signed with another key"};
    return ok_status();
}

}  // namespace

Status verify(const MinisignPublicKey& key, const MinisignSignature& sig,
              std::span<const std::uint8_t> data) {
    if (auto started = check_start(key, sig); !started) return started;
    if (!sig.prehashed) return verify_message(key, sig, data);
    // The pre-hashed form signs the 64-byte BLAKE2b digest of the data, not the data itself.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    return verify_message(key, sig, digest);
}

Status verify_file(const MinisignPublicKey& key, const MinisignSignature& sig,
                   const std::filesystem::path& file) {
    if (auto started = check_start(key, sig); !started) return started;
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{"the downloaded update could not be read"};
    // Only the non-pre-hashed form buffers the whole file, since its signature covers the raw
    // bytes; the pre-hashed form hashes piece by piece.
    std::vector<std::uint8_t> whole;
    crypto_generichash_state state;
    if (sig.prehashed) crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> piece(64 * 1024);
    // The last read may hit end of file yet still deliver gcount bytes, so those bytes are used
    // before the loop condition ends it.
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
        const auto count = static_cast<std::size_t>(in.gcount());
        if (sig.prehashed)
            crypto_generichash_update(&state, bytes, count);
        else
            whole.insert(whole.end(), bytes, bytes + count);
    }
    // Reaching end of file sets failbit, which is expected here; only badbit marks a real read
    // error.
    if (in.bad()) return Error{"the downloaded update could not be read"};
    if (!sig.prehashed) return verify_message(key, sig, whole);
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return verify_message(key, sig, digest);
}

}  // namespace zelvo::core::update
