/*
 * Turns the program's "Caption|pattern|..." filter strings into Qt name filters and runs modal
 * QFileDialogs with them. NameFilters pairs up the fields, converts the patterns with QtPatterns
 * and rebuilds each caption's parenthesized part with CaptionWithoutPatterns. The three Open
 * choosers share OpenDialog and differ only in their title; the two Save choosers set their own
 * options. Each chooser returns an absolute path, or an empty string on Cancel or when nothing is
 * selected.
 */
#include "ui/dialogs/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace kvt::ui {
namespace {

// "*.kss;*.txt" in the form Qt filters by ("*.kss *.txt"). "*.*" means every
// file, also those without a dot in their name, which is "*" here.
QString QtPatterns(const QString& patterns) {
  QStringList result;
  // For example, "*.kss; *.*;" becomes "*.kss *". Empty pieces are dropped, and when nothing
  // remains the result is "*".
  for (const QString& pattern : patterns.split(u';')) {
    const QString trimmed = pattern.trimmed();
    if (trimmed.isEmpty()) continue;
    result << (trimmed == u"*.*" ? QStringLiteral("*") : trimmed);
  }
  if (result.isEmpty()) result << QStringLiteral("*");
  return result.join(u' ');
}

// The caption without a trailing "(...)": Qt filters by whatever stands in the
// last parentheses, so they are written anew from the real pattern.
QString CaptionWithoutPatterns(const QString& caption) {
  QString text = caption.trimmed();
  const qsizetype open = text.lastIndexOf(u'(');
  // "Log Files (*.kss)" becomes "Log Files". "Notes (draft) x" is left as it is, because it does
  // not end in ')'.
  if (text.endsWith(u')') && open >= 0) text = text.left(open).trimmed();
  return text;
}

}  // namespace

QStringList NameFilters(const QString& filter) {
  QStringList result;
  if (filter.isEmpty()) return result;
  const QStringList fields = filter.split(u'|');
  // Fields are read in pairs. An odd field count leaves the last caption without a pattern, so it
  // gets "*": "A|*.a|B" gives "A (*.a)" and "B (*)".
  for (qsizetype i = 0; i < fields.size(); i += 2) {
    const QString patterns = QtPatterns(i + 1 < fields.size() ? fields[i + 1] : QString());
    QString caption = CaptionWithoutPatterns(fields[i]);
    // A field with no caption shows its pattern instead: "|*.kss" gives "*.kss (*.kss)".
    if (caption.isEmpty()) caption = patterns;
    result << caption + QStringLiteral(" (") + patterns + QStringLiteral(")");
  }
  return result;
}

namespace {

QString OpenDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  QFileDialog dialog(parent, title, folder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setModal(true);
  const QStringList filters = NameFilters(filter);
  dialog.setNameFilters(filters);
  // The first filter is selected so the dialog opens filtered by it rather than by a filter Qt
  // picks.
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

}  // namespace

QString FileDialog::ChooseLog(QWidget* parent, const QString& folder, const QString& filter) {
  return OpenDialog(parent, QStringLiteral("Open"), folder, filter);
}

QString FileDialog::ChooseFrameExport(QWidget* parent, const QString& folder, const QString& filter) {
  return OpenDialog(parent, QStringLiteral("Import Frames"), folder, filter);
}

QString FileDialog::ChooseRecording(QWidget* parent, const QString& folder, const QString& filter) {
  return OpenDialog(parent, QStringLiteral("Decode Recording"), folder, filter);
}

QString FileDialog::ChooseLogToWrite(QWidget* parent, const QString& title, const QString& suggestion) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Existing files are not confirmed here; the caller decides what writing to one means.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setModal(true);
  dialog.setNameFilters(NameFilters(QStringLiteral("Log Files (*.kss)|*.kss|All Files (*.*)|*.*")));
  // Qt appends ".kss" to a chosen name that has no suffix.
  dialog.setDefaultSuffix(QStringLiteral("kss"));
  dialog.selectFile(suggestion);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

QString FileDialog::ChooseExportPath(QWidget* parent, const QString& title, const QString& suggestion,
                                     const QString& filter) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setModal(true);
  dialog.setNameFilters(NameFilters(filter));
  dialog.selectFile(suggestion);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};

  QString path = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
  // Only a name with no suffix gets one. In "Files (*.kss *.txt)", the text after "*" is cut at
  // ')' and then at the first space, which gives ".kss". "All Files (*)" has no "*." in it, so
  // nothing is added.
  if (QFileInfo(path).suffix().isEmpty()) {
    // "PNG Image (*.png)" gives ".png".
    const QString chosen = dialog.selectedNameFilter();
    const qsizetype star = chosen.indexOf(QStringLiteral("*."));
    if (star >= 0) path += chosen.mid(star + 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0);
  }
  return path;
}

}  // namespace kvt::ui
