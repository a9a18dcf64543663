#pragma once

#include "app/design/LabelButton.h"
#include "app/design/SymbolLabel.h"
#include "app/screens/agentkeys/AgentKeysScreen.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

namespace orv::test {

// Shows an agent keys screen offscreen over a model and finds its controls by object name. The test
// resets `screen` before its model goes.
struct AgentKeysScreenDriving {
  AgentKeysScreen& showScreen(AppModel& model, Clock& clock, int height) {
    screen = std::make_unique<AgentKeysScreen>(model, clock);
    screen->resize(960, height);
    screen->show();
    test::settle();
    return *screen;
  }

  template <typename T = QWidget>
  T* control(const QString& name) const {
    return screen->findChild<T*>(name);
  }
  bool shown(const QString& name) const {
    const QWidget* widget = control(name);
    return widget && widget->isVisibleTo(screen.get());
  }
  LabelButton* button(const QString& name) const { return control<LabelButton>(name); }
  QString title(const QString& name) const { return button(name) ? button(name)->label()->text() : QString(); }

  std::unique_ptr<AgentKeysScreen> screen;
};

}  // namespace orv::test
