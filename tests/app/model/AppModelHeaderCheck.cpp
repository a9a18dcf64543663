// Screens include AppModel.h; it must not bring the whole JSON library into each of them.
#include "app/model/AppModel.h"

#ifdef INCLUDE_NLOHMANN_JSON_HPP_
#error "AppModel.h includes nlohmann/json.hpp; include support/JSONFwd.h in headers instead"
#endif
