/* kvt-archive-baseline FILE N: the plainest way to put N telemetry records
 * into SQLite, the yardstick of `zevorin-kvt-archive add`: a new file in the
 * archive's journal mode (WAL, synchronous NORMAL), one table, one prepared
 * statement, one transaction; each row a time in ms, 18 payload bytes and the
 * station, source and offset numbers of its reception. */

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: kvt-archive-baseline FILE N\n");
    return 2;
  }
  const long n = atol(argv[2]);
  unlink(argv[1]);
  sqlite3* db = NULL;
  if (sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
  sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
               "CREATE TABLE record(time INTEGER, payload BLOB, station INTEGER, source INTEGER, offset INTEGER)",
               NULL, NULL, NULL);
  sqlite3_stmt* insert = NULL;
  sqlite3_prepare_v2(db, "INSERT INTO record VALUES(?1, ?2, ?3, ?4, ?5)", -1, &insert, NULL);
  sqlite3_exec(db, "BEGIN", NULL, NULL, NULL);
  unsigned char payload[18] = {0};
  long long time = 1206800404902LL;
  for (long i = 0; i < n; ++i) {
    for (int b = 0; b < 18; ++b) payload[b] = (unsigned char)(i * 7 + b * 13);
    time += 4000 + i % 2000;
    sqlite3_bind_int64(insert, 1, time);
    sqlite3_bind_blob(insert, 2, payload, sizeof payload, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 3, 1);
    sqlite3_bind_int64(insert, 4, 1);
    sqlite3_bind_int64(insert, 5, i + 1);
    if (sqlite3_step(insert) != SQLITE_DONE) return 1;
    sqlite3_reset(insert);
  }
  const int rc = sqlite3_exec(db, "COMMIT", NULL, NULL, NULL);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return rc == SQLITE_OK ? 0 : 1;
}
