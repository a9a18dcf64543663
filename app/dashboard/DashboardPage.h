#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace orv {

// The web page the dashboard coordinator drives. The web engine host implements it; the coordinator
// never sees the engine, so its decisions run the same against a test page.
class DashboardPage : public QObject {
 public:
  // The script's result, converted to plain values (an object arrives as a QVariantMap); an invalid
  // QVariant when the evaluation failed.
  using ScriptCompletion = std::function<void(const QVariant& result)>;
  // The page as it is drawn; nothing when the snapshot failed.
  using SnapshotCompletion = std::function<void(const std::optional<QImage>& image)>;

  // Loads `url` in the main frame with a 60-second request time-out, ignoring locally cached data.
  virtual void load(const QUrl& url) = 0;
  virtual void reload() = 0;
  // Replaces the seed script by `script`, injected at document start into the main frame only.
  virtual void replaceSeed(const QString& script) = 0;
  // Removes the seed script; the page's bridge to the application stays.
  virtual void removeSeed() = 0;
  // Runs `script` in the main frame without waiting for its result.
  virtual void evaluate(const QString& script) = 0;
  // Runs `script` in the main frame and hands its result to `completion` later.
  virtual void evaluate(const QString& script, ScriptCompletion completion) = 0;
  // Takes a snapshot of the page's bounds and hands it to `completion` later.
  virtual void snapshot(SnapshotCompletion completion) = 0;
  // The main frame's current address; empty when nothing was loaded yet.
  virtual QUrl currentURL() const = 0;
  // Whether the page is in a window that is at least partly visible on screen.
  virtual bool windowVisible() const = 0;
};

}  // namespace orv
