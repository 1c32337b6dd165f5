#pragma once
// The bytes of uploaded files, one file per upload under `DATA_DIR/uploads/`, named by
// the upload's random name only. Without a data folder the files go to a private
// temporary folder that is removed with the store, like the in-memory database.

#include <filesystem>
#include <optional>
#include <string>

namespace zelvo::store {

class FileStore {
public:
    /// Creates the folder when missing; throws std::runtime_error when it cannot.
    explicit FileStore(const std::string& data_dir);
    ~FileStore();
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    /// Writes `bytes` under `name` (written aside, then renamed, so a reader never sees
    /// half a file). Throws std::invalid_argument for a name that is not one of ours and
    /// std::runtime_error when the disk refuses.
    void write(const std::string& name, const std::string& bytes);

    /// The bytes stored under `name`, or nullopt when there are none.
    [[nodiscard]] std::optional<std::string> read(const std::string& name) const;

    /// Removes the file under `name`, if any.
    void remove(const std::string& name) noexcept;

    [[nodiscard]] const std::filesystem::path& folder() const { return dir_; }

    /// True for names the service makes: 16 to 64 URL-safe Base64 characters.
    static bool valid_name(const std::string& name);

private:
    std::filesystem::path dir_;
    bool temporary_ = false;
};

}  // namespace zelvo::store
