#pragma once

#include <QString>

#include <functional>
#include <utility>

namespace orv {

// Receives the announcement an observable property makes before each new value is stored.
class ChangeAnnouncer {
 public:
  virtual void announceWillChange(const QString& property) = 0;

 protected:
  ~ChangeAnnouncer() = default;
};

// One observable property of the model. Every assignment announces a change first, whether or not
// the value differs: views read the properties again on their next pass. An optional handler runs
// after the new value is stored, with the previous value at hand.
template <typename T>
class Observable {
 public:
  using DidSet = std::function<void(const T& previous)>;

  Observable(ChangeAnnouncer& host, const char* name, T initial, DidSet didSet = {})
      : host_(host), name_(QString::fromLatin1(name)), value_(std::move(initial)), didSet_(std::move(didSet)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  Observable& operator=(T value) {
    host_.announceWillChange(name_);
    T previous = std::exchange(value_, std::move(value));
    if (didSet_) didSet_(previous);
    return *this;
  }

  const T& operator()() const { return value_; }
  const T* operator->() const { return &value_; }
  const QString& name() const { return name_; }

 private:
  ChangeAnnouncer& host_;
  const QString name_;
  T value_;
  DidSet didSet_;
};

}  // namespace orv
