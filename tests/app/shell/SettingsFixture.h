#pragma once

// The settings window's panes on a model (over test::AppModelFakes or a broker double), with a recording URL opener, in
// the desktop's light palette unless a test chooses another appearance.
#include "app/design/AppAppearance.h"
#include "app/model/AppModel.h"
#include "app/screens/settings/SettingsServices.h"
#include "app/shell/ShellServices.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/RecordingURLOpener.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace orv::test {

template <class Base = ::testing::Test>
class SettingsFixture : public Base {
 protected:
  ~SettingsFixture() override { AppAppearance::apply(false); }

  SettingsServices services(EnvironmentMap environment = {}) {
    SettingsServices made = makeSettingsServices(this->fakes.collaborators(), opener);
    made.environment = [values = std::move(environment)] { return values; };
    return made;
  }

  std::shared_ptr<RecordingURLOpener> opener = std::make_shared<RecordingURLOpener>();
};

// The base for panes that need no broker: the model on the fakes alone, built on first use.
class WithFakes : public ::testing::Test {
 protected:
  AppModel& model() {
    if (!model_) model_ = std::make_unique<AppModel>(fakes.collaborators());
    return *model_;
  }
  // The next model() is built anew from the fakes as they are then.
  void resetModel() { model_.reset(); }

  AppModelFakes fakes;

 private:
  std::unique_ptr<AppModel> model_;
};

}  // namespace orv::test
