/*
 * Makes the Support tab's fixed lines. Inputs::read takes the build's support address, and make
 * turns it into three status lines and a help line, so the same inputs always give the same lines.
 */
#include "app/screens/settings/SupportSettingsPaneState.h"

#include "app/design/BrandPalette.h"
#include "app/model/AppMetadata.h"

namespace orv {

SupportSettingsPaneState::Inputs SupportSettingsPaneState::Inputs::read() {
  return Inputs{.supportEmailAddress = AppMetadata::supportEmailAddress()};
}

// Only the inbox line depends on the inputs. The launch gate line is tinted amber and the others
// pewter.
SettingsLines SupportSettingsPaneState::make(const Inputs& inputs) {
  return {
      {"Support inbox", inputs.supportEmailAddress, "envelope.fill", BrandPalette::pewterLight},
      {"Support mode", "Human review; not auto-sent", "person.crop.circle.badge.checkmark", BrandPalette::pewterLight},
      {"Launch gate", "Support proof required before beta", "checkmark.shield.fill", BrandPalette::amber},
      SettingsLine::help("Support and diagnostics must be redacted. ORV support should ask for proof reports and "
                         "version info, never raw secrets. Opening support from here drafts or opens a page; it does "
                         "not send a message for you or prove delivery."),
  };
}

}  // namespace orv
