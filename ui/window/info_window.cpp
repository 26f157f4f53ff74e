/*
 * Builds the fixed-size Info dialog from labels placed in twips and named as the layout names
 * them, and fills in the program title and version. The two address labels open their links
 * through the desktop. Each show the program asks for puts the dialog over its owner or in the
 * middle of the screen, kept inside the screen's available area.
 */
#include "ui/window/info_window.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

#include "base/program.h"
#include "ui/control_names.h"
#include "ui/resources.h"
#include "ui/twips.h"

namespace kvt::ui {
namespace {

constexpr char kReleaseDate[] = "Mar 29, 2008";
constexpr char kAuthorship[] = "Written for the ZEVORIN ground stations";
constexpr char kTeam[] = "ZEVORIN KVT team";
constexpr char kHomepageLink[] = "https://zevorin.example.org/kvt";
constexpr char kHomepageText[] = "zevorin.example.org/kvt";
constexpr char kEmail[] = "kvt@zevorin.example.org";

// Places are given in twips (1/1440 inch), as for the main window.
struct TwipRect {
  int x, y, width, height;
};
// The dialog's fixed client size in twips; the constructor converts it with TwipsSize.
constexpr int kClientWidth = 4875;
constexpr int kClientHeight = 2790;
// The title's box reaches the right margin: wide sans-serif faces need all
// of it at 13.5 points.
constexpr TwipRect kTitle{120, 120, 4635, 375};
constexpr TwipRect kAuthorshipLine{120, 555, 4635, 255};
constexpr TwipRect kTeamLine{120, 840, 3000, 255};
constexpr TwipRect kVersionFrame{120, 1320, 2775, 615};
constexpr TwipRect kVersionLabel{60, 210, 2655, 255};  // inside the frame
constexpr TwipRect kPicture{3240, 840, 1500, 1500};
constexpr TwipRect kHomepageCaption{120, 2100, 1005, 255};
constexpr TwipRect kHomepageAddress{1155, 2100, 2025, 255};
constexpr TwipRect kEmailCaption{120, 2400, 1005, 255};
constexpr TwipRect kEmailAddress{1155, 2400, 3600, 255};

// The dialog's font size, which every label but the title inherits.
constexpr double kBasePointSize = 8.25;
constexpr double kTitlePointSize = 13.5;

QString FromLatin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void Place(QWidget* widget, const TwipRect& place) {
  widget->setGeometry(TwipsRect(place.x, place.y, place.width, place.height));
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const TwipRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  Place(label, place);
  return label;
}

// An address in blue (0, 0, 255) underlined text that opens when clicked.
QLabel* NewAddressLabel(QWidget* parent, const char* name, const QString& link, const QString& text,
                        const TwipRect& place) {
  // Link and text are HTML-escaped before going into the anchor, so characters such as & or < show
  // as written instead of breaking the markup.
  QLabel* label = NewLabel(
      parent, name,
      QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; text-decoration:underline\">%2</a>")
          .arg(link.toHtmlEscaped(), text.toHtmlEscaped()),
      place);
  label->setTextFormat(Qt::RichText);
  // Browser interaction makes the link clickable and reachable by keyboard; with external links
  // on, a click opens the address through the desktop instead of being left to a linkActivated
  // handler.
  label->setTextInteractionFlags(Qt::TextBrowserInteraction);
  label->setOpenExternalLinks(true);
  return label;
}

}  // namespace

InfoWindow::InfoWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(names::kInfoWindow);  // the layout's name for this window
  setWindowTitle(QStringLiteral("Info"));
  setWindowIcon(ProgramIcon());
  setModal(false);

  // Starts from the system's general font so the face matches the desktop, with a sans-serif hint
  // for platforms that pick by hint.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(kBasePointSize);
  setFont(font);

  // Fixed size: the controls sit at absolute twip places and would not follow a resize.
  setFixedSize(TwipsSize(kClientWidth, kClientHeight));
  BuildControls();
  ShowVersion();
}

void InfoWindow::BuildControls() {
  QLabel* title = NewLabel(this, names::kInfoTitle, FromLatin1(kvt::kProgramTitle), kTitle);
  QFont titleFont = font();
  titleFont.setPointSizeF(kTitlePointSize);
  title->setFont(titleFont);

  NewLabel(this, names::kInfoAuthorship, QString::fromLatin1(kAuthorship), kAuthorshipLine);
  QLabel* team = NewLabel(this, names::kInfoTeam, QString::fromLatin1(kTeam), kTeamLine);
  QFont bold = font();
  bold.setBold(true);
  team->setFont(bold);

  auto* frame = new QGroupBox(this);
  frame->setObjectName(names::kInfoVersionFrame);
  Place(frame, kVersionFrame);
  // The text stays empty here; ShowVersion fills it once every control exists.
  version_ = NewLabel(frame, names::kInfoVersion, QString(), kVersionLabel);
  version_->setAlignment(Qt::AlignCenter);

  QLabel* picture = NewLabel(this, names::kInfoPicture, QString(), kPicture);
  picture->setPixmap(InfoPicture());
  picture->setScaledContents(true);

  NewLabel(this, names::kInfoHomepageCaption, QStringLiteral("Homepage:"), kHomepageCaption);
  NewAddressLabel(this, names::kInfoHomepage, QString::fromLatin1(kHomepageLink), QString::fromLatin1(kHomepageText),
                  kHomepageAddress);
  NewLabel(this, names::kInfoEmailCaption, QStringLiteral("e-mail:"), kEmailCaption);
  NewAddressLabel(this, names::kInfoEmail, QStringLiteral("mailto:") + QString::fromLatin1(kEmail),
                  QString::fromLatin1(kEmail), kEmailAddress);
}

// Fills the version frame, once, as the window comes up.
void InfoWindow::ShowVersion() {
  version_->setText(QStringLiteral("Version ") + FromLatin1(kvt::kVersion) + QStringLiteral("    (") +
                QString::fromLatin1(kReleaseDate) + QStringLiteral(")"));
}

void InfoWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore after minimising; only shows
  // the program asks for move the dialog, so a place the user chose stays then.
  if (event->spontaneous()) return;

  // Over the main window when there is one, else in the middle of the screen;
  // never partly off the screen.
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  // The owner's screen, so on several monitors the dialog opens on the one that holds the main
  // window.
  QScreen* screen = owner ? owner->screen() : this->screen();
  const QRect area = screen->availableGeometry();
  QRect placed = frameGeometry();
  // A hidden owner's geometry gives no useful centre, so the middle of the available area is used
  // instead.
  placed.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : area.center());
  // qMax keeps the upper bound at least area.left, so a dialog wider than the area starts at its
  // left edge. Example: area 0..1919, width 400, left 1700 becomes 1520.
  placed.moveLeft(qBound(area.left(), placed.left(), qMax(area.left(), area.right() - placed.width() + 1)));
  placed.moveTop(qBound(area.top(), placed.top(), qMax(area.top(), area.bottom() - placed.height() + 1)));
  move(placed.topLeft());
}

}  // namespace kvt::ui
