#pragma once

#include <tuple>
#include <type_traits>

namespace orv {

class ModelFace;
class ServiceFace;
class VaultSessionFace;
class ConnectionsFace;
class AgentKeysFace;
class HandoffFace;
class ApprovalsFace;
class ProxiesFace;
class SettingsFace;

// The faces of the model one view uses, held by reference: `ModelFaces<ServiceFace, ConnectionsFace>`,
// with `const` for the faces it only reads. Made from the model, which has every face, or from a
// wider set a parent view holds; a view that takes them compiles against the face headers alone.
template <typename... Face>
class ModelFaces {
 public:
  template <typename Model>
  requires(std::is_convertible_v<Model*, Face*>&&...)
      ModelFaces(Model& model)  // NOLINT(google-explicit-constructor): the model is the faces
      : faces_(static_cast<Face&>(model)...) {}

  template <typename... Wider>
  ModelFaces(const ModelFaces<Wider...>& wider)  // NOLINT(google-explicit-constructor)
      : faces_(wider.template face<Face>()...) {}

  // The face `F` (or a read-only view of it), as held.
  template <typename F>
  decltype(auto) face() const {
    if constexpr ((std::is_same_v<Face, F> || ...)) {
      return std::get<F&>(faces_);
    } else {
      return static_cast<const F&>(std::get<std::remove_const_t<F>&>(faces_));
    }
  }

  decltype(auto) serviceFace() const { return face<held<ServiceFace>>(); }
  decltype(auto) vaultFace() const { return face<held<VaultSessionFace>>(); }
  decltype(auto) connectionsFace() const { return face<held<ConnectionsFace>>(); }
  decltype(auto) keysFace() const { return face<held<AgentKeysFace>>(); }
  decltype(auto) handoffFace() const { return face<held<HandoffFace>>(); }
  decltype(auto) approvalsFace() const { return face<held<ApprovalsFace>>(); }
  decltype(auto) proxiesFace() const { return face<held<ProxiesFace>>(); }
  decltype(auto) settingsFace() const { return face<held<SettingsFace>>(); }
  // What every face shares (the status line, banners, running actions, refresh), through the first.
  decltype(auto) modelFace() const {
    using First = std::tuple_element_t<0, std::tuple<Face...>>;
    if constexpr (std::is_const_v<First>) {
      return static_cast<const ModelFace&>(std::get<0>(faces_));
    } else {
      return static_cast<ModelFace&>(std::get<0>(faces_));
    }
  }

 private:
  // `F` as held: writable when the set holds it writable, else read-only.
  template <typename F>
  using held = std::conditional_t<(std::is_same_v<Face, F> || ...), F, const F>;

  std::tuple<Face&...> faces_;
};

}  // namespace orv
