#pragma once
// File names between Qt and the core. The core takes paths as the bytes the
// file system holds; Qt holds them as text. A name that is no UTF-8 (say
// "lat\xe9.kss" written on a Latin-1 system) loses its bytes on the way into
// text, so the bytes are taken from where they are still whole: the command
// line's arguments, a drop's percent-encoded URL, or the folder listing.

#include <QString>
#include <QUrl>

#include <string>

namespace kvt::ui {

// The file system's bytes of `path` as Qt gave it (a file dialog's answer).
// A name whose bytes were lost is found again in its folder, by the text it
// shows as.
std::string LocalPath(const QString& path);

// The file system's bytes of a local file's URL (a drop).
std::string LocalPath(const QUrl& url);

// A path as text, to show; also a message of the core, which may hold one.
QString PathText(const std::string& path);

// The file's name without its folder, to show.
QString FileName(const std::string& path);

}  // namespace kvt::ui
