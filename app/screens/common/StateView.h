#pragma once

#include "app/model/ModelFace.h"
#include "app/model/ModelObserver.h"

#include <QObject>

#include <cassert>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace orv {

// The half of a view that shows a state, for a view whose state its parent hands it (a row kept by id,
// fed through its `update`): `present(state)` applies a state unless it is the one on screen, and
// `apply` touches what `changed` names. StateView adds the state's making from the model.
template <class State>
class StatePresenter {
 public:
  StatePresenter(const StatePresenter&) = delete;
  StatePresenter& operator=(const StatePresenter&) = delete;

  // The state on screen; a view has one from its first render.
  const State& state() const {
    assert(shown_);
    return *shown_;
  }

 protected:
  StatePresenter() = default;
  virtual ~StatePresenter() = default;

  // Brings the widgets to `state`, touching only what `changed` reports.
  virtual void apply(const State& state) = 0;

  // Applies `next` unless it is the state on screen.
  void present(State next) {
    if (shown_ && *shown_ == next) return;
    std::optional<State> last = std::exchange(shown_, std::move(next));
    last_ = last ? &*last : nullptr;
    rendering_ = true;
    apply(*shown_);
    rendering_ = false;
    last_ = nullptr;
  }

  // Inside `apply`: whether `member` differs from the last state applied (always, the first time).
  template <class Member>
  bool changed(Member State::*member) const {
    assert(rendering_);
    return !last_ || last_->*member != (*shown_).*member;
  }

  // Inside `apply`: whether the part `part` picks out of the state (a nested member, several members)
  // differs from the last state applied (always, the first time).
  template <class Part>
  requires(std::invocable<const Part&, const State&> &&
           !std::is_member_pointer_v<Part>) bool changed(const Part& part) const {
    assert(rendering_);
    return !last_ || part(*last_) != part(*shown_);
  }

  // Inside `apply`: the state applied before this one, or none the first time.
  const State* lastState() const { return last_; }

 private:
  std::optional<State> shown_;
  const State* last_ = nullptr;
  bool rendering_ = false;
};

// The skeleton of every view that follows the model. Listed after the widget base:
//
//   class ConnectorScreen : public QWidget, public StateView<ConnectorScreenState> {
//     ConnectorScreenState makeState() const override { return ConnectorScreenState::make(Inputs::read(model_)); }
//     void apply(const ConnectorScreenState& state) override {
//       if (changed(&ConnectorScreenState::title)) title_->setText(qtext(state.title));
//     }
//   };
//
// and the constructor ends with `followModel(face, this)`. Every change of the model renders: the state
// is made anew, and when it differs from the one on screen `apply` touches what `changed` names. The
// mixin has no QObject of its own; the observer is a child of the widget and goes with it.
template <class State>
class StateView : public StatePresenter<State> {
 protected:
  StateView() = default;

  // The state the model's values give now.
  virtual State makeState() const = 0;

  // Renders now, and again after every change of the model seen through `face`, for as long as
  // `owner` (the view itself) lives.
  void followModel(const ModelFace& face, QObject* owner) {
    new ModelObserver(face, owner, [this] { render(); });
    render();
  }

  // Makes the state and applies it unless it is the one on screen.
  void render() { this->present(makeState()); }
};

}  // namespace orv
