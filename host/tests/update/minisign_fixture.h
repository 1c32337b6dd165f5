#pragma once
// Keys and signatures made by the real minisign program, in a private temporary folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::test {

/// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Runs a shell command; fails the calling test (by exception) unless it exits with 0.
void run_or_throw(const std::string& command);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view data);
std::vector<std::uint8_t> bytes_of(std::string_view text);
std::string base64(std::string_view data);

/// A minisign key pair without a password.
struct MinisignKey {
    std::filesystem::path public_file;
    std::filesystem::path secret_file;

    /// The form of the build setting: Base64 of the whole public-key file.
    std::string public_key_setting() const { return base64(read_file(public_file)); }
};

MinisignKey make_minisign_key(const std::filesystem::path& dir, const std::string& name);

/// Signs `file` and answers the Base64 of the whole signature file, as a manifest carries
/// it. `legacy` makes the plain "Ed" form, otherwise the pre-hashed "ED" form.
std::string minisign_sign(const MinisignKey& key, const std::filesystem::path& file, bool legacy = false,
                          const std::string& trusted_comment = "timestamp:1 file:release");

/// Pseudo-random bytes of the given size, the same for the same seed.
std::string release_bytes(std::size_t size, unsigned seed);

}  // namespace zelvo::test
