#pragma once

#include "app/design/LabelButton.h"
#include "app/screens/common/Slot.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string>

namespace orv {

// What a button's label shows: a new one is a new button.
struct HandoffButtonLabel {
  std::string title{};
  std::string symbol{};
  std::optional<QColor> tint{};

  friend bool operator==(const HandoffButtonLabel&, const HandoffButtonLabel&) = default;
};

// A button's look and state.
struct HandoffButtonState {
  std::string title{};
  std::string symbol{};
  std::optional<QColor> tint{};
  bool enabled = false;
  bool inFlight = false;
  std::string help{};
  // What assistive technology reads; the title when empty.
  std::string accessibilityLabel{};

  HandoffButtonLabel label() const { return {title, symbol, tint}; }

  friend bool operator==(const HandoffButtonState&, const HandoffButtonState&) = default;
};

// How a handoff button is made: its style, size and object name.
struct HandoffButtonLook {
  LabelButtonStyle style = LabelButtonStyle::bordered;
  ControlSize size = ControlSize::regular;
  QString name{};
};

// The place of one handoff button (verify, copy, save): a button's label is fixed when it is made, so a
// new title, symbol or tint puts a new button in its place; the enabled and in-flight states, the help
// and the accessibility label are set on the one shown.
class HandoffButtonSlot : public Slot {
  Q_OBJECT
 public:
  explicit HandoffButtonSlot(HandoffButtonLook look, QWidget* parent = nullptr);

  void present(const HandoffButtonState& state);
  LabelButton* button() const { return static_cast<LabelButton*>(content()); }

 signals:
  // The button shown was pressed.
  void pressed();

 private:
  HandoffButtonLook look_;
  std::optional<HandoffButtonLabel> label_;
};

}  // namespace orv
