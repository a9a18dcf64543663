#pragma once

#include <QString>

#include <functional>
#include <utility>

namespace orv {

class AppModel;
namespace test {
struct AppModelTestAccess;
}

// Receives the announcement an observable property makes before each new value is stored.
class ChangeAnnouncer {
 public:
  virtual void announceWillChange(const QString& property) = 0;

 protected:
  ~ChangeAnnouncer() = default;
};

// One observable property of the model, read-only to everyone but the model: views read it with
// `model.name()`, and only the model (and the tests, through their access) stores a value. Every
// store announces a change first, whether or not the value differs: views read the properties again
// on their next pass. An optional handler runs after the new value is stored, with the previous value
// at hand.
template <typename T>
class Observable {
 public:
  using DidSet = std::function<void(const T& previous)>;

  Observable(ChangeAnnouncer& host, const char* name, T initial, DidSet didSet = {})
      : host_(host), name_(QString::fromLatin1(name)), value_(std::move(initial)), didSet_(std::move(didSet)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& operator()() const { return value_; }
  const T* operator->() const { return &value_; }
  const QString& name() const { return name_; }

 protected:
  void store(T value) {
    host_.announceWillChange(name_);
    T previous = std::exchange(value_, std::move(value));
    if (didSet_) didSet_(previous);
  }

 private:
  friend class AppModel;
  friend struct test::AppModelTestAccess;

  Observable& operator=(T value) {
    store(std::move(value));
    return *this;
  }

  ChangeAnnouncer& host_;
  const QString name_;
  T value_;
  DidSet didSet_;
};

// A form input the user types into: the one kind of model state a view writes, by assignment
// (`model.connectAlias = text`). Announced like every other property.
template <typename T>
class Field final : public Observable<T> {
 public:
  using Observable<T>::Observable;

  Field& operator=(T value) {
    this->store(std::move(value));
    return *this;
  }
};

}  // namespace orv
