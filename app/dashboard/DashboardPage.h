#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

enum class DashboardDialogStyle { informational, warning };

// One JavaScript dialog the page asked for, described for whoever draws it.
struct DashboardDialogRequest {
  DashboardDialogStyle style = DashboardDialogStyle::informational;
  QString messageText;
  QString informativeText;
  // In order; the first is the default button.
  std::vector<QString> buttons;
  // The text field's initial text; absent when the dialog has no field.
  std::optional<QString> fieldText;

  friend bool operator==(const DashboardDialogRequest&, const DashboardDialogRequest&) = default;
};

// How the user ended a dialog: the index of the button (0 is the first) and the field's text.
struct DashboardDialogAnswer {
  int buttonIndex = 0;
  QString fieldText;
};

// Shows the page's dialogs: a sheet on the page's window, or an application-modal dialog when the
// page has none. `completion` is called once, when the dialog is dismissed.
class DashboardDialogPresenter {
 public:
  virtual ~DashboardDialogPresenter() = default;
  virtual void present(const DashboardDialogRequest& request,
                       std::function<void(DashboardDialogAnswer)> completion) = 0;
};

}  // namespace orv
