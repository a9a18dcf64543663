#pragma once

#include "app/screens/common/Slot.h"
#include "app/screens/overview/OverviewScreenState.h"

class QLabel;
class QLayout;
class QStackedLayout;

namespace orv {

// The Home screen's hero: the brand mark, the name, the headline and the promise, the status badge over
// the one primary button, and the start-phase line at its foot. It stands in its own place
// ("orv-overview-hero-slot"), since a new tint is a new card around the same content.
class OverviewHero : public Slot {
  Q_OBJECT
 public:
  explicit OverviewHero(QWidget* parent = nullptr);

  // Brings the hero to `hero`, touching only what differs from `was` (none the first time).
  void apply(const OverviewHeroState& hero, const OverviewHeroState* was);

 signals:
  void primaryPressed();

 private:
  QLayout* makeTop();
  QWidget* makePhaseLine();
  void applyPhaseLine(const StartPhaseLineState& line);
  void replacePrimaryButton(const OverviewHeroState& hero);

  QWidget* content_;
  QLabel* headline_;
  Slot* badgeSlot_;
  Slot* primarySlot_;
  QWidget* phaseLine_;
  QStackedLayout* phaseIcon_;
  QLabel* phaseTitle_;
  QLabel* phaseElapsed_;
  QLabel* phaseDetail_;
};

}  // namespace orv
