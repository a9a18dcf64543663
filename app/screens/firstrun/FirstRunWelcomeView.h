#pragma once

#include "app/screens/common/StateView.h"
#include "app/screens/firstrun/FirstRunWelcomeViewState.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLayout;
class QStackedLayout;

namespace orv {

class ServiceFace;
class LabelButton;
class ShrinkingText;
class Slot;

// The first-run screen: the brand, one primary button whose title, symbol and action follow the local
// service, a status line while a start runs, and the paragraph that says what turning on means. Turning
// the service on asks first in an overlay; a repair, a check or a refresh starts at once. The screen
// owns no service logic: it starts the model's operations and follows the model's state.
//
// Keys: Return presses the primary button, or the overlay's confirm button while the overlay is up;
// Escape cancels the overlay. The overlay starts closed with every new screen.
class FirstRunWelcomeView : public QWidget, public StateView<FirstRunWelcomeViewState> {
  Q_OBJECT
 public:
  // `reduceMotion`: the desktop's setting unless given.
  FirstRunWelcomeView(ServiceFace& model, std::string primaryActionHelp,
                      std::optional<bool> reduceMotion = std::nullopt, QWidget* parent = nullptr);

  bool confirmationShown() const { return confirmServiceStart_; }

  // The primary button's action.
  void runPrimaryAction();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  FirstRunWelcomeViewState makeState() const override;
  void apply(const FirstRunWelcomeViewState& state) override;
  // The pieces of the screen, built once.
  QWidget* makeContent();
  QLayout* makeActions();
  QWidget* makeStatusRow();
  void makeConfirmation();
  void installKeys();
  // A button's label is fixed when it is made: a new title or symbol is a new button.
  LabelButton* makePrimaryButton(const FirstRunWelcomeViewState& state);
  LabelButton* makeConfirmButton(const std::string& title);
  void setConfirmationShown(bool shown);
  void confirm();
  void pressDefault();

  ServiceFace& model_;
  const std::string primaryActionHelp_;
  // The desktop's setting unless given; read at the first fade.
  const std::optional<bool> reduceMotion_;
  bool confirmServiceStart_ = false;

  Slot* primary_;
  QWidget* statusRow_;
  QStackedLayout* statusIcon_;
  ShrinkingText* statusLabel_;
  QLabel* paragraph_;
  QWidget* overlay_;
  QWidget* overlayCard_;
  QLabel* confirmationTitle_;
  QLabel* confirmationMessage_;
  Slot* confirm_;
};

}  // namespace orv
