#pragma once
// The statistics dashboard: one snapshot of the aggregator rendered as a single
// block of markup text (header, three side-by-side columns, top reject reasons,
// the traffic chart, active sessions, then the transactions: latencies in all,
// per NAS and per server, and their histogram). It keeps nothing between
// updates.
#include <memory>
#include <string>

#include "stats/snapshot.hpp"
#include "ui/text_view.hpp"

namespace vexlon::tui {

// The dashboard text of a snapshot.
std::string StatsDashboardText(const stats::Snapshot& snapshot);

class StatsView {
 public:
  static std::shared_ptr<StatsView> NewStatsView();

  StatsView();
  // The page, which is also the widget that takes the keyboard (to scroll).
  std::shared_ptr<ui::Widget> Primitive() const { return view_; }
  std::shared_ptr<ui::TextView> View() const { return view_; }

  // Replaces the whole text with the dashboard of snapshot, and below it
  // panel (markup), when not empty.
  void Update(const stats::Snapshot& snapshot, const std::string& panel = {});

 private:
  std::shared_ptr<ui::TextView> view_;
};

}  // namespace vexlon::tui
