#pragma once
// A thin RAII layer over SQLite's C interface: a connection and its prepared
// statements. Failures come back as SQLite's result codes; the caller turns
// them into messages.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kvt::sqlite {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);  // check Ok() before use
  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement&&) noexcept = default;

  bool Ok() const { return stmt_ != nullptr; }
  int PrepareResult() const { return prepareResult_; }

  // Texts and blobs are not copied: they must stay as they are until the
  // statement has been stepped (bind, then step, in one go).
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, std::span<const std::uint8_t> blob);
  Statement& BindNull(int index);

  // SQLITE_ROW, SQLITE_DONE or an error code. The statement resets itself
  // before the next Step after SQLITE_DONE or an error, and before a Bind.
  int Step();
  // Ready for new bindings and another run, wherever the last one stopped.
  void Reset();

  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_.get(), column); }
  bool IsNull(int column) const { return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL; }
  std::string_view Text(int column) const;
  std::span<const std::uint8_t> Blob(int column) const;

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
  };
  std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
  int prepareResult_ = SQLITE_OK;
  bool stepped_ = false;   // since the last reset
  bool finished_ = false;  // the last Step gave no row
};

// Runs statements without results (several, separated by ";").
int Execute(sqlite3* db, const char* sql);

// The single integer a query gives (its first column of the first row), or
// `fallback` when it gives no row. `result` receives the SQLite code.
std::int64_t QueryInt(sqlite3* db, const char* sql, std::int64_t fallback, int& result);

}  // namespace kvt::sqlite
