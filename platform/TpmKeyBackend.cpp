#include "platform/TpmKeyBackend.h"

#include "platform/LoadedLibrary.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <tss2/tss2_esys.h>
#include <tss2/tss2_rc.h>
#include <tss2/tss2_tctildr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* providerName = "tpm2";
constexpr const char* onTpm = "?provider=tpm2";
constexpr const char* inSoftware = "provider=default";
constexpr size_t coordinateSize = 32;
constexpr size_t rawPublicKeySize = 2 * coordinateSize;
constexpr uint8_t uncompressedPointPrefix = 0x04;

// The TSS connection under the provider is not safe for concurrent use, and a loaded key holds one
// of the TPM's few object slots: every TPM call of the process runs behind this lock.
std::mutex& tpmLock() {
  static std::mutex lock;
  return lock;
}

// OpenSSL's queued errors of this thread as one text, the provider's and the TPM's own words
// included; the queue is left empty.
std::string withOpenSSLErrors(const std::string& what) {
  std::string details;
  unsigned long code = 0;
  const char* data = nullptr;
  int flags = 0;
  while ((code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) != 0) {
    std::string part;
    if (const char* reason = ERR_reason_error_string(code)) part = reason;
    if (data && *data && (flags & ERR_TXT_STRING)) part = part.empty() ? data : part + " (" + data + ")";
    if (part.empty()) {
      std::array<char, 256> buffer{};
      ERR_error_string_n(code, buffer.data(), buffer.size());
      part = buffer.data();
    }
    details += details.empty() ? part : "; " + part;
  }
  return details.empty() ? what : what + ": " + details;
}

[[noreturn]] void fail(const std::string& what) { throw KeyBackendError(withOpenSSLErrors(what)); }

struct PKeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PKeyContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct DecoderDeleter {
  void operator()(OSSL_DECODER_CTX* context) const { OSSL_DECODER_CTX_free(context); }
};
struct EncoderDeleter {
  void operator()(OSSL_ENCODER_CTX* context) const { OSSL_ENCODER_CTX_free(context); }
};
struct RandDeleter {
  void operator()(EVP_RAND* rand) const { EVP_RAND_free(rand); }
};
struct RandContextDeleter {
  void operator()(EVP_RAND_CTX* context) const { EVP_RAND_CTX_free(context); }
};
struct OpenSSLBufferDeleter {
  void operator()(unsigned char* buffer) const { OPENSSL_free(buffer); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyDeleter>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, PKeyContextDeleter>;
using OpenSSLBuffer = std::unique_ptr<unsigned char, OpenSSLBufferDeleter>;

bool isFromProvider(const EVP_PKEY* key, const char* name) {
  const OSSL_PROVIDER* provider = EVP_PKEY_get0_provider(key);
  return provider && std::strcmp(OSSL_PROVIDER_get0_name(provider), name) == 0;
}

// A provider-made wrapped key is the "TSS2 PRIVATE KEY" form: a SEQUENCE that opens with the
// loadable-key type 2.23.133.10.1.3. Anything else could be a software key in the clear.
bool isWrappedTpmKey(std::span<const uint8_t> der) {
  constexpr std::array<uint8_t, 8> loadableKeyType = {0x06, 0x06, 0x67, 0x81, 0x05, 0x0A, 0x01, 0x03};
  if (der.size() < 2 || der[0] != 0x30) return false;
  size_t header = 2;
  if (der[1] & 0x80) header += static_cast<size_t>(der[1] & 0x7F);
  return der.size() >= header + loadableKeyType.size() &&
         std::equal(loadableKeyType.begin(), loadableKeyType.end(), der.begin() + static_cast<ptrdiff_t>(header));
}

// The library context the provider lives in, apart from the rest of the program's OpenSSL use.
class TpmProvider {
 public:
  TpmProvider(OSSL_LIB_CTX* library, OSSL_PROVIDER* software, OSSL_PROVIDER* tpm)
      : library_(library), software_(software), tpm_(tpm) {}
  ~TpmProvider() {
    const std::lock_guard guard(tpmLock());
    OSSL_PROVIDER_unload(tpm_);
    OSSL_PROVIDER_unload(software_);
    OSSL_LIB_CTX_free(library_);
  }
  TpmProvider(const TpmProvider&) = delete;
  TpmProvider& operator=(const TpmProvider&) = delete;

  OSSL_LIB_CTX* library() const { return library_; }

  // Loads the wrapped key into the TPM. The caller holds the lock and frees the key (which flushes
  // it) before letting go.
  PKey load(std::span<const uint8_t> wrapped) const {
    if (!isWrappedTpmKey(wrapped)) throw KeyBackendError("The key handle is not a TPM key.");
    EVP_PKEY* key = nullptr;
    const std::unique_ptr<OSSL_DECODER_CTX, DecoderDeleter> decoder(
        OSSL_DECODER_CTX_new_for_pkey(&key, "DER", "TSS2", "EC", EVP_PKEY_KEYPAIR, library_, onTpm));
    if (!decoder) fail("The TPM key could not be read");
    const unsigned char* data = wrapped.data();
    size_t length = wrapped.size();
    if (OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1 || !key) fail("The TPM refused the key");
    PKey loaded(key);
    if (!isFromProvider(loaded.get(), providerName)) throw KeyBackendError("The key was not loaded into the TPM.");
    return loaded;
  }

  // X then Y of a P-256 key, checked in software.
  std::vector<uint8_t> rawPublicKey(EVP_PKEY* key) const {
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    if (length <= 0) fail("The TPM key's public half could not be read");
    const OpenSSLBuffer owned(der);
    const unsigned char* cursor = der;
    const PKey publicKey(d2i_PUBKEY_ex(nullptr, &cursor, length, library_, inSoftware));
    if (!publicKey) fail("The TPM key's public half could not be read");
    std::array<char, 64> group{};
    if (EVP_PKEY_get_group_name(publicKey.get(), group.data(), group.size(), nullptr) != 1 ||
        (std::strcmp(group.data(), "prime256v1") != 0 && std::strcmp(group.data(), "P-256") != 0)) {
      throw KeyBackendError("The TPM key is not a P-256 key.");
    }
    std::array<uint8_t, rawPublicKeySize + 1> point{};
    size_t pointLength = 0;
    if (EVP_PKEY_get_octet_string_param(publicKey.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(),
                                        &pointLength) != 1 ||
        pointLength != point.size() || point[0] != uncompressedPointPrefix) {
      fail("The TPM key's public half could not be read");
    }
    return {point.begin() + 1, point.end()};
  }

  // A software P-256 public key from X then Y, checked to be a point of the curve.
  PKey peerKey(std::span<const uint8_t> raw) const {
    if (raw.size() != rawPublicKeySize) throw KeyBackendError("The peer key is not a P-256 public key.");
    std::vector<unsigned char> point{uncompressedPointPrefix};
    point.insert(point.end(), raw.begin(), raw.end());
    std::array<char, 11> group = {"prime256v1"};
    std::array<OSSL_PARAM, 3> params = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group.data(), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()), OSSL_PARAM_END};
    const PKeyContext context(EVP_PKEY_CTX_new_from_name(library_, "EC", inSoftware));
    EVP_PKEY* key = nullptr;
    if (!context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.data()) != 1) {
      fail("The peer key is not a P-256 public key");
    }
    return PKey(key);
  }

 private:
  OSSL_LIB_CTX* library_;
  OSSL_PROVIDER* software_;
  OSSL_PROVIDER* tpm_;
};

// A TPM key as the process keeps it: its wrapped blob and its public key. The private half is
// loaded for each use and flushed right after, so no TPM object slot stays taken.
class TpmKey final : public KeyAgreementKey, public SigningKey {
 public:
  TpmKey(std::shared_ptr<const TpmProvider> provider, std::vector<uint8_t> wrapped, std::vector<uint8_t> rawPublic)
      : provider_(std::move(provider)), wrapped_(std::move(wrapped)), rawPublic_(std::move(rawPublic)) {}

  SecretBytes dataRepresentation() const override { return SecretBytes(wrapped_); }
  std::vector<uint8_t> rawPublicKey() const override { return rawPublic_; }

  SecretBytes sharedSecret(std::span<const uint8_t> peerRawPublicKey) const override {
    const std::lock_guard guard(tpmLock());
    ERR_clear_error();
    const PKey peer = provider_->peerKey(peerRawPublicKey);
    const PKey key = provider_->load(wrapped_);
    const PKeyContext context(EVP_PKEY_CTX_new_from_pkey(provider_->library(), key.get(), onTpm));
    size_t length = 0;
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(context.get(), nullptr, &length) != 1) {
      fail("The TPM could not agree a key");
    }
    // The agreed X coordinate; any other length is not a P-256 agreement.
    if (length != coordinateSize) throw KeyBackendError("The TPM's shared secret has an unexpected length.");
    SecretBytes secret(length);
    if (EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != coordinateSize) {
      fail("The TPM could not agree a key");
    }
    return secret;
  }

  std::vector<uint8_t> signature(std::span<const uint8_t> message) const override {
    const std::lock_guard guard(tpmLock());
    ERR_clear_error();
    const PKey key = provider_->load(wrapped_);
    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    size_t length = 0;
    if (!context ||
        EVP_DigestSignInit_ex(context.get(), nullptr, "SHA256", provider_->library(), onTpm, key.get(), nullptr) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, message.data(), message.size()) != 1) {
      fail("The TPM could not sign");
    }
    std::vector<uint8_t> signature(length);
    if (EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()) != 1) {
      fail("The TPM could not sign");
    }
    signature.resize(length);
    return signature;
  }

 private:
  std::shared_ptr<const TpmProvider> provider_;
  std::vector<uint8_t> wrapped_;
  std::vector<uint8_t> rawPublic_;
};

class TpmKeyBackend final : public KeyBackend {
 public:
  explicit TpmKeyBackend(std::shared_ptr<const TpmProvider> provider) : provider_(std::move(provider)) {}

  bool isAvailable() const override { return true; }

  // A check inside this process would be no stronger than the handle file's owner-only mode, so no
  // key that claims to need the user is made.
  std::unique_ptr<KeyAgreementKey> createKeyAgreementKey(bool requireUserPresence,
                                                         const AuthenticationContext*) const override {
    if (requireUserPresence) throw KeyAccessPolicyError(tpmUserPresenceRefusal);
    return createKey();
  }

  std::unique_ptr<KeyAgreementKey> restoreKeyAgreementKey(std::span<const uint8_t> dataRepresentation,
                                                          const AuthenticationContext*) const override {
    return restoreKey(dataRepresentation);
  }

  std::unique_ptr<SigningKey> createSigningKey() const override { return createKey(); }

  std::unique_ptr<SigningKey> restoreSigningKey(std::span<const uint8_t> dataRepresentation) const override {
    return restoreKey(dataRepresentation);
  }

 private:
  // Generated inside the TPM under the owner hierarchy's storage parent; only the wrapped form
  // comes out, and the loaded key is flushed before this returns.
  std::unique_ptr<TpmKey> createKey() const {
    const std::lock_guard guard(tpmLock());
    ERR_clear_error();
    const PKeyContext context(EVP_PKEY_CTX_new_from_name(provider_->library(), "EC", onTpm));
    std::array<char, 6> group = {"P-256"};
    const std::array<OSSL_PARAM, 2> params = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group.data(), 0), OSSL_PARAM_END};
    EVP_PKEY* generated = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_params(context.get(), params.data()) != 1 ||
        EVP_PKEY_generate(context.get(), &generated) != 1) {
      fail("The TPM could not make a key");
    }
    const PKey key(generated);
    if (!isFromProvider(key.get(), providerName)) throw KeyBackendError("The key was not made by the TPM.");

    const std::unique_ptr<OSSL_ENCODER_CTX, EncoderDeleter> encoder(
        OSSL_ENCODER_CTX_new_for_pkey(key.get(), EVP_PKEY_KEYPAIR, "DER", "PrivateKeyInfo", onTpm));
    unsigned char* data = nullptr;
    size_t length = 0;
    if (!encoder || OSSL_ENCODER_to_data(encoder.get(), &data, &length) != 1 || !data) {
      fail("The TPM key could not be wrapped");
    }
    const OpenSSLBuffer owned(data);
    std::vector<uint8_t> wrapped(data, data + length);
    if (!isWrappedTpmKey(wrapped)) throw KeyBackendError("The TPM key could not be wrapped.");
    return std::make_unique<TpmKey>(provider_, std::move(wrapped), provider_->rawPublicKey(key.get()));
  }

  std::unique_ptr<TpmKey> restoreKey(std::span<const uint8_t> dataRepresentation) const {
    const std::lock_guard guard(tpmLock());
    ERR_clear_error();
    const PKey key = provider_->load(dataRepresentation);
    return std::make_unique<TpmKey>(provider_,
                                    std::vector<uint8_t>(dataRepresentation.begin(), dataRepresentation.end()),
                                    provider_->rawPublicKey(key.get()));
  }

  std::shared_ptr<const TpmProvider> provider_;
};

// Why the device cannot serve, or nothing when it can.
std::optional<std::string> unusableDevice(const fs::path& device) {
  struct stat status {};
  if (::stat(device.c_str(), &status) != 0) return "no TPM at " + device.string();
  if (!S_ISCHR(status.st_mode)) return device.string() + " is not a character device";
  const int descriptor = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) return "cannot open " + device.string() + ": " + std::strerror(errno);
  ::close(descriptor);
  return std::nullopt;
}

// The TSS libraries' calls this file makes itself. They are opened on the first probe of a TPM, not
// linked: a program that never reaches the TPM (the unseal tool reading a plain key) does not load
// them. The provider links its own copies, which are these same libraries once loaded.
struct Tss {
  decltype(&Tss2_TctiLdr_Initialize) tctiInitialize = nullptr;
  decltype(&Tss2_TctiLdr_Finalize) tctiFinalize = nullptr;
  decltype(&Esys_Initialize) initialize = nullptr;
  decltype(&Esys_GetCapability) getCapability = nullptr;
  decltype(&Esys_Free) free = nullptr;
  decltype(&Esys_Finalize) finalize = nullptr;
  decltype(&Tss2_RC_Decode) decode = nullptr;
  // Why the calls are missing; empty when they are all there.
  std::string missing;
};

const Tss& tss() {
  static const Tss loaded = [] {
    Tss calls;
    constexpr const char* tctiLoader = "libtss2-tctildr.so.0";
    constexpr const char* esys = "libtss2-esys.so.0";
    bindLoadedSymbol(calls.tctiInitialize, tctiLoader, "Tss2_TctiLdr_Initialize", calls.missing);
    bindLoadedSymbol(calls.tctiFinalize, tctiLoader, "Tss2_TctiLdr_Finalize", calls.missing);
    bindLoadedSymbol(calls.initialize, esys, "Esys_Initialize", calls.missing);
    bindLoadedSymbol(calls.getCapability, esys, "Esys_GetCapability", calls.missing);
    bindLoadedSymbol(calls.free, esys, "Esys_Free", calls.missing);
    bindLoadedSymbol(calls.finalize, esys, "Esys_Finalize", calls.missing);
    bindLoadedSymbol(calls.decode, "libtss2-rc.so.0", "Tss2_RC_Decode", calls.missing);
    if (!calls.missing.empty()) calls.missing = "the TPM libraries did not load: " + calls.missing;
    return calls;
  }();
  return loaded;
}

std::string tssText(const Tss& calls, const std::string& what, TSS2_RC code) {
  return what + ": " + calls.decode(code);
}

// The provider makes keys under the owner hierarchy with empty authorization, so a TPM whose owner
// set a password cannot serve. One TPM2_GetCapability over the same connection, closed again before
// the provider connects: a software TPM serves one connection at a time.
std::optional<std::string> ownerHierarchyRefusal(const std::string& tcti) {
  const Tss& calls = tss();
  if (!calls.missing.empty()) return calls.missing;
  TSS2_TCTI_CONTEXT* connection = nullptr;
  TSS2_RC code = calls.tctiInitialize(tcti.c_str(), &connection);
  if (code != TSS2_RC_SUCCESS) return tssText(calls, "cannot connect to the TPM", code);
  ESYS_CONTEXT* esys = nullptr;
  code = calls.initialize(&esys, connection, nullptr);
  std::optional<std::string> refusal;
  if (code != TSS2_RC_SUCCESS) {
    refusal = tssText(calls, "cannot connect to the TPM", code);
  } else {
    TPMI_YES_NO moreData = TPM2_NO;
    TPMS_CAPABILITY_DATA* capability = nullptr;
    code = calls.getCapability(esys, ESYS_TR_NONE, ESYS_TR_NONE, ESYS_TR_NONE, TPM2_CAP_TPM_PROPERTIES,
                               TPM2_PT_PERMANENT, 1, &moreData, &capability);
    if (code != TSS2_RC_SUCCESS) {
      refusal = tssText(calls, "the TPM did not answer", code);
    } else if (capability->capability != TPM2_CAP_TPM_PROPERTIES || capability->data.tpmProperties.count < 1 ||
               capability->data.tpmProperties.tpmProperty[0].property != TPM2_PT_PERMANENT) {
      refusal = "the TPM did not report its permanent attributes";
    } else if (capability->data.tpmProperties.tpmProperty[0].value & TPMA_PERMANENT_OWNERAUTHSET) {
      refusal = "the TPM's owner hierarchy has a password";
    }
    calls.free(capability);
    calls.finalize(&esys);
  }
  calls.tctiFinalize(&connection);
  return refusal;
}

// The provider answers when its random generator draws from the TPM.
std::optional<std::string> unansweredProvider(OSSL_LIB_CTX* library) {
  const std::unique_ptr<EVP_RAND, RandDeleter> rand(EVP_RAND_fetch(library, "CTR-DRBG", onTpm));
  if (!rand || std::strcmp(OSSL_PROVIDER_get0_name(EVP_RAND_get0_provider(rand.get())), providerName) != 0) {
    return withOpenSSLErrors("the TPM provider offers no random generator");
  }
  const std::unique_ptr<EVP_RAND_CTX, RandContextDeleter> context(EVP_RAND_CTX_new(rand.get(), nullptr));
  std::array<unsigned char, 8> sample{};
  if (!context || EVP_RAND_instantiate(context.get(), 0, 0, nullptr, 0, nullptr) != 1 ||
      EVP_RAND_generate(context.get(), sample.data(), sample.size(), 0, 0, nullptr, 0) != 1) {
    return withOpenSSLErrors("the TPM did not answer");
  }
  return std::nullopt;
}

}  // namespace

TpmAccess TpmAccess::system() {
  return TpmAccess{systemTpmTcti, fs::path(systemTpmDevice), fs::path(OPENSSL_info(OPENSSL_INFO_MODULES_DIR))};
}

void prepareTpmEnvironment(const std::string& tcti) {
  ::setenv("TPM2OPENSSL_TCTI", tcti.c_str(), 1);
  ::setenv("TSS2_LOG", "all+none", 1);
  // Keys are made and loaded under the owner hierarchy with empty authorization; an inherited parent
  // password would only make every use fail.
  ::unsetenv("TPM2OPENSSL_PARENT_AUTH");
}

TpmSelection selectTpmKeyBackend(const TpmAccess& access) {
  if (access.device) {
    if (std::optional<std::string> reason = unusableDevice(*access.device)) return {nullptr, std::move(*reason)};
  }
  // The provider takes its connection only from the environment; anything else than what this
  // access names could be the TSS's default chain.
  const char* prepared = std::getenv("TPM2OPENSSL_TCTI");
  if (!prepared || access.tcti != prepared) return {nullptr, "the TPM connection was not prepared for " + access.tcti};
  const std::string dsoExtension =
      OPENSSL_info(OPENSSL_INFO_DSO_EXTENSION) ? OPENSSL_info(OPENSSL_INFO_DSO_EXTENSION) : ".so";
  std::error_code ignored;
  if (!fs::is_regular_file(access.providerFolder / (std::string(providerName) + dsoExtension), ignored)) {
    return {nullptr, "no TPM provider in " + access.providerFolder.string()};
  }

  const std::lock_guard guard(tpmLock());
  if (std::optional<std::string> refusal = ownerHierarchyRefusal(access.tcti)) return {nullptr, std::move(*refusal)};

  ERR_clear_error();
  OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
  if (!library) return {nullptr, withOpenSSLErrors("no OpenSSL library context")};
  // The folder is set on this context, so OPENSSL_MODULES in the environment cannot name another.
  OSSL_PROVIDER* software = nullptr;
  OSSL_PROVIDER* tpm = nullptr;
  std::string reason;
  if (OSSL_PROVIDER_set_default_search_path(library, access.providerFolder.c_str()) != 1) {
    reason = withOpenSSLErrors("the provider folder could not be set");
  } else if (!(software = OSSL_PROVIDER_load(library, "default"))) {
    reason = withOpenSSLErrors("the default provider did not load");
  } else if (!(tpm = OSSL_PROVIDER_load(library, providerName))) {
    reason = withOpenSSLErrors("the TPM provider did not load");
  } else if (std::optional<std::string> silence = unansweredProvider(library)) {
    reason = std::move(*silence);
  }
  if (!reason.empty()) {
    if (tpm) OSSL_PROVIDER_unload(tpm);
    if (software) OSSL_PROVIDER_unload(software);
    OSSL_LIB_CTX_free(library);
    return {nullptr, std::move(reason)};
  }
  auto provider = std::make_shared<const TpmProvider>(library, software, tpm);
  return {std::make_unique<TpmKeyBackend>(std::move(provider)), {}};
}

}  // namespace orv::platform
