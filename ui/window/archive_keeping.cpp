/*
 * Opens the archive on first use and keeps it until the path changes. A new path drops the store
 * and the remembered failure, so the next failure is told again.
 */
#include "ui/window/archive_keeping.h"

#include <utility>

namespace kvt::ui {

void ArchiveKeeping::SetPath(std::string path) {
  if (path == path_) return;
  path_ = std::move(path);
  store_.reset();
  toldFailure_.clear();
}

kvt::ArchiveStore* ArchiveKeeping::Store(std::string& error) {
  if (store_) return store_.get();
  if (path_.empty()) {
    error = "no archive: neither XDG_DATA_HOME nor HOME is set";
    return nullptr;
  }
  kvt::OpenedArchive opened = kvt::ArchiveStore::Open(path_);
  if (!opened.store) {
    error = opened.error;  // names the path
    return nullptr;
  }
  store_ = std::move(opened.store);
  return store_.get();
}

bool ArchiveKeeping::News(const std::string& failure) {
  // An empty failure clears the memory, so the same error after a success counts as news again.
  const bool news = !failure.empty() && failure != toldFailure_;
  toldFailure_ = failure;
  return news;
}

}  // namespace kvt::ui
