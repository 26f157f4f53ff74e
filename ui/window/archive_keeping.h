#pragma once
// The window's mission archive: whether logs, imports and receptions go
// into it (Settings → Keep in Archive), where it is, and the archive itself,
// opened on first use. A failure is told once until the archive works again.

#include <memory>
#include <optional>
#include <string>

#include "archive/archive_store.h"

namespace kvt::ui {

class ArchiveKeeping {
 public:
  bool On() const { return on_; }
  void SetOn(bool on) { on_ = on; }

  const std::string& Path() const { return path_; }
  // Another archive: the one open is closed.
  void SetPath(std::string path);

  // The archive, opened (and made) on first use; nothing when it cannot be,
  // with the reason in `error`.
  kvt::ArchiveStore* Store(std::string& error);

  // `failure` (empty: it worked) is news to tell the user: the first of a
  // kind since the archive last worked.
  bool News(const std::string& failure);

 private:
  bool on_ = true;
  std::string path_;
  std::unique_ptr<kvt::ArchiveStore> store_;
  std::string toldFailure_;
};

}  // namespace kvt::ui
