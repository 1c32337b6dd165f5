/*
 * Test helpers that make real key pairs and signatures by running the minisign command-line tool.
 * They also provide self-removing temporary folders, whole-file reads and writes, Base64 through
 * libsodium, and seeded pseudo-random data. Commands are built as shell strings and run with
 * std::system, and only their exit status is checked. A signature is read back from the file the
 * tool wrote and returned as Base64 of the whole file.
 */
#include "update/minisign_fixture.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace zelvo::test {
namespace fs = std::filesystem;

namespace {

// Wraps the path in single quotes so that spaces in it reach the shell as one argument.
std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TempDir::TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, which is why it needs the writable buffer. It
    // creates the folder with mode 0700.
    std::string pattern = (fs::temp_directory_path() / "zelvo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void run_or_throw(const std::string& command) {
    // Output is discarded, and any nonzero status from std::system, including a shell that cannot
    // run the command, throws.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& path, std::string_view data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::string base64(std::string_view data) {
    // The encoded length includes room for a terminating NUL. For example, 5 bytes need 8 Base64
    // characters plus 1, which is 9.
    std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()),
                      data.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

MinisignKey make_minisign_key(const fs::path& dir, const std::string& name) {
    MinisignKey key{dir / (name + ".pub"), dir / (name + ".key")};
    // `-W` creates the key without a password and `-f` overwrites key files that already exist.
    run_or_throw("minisign -G -f -W -p " + quote(key.public_file) + " -s " + quote(key.secret_file));
    return key;
}

std::string minisign_sign(const MinisignKey& key, const fs::path& file, bool legacy,
                          const std::string& trusted_comment) {
    fs::path sig = file.string() + ".minisig";
    // `-l` selects the legacy signature form and `-x` names the output file. The trusted comment
    // is placed inside single quotes on the command line.
    run_or_throw(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " + quote(key.secret_file) +
                 " -m " + quote(file) + " -x " + quote(sig) + " -t '" + trusted_comment + "'");
    return base64(read_file(sig));
}

// The standard fixes mt19937's sequence, so a given seed gives the same bytes on every platform.
// Each output contributes its low 8 bits.
std::string release_bytes(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(gen() & 0xff);
    return out;
}

}  // namespace zelvo::test
