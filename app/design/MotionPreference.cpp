/*
 * Decides once per process whether the desktop asks for reduced motion. KDE's kdeglobals file is
 * checked first, then GNOME through the gsettings program, and any other answer means no. The
 * reading runs on its own thread from the first call to `systemPreference`, and later calls share
 * that one result.
 */
#include "app/design/MotionPreference.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <future>

namespace orv {

// Trimming removes the trailing newline. Empty output, from a missing program, a timeout or a
// failed run, gives false.
bool gnomeAnimationsDisabled(const QByteArray& gsettingsOutput) { return gsettingsOutput.trimmed() == "false"; }

bool kdeAnimationsDisabled(const QString& kdeglobalsPath) {
  const QSettings settings(kdeglobalsPath, QSettings::IniFormat);
  bool ok = false;
  const double factor = settings.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
  // Only a value that parses as a number and equals exactly 0 counts; a missing or non-numeric key
  // gives false.
  return ok && factor == 0;
}

namespace {

QByteArray gnomeEnableAnimations() {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
  if (program.isEmpty()) return {};
  QProcess process;
  process.start(program, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                          QStringLiteral("enable-animations")});
  // A desktop that does not answer at once has no say.
  if (!process.waitForFinished(1000)) {
    process.kill();
    // After the kill, the wait lets the process end before QProcess is destroyed.
    process.waitForFinished(1000);
    return {};
  }
  // A non-zero exit code gives empty output, which reads as animations not being disabled.
  return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

bool readSystemPreference() {
  const QString kdeglobals =
      QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
  // A KDE "disabled" answer wins on its own; otherwise GNOME is asked.
  if (!kdeglobals.isEmpty() && kdeAnimationsDisabled(kdeglobals)) return true;
  return gnomeAnimationsDisabled(gnomeEnableAnimations());
}

// Asking GNOME starts a program: on a thread of its own, from the first call on.
const std::shared_future<bool>& systemPreference() {
  // The static is initialised once even across threads, so the first caller launches the reading
  // and every later caller gets the same shared future.
  static const std::shared_future<bool> answer = std::async(std::launch::async, readSystemPreference).share();
  return answer;
}

}  // namespace

void startReadingSystemMotionPreference() { systemPreference(); }

// The first call blocks until the background reading has finished.
bool systemReducesMotion() { return systemPreference().get(); }

bool reducesMotion(const std::optional<bool>& given) { return given ? *given : systemReducesMotion(); }

}  // namespace orv
