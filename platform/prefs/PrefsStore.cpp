/*
 * Keeps typed preferences in a SQLite file and answers reads from values_, a copy in memory.
 * Opening checks the file before changing it, loads its rows, prepares the statements that later
 * writes reuse, then replays the journal of deferred integers. A write goes to the file first and
 * to values_ after it, so a refusal leaves both as they were. Changes outside a batch first commit
 * the deferred values, which keeps the order in which they were made. While db_ is null the same
 * calls change memory alone.
 */
#include "platform/prefs/PrefsStore.h"

#include "platform/core/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vx {

namespace {

// Marks a file as ours in its header ("VXPF"); user_version is the schema version.
constexpr int kApplicationId = 0x56585046;
// tryOpen accepts exactly this number, so raising it sends existing files down the move-aside path
// unless an upgrade step is added there.
constexpr int kSchemaVersion = 1;

// The value column has no declared type, so SQLite keeps each value in its own storage class;
// the checks keep a hand-edited row from holding something the type column does not say.
constexpr const char* kCreateTable = R"(
CREATE TABLE prefs (
    key TEXT PRIMARY KEY NOT NULL,
    type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),
    value NOT NULL CHECK (
        (type = 'int' AND typeof(value) = 'integer'
            AND value BETWEEN -2147483648 AND 2147483647) OR
        (type = 'float' AND typeof(value) = 'real') OR
        (type = 'string' AND typeof(value) = 'text'))
) WITHOUT ROWID;
)";

// Extended result codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff is 11, SQLITE_CORRUPT.
bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// sqlite3_errmsg describes the connection's latest failure, so its more detailed text is used only
// while the connection still reports rc; otherwise the general text for the code stands.
std::string message(sqlite3* db, int rc) {
    std::string m = sqlite3_errstr(rc);
    if (db && sqlite3_errcode(db) == rc) m = sqlite3_errmsg(db);
    return m;
}

// Owns one statement for the checks at open; the hot statements live in the store.
struct Statement {
    // Stays null when the prepare fails; sqlite3_finalize accepts null, so the destructor needs no
    // check.
    sqlite3_stmt* s = nullptr;
    int rc = SQLITE_OK;
    Statement(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Steps only after a good prepare or a previous row. After the end or an error it keeps
    // returning false and leaves rc alone, so the caller can still read the cause.
    bool row() {
        if (rc != SQLITE_OK && rc != SQLITE_ROW) return false;
        rc = sqlite3_step(s);
        return rc == SQLITE_ROW;
    }
    // Asked after a row() loop, this tells a result that ended normally from one cut short by an
    // error.
    bool ok() const { return rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE; }
    // The text is fetched before its byte count, because fetching may convert the value and change
    // its length. NULL reads as an empty string.
    std::string text(int col) const {
        const unsigned char* t = sqlite3_column_text(s, col);
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, col))
                 : std::string();
    }
};

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
    return buf;
}

// Appends to the whole file name instead of replacing the extension: "prefs.sqlite" with "-wal"
// gives "prefs.sqlite-wal", the name SQLite itself uses.
fs::path sibling(const fs::path& p, std::string_view suffix) {
    return fs::path(p.string() + std::string(suffix));
}

// A default string_view has no data pointer, which SQLite would bind as NULL, not as "".
void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // The length is passed because a string_view need not end in a zero byte. SQLITE_STATIC makes
    // no copy, so the text must outlive the step.
    sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                      SQLITE_STATIC);
}

// The order must match the alternatives of Value, and the words must match the CHECK in
// kCreateTable: index 1 is float in both.
const char* typeName(const PrefsStore::Value& v) {
    static constexpr const char* names[] = {"int", "float", "string"};
    return names[v.index()];
}

} // namespace

// A frame count of 0 or less becomes 1, which commits at each frame end that finds deferred
// values.
PrefsStore::PrefsStore(PrefsOptions options)
    : deferredCommitFrames_(std::max(1, options.deferredCommitFrames)) {
    if (!options.inMemory) open(options);
}

// The commit has to come first: close() drops the journal and finalizes the statements the commit
// runs.
PrefsStore::~PrefsStore() {
    commitDeferred();
    close();
}

fs::path PrefsStore::dataDir(const fs::path& flagDir) {
    if (!flagDir.empty()) return flagDir;
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    // Taken as given, so unlike XDG_DATA_HOME a relative path is accepted here.
    if (std::string d = env("VEXLORN_DATA_DIR"); !d.empty()) return d;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (fs::path xdg = env("XDG_DATA_HOME"); xdg.is_absolute()) return xdg / "vexlorn";
    fs::path home = env("HOME");
    if (home.empty()) {
        // The user database stands in when HOME is unset or empty.
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) return {};
    return home / ".local" / "share" / "vexlorn";
}

// Tries the file at most twice, the second time after moving an invalid one aside. Each way of
// failing ends with db_ null and path_ empty, which is the memory-only state.
void PrefsStore::open(const PrefsOptions& options) {
    fs::path file = options.file;
    if (file.empty()) {
        fs::path dir = dataDir(options.dir);
        if (dir.empty()) {
            Log::warning("prefs: no data folder found (set VEXLORN_DATA_DIR); values are kept in "
                         "memory only");
            return;
        }
        file = dir / options.fileName;
    }
    std::error_code ec;
    // A bare file name has no parent folder to create. A folder that already exists is not an
    // error.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (ec) {
        Log::warning("prefs: cannot create " + file.parent_path().string() + " (" + ec.message() +
                     "); values are kept in memory only");
        return;
    }
    // Set before the attempt because tryOpen and moveAside read it; a final failure clears it
    // again.
    path_ = file;

    std::string why;
    OpenResult r = tryOpen(options.syncEveryCommit, options.busyTimeoutMs, why);
    if (r == OpenResult::NotAStore) {
        // The connection must let go of the file before it is renamed, and the next tryOpen
        // overwrites db_.
        close();
        fs::path aside = moveAside();
        if (aside.empty()) {
            why += "; it could not be moved aside";
            r = OpenResult::Failed;
        } else {
            Log::warning("prefs: " + path_.string() + " is not a valid store (" + why +
                         "); moved aside to " + aside.string() + ", starting with a fresh store");
            r = tryOpen(options.syncEveryCommit, options.busyTimeoutMs, why);
        }
    }
    if (r != OpenResult::Ok) {
        Log::warning("prefs: cannot open " + path_.string() + " (" + why +
                     "); values are kept in memory only");
        // Needed even when opening itself failed, since SQLite usually hands back a handle then
        // too. The values may be half loaded and are dropped with it.
        close();
        values_.clear();
        path_.clear();
        return;
    }
    openJournal();
}

// Lays the journal's values over those read from the file, then commits them. With 5 in the file
// and 7 in the journal, reads give 7 at once, and still do if the commit fails.
void PrefsStore::openJournal() {
    std::string why;
    const fs::path file = sibling(path_, "-pending");
    bool inUse = false;
    journal_ = PrefsJournal::open(file, why, &inUse);
    if (!journal_) {
        // A second store of a file that is open already is no fault: it commits every value.
        const std::string line = "prefs: cannot map " + file.string() + " (" + why +
                                 "); deferred values are committed at once";
        inUse ? Log::info(line) : Log::warning(line);
        return;
    }
    // Values acknowledged before a kill; committing them again is harmless.
    for (const auto& [key, value] : journal_->entries()) {
        if (auto it = values_.find(key); it != values_.end())
            it->second = Value(value);
        else
            values_.emplace(key, Value(value));
    }
    commitDeferred();
}

// Runs from checks that only read, through settings and schema, to loading rows and preparing
// statements. On failure it leaves the connection and any prepared statements in place, so the
// caller must call close().
PrefsStore::OpenResult PrefsStore::tryOpen(bool syncEveryCommit, int busyTimeoutMs,
                                           std::string& why) {
    values_.clear();
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's lock on the connection, so calls into one store must
    // not overlap between threads.
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite reads the file's contents later, so a file that is not a database normally passes
    // here and is found by the integrity check below.
    if (rc != SQLITE_OK) {
        why = message(db_, rc);
        return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, std::max(0, busyTimeoutMs));
    // Every step below reports a file that is not a database, or a damaged one, the same way.
    auto fail = [&](int code, std::string what) {
        why = what + ": " + message(db_, code);
        return isCorruption(code) ? OpenResult::NotAStore : OpenResult::Failed;
    };

    {
        // A sound database gives the single row "ok"; otherwise the rows describe problems, and
        // the first is enough for the log. A new, empty file passes too.
        Statement check(db_, "PRAGMA quick_check");
        if (!check.row()) return fail(check.rc, "integrity check");
        if (std::string first = check.text(0); first != "ok") {
            why = "integrity check: " + first;
            return OpenResult::NotAStore;
        }
    }

    int appId = 0, version = 0, tables = 0;
    bool hasPrefs = false;
    {
        Statement id(db_, "PRAGMA application_id");
        if (!id.row()) return fail(id.rc, "header");
        appId = sqlite3_column_int(id.s, 0);
        Statement ver(db_, "PRAGMA user_version");
        if (!ver.row()) return fail(ver.rc, "header");
        version = sqlite3_column_int(ver.s, 0);
        Statement names(db_, "SELECT name FROM sqlite_schema WHERE type = 'table'");
        while (names.row()) {
            ++tables;
            hasPrefs = hasPrefs || names.text(0) == "prefs";
        }
        if (!names.ok()) return fail(names.rc, "schema");
    }
    // All three must be zero. A file with one foreign table and both numbers 0 is not fresh, so it
    // fails the next check instead of gaining our table.
    const bool fresh = tables == 0 && appId == 0 && version == 0;
    if (!fresh) {
        if (appId != kApplicationId || version != kSchemaVersion || !hasPrefs) {
            why = "not a preferences file of this game (application id " + std::to_string(appId) +
                  ", schema version " + std::to_string(version) + ")";
            return OpenResult::NotAStore;
        }
        Statement cols(db_, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
        std::vector<std::string> names;
        while (cols.row())
            names.push_back(cols.text(0));
        if (!cols.ok()) return fail(cols.rc, "schema");
        if (names != std::vector<std::string>{"key", "type", "value"}) {
            why = "unexpected columns in table prefs";
            return OpenResult::NotAStore;
        }
    }

    // Only now that the file is known to be ours (or empty) may anything in it change.
    {
        // SQLite answers with the mode now in effect instead of an error when it cannot switch, so
        // the text has to be compared. The result is Failed, not NotAStore, which leaves a good
        // file where it is.
        Statement mode(db_, "PRAGMA journal_mode = WAL");
        if (!mode.row()) return fail(mode.rc, "journal mode");
        if (mode.text(0) != "wal") {
            why = "the file system does not allow WAL mode (got " + mode.text(0) + ")";
            return OpenResult::Failed;
        }
    }
    // This setting belongs to the connection and is not stored in the file, so each open sets it.
    rc = sqlite3_exec(db_,
                      syncEveryCommit ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "synchronous");
    if (fresh) {
        // Table and header numbers are made in one transaction: a process killed halfway leaves a
        // file that still counts as fresh, not a half-made one that would be refused.
        const std::string create = std::string("BEGIN IMMEDIATE;") + kCreateTable +
                                   "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                   "; PRAGMA user_version = " + std::to_string(kSchemaVersion) +
                                   "; COMMIT;";
        char* err = nullptr;
        rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            why = std::string("creating the schema: ") + (err ? err : sqlite3_errstr(rc));
            sqlite3_free(err);
            // sqlite3_exec stops at the failing statement and may leave the transaction open. If
            // BEGIN was what failed, this does nothing useful and its error is ignored.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return isCorruption(rc) ? OpenResult::NotAStore : OpenResult::Failed;
        }
    }

    {
        Statement all(db_, "SELECT key, type, value FROM prefs");
        while (all.row()) {
            std::string key = all.text(0), type = all.text(1);
            if (type == "int") {
                // The table's CHECK keeps integers within 32 bits, so reading one as int cuts
                // nothing off.
                values_.insert_or_assign(std::move(key), Value(sqlite3_column_int(all.s, 2)));
            } else if (type == "float") {
                values_.insert_or_assign(
                    std::move(key), Value(static_cast<float>(sqlite3_column_double(all.s, 2))));
            } else {
                values_.insert_or_assign(std::move(key), Value(all.text(2)));
            }
        }
        if (!all.ok()) return fail(all.rc, "reading the values");
    }

    // close() lists the same six members; a statement added here must be added there, or it keeps
    // the connection from being freed.
    const struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&upsert_, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&deleteOne_, "DELETE FROM prefs WHERE key = ?1"},
        {&deleteEvery_, "DELETE FROM prefs"},
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
    };
    for (const auto& st : statements) {
        rc = sqlite3_prepare_v3(db_, st.sql, -1, SQLITE_PREPARE_PERSISTENT, st.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "preparing statements");
    }
    return OpenResult::Ok;
}

// Works from any half-open state and can be called twice, because finalizing null does nothing and
// each pointer is nulled. Statements go before the connection, which could not be fully released
// while they exist.
void PrefsStore::close() {
    journal_.reset();
    for (sqlite3_stmt** s : {&upsert_, &deleteOne_, &deleteEvery_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

fs::path PrefsStore::moveAside() {
    std::string base = path_.string() + ".corrupt-" + timestamp();
    fs::path aside = base;
    std::error_code ec;
    // Tries the plain name, then "-1", "-2" and so on. A leftover "-wal" also counts as taken,
    // since SQLite would pair it with the moved database.
    for (int n = 1; fs::exists(aside, ec) || fs::exists(sibling(aside, "-wal"), ec); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    // The database goes first: if it cannot be renamed, its side files have not been touched and
    // the empty result tells open() to give up.
    fs::rename(path_, aside, ec);
    if (ec) return {};
    // The journal files belong to the damaged file; beside it under its new name they still open
    // together for a look with the command-line client.
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path from = sibling(path_, suffix);
        if (fs::exists(from, ec)) fs::rename(from, sibling(aside, suffix), ec);
    }
    // This is only the shared index into the WAL, which SQLite rebuilds when needed.
    fs::remove(sibling(path_, "-shm"), ec);
    // Deferred values of a damaged store must not turn up in the fresh one.
    fs::remove(sibling(path_, "-pending"), ec);
    return aside;
}

std::string PrefsStore::getString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const std::string* s = std::get_if<std::string>(&it->second)) return *s;
    }
    return std::string(def);
}

const PrefsStore::Value* PrefsStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

std::vector<std::string> PrefsStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [k, v] : values_)
        out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

// Resets and unbinds before looking at the result, so a failed statement can be used again and
// keeps no pointer to the caller's text. These statements return no rows, so SQLITE_DONE is the
// one success.
bool PrefsStore::run(sqlite3_stmt* stmt, std::string_view what, std::string_view key) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc == SQLITE_DONE) return true;
    Log::warning("prefs: " + std::string(what) +
                 (key.empty() ? "" : " \"" + std::string(key) + "\"") + " failed in " +
                 path_.string() + ": " + message(db_, rc));
    // Recorded here so that a batch fails even when its function ignores the false returned by a
    // setter.
    if (batchDepth_ > 0) batchFailed_ = true;
    return false;
}

bool PrefsStore::write(std::string_view key, Value value) {
    // Some SQLite errors end the transaction by themselves. A later write would then commit on its
    // own and survive the undoing of the batch.
    if (batchDepth_ > 0 && batchFailed_) return false;
    // Deferred values are older than this write and must not land after it.
    if (!commitDeferred()) return false;
    if (db_) {
        // The bound text is only read during the step, which run() finishes before returning.
        bindText(upsert_, 1, key);
        sqlite3_bind_text(upsert_, 2, typeName(value), -1, SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsert_, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            // Widening to double stores a REAL, as the CHECK demands. SQLite binds NaN as NULL,
            // which the NOT NULL column refuses, so storing one in the file returns false.
            sqlite3_bind_double(upsert_, 3, *f);
        } else {
            bindText(upsert_, 3, std::get<std::string>(value));
        }
        if (!run(upsert_, "storing", key)) return false;
    }
    if (auto it = values_.find(key); it != values_.end()) {
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    return true;
}

bool PrefsStore::deleteKey(std::string_view key) {
    if (batchDepth_ > 0 && batchFailed_) return false;
    if (!commitDeferred()) return false;
    auto it = values_.find(key);
    // A missing key counts as deleted, and the file is not asked because values_ mirrors it.
    if (it == values_.end()) return true;
    if (db_) {
        bindText(deleteOne_, 1, key);
        if (!run(deleteOne_, "deleting", key)) return false;
    }
    values_.erase(it);
    return true;
}

bool PrefsStore::deleteAll() {
    if (batchDepth_ > 0 && batchFailed_) return false;
    // Without this, values still in the journal would be written back into the emptied table
    // later.
    if (!commitDeferred()) return false;
    if (db_ && !run(deleteEvery_, "deleting every key", {})) return false;
    values_.clear();
    return true;
}

bool PrefsStore::batch(const std::function<void()>& fn) {
    if (batchDepth_ > 0) {
        ++batchDepth_;
        try {
            fn();
        } catch (...) {
            // The failure is marked before rethrowing, so the outer batch is undone even if its
            // own function catches the exception.
            --batchDepth_;
            batchFailed_ = true;
            throw;
        }
        --batchDepth_;
        return !batchFailed_;
    }
    // Must happen before the depth rises: inside a batch commitDeferred does nothing, and SQLite
    // cannot begin a second transaction within one.
    if (!commitDeferred()) return false;
    if (db_ && !run(begin_, "starting a batch", {})) return false;
    // Copies the whole map, so a batch costs time and memory in proportion to the store's size,
    // however few keys it changes.
    Map before = values_;
    batchFailed_ = false;
    batchDepth_ = 1;
    auto undo = [&] {
        // A failed write may already have ended the transaction.
        if (db_ && !sqlite3_get_autocommit(db_)) run(rollback_, "rolling back a batch", {});
        values_ = std::move(before);
    };
    try {
        fn();
    } catch (...) {
        // Back to zero first, so a failing rollback in undo() is not recorded as a failed batch
        // write.
        batchDepth_ = 0;
        undo();
        throw;
    }
    batchDepth_ = 0;
    if (batchFailed_ || (db_ && !run(commit_, "committing a batch", {}))) {
        undo();
        return false;
    }
    return true;
}

// The order of the tests matters: put() has an effect, so it runs only once the others allow
// deferring. When it refuses, setInt commits the waiting values and then stores this one.
bool PrefsStore::setIntDeferred(std::string_view key, int value) {
    if (!db_ || !journal_ || batchDepth_ > 0 || !journal_->put(key, value))
        return setInt(key, value);
    if (auto it = values_.find(key); it != values_.end()) {
        it->second = Value(value);
    } else {
        values_.emplace(std::string(key), Value(value));
    }
    return true;
}

bool PrefsStore::commitDeferred() {
    // Inside a batch everything was written at once; a batch commits the journal first.
    if (!journal_ || journal_->empty() || batchDepth_ > 0) return true;
    // Reset before the attempt, so after a failure onFrameEnd waits another full interval instead
    // of retrying, and logging, every frame.
    framesSinceDeferred_ = 0;
    if (!db_ || !run(begin_, "starting to commit deferred values", {})) return false;
    bool ok = true;
    // There is one entry per key, so a counter raised a thousand times since the last commit costs
    // one upsert.
    for (const auto& [key, value] : journal_->entries()) {
        bindText(upsert_, 1, key);
        sqlite3_bind_text(upsert_, 2, "int", -1, SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 3, value);
        if (!(ok = run(upsert_, "storing", key))) break;
    }
    // The journal is cleared only after COMMIT succeeds; until then it is the lasting copy of
    // these values.
    if (ok && run(commit_, "committing deferred values", {})) {
        journal_->clear();
        return true;
    }
    if (!sqlite3_get_autocommit(db_)) run(rollback_, "rolling back deferred values", {});
    return false;
}

// Frames count only while something is waiting: at 300, a value deferred into an empty journal is
// committed at the 300th frame end after it, unless another change commits it sooner.
void PrefsStore::onFrameEnd(Engine&) {
    if (!journal_ || journal_->empty()) return;
    if (++framesSinceDeferred_ >= deferredCommitFrames_) commitDeferred();
}

} // namespace vx
