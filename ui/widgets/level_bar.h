#pragma once
// The audio level Dire Wolf hears, as a bar from 0 to 100 with the level's
// number on it, so that the user can set the receiver's volume: about 50 is
// right (the band it should stay in is marked), and near 100 the sound card
// clips. Until a level is heard the bar is empty and says so.

#include <QWidget>

#include <optional>

namespace kvt::ui {

// The band Dire Wolf decodes best in, on its 0..100 scale.
inline constexpr int kGoodLevelLow = 30;
inline constexpr int kGoodLevelHigh = 70;

class LevelBar : public QWidget {
  Q_OBJECT

 public:
  explicit LevelBar(QWidget* parent = nullptr);

  std::optional<int> Level() const { return level_; }
  // None: no level heard (yet, or since Dire Wolf started again).
  void SetLevel(std::optional<int> level);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<int> level_;
};

}  // namespace kvt::ui
