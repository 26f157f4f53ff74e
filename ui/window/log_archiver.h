#pragma once
// The window's logs into the mission archive, on a thread of its own after
// each load, so that a big log shows at the load's usual pace. Jobs run in
// turn; each opens its own connection to the archive (the window's own one
// reads meanwhile). A window closing stops the running job, whose batch is
// rolled back: the log goes in the next time it is opened.

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "archive/archive_store.h"

namespace kvt::ui {

class LogArchiver : public QObject {
  Q_OBJECT

 public:
  struct Job {
    std::string archivePath;
    std::string logPath;
    std::string station;
  };

  LogArchiver();
  ~LogArchiver() override;

  void Add(Job job);
  // Until every job added has run and been reported (for tests).
  void WaitUntilIdle();

 signals:
  // In the thread the archiver lives in, once per job.
  void Archived(qint64 added);  // new records and new receptions
  void Failed(const QString& failure);

 private:
  void Work();
  void Report(const std::string& failure, const kvt::AddCounts& counts);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  int unreported_ = 0;  // jobs added whose outcome has not reached the window yet
  std::atomic<bool> stopping_{false};  // asked after every record of the running job
  std::thread worker_;
};

}  // namespace kvt::ui
