/*
 * Builds the text shown while receiving from a modem. LinkText and CountsText each render at three
 * levels of detail, and ReceptionStatusTexts joins them with and then without the latest sharing
 * news, dropping repeats, so the list runs from the most to the least detailed form.
 * ReceptionStatusTip collects every detail for the tool tip.
 */
#include "ui/window/reception_status.h"

#include <algorithm>

#include "live/host_port.h"
#include "ui/counted_text.h"

namespace kvt::ui {
namespace {

QString Modem(const ReceptionStatus& status) {
  // A set modem name replaces the host and port text.
  if (!status.modemName.isEmpty()) return status.modemName;
  return QString::fromStdString(kvt::ModemAddressText(status.host.toStdString(), status.port.toStdString()));
}

// How much of the connection a form tells.
enum class Detail { Failure, Modem, State };

QString LinkText(const ReceptionStatus& status, Detail detail) {
  // The State form leaves out the modem, e.g. "Connected" instead of "Connected to
  // localhost:8001".
  const QString to = detail == Detail::State ? QString() : QStringLiteral(" to ") + Modem(status);
  switch (status.link) {
    case kvt::LinkState::Resolving:  // the name's lookup is part of connecting to the user
    case kvt::LinkState::Connecting:
      return QStringLiteral("Connecting%1 \u2026").arg(to);
    case kvt::LinkState::Connected:
      return QStringLiteral("Connected%1").arg(to);
    case kvt::LinkState::Waiting:
      break;
  }
  // The failure reason appears only in the Failure form, and only while waiting to retry.
  const QString why = detail == Detail::Failure && !status.lastFailure.isEmpty()
                          ? QStringLiteral(" (%1)").arg(status.lastFailure)
                          : QString();
  return QStringLiteral("No connection%1%2, retrying in %3 s")
      .arg(to, why)
      .arg(std::max<std::chrono::seconds::rep>(1, status.retryIn.count()));
}

QString CountsText(const ReceptionStatus& status, Detail detail, bool withNews) {
  QString text = Counted(status.frames, "frame") + (detail == Detail::State ? QString() : QStringLiteral(" received")) +
                 QStringLiteral(", ") + Counted(status.telemetry, "telemetry record");
  if (status.notRecorded > 0 && detail != Detail::State) {
    text += QStringLiteral(", %1 not recorded").arg(status.notRecorded);
  }
  const QString news = withNews && !status.sharingNews.isEmpty()
                           ? QStringLiteral(" (%1)").arg(status.sharingNews.last())
                           : QString();
  // Shared: the counts plus any news; not shared with news: "not shared" plus the news; not shared
  // without news: nothing is added.
  if (status.shared) {
    text += QStringLiteral("; shared: %1 sent, %2 queued, %3 failed")
                .arg(status.shared->sent)
                .arg(status.shared->queued)
                .arg(status.shared->failed) +
            news;
  } else if (!news.isEmpty()) {
    text += QStringLiteral("; not shared") + news;
  }
  return text;
}

}  // namespace

QStringList ReceptionStatusTexts(const ReceptionStatus& status) {
  QStringList texts;
  // Six combinations in order of detail; equal texts are dropped, e.g. with no sharing news the
  // three forms without news repeat the first three, and without a failure the Failure and Modem
  // forms coincide.
  for (const bool withNews : {true, false}) {
    for (const Detail detail : {Detail::Failure, Detail::Modem, Detail::State}) {
      const QString text = LinkText(status, detail) + QStringLiteral("; ") + CountsText(status, detail, withNews);
      if (!texts.contains(text)) texts << text;
    }
  }
  return texts;
}

QString ReceptionStatusTip(const ReceptionStatus& status, const QString& log) {
  QString tip = QStringLiteral("Receiving from %1 into %2").arg(Modem(status), log);
  if (!status.lastFailure.isEmpty()) tip += QStringLiteral("\nLast failure: %1").arg(status.lastFailure);
  if (!status.note.isEmpty()) {
    tip += QStringLiteral("\n%1 (%2 in all)").arg(status.note, Counted(status.notRecorded, "frame"));
  }
  // Each sharing news line is led by whether frames are shared in this reception.
  const QString lead = status.shared ? QStringLiteral("Sharing frames: ")
                                     : QStringLiteral("No frames are shared during this reception: ");
  for (const QString& news : status.sharingNews) tip += u'\n' + lead + news;
  return tip;
}

}  // namespace kvt::ui
