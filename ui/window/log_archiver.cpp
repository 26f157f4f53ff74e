/*
 * Runs archive jobs one at a time on a worker thread started at construction. Add queues a job and
 * counts it unreported. Work takes jobs in order, archives each log and queues Report to the
 * archiver's thread, which lowers the count and emits the outcome. The destructor sets stopping_
 * and joins, leaving queued jobs unrun.
 */
#include "ui/window/log_archiver.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

#include "archive/log_archiving.h"

namespace kvt::ui {

LogArchiver::LogArchiver() : worker_([this] { Work(); }) {}

LogArchiver::~LogArchiver() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void LogArchiver::Add(Job job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    ++unreported_;
  }
  wake_.notify_all();
}

void LogArchiver::WaitUntilIdle() {
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (unreported_ == 0) return;
    }
    // Report arrives as a queued call, so events must be processed here or unreported_ would never
    // reach zero.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

void LogArchiver::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    const auto stop = [this] { return stopping_.load(); };
    std::string failure;
    kvt::AddCounts counts;
    kvt::OpenedArchive opened = kvt::ArchiveStore::Open(job.archivePath);
    if (!opened.store) {
      failure = opened.error;  // names the path
    } else {
      const kvt::LogArchiving archiving = kvt::ArchiveLog(*opened.store, job.station, job.logPath, stop);
      // A stopped job queues no Report.
      if (archiving.stopped) return;  // the window is going away
      failure = archiving.failure;
      counts = archiving.counts;
    }
    // failure and counts are captured by value, since the worker's locals are gone when the queued
    // call runs.
    QMetaObject::invokeMethod(this, [this, failure, counts] { Report(failure, counts); }, Qt::QueuedConnection);
  }
}

void LogArchiver::Report(const std::string& failure, const kvt::AddCounts& counts) {
  {
    const std::lock_guard lock(mutex_);
    --unreported_;
  }
  if (failure.empty()) {
    emit Archived(static_cast<qint64>(counts.newRecords + counts.newReceptions));
  } else {
    emit Failed(QString::fromStdString(failure));
  }
}

}  // namespace kvt::ui
