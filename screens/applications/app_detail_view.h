#pragma once
// The right-hand pane of the Applications section: everything known about the selected
// application over the screen's scope. A header with its category, name and identifier; four
// figures; its hours on each of the last seven days; how long its sessions last, by bucket, with
// a read-out under the pointer; and its newest twenty sessions. Read-only: the screen hands it
// new figures and the pane keeps its one state, the bucket under the pointer, across them.
#include <QLabel>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "core/app_stats.h"

class QVBoxLayout;
class QVariantAnimation;

namespace tamsindor {

class CategoryIconTile;
class HoverableDailyBarChart;
class SectionHeader;
class SymbolView;
class TintedCapsule;

namespace kit {
class ElidedLabel;
}  // namespace kit

class AppDetailView;

// The count at the end of a bucket's row: the count alone, or while the pointer is over the row
// the count and its share in the category colour. One fades out as the other fades in (ease-in-out,
// 0.15 s), at once when the desktop asks for less motion.
class BucketCount : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFadeMilliseconds = 150;

  explicit BucketCount(QWidget* parent = nullptr);

  void setTexts(const QString& plain, const QString& hovered, const QColor& hoveredColor);
  void setHovered(bool hovered);
  // The text shown, or being faded in.
  QString text() const { return hovered_ ? hoveredText_ : plainText_; }
  // How far the hovered text has come in: 0 the count alone, 1 the count and its share.
  double hoveredOpacity() const { return shown_; }
  // The width both texts need.
  int textWidth() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 Q_SIGNALS:
  // The fade moved; the row's own tint follows it.
  void faded();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void setShown(double shown);

  QString plainText_;
  QString hoveredText_;
  QColor hoveredColor_;
  bool hovered_ = false;
  double shown_ = 0.0;
  QVariantAnimation* fade_;
};

// One bucket of the session distribution: label, bar and count; hovering it shows its share.
class DistributionRow : public QWidget {
  Q_OBJECT

 public:
  DistributionRow(AppDetailView& pane, QWidget* parent = nullptr);

  void setBucket(const SessionBucket& bucket, int64_t largest, int64_t total, const QColor& color);
  void setHovered(bool hovered);
  bool isHovered() const { return hovered_; }
  const QString& label() const { return bucket_.label; }
  // The filled part's share of the track (count / largest).
  double fillFraction() const;
  QString countText() const;
  BucketCount* countLabel() const { return count_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class DistributionBar;
  void refreshTexts();

  AppDetailView& pane_;
  SessionBucket bucket_;
  int64_t largest_ = 1;
  int64_t total_ = 0;
  QColor color_;
  bool hovered_ = false;
  // The bar's strength: 0 plain ... 1 hovered; eases out between the two.
  double emphasis_ = 0.0;
  QVariantAnimation* animation_;
  QLabel* label_;
  QWidget* bar_;
  BucketCount* count_;
};

// One of the recent sessions: start, end and length.
class SessionEntry : public QWidget {
  Q_OBJECT

 public:
  explicit SessionEntry(QWidget* parent = nullptr);
  void setSession(const AppUsageRecord& record, const QColor& color);

  QLabel* startLabel() const { return start_; }
  QLabel* untilLabel() const { return until_; }
  QLabel* durationLabel() const { return duration_; }

 private:
  QLabel* start_;
  QLabel* until_;
  QLabel* duration_;
};

class AppDetailView : public QWidget {
  Q_OBJECT

 public:
  AppDetailView(const AppStats& stats, const DayList& weeklyDays, QWidget* parent = nullptr);

  // New figures (another application, or the same one rebuilt); the hovered bucket stays.
  void setValues(const AppStats& stats, const DayList& weeklyDays);

  const AppStats& stats() const { return stats_; }
  const std::optional<QString>& hoveredBucket() const { return hoveredBucket_; }
  void setHoveredBucket(const std::optional<QString>& label);

  // The parts as shown, for tests.
  QLabel* nameLabel() const;
  QLabel* categoryLabel() const { return badgeText_; }
  QLabel* bundleLabel() const { return bundle_; }
  const std::array<QLabel*, 4>& tileValues() const { return tileValues_; }
  HoverableDailyBarChart* chart() const { return chart_; }
  QLabel* noUsageLabel() const { return noUsage_; }
  const std::array<DistributionRow*, kBucketCount>& distributionRows() const { return buckets_; }
  QLabel* noDistributionLabel() const { return noDistribution_; }
  SectionHeader* recentHeader() const { return recentHeader_; }
  // The entries shown (the first n of the pool) and the dividers between them.
  const std::vector<SessionEntry*>& sessionEntries() const { return entries_; }
  int shownEntryCount() const { return shownEntries_; }
  int shownDividerCount() const;
  QLabel* noSessionsLabel() const { return noSessions_; }

 private:
  QWidget* header();
  QWidget* tiles();
  QWidget* dailyCard();
  QWidget* distributionCard();
  QWidget* recentCard();

  AppStats stats_;
  std::optional<QString> hoveredBucket_;

  CategoryIconTile* tile_ = nullptr;
  QLabel* name_ = nullptr;
  SymbolView* badgeSymbol_ = nullptr;
  QLabel* badgeText_ = nullptr;
  TintedCapsule* badge_ = nullptr;
  QLabel* bundle_ = nullptr;
  std::array<QLabel*, 4> tileValues_{};
  SymbolView* totalSymbol_ = nullptr;
  HoverableDailyBarChart* chart_ = nullptr;
  QLabel* noUsage_ = nullptr;
  std::array<DistributionRow*, kBucketCount> buckets_{};
  QWidget* bucketList_ = nullptr;
  QLabel* noDistribution_ = nullptr;
  SectionHeader* recentHeader_ = nullptr;
  QWidget* entryList_ = nullptr;
  QVBoxLayout* entryLayout_ = nullptr;
  std::vector<SessionEntry*> entries_;
  std::vector<QWidget*> dividers_;
  int shownEntries_ = 0;
  QLabel* noSessions_ = nullptr;
};

}  // namespace tamsindor
