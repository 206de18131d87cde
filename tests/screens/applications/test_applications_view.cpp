// The Applications section against a data store that loads stored days for real: the pick kept
// across reloads and scopes, a reload that changes nothing, search and chips together, the
// keyboard and Escape in the search, every chip readable in the main window, the fading count of
// the detail pane, the empty state and its Refresh button; plus screenshots.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <set>

#include "app/screens.h"
#include "tests/support/app_services.h"
#include "core/format.h"
#include "core/theme.h"
#include "screens/applications/app_detail_view.h"
#include "screens/applications/app_list_row.h"
#include "screens/applications/applications_view.h"
#include "shell/components/widget_kit.h"
#include "shell/components/charts/daily_bar_chart.h"
#include "shell/app_state.h"
#include "shell/components/section_header.h"
#include "shell/main_window_view.h"
#include "tests/support/stored_days.h"
#include "tests/support/motion.h"
#include "tests/support/text_lines.h"

using namespace tamsindor;
using namespace screentest;

namespace {

class ApplicationsViewTest : public ScreenTest {
 protected:
  std::unique_ptr<ApplicationsView> showView() {
    auto view = std::make_unique<ApplicationsView>(*dataStore);
    view->resize(1019, 820);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
  }

  static QStringList shownNames(const ApplicationsView& view) {
    QStringList names;
    for (const AppStats& s : view.listModel()->rows()) names << s.appName;
    return names;
  }

  static void clickRow(ApplicationsView& view, const QString& bundle) {
    const int row = view.listModel()->rowOf(bundle);
    ASSERT_GE(row, 0) << bundle.toStdString();
    AppListView* list = view.listView();
    const QModelIndex index = view.listModel()->index(row);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  }

  static QString selectedBundle(const ApplicationsView& view) {
    return view.selectedApp() ? view.selectedApp()->bundleIdentifier : QString();
  }

  static QStringList labelTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) texts << label->text();
    return texts;
  }
};

}  // namespace

TEST_F(ApplicationsViewTest, TheSelectionFollowsItsApplicationAcrossReloadsAndScopes) {
  storeWeek();
  makeStore();
  load();
  auto view = showView();
  ASSERT_FALSE(view->isShowingEmptyLayout());
  EXPECT_TRUE(view->placeholder()->isVisibleTo(view.get()));
  EXPECT_TRUE(labelTexts(*view->placeholder())
                  .contains(QStringLiteral("Click any app on the left to see\nits detailed screen time breakdown.")));
  EXPECT_EQ(view->detailView(), nullptr);

  const QString terminal = QStringLiteral("com.example.terminal");
  clickRow(*view, terminal);
  ASSERT_EQ(selectedBundle(*view), terminal);
  AppDetailView* pane = view->detailView();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->isVisibleTo(view.get()));
  EXPECT_EQ(pane->nameLabel()->text(), QStringLiteral("Terminal"));
  const AppStats before = *view->selectedApp();
  EXPECT_TRUE(view->listModel()->isSelected(view->listModel()->rowOf(terminal)));

  // A reload that changes nothing today builds nothing and touches no row.
  const int builds = view->cacheBuildCount();
  const int resets = view->listModel()->resetCount();
  const int changed = view->listModel()->changedEntryCount();
  load();
  EXPECT_EQ(view->cacheBuildCount(), builds);
  EXPECT_EQ(view->listModel()->resetCount(), resets);
  EXPECT_EQ(view->listModel()->changedEntryCount(), changed);

  // Ten more minutes in the terminal: the same application stays picked with new figures, in
  // the same pane.
  workspace.activate(tamsindor::testing::runningApp(terminal, QStringLiteral("Terminal")));
  setNow(day(kToday, 15, 10));
  load();
  EXPECT_EQ(view->cacheBuildCount(), builds + 1);
  ASSERT_EQ(selectedBundle(*view), terminal);
  EXPECT_NE(view->selectedApp()->id, before.id);
  EXPECT_DOUBLE_EQ(view->selectedApp()->totalTime, before.totalTime + 600);
  EXPECT_EQ(view->detailView(), pane);
  EXPECT_EQ(pane->tileValues()[0]->text(), formatDurationDetailed(before.totalTime + 600));
  EXPECT_EQ(pane->tileValues()[1]->text(), QString::number(before.sessionCount + 1));

  // Tapping the picked row keeps it; a filter that hides it keeps the pane.
  clickRow(*view, terminal);
  EXPECT_EQ(selectedBundle(*view), terminal);
  view->tapChip(AppCategory::communication);
  EXPECT_EQ(view->listModel()->rowOf(terminal), -1);
  EXPECT_EQ(selectedBundle(*view), terminal);
  EXPECT_EQ(view->detailView(), pane);
  view->tapChip(std::nullopt);

  // Over seven days the pick moves to the week's figures. An application used only on past days
  // loses its pick when the scope goes back to today: the placeholder shows.
  view->setScope(ApplicationsView::Scope::week);
  ASSERT_EQ(selectedBundle(*view), terminal);
  EXPECT_GT(view->selectedApp()->totalTime, before.totalTime + 600);
  const QString db = QStringLiteral("com.example.db");
  clickRow(*view, db);
  ASSERT_EQ(selectedBundle(*view), db);
  view->setScope(ApplicationsView::Scope::today);
  EXPECT_FALSE(view->selectedApp().has_value());
  EXPECT_EQ(view->detailView(), nullptr);
  EXPECT_TRUE(view->placeholder()->isVisibleTo(view.get()));
}

TEST_F(ApplicationsViewTest, SearchAndChipsNarrowTheRowsUnderUnchangedHeaderFigures) {
  storeWeek();
  makeStore();
  load();
  auto view = showView();
  const QString count = view->countLabel()->text();
  EXPECT_EQ(count, QStringLiteral("%1 apps \u00B7 %2")
                       .arg(view->cachedStats().size())
                       .arg(formatDurationDetailed(view->totalCachedTime())));
  EXPECT_EQ(view->listModel()->rows().size(), view->cachedStats().size());
  EXPECT_FALSE(view->clearSearchButton()->isVisibleTo(view.get()));

  // Typed into the field: every name containing "e", case ignored.
  QTest::keyClicks(view->searchField(), QStringLiteral("E"));
  EXPECT_EQ(view->searchText(), QStringLiteral("E"));
  EXPECT_TRUE(view->clearSearchButton()->isVisibleTo(view.get()));
  for (const QString& name : shownNames(*view))
    EXPECT_TRUE(name.contains(QLatin1Char('e'), Qt::CaseInsensitive)) << name.toStdString();

  // With the Productive chip: productive names with an "e" only, in the order chosen.
  CategoryChip* productive = view->chips()[1];
  QTest::mouseClick(productive, Qt::LeftButton);
  EXPECT_EQ(view->selectedCategory(), AppCategory::productive);
  EXPECT_TRUE(productive->isSelected());
  EXPECT_FALSE(view->chips()[0]->isSelected());
  view->setSortOrder(AppSortOrder::appName);
  EXPECT_EQ(view->sortButton()->text(), QStringLiteral("Sort: Name"));
  EXPECT_EQ(shownNames(*view), (QStringList{"Code Editor", "Design Studio", "Sheets", "Terminal"}));
  EXPECT_EQ(view->countLabel()->text(), count);

  // Nothing matches: an empty list, the two panes stay.
  QTest::keyClicks(view->searchField(), QStringLiteral("zzz"));
  EXPECT_TRUE(view->listModel()->rows().empty());
  EXPECT_FALSE(view->isShowingEmptyLayout());

  // The clear button empties the search; the same chip again returns to All.
  QTest::mouseClick(view->clearSearchButton(), Qt::LeftButton);
  EXPECT_TRUE(view->searchField()->text().isEmpty());
  EXPECT_FALSE(view->clearSearchButton()->isVisibleTo(view.get()));
  QTest::mouseClick(productive, Qt::LeftButton);
  EXPECT_FALSE(view->selectedCategory().has_value());
  EXPECT_TRUE(view->chips()[0]->isSelected());
  QTest::mouseClick(view->chips()[0], Qt::LeftButton);
  EXPECT_TRUE(view->chips()[0]->isSelected());
  EXPECT_EQ(view->listModel()->rows().size(), view->cachedStats().size());

  // None of this rebuilt the statistics.
  EXPECT_EQ(view->cacheBuildCount(), 1);
}

TEST_F(ApplicationsViewTest, EscapeEmptiesTheSearchAndTheFocusedFieldWearsTheRing) {
  storeWeek();
  makeStore();
  load();
  auto view = showView();
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  QLineEdit* field = view->searchField();
  QWidget* box = field->parentWidget();
  // The top edge of the search box: its fill, or the focus ring's colour.
  const auto edge = [box] { return box->grab().toImage().pixelColor(box->width() / 2, 0).rgb(); };
  EXPECT_NE(edge(), Theme::blue().rgb());
  field->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(field->hasFocus());
  EXPECT_EQ(edge(), Theme::blue().rgb());

  // A window shortcut on Escape tells whether the search let the key go on.
  int windowEscapes = 0;
  QShortcut escape(QKeySequence(Qt::Key_Escape), view.get());
  QObject::connect(&escape, &QShortcut::activated, [&windowEscapes] { ++windowEscapes; });

  QTest::keyClicks(field, QStringLiteral("code"));
  ASSERT_EQ(view->searchText(), QStringLiteral("code"));
  ASSERT_LT(view->listModel()->rows().size(), view->cachedStats().size());
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_TRUE(view->searchText().isEmpty());
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(view->clearSearchButton()->isVisibleTo(view.get()));
  EXPECT_EQ(view->listModel()->rows().size(), view->cachedStats().size());
  EXPECT_EQ(windowEscapes, 0);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(edge(), Theme::blue().rgb());

  // On an empty search Escape changes nothing here and is left to the window.
  const QStringList rows = shownNames(*view);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(windowEscapes, 1);
  EXPECT_TRUE(view->searchText().isEmpty());
  EXPECT_EQ(shownNames(*view), rows);
  EXPECT_TRUE(field->hasFocus());

  // The ring goes with the focus.
  view->listView()->setFocus(Qt::TabFocusReason);
  EXPECT_NE(edge(), Theme::blue().rgb());
}

TEST_F(ApplicationsViewTest, EveryChipReadsInFullInTheMainWindowAtBothSizes) {
  storeWeek();
  makeStore();
  load();
  store->standard().set(MainWindowView::kSizeMigratedKey, true);
  AppState state(store->standard());
  tamsindor::testing::AppServices services(*store, *tracker);
  state.setSelectedTab(AppState::SidebarTab::applications);
  textcheck::inEachDesktopFont([&](const QString&) {
    for (const QSize size : {QSize(1024, 700), QSize(1440, 900)}) {
      SCOPED_TRACE(size.width());
      MainWindowView window(state, *dataStore, services.storageNotice, services.screens());
      window.resize(size);
      window.show();
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      auto* view = window.findChild<ApplicationsView*>();
      ASSERT_NE(view, nullptr);
      QScrollArea* scroll = view->chipScrollArea();
      const QWidget* viewport = scroll->viewport();
      QScrollBar* bar = scroll->horizontalScrollBar();
      ChipRowEdge* leading = view->chipEdges()[0];
      ChipRowEdge* trailing = view->chipEdges()[1];

      // Each capsule holds its whole label and the label's padding.
      for (const CategoryChip* chip : view->chips()) {
        const QFontMetricsF metrics(chip->font());
        EXPECT_GE(chip->width(), metrics.horizontalAdvance(chip->text()) + 20) << chip->text().toStdString();
        EXPECT_GE(chip->height(), metrics.height() + 10) << chip->text().toStdString();
      }
      // The chips are wider than the pane: the trailing end says that more follow.
      ASSERT_GT(scroll->widget()->width(), viewport->width());
      EXPECT_EQ(bar->value(), 0);
      EXPECT_FALSE(leading->isVisible());
      EXPECT_TRUE(trailing->isVisible());

      const auto fullyShown = [&](const CategoryChip* chip) {
        const QRect at(chip->mapTo(scroll, QPoint(0, 0)), chip->size());
        if (!viewport->geometry().contains(at)) return false;
        for (const ChipRowEdge* edge : view->chipEdges()) {
          if (edge->isVisible() && edge->geometry().intersects(at)) return false;
        }
        return true;
      };
      // Tab brings each chip wholly into view, clear of the signs.
      for (CategoryChip* chip : view->chips()) {
        chip->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(fullyShown(chip)) << chip->text().toStdString();
      }
      EXPECT_EQ(bar->value(), bar->maximum());
      EXPECT_TRUE(leading->isVisible());
      EXPECT_FALSE(trailing->isVisible());

      // The signs page through the row; together the pages show every chip in full.
      std::set<const CategoryChip*> seen;
      const auto look = [&] {
        for (const CategoryChip* chip : view->chips()) {
          if (fullyShown(chip)) seen.insert(chip);
        }
      };
      for (int i = 0; i < 10 && bar->value() > 0; ++i) QTest::mouseClick(leading, Qt::LeftButton);
      EXPECT_EQ(bar->value(), 0);
      EXPECT_FALSE(leading->isVisible());
      look();
      for (int i = 0; i < 10 && bar->value() < bar->maximum(); ++i) {
        QTest::mouseClick(trailing, Qt::LeftButton);
        look();
      }
      EXPECT_EQ(bar->value(), bar->maximum());
      EXPECT_EQ(seen.size(), view->chips().size());

      // An upright wheel turns the row sideways.
      bar->setValue(0);
      QWheelEvent down(QPointF(20, 10), scroll->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(scroll->viewport(), &down);
      EXPECT_GT(bar->value(), 0);
      EXPECT_TRUE(leading->isVisible());
      if (HasFailure()) {
        window.grab().save(screenshotPath(QStringLiteral("applications_chips_failure.png")));
        return;
      }
    }
  });
}

TEST_F(ApplicationsViewTest, TheHoveredCountFadesInAndOut) {
  const tamsindor::testing::ScopedEnv motion("TAMSINDOR_REDUCE_MOTION", nullptr);
  storeWeek();
  makeStore();
  load();
  auto view = showView();
  clickRow(*view, QStringLiteral("com.example.editor"));
  AppDetailView* pane = view->detailView();
  ASSERT_NE(pane, nullptr);
  DistributionRow* row = pane->distributionRows()[4];
  BucketCount* count = row->countLabel();
  const QString plain = count->text();
  // The row's own tint, in its padding beside the label: how far it is from the untinted look.
  const auto look = [row] { return row->grab().toImage().pixelColor(2, row->height() / 2); };
  const QColor untinted = look();
  const auto tint = [&] {
    const QColor now = look();
    return std::abs(now.red() - untinted.red()) + std::abs(now.green() - untinted.green()) +
           std::abs(now.blue() - untinted.blue());
  };
  const QImage plainLook = count->grab().toImage();

  pane->setHoveredBucket(row->label());
  QVariantAnimation* fade = tamsindor::testing::ownAnimation(*count);
  ASSERT_NE(fade, nullptr);
  ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
  EXPECT_EQ(fade->duration(), 150);
  // Half way: both texts drawn at half strength, the row half tinted.
  tamsindor::testing::holdAt(*fade, 75);
  EXPECT_DOUBLE_EQ(count->hoveredOpacity(), 0.5);
  EXPECT_NE(count->text(), plain);
  const QImage halfway = count->grab().toImage();
  const int halfTint = tint();
  tamsindor::testing::runToEnd(*fade);
  EXPECT_DOUBLE_EQ(count->hoveredOpacity(), 1.0);
  const QImage full = count->grab().toImage();
  EXPECT_NE(halfway, plainLook);
  EXPECT_NE(halfway, full);
  EXPECT_GT(halfTint, 0);
  EXPECT_LT(halfTint, tint());

  // Leaving fades back; coming back half way out starts from there, without a jump.
  pane->setHoveredBucket(std::nullopt);
  EXPECT_EQ(count->text(), plain);
  tamsindor::testing::holdAt(*fade, 75);
  EXPECT_DOUBLE_EQ(count->hoveredOpacity(), 0.5);
  pane->setHoveredBucket(row->label());
  tamsindor::testing::holdAt(*fade, 0);
  EXPECT_DOUBLE_EQ(count->hoveredOpacity(), 0.5);
  tamsindor::testing::runToEnd(*fade);
  EXPECT_DOUBLE_EQ(count->hoveredOpacity(), 1.0);

  // With less motion the texts change at once.
  const tamsindor::testing::ReducedMotion still;
  DistributionRow* other = pane->distributionRows()[3];
  pane->setHoveredBucket(other->label());
  EXPECT_EQ(tamsindor::testing::ownAnimation(*other->countLabel())->state(), QAbstractAnimation::Stopped);
  EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
  EXPECT_DOUBLE_EQ(other->countLabel()->hoveredOpacity(), 1.0);
  EXPECT_DOUBLE_EQ(count->hoveredOpacity(), 0.0);
  EXPECT_EQ(count->text(), plain);
}

TEST_F(ApplicationsViewTest, HundredsOfSessionsKeepTheirShareReadableWithTheBarsInLine) {
  // A busy week of a terminal: hundreds of short sessions, so the hovered text runs long.
  std::vector<Session> list(447, Session{"com.example.terminal", 0.5});
  list.insert(list.end(), 23, Session{"com.example.terminal", 2.0});
  std::vector<AppUsageRecord> records;
  for (const Session& one : list) {
    const Date start = records.empty() ? day(kToday, 8) : records.back().endTime + 3.0;
    const auto next = sessions(start, {one});
    records.push_back(next.front());
  }
  // As a day holds them, not merged into one stretch as the tracker's summary would.
  DailySummary today = DailySummary::empty(day(kToday));
  for (const AppUsageRecord& record : records) today.totalScreenTime += record.sessionDuration;
  today.appUsageRecords = records;
  const std::vector<AppStats> stats = buildAppStats({today}, {today});
  ASSERT_EQ(stats.size(), 1u);
  textcheck::inEachDesktopFont([&](const QString&) {
    const tamsindor::testing::ReducedMotion still;
    AppDetailView pane(stats.front(), {today});
    pane.resize(700, 900);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.setHoveredBucket(pane.distributionRows()[0]->label());
    BucketCount* first = pane.distributionRows()[0]->countLabel();
    ASSERT_EQ(first->text(), QStringLiteral("447 \u00B7 95%"));
    for (const DistributionRow* row : pane.distributionRows()) {
      const BucketCount* count = row->countLabel();
      EXPECT_GE(count->width(), 56);
      EXPECT_GE(count->width(), QFontMetricsF(count->font()).horizontalAdvance(first->text()));
      EXPECT_EQ(count->width(), first->width());
      EXPECT_EQ(count->geometry().right(), first->geometry().right());
    }
  });
}

TEST_F(ApplicationsViewTest, TheKeyboardPicksRowsAndTheRowsSayWhatTheyShow) {
  storeWeek();
  makeStore();
  load();
  auto view = showView();
  AppListView* list = view->listView();
  list->setFocus();
  // Focus puts the cursor on the first row; Space picks it, the arrows move the pick.
  EXPECT_FALSE(view->selectedApp().has_value());
  QTest::keyClick(list, Qt::Key_Space);
  ASSERT_TRUE(view->selectedApp().has_value());
  const AppStats first = view->listModel()->rows().front();
  EXPECT_EQ(selectedBundle(*view), first.bundleIdentifier);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(selectedBundle(*view), view->listModel()->rows()[1].bundleIdentifier);

  const QModelIndex index = view->listModel()->index(0);
  EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("%1, %2, %3, %4 sessions")
                .arg(first.appName, rawValue(first.category), formatDurationDetailed(first.totalTime))
                .arg(first.sessionCount));
  // The default order: total time, largest first.
  const auto& rows = view->listModel()->rows();
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].totalTime, rows[i].totalTime);
  EXPECT_DOUBLE_EQ(AppListRow::shareFillWidth(25, 100), 15.0);
  EXPECT_DOUBLE_EQ(AppListRow::shareFillWidth(25, 0), 0.0);
}

TEST_F(ApplicationsViewTest, WithoutUsageTheEmptyStateOffersARefresh) {
  // Only a past day holds usage: today is empty, the week is not.
  storeDay(kToday - 1, workDay(kToday - 1, 0));
  makeStore();
  load();
  auto view = showView();
  EXPECT_TRUE(view->isShowingEmptyLayout());
  EXPECT_EQ(view->countLabel()->text(), QStringLiteral("0 apps \u00B7 0s"));
  EXPECT_TRUE(view->searchField()->isVisibleTo(view.get()));
  EXPECT_TRUE(view->refreshButton()->isVisibleTo(view.get()));

  QSignalSpy finished(dataStore.get(), &DataStore::loadFinished);
  QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
  ASSERT_TRUE(finished.wait(20000));
  EXPECT_TRUE(view->isShowingEmptyLayout());

  view->setScope(ApplicationsView::Scope::week);
  EXPECT_FALSE(view->isShowingEmptyLayout());
  EXPECT_FALSE(view->listModel()->rows().empty());
  EXPECT_TRUE(view->searchField()->isVisibleTo(view.get()));
}

TEST_F(ApplicationsViewTest, TheDetailPaneCountsTheScopesSessions) {
  storeWeek();
  makeStore();
  load();
  auto view = showView();
  clickRow(*view, QStringLiteral("com.example.editor"));
  AppDetailView* pane = view->detailView();
  ASSERT_NE(pane, nullptr);
  const AppStats& stats = *view->selectedApp();
  EXPECT_EQ(pane->categoryLabel()->text(), QStringLiteral("Productive"));
  EXPECT_EQ(pane->bundleLabel()->text(), QStringLiteral("com.example.editor"));
  EXPECT_EQ(pane->shownEntryCount(), stats.sessionCount);
  EXPECT_EQ(pane->shownDividerCount(), stats.sessionCount - 1);
  EXPECT_EQ(pane->recentHeader()->subtitle(), QStringLiteral("Last %1 sessions").arg(stats.sessionCount));
  // The chart shows the past days from the week even in the Today scope.
  EXPECT_TRUE(pane->chart()->isVisibleTo(pane));
  EXPECT_EQ(pane->chart()->data().size(), 7u);
  EXPECT_GT(pane->chart()->data()[5].second, 0);

  // Hover: the bucket's count and share; leaving clears it.
  DistributionRow* row = pane->distributionRows()[4];
  const QString plain = row->countLabel()->text();
  int64_t total = 0;
  for (DistributionRow* r : pane->distributionRows()) total += r->countLabel()->text().toLongLong();
  EXPECT_EQ(total, stats.sessionCount);
  pane->setHoveredBucket(row->label());
  EXPECT_TRUE(row->isHovered());
  EXPECT_EQ(row->countLabel()->text(),
            QStringLiteral("%1 \u00B7 %2%").arg(plain).arg(bucketPercent(plain.toLongLong(), total)));
  // Another application keeps the pane and its hovered bucket.
  clickRow(*view, QStringLiteral("com.example.mail"));
  EXPECT_EQ(view->detailView(), pane);
  EXPECT_EQ(pane->hoveredBucket(), row->label());
  pane->setHoveredBucket(std::nullopt);
  for (DistributionRow* r : pane->distributionRows()) EXPECT_FALSE(r->isHovered());
}

TEST_F(ApplicationsViewTest, Screenshots) {
  // The hovered bucket drawn at its full emphasis, without waiting for its fade.
  const tamsindor::testing::ReducedMotion still;
  storeWeek();
  makeStore();
  load();
  auto view = showView();
  clickRow(*view, QStringLiteral("com.example.editor"));
  view->detailView()->setHoveredBucket(view->detailView()->distributionRows()[3]->label());
  QCoreApplication::processEvents();
  ASSERT_TRUE(view->grab().save(screenshotPath(QStringLiteral("applications.png"))));
  view->setScope(ApplicationsView::Scope::week);
  view->setSearchText(QStringLiteral("o"));
  view->tapChip(AppCategory::productive);
  ASSERT_TRUE(view->grab().save(screenshotPath(QStringLiteral("applications_week_filtered.png"))));

  removeDay(kToday);
  for (int d = kToday - 6; d < kToday; ++d) removeDay(d);
  dataStore.reset();
  tracker.reset();
  makeStore();
  load();
  auto empty = showView();
  ASSERT_TRUE(empty->isShowingEmptyLayout());
  ASSERT_TRUE(empty->grab().save(screenshotPath(QStringLiteral("applications_empty.png"))));
}
