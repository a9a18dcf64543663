#pragma once

#include "app/broker/ProxyRecords.h"
#include "app/model/FormFields.h"

#include <vector>

namespace orv {

// The model's face for proxy services and profiles, with the proxy profile form.
class ProxiesFace : public ProxyFormFields {
 public:
  Observable<std::vector<ProxyProfileSummary>> proxyProfiles{*this, "proxyProfiles", {}};
  Observable<std::vector<ProxyServiceSummary>> proxyServices{*this, "proxyServices", {}};

 protected:
  ~ProxiesFace() = default;
};

}  // namespace orv
