#pragma once

#include "platform/KeyBackend.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orv::platform {

// The kernel's resource manager for the TPM. Never the TSS's default connection chain: it falls back
// to a simulator port on loopback that any local user could open.
inline constexpr const char* systemTpmDevice = "/dev/tpmrm0";
inline constexpr const char* systemTpmTcti = "device:/dev/tpmrm0";

// The text a key that must ask for the user cannot be made with: a TPM cannot tell that the user is
// at the computer.
inline constexpr const char* tpmUserPresenceRefusal = "this computer's TPM cannot require user presence";

// How the TPM is reached.
struct TpmAccess {
  // The TSS connection the provider is handed, as TPM2OPENSSL_TCTI.
  std::string tcti;
  // Checked to be a character device this user can open before anything talks to it; nothing for a
  // connection with no device behind it (a software TPM in tests).
  std::optional<std::filesystem::path> device;
  // The folder the provider module is loaded from.
  std::filesystem::path providerFolder;

  // This computer's TPM through the kernel's resource manager, with the provider from the folder
  // OpenSSL was built to load modules from.
  static TpmAccess system();
};

// Hands the TPM provider its connection and silences the TSS's own log lines on standard error,
// replacing inherited values. The provider reads these at load, so this runs in each program's main
// before any other thread starts (setenv is not thread-safe).
void prepareTpmEnvironment(const std::string& tcti = systemTpmTcti);

// A TPM key backend, or why there is none.
struct TpmSelection {
  std::unique_ptr<KeyBackend> backend;
  std::string reason;
};

// The TPM backend when the device can be opened, the connection was prepared for exactly this TPM,
// its owner hierarchy has no password (keys are made under it with empty authorization), and the
// provider loads from the access's folder and answers. Makes no key.
TpmSelection selectTpmKeyBackend(const TpmAccess& access);

}  // namespace orv::platform
