/*
 * Keeps prepared statements within SQLite's rules on binding and stepping, so callers need not
 * track them: stepped_ notes that the current run has begun, so Bind and Reset call sqlite3_reset
 * only then, and finished_ notes that it ended, so the next Step starts a new run. QueryInt builds
 * on it, turning both a row and no row into SQLITE_OK so that only failures show in `result`.
 */
#include "archive/sqlite_db.h"

namespace kvt::sqlite {

Statement::Statement(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed, so the view needs no terminator; PERSISTENT tells SQLite the statement
  // is kept and reused. On failure stmt stays null and Ok() is false.
  prepareResult_ = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
  stmt_.reset(stmt);
}

Statement& Statement::Bind(int index, std::int64_t value) {
  Reset();
  sqlite3_bind_int64(stmt_.get(), index, value);
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  Reset();
  sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  return *this;
}

Statement& Statement::Bind(int index, std::span<const std::uint8_t> blob) {
  Reset();
  sqlite3_bind_blob(stmt_.get(), index, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
  return *this;
}

Statement& Statement::BindNull(int index) {
  Reset();
  sqlite3_bind_null(stmt_.get(), index);
  return *this;
}

int Statement::Step() {
  // A run that ended (done or failed) starts again; one that gave a row goes on to the next.
  if (finished_) Reset();
  const int result = sqlite3_step(stmt_.get());
  stepped_ = true;
  finished_ = result != SQLITE_ROW;
  return result;
}

void Statement::Reset() {
  // Also after a row: SQLite refuses new bindings until the run is reset,
  // and the next Step would go on with the old one.
  if (stepped_) {
    sqlite3_reset(stmt_.get());
    stepped_ = finished_ = false;
  }
}

std::string_view Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
  // sqlite3_column_text is called first, so sqlite3_column_bytes counts the text's bytes; a NULL
  // column gives an empty view.
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)))
              : std::string_view();
}

std::span<const std::uint8_t> Statement::Blob(int column) const {
  const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_.get(), column));
  return blob ? std::span(blob, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)))
              : std::span<const std::uint8_t>();
}

int Execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::int64_t QueryInt(sqlite3* db, const char* sql, std::int64_t fallback, int& result) {
  Statement statement(db, sql);
  if (!statement.Ok()) {
    result = statement.PrepareResult();
    return fallback;
  }
  result = statement.Step();
  if (result == SQLITE_ROW) {
    result = SQLITE_OK;
    return statement.Int(0);
  }
  // No row and a failed step both give the fallback; only the code tells them apart.
  if (result == SQLITE_DONE) result = SQLITE_OK;
  return fallback;
}

}  // namespace kvt::sqlite
