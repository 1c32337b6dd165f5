/*
 * Keeps upload bytes as files in one folder. With a data folder this is DATA_DIR/uploads, limited
 * to its owner, and otherwise a mkdtemp folder that the destructor deletes. Every write, read and
 * remove first checks the name with valid_name. A write goes to a ".part" sibling and is renamed
 * into place.
 */
#include "store/file_store.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace zelvo::store {

namespace fs = std::filesystem;

FileStore::FileStore(const std::string& data_dir) {
    if (data_dir.empty()) {
        // mkdtemp replaces the XXXXXX in the buffer itself, which is why the changed pattern
        // becomes dir_.
        std::string pattern = (fs::temp_directory_path() / "zelvo-uploads-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary uploads folder");
        dir_ = pattern;
        temporary_ = true;
        return;
    }
    dir_ = fs::path(data_dir) / "uploads";
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) throw std::runtime_error("cannot create " + dir_.string() + ": " + ec.message());
    // Files are only reachable through the service: other local users get nothing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace, ec);
}

FileStore::~FileStore() {
    if (!temporary_) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

bool FileStore::valid_name(const std::string& name) {
    // Only letters, digits, '-' and '_' pass, so a name can hold no slash or dot and cannot leave
    // the folder. A leftover ".part" file can never be named here.
    if (name.size() < 16 || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_'))
            return false;
    return true;
}

void FileStore::write(const std::string& name, const std::string& bytes) {
    if (!valid_name(name)) throw std::invalid_argument("not an upload name");
    fs::path final_path = dir_ / name;
    fs::path part = dir_ / (name + ".part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(part, ec);
            throw std::runtime_error("cannot write " + part.string());
        }
    }
    std::error_code ec;
    // A failed rename removes the part file, so no stray ".part" is kept.
    fs::rename(part, final_path, ec);
    if (ec) {
        fs::remove(part, ec);
        throw std::runtime_error("cannot store " + final_path.string());
    }
}

std::optional<std::string> FileStore::read(const std::string& name) const {
    if (!valid_name(name)) return std::nullopt;
    fs::path path = dir_ / name;
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A file that yields fewer bytes than its reported size gives nullopt rather than zero
    // padding.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
    return bytes;
}

void FileStore::remove(const std::string& name) noexcept {
    if (!valid_name(name)) return;
    std::error_code ec;
    fs::remove(dir_ / name, ec);
}

}  // namespace zelvo::store
