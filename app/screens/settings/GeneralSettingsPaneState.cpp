/*
 * Builds the General pane's state in two steps. `read` gathers the appearance preference, the
 * settings' broker address, the runtime identity and the metadata into plain Inputs. `make` turns
 * them into the checkbox value, the rule sentence and five identity rows. `acceptedBrokerURL`
 * separately vets typed text before the pane hands it to the settings model.
 */
#include "app/screens/settings/GeneralSettingsPaneState.h"

#include "app/design/AppAppearance.h"
#include "app/model/AppMetadata.h"
#include "app/model/ORVBrokerURLTrust.h"
#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "platform/Preferences.h"

namespace orv {

namespace Text = GeneralSettingsPaneText;

GeneralSettingsPaneState::Inputs GeneralSettingsPaneState::Inputs::read(const ServiceFace& service,
                                                                        const SettingsFace& settings,
                                                                        const Preferences& preferences,
                                                                        const AppMetadata& metadata) {
  const ORVRuntimeIdentity& identity = service.runtimeIdentity();
  return Inputs{
      .forceDarkAppearance = preferences.boolValue(AppAppearance::forceDarkKey),
      .brokerURL = settings.brokerURL().toString().toStdString(),
      .identityBrokerURL = identity.brokerURL,
      .appName = identity.appName,
      .bundleIdentifier = identity.bundleIdentifier,
      .versionDisplay = metadata.versionDisplay(),
      .buildId = metadata.buildId(),
      .sourceShaDisplay = metadata.sourceShaDisplay(),
  };
}

GeneralSettingsPaneState GeneralSettingsPaneState::make(const Inputs& inputs) {
  return GeneralSettingsPaneState{
      .followSystemAppearance = !inputs.forceDarkAppearance,
      .brokerURL = inputs.brokerURL,
      .brokerRule = std::string(Text::brokerRuleStart) + inputs.identityBrokerURL + std::string(Text::brokerRuleEnd),
      .identityRows = {{"App", inputs.appName},
                       {"Version", inputs.versionDisplay},
                       {"Bundle ID", inputs.bundleIdentifier},
                       {"Build ID", inputs.buildId},
                       {"Source SHA", inputs.sourceShaDisplay}},
  };
}

std::optional<QUrl> GeneralSettingsPaneState::acceptedBrokerURL(const QString& typed,
                                                                const ORVRuntimeIdentity& identity) {
  // StrictMode makes text with invalid characters, such as a stray space, an invalid URL instead
  // of letting tolerant parsing repair it.
  const QUrl url(typed, QUrl::StrictMode);
  // Validity is checked first, so the trust rule only ever sees parsed URLs.
  if (!url.isValid() || !ORVBrokerURLTrust::isTrustedBrokerAddress(identity, url)) return std::nullopt;
  return url;
}

}  // namespace orv
