#pragma once

#include "platform/core/Engine.h"
#include "platform/prefs/PrefsJournal.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vx {

struct PrefsOptions {
    // The store file itself; when empty, fileName inside dir.
    std::filesystem::path file;
    // The data folder (the app's --data-dir); when empty, PrefsStore::dataDir() decides.
    std::filesystem::path dir;
    std::string fileName = "prefs.sqlite";
    // false: WAL with synchronous=NORMAL. Each commit has reached the OS before the call returns,
    // so a killed process loses nothing; only an OS crash or power cut can drop the newest
    // commits, and the file still opens consistent. true: synchronous=FULL, one fsync per commit.
    bool syncEveryCommit = false;
    // How long a write waits for another connection's lock before it gives up.
    int busyTimeoutMs = 2000;
    // No file at all: values live for the life of the store.
    bool inMemory = false;
    // setIntDeferred commits its values at every this many frame ends (five seconds at 60 frames
    // a second); the journal keeps them safe meanwhile, so this only bounds how far the file
    // itself, as another process or a copy of it sees it, lags behind.
    int deferredCommitFrames = 300;
};

// Typed values (int, float, string) per key, persisted in one SQLite file in WAL mode.
// Reads come from an in-memory copy loaded at open; every write is committed before it returns,
// except setIntDeferred's, which wait in the journal "<name>-pending" beside the file.
// A file that is not a valid store is moved aside to "<name>.corrupt-<UTC time>" and a fresh
// store made, with one warning line; a location that cannot be opened at all gives a store that
// keeps its values in memory only, also with one warning line.
class PrefsStore : public EngineService {
public:
    using Value = std::variant<int, float, std::string>;

    explicit PrefsStore(PrefsOptions options = {});
    ~PrefsStore() override;
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // The data folder: flagDir when given, else $VEXLORN_DATA_DIR, else $XDG_DATA_HOME/vexlorn,
    // else ~/.local/share/vexlorn. Empty when no home folder can be found.
    static std::filesystem::path dataDir(const std::filesystem::path& flagDir = {});

    bool hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }
    // A key stored with another type reads as the default.
    int getInt(std::string_view key, int def = 0) const { return get<int>(key, def); }
    float getFloat(std::string_view key, float def = 0.0f) const { return get<float>(key, def); }
    std::string getString(std::string_view key, std::string_view def = {}) const;
    // Valid until the next write.
    const Value* find(std::string_view key) const;
    // Every key, sorted.
    std::vector<std::string> keys() const;
    size_t size() const { return values_.size(); }

    // Each returns true once the change is committed; false when the file refused it, and then
    // nothing changed, in memory either. Inside batch(), true means the change joined the batch.
    bool setInt(std::string_view key, int value) { return write(key, Value(value)); }
    bool setFloat(std::string_view key, float value) { return write(key, Value(value)); }
    bool setString(std::string_view key, std::string_view value) {
        return write(key, Value(std::string(value)));
    }
    // For a counter written many times a frame or a second: the value is in memory at once and
    // in the store's journal beside the file (PrefsJournal), which a killed process does not
    // lose either, and reaches the store file itself in one commit with the other deferred
    // values at a later frame end (see deferredCommitFrames), before any other change, and on
    // close. A value the journal cannot take is written as setInt does. Inside batch(), the
    // same as setInt.
    bool setIntDeferred(std::string_view key, int value);
    // Commits the deferred values now; false when the file refused them (they stay in the
    // journal and are tried again).
    bool commitDeferred();
    bool deleteKey(std::string_view key);
    bool deleteAll();

    // Runs fn with all its writes in one transaction, committed before batch returns; a batch
    // inside a batch joins the outer one. If a write or the commit fails, or fn throws, every
    // change of the batch is undone (in memory too) and batch returns false (or rethrows).
    // When the transaction cannot even begin, fn is not run.
    bool batch(const std::function<void()>& fn);

    // The store file; empty when values are kept in memory only.
    const std::filesystem::path& path() const { return path_; }
    bool persistent() const { return db_ != nullptr; }

    void onFrameEnd(Engine&) override;

private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Map = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;
    enum class OpenResult { Ok, NotAStore, Failed };

    template <class T> T get(std::string_view key, T def) const {
        auto it = values_.find(key);
        if (it == values_.end()) return def;
        const T* v = std::get_if<T>(&it->second);
        return v ? *v : def;
    }
    void open(const PrefsOptions& options);
    OpenResult tryOpen(bool syncEveryCommit, int busyTimeoutMs, std::string& why);
    // Opens the journal and commits what a killed process left in it.
    void openJournal();
    void close();
    std::filesystem::path moveAside();
    bool write(std::string_view key, Value value);
    // Steps a prepared statement to its end; false (and the batch marked failed) on an error.
    bool run(sqlite3_stmt* stmt, std::string_view what, std::string_view key);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* deleteOne_ = nullptr;
    sqlite3_stmt* deleteEvery_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    Map values_;
    int batchDepth_ = 0;
    bool batchFailed_ = false;
    std::unique_ptr<PrefsJournal> journal_;
    int deferredCommitFrames_ = 300;
    int framesSinceDeferred_ = 0;
};

} // namespace vx
