#include "app/modVantrel.h"

#include "app/modUsefulFunctions.h"
#include "lang/modLanguages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace modVantrel {
namespace {

// Another process (a second instance) may hold the file for a moment; waiting longer would
// freeze the window.
constexpr int busyTimeoutMs = 250;

class Connection {
public:
    Connection(const QString& path, int flags)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_busy_timeout(db_, busyTimeoutMs);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* get() const { return db_; }
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(const Connection& db, const char* sql)
    {
        if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    bool bind(int index, const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        // An empty QByteArray may have no buffer; an empty value must still be a text, not NULL.
        return sqlite3_bind_text64(stmt_, index, bytes.isNull() ? "" : bytes.constData(),
                                   static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8)
            == SQLITE_OK;
    }
    bool bind(int index, sqlite3_int64 value) { return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK; }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(stmt_); }

    QString text(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, column));
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// One attempt at creating the file; false when it failed.
bool createOnce()
{
    Connection db(DBPrefs, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (db.isOpen() && db.exec("CREATE TABLE prefs ( Name TEXT, Value TEXT);"))
        return true;
    // A file left without the table would answer nothing for ever and stop every later start
    // from creating it again. Only an empty one is ours to remove: a file with content was
    // made meanwhile by another instance of the program.
    if (QFileInfo(DBPrefs).size() == 0)
        QFile::remove(DBPrefs);
    return false;
}

enum class StoreState { Usable, NotAStore, Unknown };

// Whether the file is a usable settings store. NotAStore only when SQLite itself says so: the
// file is no database or a damaged one (random bytes, a torn write), or a database without the
// table prefs and its two columns (a file of 0 bytes left by a first start that was cut off).
// A file that cannot be opened, is locked or busy, or fails for any other reason is Unknown:
// it may be perfectly good and is left alone.
StoreState inspect()
{
    Connection db(DBPrefs, SQLITE_OPEN_READWRITE);
    if (!db.isOpen())
        return StoreState::Unknown;
    const auto damaged = [](int code) { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; };
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db.get(), "select Name, Value from prefs", -1, &raw, nullptr);
    sqlite3_finalize(raw);
    if (damaged(prepared & 0xff))
        return StoreState::NotAStore;
    if (prepared != SQLITE_OK) {
        // Missing table or columns, provided the schema itself was read.
        Statement schema(db, "select count(*) from sqlite_master");
        return schema.isValid() && schema.step() == SQLITE_ROW ? StoreState::NotAStore : StoreState::Unknown;
    }
    // Every row is read, so a damaged page of the table shows too; the settings are few.
    Statement all(db, "select Name, Value from prefs");
    int code = all.isValid() ? all.step() : SQLITE_ERROR;
    while (code == SQLITE_ROW)
        code = all.step();
    if (code == SQLITE_DONE)
        return StoreState::Usable;
    return damaged(code & 0xff) ? StoreState::NotAStore : StoreState::Unknown;
}

// Renames the file to the first free name of "prefs.rsd.damaged", "prefs.rsd.damaged1", …;
// nothing is overwritten. (A rollback journal it left was already played back or discarded by
// SQLite when inspect opened it.) Empty when it could not be renamed.
QString setAside()
{
    for (int n = 0; n < 1000; ++n) {
        const QString aside = DBPrefs + QStringLiteral(".damaged") + (n ? QString::number(n) : QString());
        if (QFileInfo::exists(aside))
            continue;
        if (!QFile::rename(DBPrefs, aside)) {
            // Taken meanwhile: try the next name; refused: give up.
            if (QFileInfo::exists(aside))
                continue;
            return {};
        }
        return aside;
    }
    return {};
}

} // namespace

void setDBPaths()
{
    DBPrefs = QDir(modUsefulFunctions::getProgramFolder()).filePath(QStringLiteral("prefs.rsd"));
}

void createDatabase()
{
    // A failed attempt is made once more, so a failure shows its message twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (DBPrefs.isEmpty() || QFileInfo::exists(DBPrefs))
            return;
        if (!createOnce())
            modLanguages::myMsgBox(QStringLiteral("VANTREL04"));
    }
}

void repairDatabase()
{
    if (DBPrefs.isEmpty() || !QFileInfo(DBPrefs).isFile() || inspect() != StoreState::NotAStore)
        return;
    const QFileDevice::Permissions permissions = QFile::permissions(DBPrefs);
    if (setAside().isEmpty()) {
        modLanguages::myMsgBox(QStringLiteral("VANTREL04"));
        return;
    }
    createDatabase();
    // A store closed to everyone but the user stays so; the user must be able to write it.
    if (QFileInfo::exists(DBPrefs))
        QFile::setPermissions(DBPrefs, permissions | QFile::ReadOwner | QFile::WriteOwner);
}

QString getPrefsData(const QString& name, const QString& defaultValue)
{
    if (DBPrefs.isEmpty())
        return defaultValue;
    if (!QFileInfo::exists(DBPrefs))
        return {};
    // Read-write so that a journal left by a write that was cut off is rolled back, which a
    // read-only connection cannot do; SQLite still opens a write-protected file for reading.
    // Without SQLITE_OPEN_CREATE a read never creates the file.
    Connection db(DBPrefs, SQLITE_OPEN_READWRITE);
    if (!db.isOpen())
        return {};
    Statement select(db, "select name,value from prefs where Name=?1");
    if (!select.isValid() || !select.bind(1, name))
        return {};
    switch (select.step()) {
    case SQLITE_ROW:
        return select.text(1);
    case SQLITE_DONE:
        return defaultValue;
    default:
        return {};
    }
}

void savePrefsData(const QString& name, const QString& value)
{
    if (DBPrefs.isEmpty() || !QFileInfo::exists(DBPrefs))
        return;
    // No SQLITE_OPEN_CREATE: a file removed since the check above stays removed.
    Connection db(DBPrefs, SQLITE_OPEN_READWRITE);
    if (!db.isOpen())
        return;
    // The select and the insert form one write transaction, so two writers of one name
    // cannot both insert a row.
    if (!db.exec("BEGIN IMMEDIATE"))
        return;
    bool written = false;
    {
        Statement select(db, "select rowid from prefs where Name=?1");
        if (select.isValid() && select.bind(1, name)) {
            const int found = select.step();
            if (found == SQLITE_ROW) {
                const sqlite3_int64 row = sqlite3_column_int64(select.get(), 0);
                Statement update(db, "update prefs set Value=?1 where rowid=?2");
                written = update.isValid() && update.bind(1, value) && update.bind(2, row)
                    && update.step() == SQLITE_DONE;
            } else if (found == SQLITE_DONE) {
                Statement insert(db, "insert into prefs (Name, Value) values (?1, ?2)");
                written = insert.isValid() && insert.bind(1, name) && insert.bind(2, value)
                    && insert.step() == SQLITE_DONE;
            }
        }
    }
    db.exec(written ? "COMMIT" : "ROLLBACK");
}

} // namespace modVantrel
